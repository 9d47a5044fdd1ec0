#include <algorithm>
#include <mutex>

// Before SDL_syswm.h, which brings Xlib and its macros (None, ...).
#include "tessuri_hal/obreros.hpp"
#include "tessuri_hal/paginas.hpp"
#include "plataforma/superficies.hpp"
#include "tessuri_hal/window_sdl.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

namespace tessuri_hal {

namespace plataforma {

gpu::SurfaceCapabilities capacidades_de_ventana() {
  return {{gpu::TextureFormat::Bgra8Unorm, gpu::TextureFormat::Bgra8UnormSrgb},
          {gpu::PresentMode::Fifo, gpu::PresentMode::Immediate},
          {gpu::CompositeAlphaMode::Opaque},
          gpu::TextureUsage::RENDER_ATTACHMENT,
          {16384, 16384, 1}};
}

namespace {

class SuperficieSdl final : public gpu::SuperficiePlataforma {
 public:
  SuperficieSdl(SdlWindow& v, uint64_t numero) : ventana_(v), numero_(numero) {
    SDL_AddEventWatch(&SuperficieSdl::al_evento, this);
  }
  ~SuperficieSdl() override { SDL_DelEventWatch(&SuperficieSdl::al_evento, this); }

  gpu::SurfaceCapabilities capacidades(const gpu::AdapterInfo&) const override { return capacidades_de_ventana(); }

  std::optional<std::string> configurar(const gpu::SurfaceConfiguration& c) override {
    retenida_ = nullptr;
    ancho_ = c.width;
    alto_ = c.height;
    ventana_.presentadora.store(numero_);
    preparar_superficie_de_ventana();
    return std::nullopt;
  }

  gpu::SurfaceStatus adquirir() override {
    const Uint32 flags = SDL_GetWindowFlags(ventana_.sdl());
    if (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return gpu::SurfaceStatus::Occluded;
    if (SDL_GetWindowSurface(ventana_.sdl()) == nullptr) return gpu::SurfaceStatus::Outdated;
    const TamanoFisico t = ventana_.inner_size();
    if (t.width != ancho_ || t.height != alto_) return gpu::SurfaceStatus::Suboptimal;
    return gpu::SurfaceStatus::Good;
  }

  // The window surface's pixels stay in SDL's memory from present to
  // present: while it is the same one, was last filled whole by this
  // surface, and the window was not exposed since (then the window system
  // lost what it showed), a zone of it is enough.
  bool presenta_zonas() const override {
    return retenida_ != nullptr && !expuesta_.load(std::memory_order_acquire) &&
           ventana_.presentadora.load() == numero_ && SDL_GetWindowSurface(ventana_.sdl()) == retenida_;
  }

  void presentar_zona(const gpu::Texeles& t, Zona z) override {
    if (!presenta_zonas()) return presentar(t);
    SDL_Surface* s = retenida_;
    z = {std::min<uint32_t>(z.x0, uint32_t(s->w)), std::min<uint32_t>(z.y0, uint32_t(s->h)),
         std::min({z.x1, t.ancho, uint32_t(s->w)}), std::min({z.y1, t.alto, uint32_t(s->h)})};
    if (z.vacia()) return;
    convertir(t, s, z);
    const SDL_Rect r{int(z.x0), int(z.y0), int(z.ancho()), int(z.alto())};
    SDL_UpdateWindowSurfaceRects(ventana_.sdl(), &r, 1);
  }

  void presentar(const gpu::Texeles& t) override {
    if (ventana_.presentadora.load() != numero_) return;
    // Cleared first: an exposure while this present runs asks for the next.
    expuesta_.store(false, std::memory_order_release);
    SDL_Surface* s = SDL_GetWindowSurface(ventana_.sdl());
    retenida_ = nullptr;
    if (s == nullptr) return;
    const Zona z{0, 0, std::min<uint32_t>(t.ancho, uint32_t(s->w)), std::min<uint32_t>(t.alto, uint32_t(s->h))};
    convertir(t, s, z);
    SDL_UpdateWindowSurface(ventana_.sdl());
    if (z.x1 == t.ancho && z.y1 == t.alto && z.x1 == uint32_t(s->w) && z.y1 == uint32_t(s->h)) retenida_ = s;
  }

 private:
  static constexpr uint64_t FILAS_POR_TRAMO = 64;

  static int al_evento(void* yo, SDL_Event* e) {
    auto* s = static_cast<SuperficieSdl*>(yo);
    if (e->type == SDL_WINDOWEVENT && e->window.windowID == s->ventana_.id() &&
        (e->window.event == SDL_WINDOWEVENT_EXPOSED || e->window.event == SDL_WINDOWEVENT_SHOWN ||
         e->window.event == SDL_WINDOWEVENT_RESTORED || e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
      s->expuesta_.store(true, std::memory_order_release);
    return 0;
  }

  // Zone z of the texels into the window surface's pixels.
  void convertir(const gpu::Texeles& t, SDL_Surface* s, Zona z) {
    // BGRA bytes are SDL's ARGB8888 on a little-endian machine; RGBA ones
    // ABGR8888. A window surface of the same byte order without alpha
    // (RGB888, X11's usual) takes the same bytes: named so, SDL copies rows
    // instead of converting texel by texel.
    Uint32 formato =
        t.formato == gpu::TextureFormat::Rgba8Unorm ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_ARGB8888;
    if ((formato == SDL_PIXELFORMAT_ARGB8888 && s->format->format == SDL_PIXELFORMAT_RGB888) ||
        (formato == SDL_PIXELFORMAT_ABGR8888 && s->format->format == SDL_PIXELFORMAT_BGR888))
      formato = s->format->format;
    const int w = int(z.ancho());
    const bool bloquear = SDL_MUSTLOCK(s);
    if (bloquear) SDL_LockSurface(s);
    // A frame's 4 MB take 0.7 ms on one thread: bands of rows on several.
    const std::byte* origen = t.datos + size_t(z.x0) * 4;
    auto* destino = static_cast<std::byte*>(s->pixels) + size_t(z.x0) * size_t(s->format->BytesPerPixel);
    por_tramos(obreros_, uint64_t(z.alto()), FILAS_POR_TRAMO, [&](uint64_t a, uint64_t b) {
      const uint64_t y0 = z.y0 + a, y1 = z.y0 + b;
      SDL_ConvertPixels(w, int(y1 - y0), formato, origen + y0 * t.bytes_por_fila, static_cast<int>(t.bytes_por_fila),
                        s->format->format, destino + y0 * size_t(s->pitch), s->pitch);
    });
    if (bloquear) SDL_UnlockSurface(s);
  }

  SdlWindow& ventana_;
  const uint64_t numero_;
  Obreros obreros_;  // the rows of a present

  // The window's surface (an XShm image on X11) made and its pages faulted
  // in now, while the window is set up, rather than by the first frame's
  // acquire and present: 4 MB of shared memory is a thousand page traps.
  void preparar_superficie_de_ventana() {
    SDL_Surface* s = SDL_GetWindowSurface(ventana_.sdl());
    if (s == nullptr || s->pixels == nullptr || s->h <= 0) return;
    poblar_paginas(s->pixels, size_t(s->pitch) * size_t(s->h));
  }
  uint32_t ancho_ = 0, alto_ = 0;
  // The window surface this surface last filled whole, while it holds it.
  SDL_Surface* retenida_ = nullptr;
  std::atomic<bool> expuesta_{true};
};

}  // namespace

std::shared_ptr<gpu::SuperficiePlataforma> superficie_sdl(SdlWindow& v) {
  static std::atomic<uint64_t> numeros{1};
  return std::make_shared<SuperficieSdl>(v, numeros.fetch_add(1));
}

}  // namespace plataforma

namespace {

std::expected<void, std::string> iniciar_video() {
  static std::mutex m;
  std::lock_guard l(m);
  // The window surface straight on the window system (XShm on X11), not
  // through a GL renderer: the pixels are the CPU's already. The user's
  // SDL_FRAMEBUFFER_ACCELERATION still wins.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_WasInit(SDL_INIT_VIDEO)) return {};
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::unexpected(std::string(SDL_GetError()));
  return {};
}

}  // namespace

std::expected<std::shared_ptr<SdlWindow>, std::string> SdlWindow::create(const std::string& titulo, uint32_t ancho,
                                                                        uint32_t alto, bool visible) {
  if (auto r = iniciar_video(); !r) return std::unexpected(r.error());
  const Uint32 flags =
      SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  SDL_Window* v = SDL_CreateWindow(titulo.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   static_cast<int>(ancho), static_cast<int>(alto), flags);
  if (v == nullptr) return std::unexpected(std::string(SDL_GetError()));
  return std::shared_ptr<SdlWindow>(new SdlWindow(v));
}

SdlWindow::SdlWindow(SDL_Window* v) : ventana_(v), id_(SDL_GetWindowID(v)) {}

SdlWindow::~SdlWindow() {
  if (ventana_) SDL_DestroyWindow(ventana_);
}

TamanoFisico SdlWindow::inner_size() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(ventana_, &w, &h);
  return {static_cast<uint32_t>(std::max(w, 0)), static_cast<uint32_t>(std::max(h, 0))};
}

double SdlWindow::scale_factor() const {
  int logico = 0, alto = 0;
  SDL_GetWindowSize(ventana_, &logico, &alto);
  const TamanoFisico f = inner_size();
  return logico > 0 ? static_cast<double>(f.width) / logico : 1.0;
}

RawHandles SdlWindow::raw_handles() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  RawHandles h{X11Display{}, X11Window{}};
  if (SDL_GetWindowWMInfo(ventana_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    h.display = X11Display{info.info.x11.display, 0};
    h.window = X11Window{static_cast<unsigned long>(info.info.x11.window)};
  }
  return h;
}

std::expected<std::shared_ptr<gpu::SuperficiePlataforma>, std::string> SdlWindow::crear_superficie() {
  return plataforma::superficie_sdl(*this);
}

}  // namespace tessuri_hal
