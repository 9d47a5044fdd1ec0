#pragma once
// What a full frame publishes at its end: the measured nodes' geometry and
// the accessibility tree.
#include "tessuri_ui/geometria.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui::eventloop::redraw {

// Frame step 32.
inline void publicar_geometria(const tessuri_compositor::render::montaje::Mounted& mounted,
                               const tessuri_layout::ComputedLayout& layout) {
  geometria::publicar_de(mounted.nodes, layout);
}

// Frame step 34, with the new render cache in place.
template <App A>
void publicar_accesible(RuntimeState<A>& st) {
  push_a11y_tree(st);
}

}  // namespace tessuri_ui::eventloop::redraw
