/*
 * Lays a tree out and turns the engine's parent-relative results into a map from node id to
 * absolute rectangle. Building and layout calls go to the engine's tree, whose text errors come
 * back wrapped as `LayoutError`. A computation runs the layout first, then empties the recycled
 * map or a new one, and fills it by walking down from the root. The walk reads rounded results, so
 * it has to follow a layout.
 */
#include "tessuri_layout/layout.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "demasiado_profundo.hpp"

namespace tessuri_layout {

namespace {
LayoutError engine(std::string t) { return {LayoutError::Kind::Engine, std::move(t)}; }
}  // namespace

std::string texto(const LayoutError& e) { return fmt::format("layout: {}", e.texto); }

std::string depuracion(const LayoutError& e) { return fmt::format("Engine(\"{}\")", e.texto); }

void ComputedLayout::limpiar() {
  // Read before `vaciar`, which resets the count. After 100 entries, a capacity above 400 is cut
  // to room for 200; a smaller one is kept for reuse.
  const size_t n = std::max<size_t>(mapa_.size(), 1);
  const bool encoger = capacidad() > 4 * n;
  mapa_.vaciar();
  if (encoger) mapa_.redimensionar(2 * n);
}

std::expected<NodeId, LayoutError> LayoutTree::leaf(motor::Estilo style) {
  auto r = arbol_.nueva_hoja(std::move(style));
  if (!r) return std::unexpected(engine(r.error()));
  return *r;
}

std::expected<NodeId, LayoutError> LayoutTree::node(motor::Estilo style,
                                                    std::span<const NodeId> children) {
  auto r = arbol_.nuevo_nodo(std::move(style), children);
  if (!r) return std::unexpected(engine(r.error()));
  return *r;
}

std::expected<ComputedLayout, LayoutError> LayoutTree::compute_with_measure_reciclando(
    NodeId root, float width, float height, motor::Medida measure,
    std::optional<ComputedLayout> recycled) {
  if (auto r = arbol_.calcular(root, {width, height}, measure); !r)
    return std::unexpected(engine(r.error()));
  ComputedLayout mapa = recycled ? std::move(*recycled) : ComputedLayout{};
  mapa.limpiar();
  if (auto r = flatten(*this, root, 0, 0, mapa); !r) return std::unexpected(r.error());
  return mapa;
}

std::expected<ComputedLayout, LayoutError> LayoutTree::compute(NodeId root, float width,
                                                               float height) {
  // A named local because `Medida` keeps only its address: it must outlive the call below.
  auto cero = [](const motor::Peticion&) { return motor::Size<float>{0, 0}; };
  return compute_with_measure_reciclando(root, width, height, motor::Medida(cero), std::nullopt);
}

namespace {
// The walk reads the child lists in place: no error can arise inside a
// known node, only past the end of its list.
std::expected<void, LayoutError> aplanar(const motor::Arbol& a, NodeId node, float px, float py,
                                         ComputedLayout& out, size_t nivel) {
  // The layout pass does not bound the depth of hidden subtrees, yet this walk enters them too.
  // The starting node is level 1, so 1024 levels pass and the next panics.
  if (nivel > PROFUNDIDAD_MAXIMA) demasiado_profundo();
  const motor::Layout& l = a.layout(node);
  // A parent at x 10 and a child at 5 give 15, which becomes the origin for the grandchildren.
  float x = px + l.location.x, y = py + l.location.y;
  out.insertar(node, {x, y, l.size.width, l.size.height});
  std::span<const NodeId> hijos = a.hijos(node);
  const size_t n = a.cantidad_hijos(node);
  for (size_t i = 0; i < n; ++i) {
    if (i >= hijos.size()) return std::unexpected(engine(a.hijo(node, i).error()));
    if (auto r = aplanar(a, hijos[i], x, y, out, nivel + 1); !r) return r;
  }
  return {};
}
}  // namespace

std::expected<void, LayoutError> flatten(const LayoutTree& tree, NodeId node, float px, float py,
                                         ComputedLayout& out) {
  return aplanar(tree.arbol(), node, px, py, out, 1);
}

}  // namespace tessuri_layout
