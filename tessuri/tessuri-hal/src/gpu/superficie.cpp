/*
 * Runs a surface's swap chain over a platform back end, and provides a scripted back end that
 * records what it is given. configure checks the request against the platform's capabilities and
 * allocates the chain; get_current_texture lends out a texture nobody else holds; present hands
 * its texels to the platform. Handles share one SurfaceImpl, and a texture's reference count
 * decides when it can be lent again. The scripted back end guards its queues, counters and last
 * image with one mutex.
 */
#include "tessuri_hal/gpu/superficie.hpp"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>

#include "gpu/superficie_interna.hpp"
#include "tessuri_hal/gpu/instancia.hpp"
#include "tessuri_hal/gpu/superficie_guionada.hpp"

namespace tessuri_hal::gpu {

using namespace detalle;

std::string_view texto(SurfaceStatus s) {
  switch (s) {
    case SurfaceStatus::Good: return "Good";
    case SurfaceStatus::Suboptimal: return "Suboptimal";
    case SurfaceStatus::Timeout: return "Timeout";
    case SurfaceStatus::Occluded: return "Occluded";
    case SurfaceStatus::Outdated: return "Outdated";
    case SurfaceStatus::Lost: return "Lost";
    case SurfaceStatus::Validation: return "Validation";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

namespace detalle {

Surface nueva_surface(uint64_t instancia_id, std::shared_ptr<SuperficiePlataforma> plataforma) {
  auto s = std::make_shared<SurfaceImpl>();
  s->instancia_id = instancia_id;
  s->plataforma = std::move(plataforma);
  return Surface(s);
}

}  // namespace detalle

const std::shared_ptr<SuperficiePlataforma>& Surface::plataforma() const { return impl_->plataforma; }

// A null adapter, or one that does not present, gets empty lists and a zero extent, which
// request_adapter reads as incompatible.
SurfaceCapabilities Surface::get_capabilities(const Adapter& adaptador) const {
  // An adapter of another instance is still asked about: a caller may hold a
  // surface of its own instance to choose an adapter with. Configuring checks
  // the instance.
  if (!adaptador || !adaptador.impl()->d.presenta)
    return {{}, {}, {}, 0, {0, 0, 1}};
  return impl_->plataforma->capacidades(adaptador.get_info());
}

// Every refusal is reported as a validation error on the device and returns before the surface's
// state changes, so the previous configuration and its textures stay in use.
void Surface::configure(const Device& device, const SurfaceConfiguration& c) const {
  DeviceImpl& d = *device.impl();
  auto falla = [&](std::string m) { d.validacion("Surface::configure: " + m); };
  if (d.instancia_id != impl_->instancia_id || !d.presenta)
    return falla("el device no puede presentar en esta surface");
  const SurfaceCapabilities caps = impl_->plataforma->capacidades(d.adaptador);
  auto ofrece = [](const auto& lista, auto v) { return std::find(lista.begin(), lista.end(), v) != lista.end(); };
  if (!ofrece(caps.formats, c.format)) return falla(fmt::format("formato {} no ofrecido", texto(c.format)));
  if (!ofrece(caps.present_modes, c.present_mode))
    return falla(fmt::format("present mode {} no ofrecido", texto(c.present_mode)));
  if (!ofrece(caps.alpha_modes, c.alpha_mode)) return falla(fmt::format("alpha {} no ofrecido", texto(c.alpha_mode)));
  // The usage must be a subset of what is offered and must include RENDER_ATTACHMENT.
  if ((c.usage & ~caps.usages) != 0 || (c.usage & TextureUsage::RENDER_ATTACHMENT) == 0)
    return falla("usos no ofrecidos");
  if (c.width == 0 || c.height == 0 || c.width > caps.max_extent.width || c.height > caps.max_extent.height)
    return falla(fmt::format("tamaño {}x{} fuera de 1x1..{}x{}", c.width, c.height, caps.max_extent.width,
                             caps.max_extent.height));
  // Asked last, so the platform only sees configurations that passed all the checks above.
  if (auto f = impl_->plataforma->configurar(c)) return falla(*f);
  impl_->config = c;
  impl_->device = device.impl();
  // Dropping the old chain before reserving the new one returns its accounted memory first, except
  // for textures still held elsewhere. Those live on, but present no longer accepts them.
  impl_->texturas.clear();
  impl_->siguiente = 0;
  // The window system's images, not the device's textures: the device's 2D
  // limit does not bound them, its memory does. All of them or none: a
  // chain that cannot be held whole is not half allocated.
  const uint32_t n = std::max(c.desired_maximum_frame_latency, 1u) + 1;
  // Widened to 64 bits before multiplying. 1920x1080 at four bytes a texel is 8294400 bytes an
  // image, 24883200 for three.
  const uint64_t bytes_imagen = uint64_t{c.width} * bytes_por_texel(c.format) * c.height;
  auto textura = [&] {
    auto t = std::make_shared<TextureImpl>();
    t->label = "surface texture";
    t->ancho = c.width;
    t->alto = c.height;
    t->formato = c.format;
    t->usage = c.usage;
    return t;
  };
  if (!d.reservar(bytes_imagen * n, fmt::format("{} surface texture de {}x{}", n, c.width, c.height))) {
    // The chain is still filled, with textures that have no memory and keep valido false, so
    // acquiring goes on working and present ignores them.
    for (uint32_t i = 0; i < n; ++i) impl_->texturas.push_back(Texture(textura()));
    return;
  }
  // The reservation only tested whether the whole chain fits. Each crear below accounts for its
  // own texture, so keeping it would count the memory twice.
  d.liberar(bytes_imagen * n);
  for (uint32_t i = 0; i < n; ++i) {
    auto t = textura();
    t->view_formats = c.view_formats;
    t->bytes_por_fila = size_t{c.width} * bytes_por_texel(c.format);
    t->valido = t->memoria.crear(device.impl(), uint64_t{t->bytes_por_fila} * c.height, t->label);
    impl_->texturas.push_back(Texture(t));
  }
}

SurfaceTexture Surface::get_current_texture() const {
  if (!impl_->config) return {{}, SurfaceStatus::Validation, impl_};
  const SurfaceStatus s = impl_->plataforma->adquirir();
  // The platform's other statuses go to the caller without a texture, and the chain is left as it
  // was.
  if (s != SurfaceStatus::Good && s != SurfaceStatus::Suboptimal) return {{}, s, impl_};
  const size_t n = impl_->texturas.size();
  // Starts after the last texture lent and wraps round: with three textures and siguiente = 2, the
  // order is 2, 0, 1.
  for (size_t k = 0; k < n; ++k) {
    const size_t i = (impl_->siguiente + k) % n;
    // A count of 1 means only the chain holds the texture. The copy returned raises it, so the
    // texture is not lent again until the caller and any other holder let go.
    if (impl_->texturas[i].impl().use_count() == 1) {
      impl_->siguiente = (i + 1) % n;
      return {impl_->texturas[i], s, impl_};
    }
  }
  // All textures are still held. It does not wait: the caller must release one and try again.
  return {{}, SurfaceStatus::Timeout, impl_};
}

void SurfaceTexture::present() && {
  if (!origen) return;
  // A second handle to the same SurfaceImpl keeps it alive while this object, origen included, is
  // moved into the call.
  Surface s(origen);
  s.present(std::move(*this));
}

// Takes the frame by value, so its handle is dropped on return and the chain can lend the texture
// again if nobody else holds it.
void Surface::present(SurfaceTexture t) const {
  if (!t.texture || !impl_->config) return;
  // A texture of an earlier configuration is no longer the swap chain's.
  if (std::find(impl_->texturas.begin(), impl_->texturas.end(), t.texture) == impl_->texturas.end()) return;
  if (!t.texture.valido()) return;
  impl_->plataforma->presentar(t.texture.impl()->texeles(t.texture.format()));
}

bool Surface::presenta_zonas() const { return impl_->config && impl_->plataforma->presenta_zonas(); }

void SurfaceTexture::present_zona(Zona zona) && {
  if (!origen) return;
  Surface s(origen);
  s.present_zona(std::move(*this), zona);
}

// Keeps the same rules as present. It does not ask presenta_zonas, so what happens to a zone the
// platform cannot take is the platform's decision.
void Surface::present_zona(SurfaceTexture t, Zona zona) const {
  if (!t.texture || !impl_->config) return;
  if (std::find(impl_->texturas.begin(), impl_->texturas.end(), t.texture) == impl_->texturas.end()) return;
  if (!t.texture.valido()) return;
  impl_->plataforma->presentar_zona(t.texture.impl()->texeles(t.texture.format()), zona);
}

// Scripted fake --------------------------------------------------------------

SuperficieGuionada::SuperficieGuionada()
    : caps_{{TextureFormat::Bgra8Unorm, TextureFormat::Bgra8UnormSrgb},
            {PresentMode::Fifo, PresentMode::Immediate},
            {CompositeAlphaMode::Opaque},
            TextureUsage::RENDER_ATTACHMENT,
            {16384, 16384, 1}} {}

// Sets the fallback answer; adapters given their own through fijar_capacidades_de keep it.
void SuperficieGuionada::fijar_capacidades(SurfaceCapabilities caps) {
  std::lock_guard l(mutex_);
  caps_ = std::move(caps);
}

void SuperficieGuionada::fijar_capacidades_de(const std::string& adaptador, SurfaceCapabilities caps) {
  std::lock_guard l(mutex_);
  caps_por_adaptador_[adaptador] = std::move(caps);
}

// Each adquirir uses up one entry, oldest first.
void SuperficieGuionada::encolar_adquisicion(SurfaceStatus s) {
  std::lock_guard l(mutex_);
  adquisiciones_guion_.push_back(s);
}

void SuperficieGuionada::encolar_fallo_configure(std::string t) {
  std::lock_guard l(mutex_);
  fallos_configure_.push_back(std::move(t));
}

// Returns a copy made under the lock, so the caller can read it while other threads go on using
// the surface.
std::vector<SurfaceConfiguration> SuperficieGuionada::configuraciones() const {
  std::lock_guard l(mutex_);
  return configuraciones_;
}

size_t SuperficieGuionada::presentes() const {
  std::lock_guard l(mutex_);
  return presentes_;
}

// Counts every call to adquirir, including those scripted to fail.
size_t SuperficieGuionada::adquisiciones() const {
  std::lock_guard l(mutex_);
  return adquisiciones_;
}

// Rows are packed with no padding, in the format of the last present.
std::vector<uint8_t> SuperficieGuionada::ultimo_presente() const {
  std::lock_guard l(mutex_);
  return ultimo_;
}

SurfaceCapabilities SuperficieGuionada::capacidades(const AdapterInfo& a) const {
  std::lock_guard l(mutex_);
  // Looked up by adapter name, so adapters that share a name share the answer.
  auto it = caps_por_adaptador_.find(a.name);
  return it != caps_por_adaptador_.end() ? it->second : caps_;
}

std::optional<std::string> SuperficieGuionada::configurar(const SurfaceConfiguration& c) {
  std::lock_guard l(mutex_);
  // A queued failure is used up by one call, and that configuration is not recorded.
  if (!fallos_configure_.empty()) {
    std::string t = std::move(fallos_configure_.front());
    fallos_configure_.pop_front();
    return t;
  }
  configuraciones_.push_back(c);
  return std::nullopt;
}

SurfaceStatus SuperficieGuionada::adquirir() {
  std::lock_guard l(mutex_);
  ++adquisiciones_;
  // With no script left, acquisition succeeds.
  if (adquisiciones_guion_.empty()) return SurfaceStatus::Good;
  const SurfaceStatus s = adquisiciones_guion_.front();
  adquisiciones_guion_.pop_front();
  return s;
}

void SuperficieGuionada::presentar_por_zonas(bool si) {
  std::lock_guard l(mutex_);
  por_zonas_ = si;
}

std::vector<Zona> SuperficieGuionada::zonas_presentadas() const {
  std::lock_guard l(mutex_);
  return zonas_;
}

bool SuperficieGuionada::presenta_zonas() const {
  std::lock_guard l(mutex_);
  // A zone only updates part of an earlier image, so one full present must come first.
  return por_zonas_ && presentes_ > 0;
}

void SuperficieGuionada::presentar_zona(const Texeles& t, Zona z) {
  std::unique_lock l(mutex_);
  // Without a previous image of the same size there is nothing to patch, so the whole texture is
  // presented. presentar takes mutex_ itself, so the lock has to be released before the call.
  if (!por_zonas_ || presentes_ == 0 || t.ancho != ancho_ultimo_ || t.alto != alto_ultimo_) {
    l.unlock();
    return presentar(t);
  }
  // Counted and recorded before clipping: zonas_ keeps the rectangle as the caller gave it, even
  // one that turns out empty.
  ++presentes_;
  zonas_.push_back(z);
  const size_t bpt = bytes_por_texel(t.formato), fila = size_t{t.ancho} * bpt;
  // The far edges are cut to the image so the copy stays inside both buffers: x1 = 900 on an
  // 800-wide texture becomes 800.
  z.x1 = std::min(z.x1, t.ancho), z.y1 = std::min(z.y1, t.alto);
  if (z.vacia()) return;
  // Copies only the zone's columns. At 4 bytes a texel and 800 wide, row 2 from x0 = 10 starts at
  // byte 2 * 3200 + 40 = 6440.
  for (uint32_t y = z.y0; y < z.y1; ++y)
    std::memcpy(ultimo_.data() + y * fila + z.x0 * bpt, t.fila(y) + z.x0 * bpt, z.ancho() * bpt);
}

void SuperficieGuionada::presentar(const Texeles& t) {
  std::lock_guard l(mutex_);
  ++presentes_;
  // Remembered so that presentar_zona can tell whether a later zone fits this image.
  ancho_ultimo_ = t.ancho, alto_ultimo_ = t.alto;
  const size_t fila = size_t{t.ancho} * bytes_por_texel(t.formato);
  ultimo_.resize(fila * t.alto);
  // Copied row by row because the source has its own row stride, while ultimo_ is packed.
  for (uint32_t y = 0; y < t.alto; ++y)
    std::memcpy(ultimo_.data() + y * fila, t.fila(y), fila);
}

}  // namespace tessuri_hal::gpu
