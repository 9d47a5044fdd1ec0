#pragma once
// The wheel: the row of the primary window's events, and the replay at the
// end of a full frame of a delta that came while there was no mounted tree
// (the steps of eventloop/input/rueda.cpp, their messages applied here).
#include <source_location>
#include <vector>

#include "panico/panico.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui {

namespace eventloop::input {

// The wheel's messages go out in order, then one redraw.
template <App A>
void process_wheel(RuntimeState<A>& st, Handle<typename A::Msg>& handle, EventLoop& bucle, DeltaRueda d) {
  std::vector<tessuri_compositor::AnyMsg> mensajes = mensajes_de_rueda(*st.ventana, d);
  if (!st.model) panico::panic("model");
  if (mensajes.empty()) return;
  for (auto& m : mensajes)
    actualizar(st, handle, std::move(m).template unbox<typename A::Msg>(), std::source_location::current());
  invalidar_y_redibujar(*st.ventana, bucle);
}

}  // namespace eventloop::input

template <App A>
void Runtime<A>::atender_rueda(eventloop::EventLoop& bucle, const eventloop::ev::MouseWheel& e) {
  if (!state) return;
  RuntimeState<A>& st = *state;
  if (auto d = eventloop::input::delta_a_desplazar(*st.ventana, bucle, e))
    eventloop::input::process_wheel(st, handle, bucle, *d);
}

namespace eventloop::redraw {

// Frame step 35: called when early_wheel held a delta (already cleared).
template <App A>
void replay_early_wheel(RuntimeState<A>& st, Handle<typename A::Msg>& handle, EventLoop& bucle, DeltaRueda d) {
  input::process_wheel(st, handle, bucle, d);
}

}  // namespace eventloop::redraw

}  // namespace tessuri_ui
