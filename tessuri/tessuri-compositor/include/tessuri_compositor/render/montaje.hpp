#pragma once
// Mounting: one view tree becomes a flat preorder list of nodes, a layout
// tree with one engine node per view, and two side maps keyed by layout
// node (the texts to measure, the leaves' declared intrinsic sizes).
//
//   tessuri_layout::LayoutTree arbol;
//   Mounted m = mount(arbol, std::move(vista).into_any());
//   auto mapa = arbol.compute_with_measure_reciclando(m.root, w, h, medir, {});
//   for (size_t i = 0; i < m.nodes.size(); i = m.nodes[i].subtree_end) …  // top level
//
// A node's descendants are exactly the indices in (its index, subtree_end).
// The mount consumes the views: every field is moved; only the text
// measure copies the text inputs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessuri_compositor/render/caja_raros.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_hash/hash.hpp"

namespace tessuri_compositor::render::montaje {

using tessuri_layout::NodeId;

// The part of a TextSpec the layout's measure reads.
using tessuri_compositor::TextMeasure;

// A mounted node: the rare fields of its view (boxed, absent when the view
// had no rare part), then what every node carries.
struct MountedNode {
  CajaRaros rare{};
  bool has_layout_builder = false;     // the view had a layout builder
  std::optional<uint64_t> memo_key{};  // the key of the view's memo node
  std::optional<TextSpec> text{};
  std::optional<float> opacity{};
  MsgSlot on_click{};
  std::optional<SemanticsSpec> semantics{};
  double corner_radius = 0;
  Painter painter{};
  std::optional<Color> fill{};
  std::optional<Color> hover_fill{};
  std::optional<uint64_t> focus_key{};
  bool over_layer = false;
  bool clip_children = false;
  NodeId layout_node = 0;
  size_t subtree_end = 0;  // one past the last descendant
  // A pre-rendered exit ghost painted before the node; absent at mount.
  std::shared_ptr<const tessuri_raster::Scene> underlay{};

  // The rare fields; every one at its default when the node has none.
  const CamposRaros& raros() const { return rare.leer(); }
  // The rare fields to set, made on first use (read paths use raros()).
  CamposRaros& raro() { return rare.escribir(); }
  bool tiene_raros() const { return rare.tiene(); }
};

using TextMeasures = std::unordered_map<NodeId, TextMeasure, tessuri_hash::MapHash<NodeId>>;
using IntrinsicSizes = std::unordered_map<NodeId, IntrinsicSize, tessuri_hash::MapHash<NodeId>>;

// One mounted frame.
struct Mounted {
  std::vector<MountedNode> nodes{};  // preorder; index 0 is the root
  TextMeasures text_measures;
  IntrinsicSizes intrinsic_sizes;
  NodeId root = 0;
};

// Mounts a whole tree into fresh engine nodes of `tree`.
Mounted mount(tessuri_layout::LayoutTree& tree, AnyView view);
template <class Msg>
Mounted mount(tessuri_layout::LayoutTree& tree, View<Msg> view) {
  return mount(tree, std::move(view).into_any());
}

// Mounts one view and its subtree, appending to `nodes`, and returns the
// view's layout node after leaving it on `child_stack` for its parent.
// With `recycled` (layout ids by preorder position, from a mount of the
// same shape) the engine nodes are reused: restyled and marked dirty only
// where the style differs. Ends the program with "layout leaf" or "layout
// node" when the engine refuses a node, and on a recycled id that is
// missing or unknown to the tree, and with "mount: árbol de vistas de más
// de 1024 niveles (tessuri_layout::PROFUNDIDAD_MAXIMA)" on a tree deeper
// than that limit (checked before anything is mounted by `mount`). The view
// is taken apart in place (a view record is large; one move per node would
// cost a copy of each).
NodeId mount_recursive(tessuri_layout::LayoutTree& tree, AnyView&& view, std::vector<MountedNode>& nodes,
                       TextMeasures& text_measures, IntrinsicSizes& intrinsic_sizes,
                       std::optional<std::span<const NodeId>> recycled, std::vector<NodeId>& child_stack);

}  // namespace tessuri_compositor::render::montaje
