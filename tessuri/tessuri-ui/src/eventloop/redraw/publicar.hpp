#pragma once
// What a full frame publishes at its end besides the accessibility tree
// (redraw::publicar_accesible, the template's): the measured nodes'
// geometry.
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_ui/geometria.hpp"

namespace tessuri_ui::eventloop::redraw {

// At the frame's close (cerrar_cuadro), before its mount becomes the render
// cache.
inline void publicar_geometria(const tessuri_compositor::render::montaje::Mounted& mounted,
                               const tessuri_layout::ComputedLayout& layout) {
  geometria::publicar_de(mounted.nodes, layout);
}

}  // namespace tessuri_ui::eventloop::redraw
