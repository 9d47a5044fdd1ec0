#pragma once
// Text selection: its extension while the pointer moves, and its highlight
// in the frame.
#include "tessuri_ui/runtime.hpp"

namespace tessuri_ui {

// Cursor-move step 2, with cursor_position already stored.
template <App A>
void Runtime<A>::extender_seleccion(eventloop::Shell&) {}

namespace eventloop::redraw {

// Frame step 18: paints the highlight of `selection` into the scene.
template <App A>
void pintar_seleccion(RuntimeState<A>&, tessuri_raster::Scene&,
                      const tessuri_compositor::render::montaje::Mounted&, const tessuri_layout::ComputedLayout&) {}

}  // namespace eventloop::redraw

}  // namespace tessuri_ui
