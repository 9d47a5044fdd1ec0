/*
 * Ties a scripted event loop, a message queue and a Runtime together so that a test can schedule
 * actions and window events by time and then run them all with one call. A message put in the
 * queue wakes the loop through the callback given to it. The free functions build the key events
 * that such scripts feed in.
 */
#pragma once
// A Runtime of any test application over the scripted source, and the key
// helpers of the input tests.
//
//   ArnesDe<AppTeclas> a;
//   a.ventana(10ms, pulsar(ev::TeclaLogica::named("ArrowRight")));   // window 1
//   a.en(20ms, [](Runtime<AppTeclas>& rt, EventLoop& bucle) { ... });
//   a.correr();
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "eventloop/falsa.hpp"
#include "tessuri_ui/run.hpp"

namespace tessuri_ui::pruebas {

using namespace std::chrono_literals;

template <App A>
struct ArnesDe {
  using Msg = typename A::Msg;
  // Declared first and so destroyed last, since the queue's callback refers to it through this.
  eventloop::EventLoopGuionado bucle;
  std::shared_ptr<eventloop::Cola<UserEvent<Msg>>> cola;
  std::unique_ptr<Runtime<A>> rt;

  ArnesDe() {
    cola = std::make_shared<eventloop::Cola<UserEvent<Msg>>>([this] { bucle.despertar(); });
    rt = std::make_unique<Runtime<A>>(Handle<Msg>::proxy(cola));
  }
  // The runtime goes first, so whatever its release does still finds the queue open.
  ~ArnesDe() {
    rt.reset();
    cola->cerrar();
  }
  bool correr() { return eventloop::correr_bucle(bucle, *rt).has_value(); }
  void en(eventloop::Reloj::duration desde, std::function<void(Runtime<A>&, eventloop::EventLoop&)> fn) {
    // The cast holds because correr() hands this harness's own runtime to the loop as the handler.
    bucle.en(desde, eventloop::EvAccion{[fn = std::move(fn)](eventloop::Manejador& m, eventloop::EventLoop& bucle) {
           fn(static_cast<Runtime<A>&>(m), bucle);
         }});
  }
  void ventana(eventloop::Reloj::duration desde, eventloop::EventoVentana e) {
    bucle.en(desde, eventloop::EvVentana{1, std::move(e)});
  }
};

inline eventloop::ev::KeyboardInput pulsar(eventloop::ev::TeclaLogica t, std::optional<std::string> texto = {},
                                           bool repeticion = false) {
  eventloop::ev::KeyboardInput e;
  e.logical = std::move(t);
  e.text = std::move(texto);
  e.pressed = true;
  e.repeat = repeticion;
  return e;
}
inline eventloop::ev::KeyboardInput soltar(eventloop::ev::TeclaLogica t) {
  eventloop::ev::KeyboardInput e;
  e.logical = std::move(t);
  return e;
}
inline eventloop::ev::TeclaLogica letra(std::string t) { return eventloop::ev::TeclaLogica::character(std::move(t)); }
inline eventloop::ev::TeclaLogica nombrada(std::string n) { return eventloop::ev::TeclaLogica::named(std::move(n)); }

}  // namespace tessuri_ui::pruebas
