/*
 * Fills the replaceable GPU start-up steps with the real device, surface and rasteriser
 * constructors. Each step returns an expected, so a failure reaches the caller as a value.
 */
#include "eventloop/plataforma.hpp"

#include "tessuri_hal/gpu/pendiente.hpp"
#include "tessuri_hal/hal.hpp"
#include "tessuri_hal/surface.hpp"
#include "tessuri_raster/renderer.hpp"
#include "opaco.hpp"

namespace tessuri_ui::eventloop {

Plataforma Plataforma::real() {
  Plataforma p;
  // The start-up is asynchronous; the UI thread waits for it here.
  p.crear_hal = [](std::shared_ptr<tessuri_hal::Window> w) {
    return tessuri_hal::block_on(tessuri_hal::Hal::new_con_display(std::move(w)));
  };
  p.crear_surface = [](const tessuri_hal::Hal& hal, std::shared_ptr<tessuri_hal::Window> w) {
    return tessuri_hal::WindowSurface::create(hal, std::move(w));
  };
  p.crear_renderer = [](const tessuri_hal::Hal& hal) { return tessuri_raster::Renderer::create(hal); };
  // Yields device and surface as a pair; the renderer is not part of it, so a rebuild must call
  // crear_renderer on the new device afterwards.
  p.recrear = [](std::shared_ptr<tessuri_hal::Window> w) { return tessuri_hal::Hal::recreate_for_window(std::move(w)); };
  return p;
}

Opaco<Plataforma> plataforma_real() { return hacer_opaco<Plataforma>(Plataforma::real()); }

}  // namespace tessuri_ui::eventloop
