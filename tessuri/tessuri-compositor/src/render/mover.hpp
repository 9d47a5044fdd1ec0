#pragma once
// The field moves of the mount, shared with its benchmark's baseline.
#include "tessuri_compositor/render/montaje.hpp"

namespace tessuri_compositor::render::montaje {

// Moves the rare part into the node's box; what the node keeps of the memo
// node, the layout builder and the intrinsic size is taken by the caller first.
inline void mover_raros(MountedNode& d, ViewRare& r) {
  d.rare = CajaRaros(std::move(static_cast<CamposRaros&>(r)));
  d.has_layout_builder = r.layout_builder != nullptr;
  if (r.memo) d.memo_key = r.memo->key;
}

// Every field the node takes from the view (not the style, the children,
// the memo's builder or the intrinsic size).
inline void mover_campos(MountedNode& nodo, AnyView& view) {
  if (view.rare) mover_raros(nodo, *view.rare);
  nodo.text = std::move(view.text);
  nodo.opacity = view.opacity;
  nodo.on_click = std::move(view.on_click);
  nodo.semantics = std::move(view.semantics);
  nodo.corner_radius = view.corner_radius;
  nodo.painter = std::move(view.painter);
  nodo.fill = view.fill;
  nodo.hover_fill = view.hover_fill;
  nodo.focus_key = view.focus_key;
  nodo.over_layer = view.over_layer;
  nodo.clip_children = view.clip_children;
}

}  // namespace tessuri_compositor::render::montaje
