#pragma once
// Drags: their start at a left press, the move while the pointer moves with
// the button held, the end at the release (the steps of
// eventloop/input/arrastre.cpp, with the messages they hand back applied
// between them), and the ghost the frame paints on top.
#include <optional>
#include <source_location>

#include "tessuri_ui/detail/eventloop/hit_cache_app.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui {

namespace eventloop::input {

// Applies a message of a drag, keeping the render cache: the drag goes on
// hit-testing the frame it started on.
template <App A>
void actualizar_modelo(Runtime<A>& rt, tessuri_compositor::AnyMsg m,
                       const std::source_location sitio = std::source_location::current()) {
  actualizar(*rt.state, rt.handle, std::move(m).template unbox<typename A::Msg>(), sitio);
}

// The drag ends at the left release: the drop, then the drag's end call.
template <App A>
void terminar_arrastre(Runtime<A>& rt, EventLoop& bucle) {
  RuntimeState<A>& st = *rt.state;
  EstadoVentana& v = *st.ventana;
  Opaco<DragState> d = tomar_arrastre(v);
  if (!d) return;
  if (con_carga(*d) && !hay_render_cache(v)) build_hit_cache(st);
  if (auto m = mensaje_de_soltar(v, *d)) actualizar_modelo(rt, std::move(*m));
  if (auto m = fin_de_arrastre(*d, bucle.ahora())) actualizar_modelo(rt, std::move(*m));
  invalidar_y_redibujar(v, bucle);
}

}  // namespace eventloop::input

template <App A>
void Runtime<A>::mover_arrastre(eventloop::EventLoop& bucle) {
  namespace input = eventloop::input;
  if (!state || !input::hay_arrastre(*state->ventana)) return;
  EstadoVentana& v = *state->ventana;
  const Instante ahora = bucle.ahora();
  bool aplicado = false;
  if (auto m = input::paso_de_arrastre(v, ahora)) {
    input::actualizar_modelo(*this, std::move(*m));
    aplicado = true;
  }
  input::SeguimientoArrastre s = input::seguir_arrastre(v, ahora);
  if (s.sostenido) {
    input::actualizar_modelo(*this, std::move(*s.sostenido));
    aplicado = true;
  }
  input::redibujar_arrastre(v, bucle, aplicado || s.cambio);
}

}  // namespace tessuri_ui
