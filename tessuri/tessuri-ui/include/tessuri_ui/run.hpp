#pragma once
// The runtime's single entry: call it once, on the main thread, from main.
//
//   int main() { tessuri_ui::run<Visor>(); }   // returns when the window closes
//
// Exit codes: 0 when the loop ends normally (window closed, or Salir);
// 3 when the loop cannot be created or ends with an error (one
// "tessuri-ui · " line); 101 after any uncaught exception or invariant stop.
#include <cstdlib>
#include <memory>

#include "tessuri_hal/aviso.hpp"
#include "tessuri_ui/app.hpp"
#include "tessuri_ui/eventloop/sdl.hpp"
#include "tessuri_ui/eventloop/timing.hpp"
#include "tessuri_ui/panico.hpp"
#include "tessuri_ui/rueda.hpp"
#include "tessuri_ui/runtime.hpp"

namespace tessuri_ui {

namespace eventloop {

// Steps 5 to 8 of run over any loop: the Runtime with a proxy handle on the
// loop's queue, the loop until it exits, then the Runtime released in its
// field order. The loop's error, if it ended with one.
template <App A>
std::expected<void, std::string> ejecutar(Fuente& fuente, Plataforma plataforma = Plataforma::real()) {
  using Evento = UserEvent<typename A::Msg>;
  auto cola = std::make_shared<Cola<Evento>>([&fuente] { fuente.despertar(); });
  std::expected<void, std::string> r;
  {
    Runtime<A> rt(Handle<typename A::Msg>::proxy(cola));
    rt.plataforma = std::move(plataforma);
    r = correr_bucle(fuente, rt);
    // Senders on other threads fail from here on and never reach the loop.
    cola->cerrar();
  }
  return r;
}

// Steps 5 to 8 as run takes them: a loop that ended with an error writes
// its line and ends the process with 3.
template <App A>
void correr_hasta_el_fin(Fuente& fuente, Plataforma plataforma = Plataforma::real()) noexcept {
  auto r = ejecutar<A>(fuente, std::move(plataforma));
  if (!r) {
    tessuri_hal::aviso::escribir("tessuri-ui · el event loop terminó con error: {}", r.error());
    std::exit(3);
  }
}

}  // namespace eventloop

// noexcept: an exception that leaves a handler does not unwind past run;
// it goes straight to the terminate handler (report, 101).
template <App A>
void run() noexcept {
  eventloop::timing_hito("run:entrada");
  rueda::sembrar_politica_rueda();
  instalar_politica_de_panico();
  auto bucle = eventloop::SdlEventLoop::crear();
  if (!bucle) {
    tessuri_hal::aviso::escribir(
        "tessuri-ui · no pude crear el event loop ({}): no hay compositor/display accesible. Salgo sin panichear.",
        bucle.error());
    std::exit(3);
  }
  eventloop::correr_hasta_el_fin<A>(**bucle);
}

}  // namespace tessuri_ui
