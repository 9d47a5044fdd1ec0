// The scroll chain: the scrollable nodes under the pointer, innermost
// first, and the delta offered along them.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "panico/panico.hpp"
#include "tessuri_compositor/render/hit.hpp"

namespace tessuri_compositor::render::hit {

namespace {

// Visitor for detalle::recorrer: it notes scrollable nodes in dentro and has nothing to do in
// antes.
struct Cadena {
  std::vector<size_t> indices;
  void antes(size_t, const MountedNode&) {}
  void dentro(size_t i, const MountedNode& n) {
    if (n.raros().on_scroll || n.raros().on_scroll_rest) indices.push_back(i);
  }
};

}  // namespace

std::vector<size_t> hit_test_scroll_chain(Nodos nodos, const ComputedLayout& layout, float x, float y) {
  Cadena c;
  detalle::recorrer(nodos, layout, x, y, c);
  std::reverse(c.indices.begin(), c.indices.end());
  return std::move(c.indices);
}

// Keeps a handler's rest between zero and what it was offered, so it can neither grow nor reverse
// the delta. With limit 10, 15 becomes 10 and -3 becomes 0; with limit -10, 4 becomes 0.
float clamp_rest(float value, float limit) {
  return limit >= 0 ? std::clamp(value, 0.0f, limit) : std::clamp(value, limit, 0.0f);
}

std::vector<AnyMsg> consume_scroll_chain(Nodos nodos, std::span<const size_t> chain, float dx, float dy) {
  constexpr float MUERTO = 1e-4f;
  std::vector<AnyMsg> msgs;
  float rx = dx, ry = dy;
  for (size_t i : chain) {
    if (std::abs(rx) <= MUERTO && std::abs(ry) <= MUERTO) break;
    // The chain holds indices, so it must be used with the node list it was built from.
    if (i >= nodos.size())
      panico::panic(fmt::format("scroll chain: índice {} fuera de la lista de {} nodos", i, nodos.size()));
    const MountedNode& n = nodos[i];
    // on_scroll_rest takes precedence and hands its remainder to the next node. A plain on_scroll
    // that yields a message consumes everything and ends the chain; without a message the delta
    // passes on unchanged.
    if (n.raros().on_scroll_rest) {
      auto r = (*n.raros().on_scroll_rest)(rx, ry);
      if (r.msg) msgs.push_back(std::move(*r.msg));
      rx = clamp_rest(r.rest_x, rx);
      ry = clamp_rest(r.rest_y, ry);
    } else if (n.raros().on_scroll) {
      if (auto m = (*n.raros().on_scroll)(rx, ry)) {
        msgs.push_back(std::move(*m));
        break;
      }
    }
  }
  return msgs;
}

}  // namespace tessuri_compositor::render::hit
