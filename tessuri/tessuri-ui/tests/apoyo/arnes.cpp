/*
 * Wraps the real platform so that each of its four factory functions writes a word to a shared log
 * before doing its work, and has the Demo harness run on that wrapped platform.
 */
#include "apoyo/arnes.hpp"

#include "tessuri_hal/hal.hpp"
#include "tessuri_hal/surface.hpp"
#include "tessuri_raster/renderer.hpp"

namespace tessuri_ui::pruebas {

eventloop::Plataforma plataforma_registrada(std::shared_ptr<std::vector<std::string>> registro) {
  eventloop::Plataforma real = eventloop::Plataforma::real();
  eventloop::Plataforma p;
  // Logged before the call, so a step that fails still leaves its entry.
  p.crear_hal = [registro, f = real.crear_hal](std::shared_ptr<tessuri_hal::Window> w) {
    registro->push_back("hal");
    return f(std::move(w));
  };
  p.crear_surface = [registro, f = real.crear_surface](const tessuri_hal::Hal& h, std::shared_ptr<tessuri_hal::Window> w) {
    registro->push_back("surface");
    return f(h, std::move(w));
  };
  p.crear_renderer = [registro, f = real.crear_renderer](const tessuri_hal::Hal& h) {
    registro->push_back("renderer");
    return f(h);
  };
  p.recrear = [registro, f = real.recrear](std::shared_ptr<tessuri_hal::Window> w) {
    registro->push_back("recrear");
    return f(std::move(w));
  };
  return p;
}

Arnes::Arnes() {
  *rt->plataforma = plataforma_registrada(bucle.registro_compartido());
  // The log and Demo's hooks are static and outlive a test, so they are cleared here; a test must
  // set its hooks after building the harness.
  Registro::global().reiniciar();
  Demo::en_init = nullptr;
  Demo::en_update = nullptr;
  Demo::al_soltar = nullptr;
}

}  // namespace tessuri_ui::pruebas
