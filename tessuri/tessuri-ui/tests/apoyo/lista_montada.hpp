#pragma once
// A mounted list written node by node with its rectangles: a mount and its
// layout without a view to come from.
//
//   ListaMontada l;
//   l.abrir(Rect{0, 0, 100, 100});   // a node with children; its layout rectangle
//   l.hoja(Rect{10, 10, 20, 20}).on_click = ...;
//   l.cerrar();
//   l.m, l.layout, l.cache()
#include <optional>
#include <vector>

#include "estado.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_layout/layout.hpp"

namespace tessuri_ui::pruebas {

struct ListaMontada {
  tessuri_compositor::render::montaje::Mounted m;
  tessuri_layout::ComputedLayout layout;
  std::vector<size_t> abiertos;

  size_t abrir(std::optional<tessuri_layout::Rect> r) {
    tessuri_compositor::render::montaje::MountedNode n;
    n.layout_node = 1 + m.nodes.size();
    if (r) layout.insertar(n.layout_node, *r);
    m.nodes.push_back(std::move(n));
    abiertos.push_back(m.nodes.size() - 1);
    return m.nodes.size() - 1;
  }
  void cerrar() {
    m.nodes[abiertos.back()].subtree_end = m.nodes.size();
    abiertos.pop_back();
  }
  tessuri_compositor::render::montaje::MountedNode& hoja(std::optional<tessuri_layout::Rect> r) {
    size_t i = abrir(r);
    cerrar();
    return m.nodes[i];
  }
  tessuri_compositor::render::montaje::MountedNode& n(size_t i) { return m.nodes[i]; }
  RenderCache cache() const { return RenderCache{std::nullopt, std::nullopt, copia(), layout}; }

 private:
  tessuri_compositor::render::montaje::Mounted copia() const {
    tessuri_compositor::render::montaje::Mounted c;
    c.nodes = m.nodes;
    c.root = m.root;
    return c;
  }
};

}  // namespace tessuri_ui::pruebas
