#pragma once
// The runtime's single entry: call it once, on the main thread, from main.
//
//   int main() { tessuri_ui::run<Visor>(); }   // returns when the window closes
//
// Exit codes: 0 when the loop ends normally (window closed, or Salir);
// 3 when the loop cannot be created or ends with an error (one
// "tessuri-ui · " line); 101 after any uncaught exception or invariant stop.
// Those early exits wait for no other thread and run no static destructors.
//
// The public headers are this one, app.hpp (with cola.hpp and
// evento_accesible.hpp, which the handle and the user events name) and
// geometria.hpp. Runtime<A> is a template over the application, so what it
// instantiates here lives in detail/; everything else of the runtime is
// private to the library.
//
// This header also brings the whole of Runtime<A>: its records
// (runtime.hpp), then its rows, which call the application and hand the
// rest to the engine's steps in src/. What drives a Runtime (run, the
// tests, the benchmarks) includes this one; each row file includes
// runtime.hpp, and runtime.hpp none of them.
#include <expected>
#include <memory>
#include <string>

#include "tessuri_ui/app.hpp"
#include "tessuri_ui/detail/runtime.hpp"

#include "tessuri_ui/detail/filas_cuadro.hpp"
#include "tessuri_ui/detail/filas_entrada.hpp"
#include "tessuri_ui/detail/filas_secundarias.hpp"

namespace tessuri_ui {

namespace eventloop {

// What run does before there is a Runtime: the first timing milestone, the
// wheel policy, the terminate handler, then the SDL loop. Without a loop it
// writes its line and ends the process with 3.
std::unique_ptr<EventLoop> preparar_run() noexcept;

// Writes the line of a loop that ended with an error and ends the process
// with 3.
[[noreturn]] void terminar_con_error(const std::string& error) noexcept;

// The rest of run, over any loop: the Runtime with a proxy handle on the
// loop's queue, the loop until it exits, then the Runtime released in its
// field order. The loop's error, if it ended with one.
template <App A>
std::expected<void, std::string> ejecutar(EventLoop& bucle, Opaco<Plataforma> plataforma = plataforma_real()) {
  using Evento = UserEvent<typename A::Msg>;
  auto cola = std::make_shared<Cola<Evento>>([&bucle] { bucle.despertar(); });
  std::expected<void, std::string> r;
  {
    Runtime<A> rt(Handle<typename A::Msg>::proxy(cola));
    rt.plataforma = std::move(plataforma);
    r = correr_bucle(bucle, rt);
    // Senders on other threads fail from here on and never reach the loop.
    cola->cerrar();
  }
  return r;
}

// That rest as run takes it: a loop that ended with an error writes
// its line and ends the process with 3.
template <App A>
void correr_hasta_el_fin(EventLoop& bucle, Opaco<Plataforma> plataforma = plataforma_real()) noexcept {
  auto r = ejecutar<A>(bucle, std::move(plataforma));
  if (!r) terminar_con_error(r.error());
}

}  // namespace eventloop

// noexcept: an exception that leaves a handler does not unwind past run;
// it goes straight to the terminate handler (report, 101).
template <App A>
void run() noexcept {
  std::unique_ptr<eventloop::EventLoop> bucle = eventloop::preparar_run();
  eventloop::correr_hasta_el_fin<A>(*bucle);
}

}  // namespace tessuri_ui
