/*
 * Runs the swap chain of a Window through creation, resizing, frames and recovery. Drawing goes to
 * intermediate textures, and presenting copies the result to the acquired swap-chain texture.
 * Configuration and checked allocations run inside error scopes, so their failures return as text.
 * Size and format live in one stored configuration, which recovery applies again. A lost device is
 * noticed while presenting and remembered, after which every acquire fails and the caller has to
 * build a new stack.
 */
#include <algorithm>
#include <charconv>
#include <fmt/format.h>
#include <mutex>
#include <texto/texto.hpp>

#include "tessuri_hal/aviso.hpp"
#include "tessuri_hal/entorno.hpp"
#include "tessuri_hal/formato.hpp"
#include "marco.hpp"
#include "memoria_superficie.hpp"
#include "tessuri_hal/surface.hpp"

namespace tessuri_hal {

// Messages for people, where debug() below gives bare variant names. In both, the stored text
// matters only for Other.
std::string texto(const SurfaceError& e) {
  using T = SurfaceError::Tipo;
  switch (e.tipo) {
    case T::Lost: return "surface lost";
    case T::Outdated: return "surface outdated";
    case T::OutOfMemory: return "surface out of memory";
    case T::Timeout: return "surface timeout";
    case T::Occluded: return "ventana tapada (no es falla: saltear el cuadro)";
    case T::DeviceLost: return "device lost (full GPU-stack rebuild required)";
    case T::Other: return "surface error: " + e.texto;
  }
  // Reached only by a value outside the listed variants.
  return {};
}

std::string debug(const SurfaceError& e) {
  using T = SurfaceError::Tipo;
  switch (e.tipo) {
    case T::Lost: return "Lost";
    case T::Outdated: return "Outdated";
    case T::OutOfMemory: return "OutOfMemory";
    case T::Timeout: return "Timeout";
    case T::Occluded: return "Occluded";
    case T::DeviceLost: return "DeviceLost";
    case T::Other: return "Other(" + ::texto::citar(e.texto) + ")";
  }
  return {};
}

namespace {

// Runs `paso` in a validation scope inside an out-of-memory one: a surface
// the device cannot hold fails like one it rejects. The first error's text.
template <class F>
std::optional<std::string> con_scopes(const gpu::Device& device, F&& paso) {
  // Scopes form a stack: Validation is pushed last and so popped first. Swapping the two pops
  // would label each error as the other kind.
  device.push_error_scope(gpu::ErrorFilter::OutOfMemory);
  device.push_error_scope(gpu::ErrorFilter::Validation);
  paso();
  auto validacion = block_on(device.pop_error_scope());
  // Both scopes are popped before either result is examined; returning after the first would leave
  // the other open on the device.
  auto memoria = block_on(device.pop_error_scope());
  // When both scopes caught something, the validation text is the one returned.
  if (validacion) return gpu::texto(*validacion);
  if (memoria) return gpu::texto(*memoria);
  return std::nullopt;
}

}  // namespace

// Beware of the sense: a value means failure and holds its text, nullopt means the surface is
// configured.
std::optional<std::string> configure_checked(const gpu::Device& device, const gpu::Surface& superficie,
                                             const gpu::SurfaceConfiguration& config) {
  return con_scopes(device, [&] { superficie.configure(device, config); });
}

namespace {

// The three usages let the texture be sampled, written by compute shaders and drawn to. WebGPU
// allows no storage binding on sRGB formats, so the format here has to stay plain Unorm.
gpu::TextureDescriptor descriptor_intermedia(uint32_t w, uint32_t h) {
  gpu::TextureDescriptor d;
  d.label = "tessuri-intermediate";
  d.size = {w, h, 1};
  d.format = gpu::TextureFormat::Rgba8Unorm;
  d.usage = gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::STORAGE_BINDING |
            gpu::TextureUsage::RENDER_ATTACHMENT;
  return d;
}

}  // namespace

// Opens no scope of its own, so errors go to whichever scope or handler is active at the call.
Intermedia create_intermediate(const gpu::Device& device, uint32_t w, uint32_t h) {
  auto t = device.create_texture(descriptor_intermedia(w, h));
  // The view is created before the texture is moved into the result.
  auto v = t.create_view();
  return {std::move(t), std::move(v)};
}

std::expected<Intermedia, std::string> create_intermediate_checked(const gpu::Device& device, uint32_t w,
                                                                   uint32_t h) {
  Intermedia i;
  // Creation runs inside the scopes, so an error from the texture or from its view discards the
  // pair.
  if (auto e = con_scopes(device, [&] { i = create_intermediate(device, w, h); })) return std::unexpected(*e);
  return i;
}

namespace simulacion {

// Accepts a whole positive decimal number with at most one leading plus: "+60" gives 60, while
// "0", "-5", "12x", "++5" and values beyond 64 bits give nullopt.
std::optional<uint64_t> leer_periodo(const char* valor) {
  if (valor == nullptr) return std::nullopt;
  std::string_view s = ::texto::recortar(valor);
  // std::from_chars does not accept a plus sign, so it is removed by hand.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t n = 0;
  const auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // The end pointer check rejects trailing characters, and zero is refused because
  // simulate_device_loss_trip divides by the period.
  if (ec != std::errc() || fin != s.data() + s.size() || n == 0) return std::nullopt;
  return n;
}

// The environment is read on the first call only; changing the variable later has no effect in
// this process.
const std::optional<uint64_t>& PERIOD() {
  static const std::optional<uint64_t> periodo = [] {
    const auto v = entorno::leer("TESSURI_SIMULATE_DEVICE_LOSS");
    return v ? leer_periodo(v->crudo.c_str()) : std::nullopt;
  }();
  return periodo;
}

}  // namespace simulacion

// Counts calls across all surfaces of both kinds and trips on each multiple of the period: with 3,
// calls 3, 6 and 9 return true. Without a period nothing is counted. Relaxed order suffices, as no
// other data depends on the counter.
bool simulate_device_loss_trip() {
  const auto& periodo = simulacion::PERIOD();
  if (!periodo) return false;
  const uint64_t n = simulacion::COUNT.fetch_add(1, std::memory_order_relaxed) + 1;
  return n % *periodo == 0;
}

// Window surface ---------------------------------------------------------

std::expected<WindowSurface, HalError> WindowSurface::create(const Hal& hal, std::shared_ptr<Window> ventana) {
  auto s = hal.instance.create_surface(ventana);
  if (!s) return std::unexpected(HalError::create_surface(s.error()));
  return from_surface(hal, std::move(ventana), std::move(*s));
}

std::expected<WindowSurface, HalError> WindowSurface::from_surface(const Hal& hal, std::shared_ptr<Window> ventana,
                                                                  gpu::Surface superficie) {
  const TamanoFisico t = ventana->inner_size();
  const auto caps = superficie.get_capabilities(hal.adapter);
  auto formato = formato_de_swapchain(caps.formats, "ventana");
  // If no format was picked but some are offered, the first one serves; only an empty list is an
  // error.
  if (!formato && !caps.formats.empty()) formato = caps.formats.front();
  if (!formato)
    return std::unexpected(HalError::create_surface(
        fmt::format("la surface no ofrece ningún formato para el adapter «{}»", hal.adapter.get_info().name)));
  // Guards the front() below, which is undefined on an empty vector.
  if (caps.alpha_modes.empty())
    return std::unexpected(HalError::create_surface(
        fmt::format("la surface no ofrece ningún modo alfa para el adapter «{}»", hal.adapter.get_info().name)));
  WindowSurface w;
  w.config_.usage = gpu::TextureUsage::RENDER_ATTACHMENT;
  w.config_.format = *formato;
  w.config_.width = std::max(t.width, 1u);
  w.config_.height = std::max(t.height, 1u);
  w.config_.present_mode = choose_present_mode(caps.present_modes);
  w.config_.desired_maximum_frame_latency = 2;
  w.config_.alpha_mode = caps.alpha_modes.front();
  w.config_.view_formats = {};
  // Checked before anything is allocated: a surface the device cannot hold
  // is refused whole.
  if (auto e = sin_memoria_para(hal.device, w.config_, 0)) return std::unexpected(HalError::create_surface(*e));
  if (auto e = configure_checked(hal.device, superficie, w.config_)) return std::unexpected(HalError::create_surface(*e));
  // Checked: a window beyond the device's 2D limit must fail here, not at
  // every frame after a creation that looked fine.
  for (auto& i : w.inter_) {
    auto creada = create_intermediate_checked(hal.device, w.config_.width, w.config_.height);
    if (!creada) return std::unexpected(HalError::create_surface(creada.error()));
    i = std::move(*creada);
  }
  w.blitter_ = gpu::TextureBlitter(hal.device, w.config_.format);
  // From here on nothing returns an error, so the surface is taken over only by a complete object.
  w.superficie_ = std::move(superficie);
  w.ventana_ = std::move(ventana);
  w.device_ = hal.device;
  w.instance_ = hal.instance;
  w.perdida_ = false;
  return w;
}

// Releases the surface while keeping configuration and intermediates. Afterwards acquire answers
// DeviceLost, and resize still works on the textures.
void WindowSurface::soltar_vk_surface() { superficie_.reset(); }

void WindowSurface::resize(uint32_t width, uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  if (width == config_.width && height == config_.height) return;
  // The old swap-chain images go when the new ones come; the old
  // intermediates are still held while the new ones are made.
  gpu::SurfaceConfiguration nueva = config_;
  nueva.width = width;
  nueva.height = height;
  // A placeholder error; both branches below overwrite it.
  std::expected<Intermedia, std::string> a = std::unexpected(std::string());
  // The old swap chain counts as memory about to be released only while there is a surface; once
  // released, that share is 0.
  if (auto e = sin_memoria_para(device_, nueva, superficie_ ? bytes_de_cadena(config_) : 0)) a = std::unexpected(*e);
  else a = create_intermediate_checked(device_, width, height);
  // If the first texture failed, the second is not attempted: b then holds an empty value, so the
  // message below comes from a.
  auto b = a ? create_intermediate_checked(device_, width, height) : std::expected<Intermedia, std::string>{};
  // Nothing has been changed yet, so returning here keeps the old size with the old intermediates.
  if (!a || !b) {
    aviso::escribir("tessuri-hal: no se pudo crear la textura intermedia {}x{} ({}); me quedo en {}x{}", width, height,
                    !a ? a.error() : b.error(), config_.width, config_.height);
    return;
  }
  config_.width = width;
  config_.height = height;
  // Released meanwhile: the size and intermediates are kept for whoever
  // replaces the surface; there is nothing to reconfigure.
  if (superficie_)
    if (auto e = configure_checked(device_, *superficie_, config_))
      aviso::escribir("tessuri-hal: configure en resize falló (surface perdida?): {}", *e);
  // Swapped in even when configuring failed, so the intermediates match the size just stored in
  // config_.
  inter_[0] = std::move(*a);
  inter_[1] = std::move(*b);
}

namespace {

using T = SurfaceError::Tipo;

SurfaceError error(T t) { return {t, {}}; }

}  // namespace

std::expected<Frame, SurfaceError> WindowSurface::acquire() {
  // Checked before the simulated loss, so calls on a surface already known to be lost do not
  // advance its counter.
  if (perdida_) return std::unexpected(error(T::DeviceLost));
  if (simulate_device_loss_trip()) return std::unexpected(error(T::DeviceLost));
  if (!superficie_) return std::unexpected(error(T::DeviceLost));
  using S = gpu::SurfaceStatus;
  auto t = superficie_->get_current_texture();
  switch (t.status) {
    case S::Good:
    case S::Suboptimal: break;
    case S::Timeout: return std::unexpected(error(T::Timeout));
    case S::Occluded: return std::unexpected(error(T::Occluded));
    case S::Validation: return std::unexpected(SurfaceError{T::Other, "Validation"});
    case S::Outdated:
    case S::Lost: {
      const std::string_view estado = gpu::texto(t.status);
      // The failed acquisition is let go before the surface is configured again.
      t = {};
      auto a = configure_checked(device_, *superficie_, config_);
      if (a) {
        // The old surface goes before the new one is requested, since a window system may refuse a
        // second surface on the same window. If recreation fails, superficie_ stays empty and
        // later acquires return DeviceLost.
        superficie_.reset();
        std::optional<std::string> b;
        auto nueva = instance_.create_surface(ventana_);
        if (!nueva) {
          b = "create_surface: " + nueva.error();
        } else if (auto e = configure_checked(device_, *nueva, config_)) {
          b = *e;
        }
        if (b) {
          aviso::escribir("tessuri-hal: reconfigurar tras {} falló ({}); recrear también falló ({}) → DeviceLost",
                          estado, *a, *b);
          return std::unexpected(error(T::DeviceLost));
        }
        superficie_ = std::move(*nueva);
        aviso::escribir("tessuri-hal: WindowSurface RECREADA tras {} (reconfigure falló: {})", estado, *a);
      }
      t = superficie_->get_current_texture();
      // The second attempt is the last. Outdated or Lost again means DeviceLost, while Timeout and
      // Occluded keep their own meaning, so the caller can skip a frame without rebuilding
      // anything.
      switch (t.status) {
        case S::Good:
        case S::Suboptimal: break;
        case S::Timeout: return std::unexpected(error(T::Timeout));
        case S::Occluded: return std::unexpected(error(T::Occluded));
        case S::Validation: return std::unexpected(SurfaceError{T::Other, "Validation"});
        case S::Outdated:
        case S::Lost: return std::unexpected(error(T::DeviceLost));
      }
      break;
    }
  }
  return armar_frame(std::move(t), inter_, config_);
}

void WindowSurface::present(Frame frame, const Hal& hal) {
  copiar_intermedia(hal, blitter_, frame, "tessuri-blit");
  // Read after the copy, so a loss flagged during it is seen before presenting. It is latched in
  // perdida_ because the flag is shared by the process, and Hal::recreate_for_window clears it for
  // the new device while this surface still belongs to the old one.
  if (DEVICE_PERDIDO_GLOBAL.load(std::memory_order_acquire)) {
    perdida_ = true;
    aviso::escribir("tessuri-hal: device perdido — no presento este frame; DeviceLost en el próximo acquire");
    return;  // the frame goes, and its swap-chain texture with it
  }
  std::move(frame.surface_texture).present();
}

// Presents only a part of the frame. A zone covering the whole frame, a released surface or a
// platform without partial presents all fall back to present.
void WindowSurface::present_zona(Frame frame, const Hal& hal, Zona zona) {
  if (zona.es_entera(frame.width, frame.height) || !superficie_ || !superficie_->presenta_zonas())
    return present(std::move(frame), hal);
  // An empty zone needs no copy but still passes the loss check and reaches present_zona.
  if (!zona.vacia()) copiar_intermedia(hal, blitter_, frame, "tessuri-blit", zona);
  if (DEVICE_PERDIDO_GLOBAL.load(std::memory_order_acquire)) {
    perdida_ = true;
    aviso::escribir("tessuri-hal: device perdido — no presento este frame; DeviceLost en el próximo acquire");
    return;
  }
  std::move(frame.surface_texture).present_zona(zona);
}

}  // namespace tessuri_hal
