#pragma once
// Which mounted node lies under a point for a given purpose, the cursor
// shape there, the keyboard focus order, and the scroll chain.
//
//   auto i = hit_test_click(montado.nodes, layout, x, y);      // optional index
//   auto cadena = hit_test_scroll_chain(montado.nodes, layout, x, y);
//   auto msgs = consume_scroll_chain(montado.nodes, cadena, dx, dy);
//
// The walk goes through the list once in preorder, with the node
// transforms and sticky shifts accumulated on a stack, as painting does; a node is hit when the point, mapped
// into its space, lies in its rectangle (left and top edges in, right and
// bottom out). Among qualifying nodes the last in preorder wins, and any
// hit inside an over-layer subtree wins over every hit outside one. A
// subtree is passed over under a degenerate transform, and under a
// clipping node that does not contain the point.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tessuri_compositor/render/geometria.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/render/pintado.hpp"
#include "tessuri_layout/layout.hpp"

namespace tessuri_compositor::render::hit {

using montaje::MountedNode;
using Nodos = std::span<const MountedNode>;
using tessuri_layout::ComputedLayout;

namespace detalle {

// Visits, in preorder, every laid-out node whose subtree the walk enters,
// with whether it contains the point: `visitar(i, contiene)`.
template <class Visitar>
void recorrer(Nodos nodos, const ComputedLayout& layout, float px, float py, Visitar&& visitar) {
  struct Guardado {
    size_t fin;
    Affine xf;
  };
  struct Contenedor {
    size_t fin;
    std::array<float, 4> rect;
  };
  std::vector<Guardado> pila;
  std::vector<Contenedor> contenedores;
  Affine actual;
  const double x = px, y = py;
  const size_t n = nodos.size();
  size_t i = 0;
  while (i < n) {
    while (!pila.empty() && pila.back().fin <= i) {
      actual = pila.back().xf;
      pila.pop_back();
    }
    while (!contenedores.empty() && contenedores.back().fin <= i) contenedores.pop_back();
    const MountedNode& nodo = nodos[i];
    visitar.antes(i, nodo);
    auto r = layout.get(nodo.layout_node);
    if (!r) {
      ++i;
      continue;
    }
    // The painting walk's geometry: a sticky node's shift inside its
    // nearest clipping container, then the node's own transform.
    if (nodo.raros().sticky) {
      std::optional<std::array<float, 4>> c;
      if (!contenedores.empty()) c = contenedores.back().rect;
      auto [dx, dy] = geometria::desplazamiento_sticky(*nodo.raros().sticky, c, r->x, r->y, r->width, r->height);
      if (dx != 0 || dy != 0) {
        pila.push_back({nodo.subtree_end, actual});
        actual = actual * Affine::translate(dx, dy);
      }
    }
    if (nodo.clip_children) contenedores.push_back({nodo.subtree_end, {r->x, r->y, r->width, r->height}});
    if (nodo.raros().transform || nodo.raros().translate_fraction) {
      if (auto t = pintado::resolve_node_transform(nodo.raros().transform, nodo.raros().translate_fraction,
                                                   nodo.raros().transform_origin, {r->x, r->y, r->width, r->height})) {
        pila.push_back({nodo.subtree_end, actual});
        actual = actual * *t;
      }
    }
    double lx = x, ly = y;
    if (!pila.empty()) {
      auto [a, b, c, d, e, f] = actual.m;
      double det = a * d - b * c;
      if (std::abs(det) < 1e-9) {
        i = std::max(i + 1, nodo.subtree_end);
        continue;
      }
      lx = (d * (x - e) - c * (y - f)) / det;
      ly = (a * (y - f) - b * (x - e)) / det;
    }
    bool contiene = double(r->x) <= lx && lx < double(r->x + r->width) && double(r->y) <= ly &&
                    ly < double(r->y + r->height);
    if (nodo.clip_children && !contiene) {
      i = std::max(i + 1, nodo.subtree_end);
      continue;
    }
    if (contiene) visitar.dentro(i, nodo);
    ++i;
  }
}

template <class Pred>
struct MejorAcierto {
  Pred& pred;
  size_t fin_over = 0;
  std::optional<size_t> mejor_over;
  std::optional<size_t> mejor;
  void antes(size_t i, const MountedNode& n) {
    if (n.over_layer && i >= fin_over) fin_over = n.subtree_end;
  }
  void dentro(size_t i, const MountedNode& n) {
    if (!pred(n)) return;
    if (i < fin_over) mejor_over = i;
    else mejor = i;
  }
};

}  // namespace detalle

// The generic hit test: the node under (x, y) for which `pred(node)` holds.
template <class Pred>
std::optional<size_t> hit_test_pred(Nodos nodos, const ComputedLayout& layout, float x, float y, Pred&& pred) {
  if (nodos.empty()) return std::nullopt;
  detalle::MejorAcierto<std::remove_reference_t<Pred>> m{pred, 0, std::nullopt, std::nullopt};
  detalle::recorrer(nodos, layout, x, y, m);
  return m.mejor_over ? m.mejor_over : m.mejor;
}

// An `on_click` message, a press handler or a drag handler.
std::optional<size_t> hit_test_click(Nodos nodos, const ComputedLayout& layout, float x, float y);
std::optional<size_t> hit_test_right_click(Nodos nodos, const ComputedLayout& layout, float x, float y);
std::optional<size_t> hit_test_middle_click(Nodos nodos, const ComputedLayout& layout, float x, float y);
std::optional<size_t> hit_test_double_tap(Nodos nodos, const ComputedLayout& layout, float x, float y);
std::optional<size_t> hit_test_long_press(Nodos nodos, const ComputedLayout& layout, float x, float y);
std::optional<size_t> hit_test_drop(Nodos nodos, const ComputedLayout& layout, float x, float y);
// A `hover_fill`.
std::optional<size_t> hit_test_hover(Nodos nodos, const ComputedLayout& layout, float x, float y);
std::optional<size_t> hit_test_pointer_move(Nodos nodos, const ComputedLayout& layout, float x, float y);
std::optional<size_t> hit_test_scale(Nodos nodos, const ComputedLayout& layout, float x, float y);
std::optional<size_t> hit_test_rotate(Nodos nodos, const ComputedLayout& layout, float x, float y);
// A ripple with a duration.
std::optional<size_t> hit_test_ripple(Nodos nodos, const ComputedLayout& layout, float x, float y);
std::optional<size_t> hit_test_selectable(Nodos nodos, const ComputedLayout& layout, float x, float y);

// The cursor of the node under the point that sets one; CURSOR_NONE (21)
// when none does.
uint8_t hit_test_cursor(Nodos nodos, const ComputedLayout& layout, float x, float y);
std::optional<uint64_t> hit_test_focusable(Nodos nodos, const ComputedLayout& layout, float x, float y);
// The focus keys of the laid-out nodes that have one, in preorder.
std::vector<uint64_t> focus_order(Nodos nodos, const ComputedLayout& layout);
// Tab (forwards) or Shift-Tab from `current`, wrapping at the ends; from no
// key or one not in the order, the first (forwards) or the last key.
std::optional<uint64_t> next_focus(std::span<const uint64_t> order, std::optional<uint64_t> current,
                                   bool backwards);

// The nodes under the point with a scroll handler, innermost first.
std::vector<size_t> hit_test_scroll_chain(Nodos nodos, const ComputedLayout& layout, float x, float y);
// Offers (dx, dy) along the chain: a rest-aware handler passes on what it
// did not use (clamped to what it was offered), a plain handler's message
// ends the chain; nothing more is offered once both axes are within 1e-4.
std::vector<AnyMsg> consume_scroll_chain(Nodos nodos, std::span<const size_t> chain, float dx, float dy);
// `value` clamped into [0, limit], or [limit, 0] for a negative limit.
float clamp_rest(float value, float limit);

}  // namespace tessuri_compositor::render::hit
