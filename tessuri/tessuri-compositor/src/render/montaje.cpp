/*
 * Turns a view tree into a flat node list plus matching layout nodes. The walk is depth first: a
 * node takes its slot in the list before its children, but its layout node is made after them,
 * once their ids are known. Ids travel up through a shared stack, and text measures and intrinsic
 * sizes are filed under those ids for the layout pass. The view is consumed on the way.
 */
#include "tessuri_compositor/render/montaje.hpp"

#include "panico/panico.hpp"
#include "profundidad.hpp"
#include "render/mover.hpp"

namespace tessuri_compositor::render::montaje {

namespace {

// Must skip the same subtrees as montar, or the reservation would not match the nodes mounted.
size_t contar(const AnyView& v, size_t nivel) {
  profundidad::exigir(nivel, "mount");
  // A memo host's children are not mounted.
  if (v.rare && v.rare->memo) return 1;
  size_t n = 1;
  for (const AnyView& h : v.children) n += contar(h, nivel + 1);
  return n;
}

NodeId montar(tessuri_layout::LayoutTree& tree, AnyView&& view, std::vector<MountedNode>& nodes,
              TextMeasures& text_measures, IntrinsicSizes& intrinsic_sizes,
              std::optional<std::span<const NodeId>> recycled, std::vector<NodeId>& child_stack, size_t nivel) {
  profundidad::exigir(nivel, "mount");
  // A memo host's own children are not mounted: its memoised subtree is
  // spliced in after layout.
  bool memo = view.rare && view.rare->memo.has_value();
  // Copied out now because view.rare is moved from and reset before the layout id exists.
  std::optional<IntrinsicSize> intrinseco;
  if (view.rare) intrinseco = view.rare->intrinsic_size;

  const size_t n = nodes.size();
  {
    // The reference lives only in this block: mounting children can grow the vector and leave it
    // dangling, so the node is fetched again by index afterwards.
    MountedNode& nodo = nodes.emplace_back();
    mover_campos(nodo, view);
  }
  view.rare.reset();

  // Ids above this mark belong to this node's children. Each call cuts the stack back to its mark
  // and pushes one id, its own.
  const size_t m = child_stack.size();
  if (!memo) {
    for (AnyView& hijo : view.children)
      montar(tree, std::move(hijo), nodes, text_measures, intrinsic_sizes, recycled, child_stack, nivel + 1);
  }
  view.children.clear();
  // A memo host pushes no children, so it too becomes a layout leaf.
  const bool hoja = child_stack.size() == m;

  NodeId id;
  if (recycled) {
    if (n >= recycled->size()) panico::panic("layout recycled: falta el nodo");
    // Recycled ids are matched by position in preorder and children are not linked again, so the
    // view must have the same shape as the tree that gave the ids.
    id = (*recycled)[n];
    if (!tree.arbol().contiene(id)) panico::panic("layout recycled: nodo desconocido");
    // Restyles and marks dirty (with the ancestors) only on a difference.
    tree.arbol().fijar_estilo(id, view.style);
  } else if (hoja) {
    auto r = tree.leaf(std::move(view.style));
    if (!r) panico::panic("layout leaf");
    id = *r;
  } else {
    auto r = tree.node(std::move(view.style), std::span<const NodeId>(child_stack).subspan(m));
    if (!r) panico::panic("layout node");
    id = *r;
  }
  child_stack.resize(m);

  MountedNode& nodo = nodes[n];
  nodo.layout_node = id;
  // One past the last descendant: a leaf at index 4 gets 5.
  nodo.subtree_end = nodes.size();

  if (hoja && intrinseco) intrinsic_sizes.insert_or_assign(id, *intrinseco);
  // Text that carries runs is left out of the measure map.
  if (nodo.text && !nodo.text->runs) text_measures.insert_or_assign(id, static_cast<const TextMeasure&>(*nodo.text));

  child_stack.push_back(id);
  return id;
}

}  // namespace

Mounted mount(tessuri_layout::LayoutTree& tree, AnyView view) {
  Mounted m;
  // Nodes are large: one exact allocation instead of a chain of moves.
  m.nodes.reserve(contar(view, 1));
  std::vector<NodeId> pila;
  m.root = mount_recursive(tree, std::move(view), m.nodes, m.text_measures, m.intrinsic_sizes, std::nullopt,
                           pila);
  return m;
}

NodeId mount_recursive(tessuri_layout::LayoutTree& tree, AnyView&& view, std::vector<MountedNode>& nodes,
                       TextMeasures& text_measures, IntrinsicSizes& intrinsic_sizes,
                       std::optional<std::span<const NodeId>> recycled, std::vector<NodeId>& child_stack) {
  return montar(tree, std::move(view), nodes, text_measures, intrinsic_sizes, recycled, child_stack, 1);
}

}  // namespace tessuri_compositor::render::montaje
