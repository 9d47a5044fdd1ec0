#pragma once
// Text selection: its extension while the pointer moves; its highlight in
// the frame is redraw::pintar_seleccion (eventloop/seleccion.hpp).
#include "tessuri_ui/detail/eventloop/hit_cache_app.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui {

// Cursor-move step 2, with cursor_position already stored. A message
// applied since the press (a hover's) may have dropped the render cache:
// the node is found again in a fresh one. The selection's change leaves the
// cache to the next moves and the release.
template <App A>
void Runtime<A>::extender_seleccion(eventloop::EventLoop& bucle) {
  RuntimeState<A>& st = *state;
  if (eventloop::input::seleccionando(*st.ventana) && !eventloop::hay_render_cache(*st.ventana))
    eventloop::input::build_hit_cache(st);
  eventloop::redraw::seguir_seleccion(*st.ventana, bucle);
}

}  // namespace tessuri_ui
