#pragma once
// The layout glue the framework uses instead of the engine: the engine's
// tree, one layout per frame from a root, and the absolute rectangles of
// every laid-out node in one recycled table (mapa_rects.hpp).
//
//   LayoutTree t;
//   auto hoja = t.leaf(estilo);                     // LayoutError on failure
//   auto raiz = t.node(estilo_raiz, {*hoja});
//   auto mapa = t.compute_with_measure_reciclando(*raiz, 1280, 800, medir,
//                                                 std::move(mapa_anterior));
//   mapa->get(*hoja);                               // absolute Rect
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "tessuri_layout/mapa_rects.hpp"
#include "tessuri_layout/motor/arbol.hpp"

namespace tessuri_layout {

using NodeId = motor::NodeId;

struct LayoutError {
  enum class Kind : uint8_t { Engine };
  Kind kind = Kind::Engine;
  std::string texto;  // the engine's text
  bool operator==(const LayoutError&) const = default;
};
// "layout: {text}".
std::string texto(const LayoutError& e);
// The variant with its text: Engine("{text}").
std::string depuracion(const LayoutError& e);

class ComputedLayout {
 public:
  std::optional<Rect> get(NodeId node) const {
    if (const Rect* r = mapa_.buscar(node)) return *r;
    return std::nullopt;
  }
  // The node's rectangle in place, or nullptr: for walks that look up many.
  const Rect* buscar(NodeId node) const { return mapa_.buscar(node); }
  // Empties the map; one grown past four times its use shrinks first to
  // room for twice the use.
  void limpiar();

  void insertar(NodeId node, Rect r) { mapa_.insertar(node, r); }
  size_t size() const { return mapa_.size(); }
  // Entries the map holds without growing.
  size_t capacidad() const { return mapa_.capacidad(); }
  void reservar(size_t n) { mapa_.reservar(n); }

 private:
  MapaRects mapa_;
};

class LayoutTree {
 public:
  // An empty tree with room for 16 nodes.
  LayoutTree() : arbol_(16) {}

  std::expected<NodeId, LayoutError> leaf(motor::Estilo style);
  std::expected<NodeId, LayoutError> node(motor::Estilo style, std::span<const NodeId> children);
  void clear() { arbol_.limpiar(); }

  // Lays the tree out from `root` in exactly (width, height) (a non-finite
  // one is no limit), asking `measure` for the leaves, and returns the
  // absolute rectangles in `recycled`'s storage when given.
  std::expected<ComputedLayout, LayoutError> compute_with_measure_reciclando(
      NodeId root, float width, float height, motor::Medida measure,
      std::optional<ComputedLayout> recycled);
  // The same with leaves measuring (0, 0) and a fresh map.
  std::expected<ComputedLayout, LayoutError> compute(NodeId root, float width, float height);

  // The engine's tree, for restyling and reading results in place.
  motor::Arbol& arbol() { return arbol_; }
  const motor::Arbol& arbol() const { return arbol_; }

 private:
  motor::Arbol arbol_;
};

// Writes the absolute rectangles of `node` and its subtree into `out`, with
// (px, py) the absolute origin of the node's parent. A child index past the
// child list is a LayoutError; an unknown node, or a tree of more than
// PROFUNDIDAD_MAXIMA levels, ends the program.
std::expected<void, LayoutError> flatten(const LayoutTree& tree, NodeId node, float px, float py,
                                         ComputedLayout& out);

}  // namespace tessuri_layout
