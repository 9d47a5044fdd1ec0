#pragma once
// A real SDL window under the X server of DISPLAY (the test script starts an
// Xvfb when none is set) with its surface and a Renderer: a scene goes
// through Renderer::render into the frame, is presented, and the window's
// pixels are read back with XGetImage.
//
//   auto v = Ventana::abrir(160, 80);       // nullptr: no display
//   Pixeles p = v->mostrar(escena, {1, 1, 1, 1});
//   p.at(x, y)                              // 0xAARRGGBB
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tessuri_hal/hal.hpp"
#include "tessuri_hal/surface.hpp"
#include "tessuri_hal/window_sdl.hpp"
#include "tessuri_raster/renderer.hpp"

// Xlib after the API's headers: its macros (None, ...) clash with names there.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tessuri_text::prueba {

struct Pixeles {
  uint32_t ancho = 0, alto = 0;
  std::vector<uint32_t> p;  // 0xAARRGGBB, rows top first
  uint32_t at(uint32_t x, uint32_t y) const { return p[size_t(y) * ancho + x]; }
};

class Ventana {
 public:
  static std::unique_ptr<Ventana> abrir(uint32_t ancho, uint32_t alto) {
    if (std::getenv("DISPLAY") == nullptr) return nullptr;
    auto v = std::unique_ptr<Ventana>(new Ventana);
    auto h = tessuri_hal::block_on(tessuri_hal::Hal::new_con_display(tessuri_hal::FakeWindow::create()));
    if (!h) return nullptr;
    v->hal_ = *h;
    auto w = tessuri_hal::SdlWindow::create("tessuri-text prueba", ancho, alto, true);
    if (!w) return nullptr;
    v->w_ = *w;
    if (!v->esperar_visible()) return nullptr;
    auto s = tessuri_hal::WindowSurface::create(v->hal_, v->w_);
    if (!s) return nullptr;
    v->s_ = std::make_unique<tessuri_hal::WindowSurface>(std::move(*s));
    auto r = tessuri_raster::Renderer::create(v->hal_);
    if (!r) return nullptr;
    v->r_ = std::make_unique<tessuri_raster::Renderer>(std::move(*r));
    v->ancho_ = ancho;
    v->alto_ = alto;
    return v;
  }

  // Renders, presents and reads the window back; empty on any failure.
  Pixeles mostrar(const tessuri_raster::Scene& escena, tessuri_raster::Color base) {
    Pixeles out;
    auto f = s_->acquire();
    if (!f) return out;
    if (!r_->render(hal_, escena, *f, base)) return out;
    s_->present(std::move(*f), hal_);
    Display* d = display();
    XSync(d, False);
    XImage* img = XGetImage(d, xid(), 0, 0, ancho_, alto_, AllPlanes, ZPixmap);
    if (img == nullptr) return out;
    out.ancho = ancho_;
    out.alto = alto_;
    for (uint32_t y = 0; y < alto_; ++y) {
      const auto* fila = reinterpret_cast<const uint8_t*>(img->data + y * img->bytes_per_line);
      for (uint32_t x = 0; x < ancho_; ++x) {
        const uint8_t* b = fila + x * 4;  // B, G, R, unused
        out.p.push_back(0xff000000u | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
      }
    }
    XDestroyImage(img);
    return out;
  }

 private:
  Ventana() = default;
  Display* display() const {
    return static_cast<Display*>(std::get<tessuri_hal::X11Display>(w_->raw_handles().display).display);
  }
  ::Window xid() const { return std::get<tessuri_hal::X11Window>(w_->raw_handles().window).window; }
  bool esperar_visible() {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < fin) {
      SDL_PumpEvents();
      XWindowAttributes a;
      if (XGetWindowAttributes(display(), xid(), &a) && a.map_state == IsViewable) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  tessuri_hal::Hal hal_;
  std::shared_ptr<tessuri_hal::SdlWindow> w_;
  std::unique_ptr<tessuri_hal::WindowSurface> s_;
  std::unique_ptr<tessuri_raster::Renderer> r_;
  uint32_t ancho_ = 0, alto_ = 0;
};

}  // namespace tessuri_text::prueba
