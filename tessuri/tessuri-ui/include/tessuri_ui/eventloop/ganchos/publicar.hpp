#pragma once
// What a full frame publishes at its end: the measured nodes' geometry and
// the accessibility tree.
#include "tessuri_ui/runtime.hpp"

namespace tessuri_ui::eventloop::redraw {

// Frame step 32.
inline void publicar_geometria(const tessuri_compositor::render::montaje::Mounted&,
                               const tessuri_layout::ComputedLayout&) {}

// Frame step 34, with the new render cache in place.
template <App A>
void publicar_accesible(RuntimeState<A>&) {}

}  // namespace tessuri_ui::eventloop::redraw
