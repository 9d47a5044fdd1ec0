#pragma once
// Drags: the move while the pointer moves with a drag active, and the drag
// ghost painted on top of the frame.
#include "tessuri_ui/runtime.hpp"

namespace tessuri_ui {

// Cursor-move step 5, with cursor_position already stored and a drag active.
template <App A>
void Runtime<A>::mover_arrastre(eventloop::Shell&) {}

namespace eventloop::redraw {

// Frame step 20: paints the ghost of an active drag with drag_data.
template <App A>
void pintar_fantasma(RuntimeState<A>&, tessuri_raster::Scene&, uint32_t /*width*/, uint32_t /*height*/) {}

}  // namespace eventloop::redraw

}  // namespace tessuri_ui
