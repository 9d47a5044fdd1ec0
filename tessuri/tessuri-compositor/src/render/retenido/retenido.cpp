/*
 * Mounts a view into a node list and a layout tree, reusing the layout nodes of the last mount
 * when the shape is unchanged. The shape is the list of child counts: if it matches, the old node
 * ids are handed to the mount and text signatures decide which nodes are marked for measuring
 * again; if not, the tree is cleared and built anew. Lists that are replaced stay in the retained
 * state as spares, whose storage the next mount fills.
 */
#include "tessuri_compositor/render/retenido.hpp"

#include <utility>

#include "profundidad.hpp"
#include "render/medicion/hash_medida.hpp"
#include "tessuri_hash/hash.hpp"

namespace tessuri_compositor::render::retenido {

namespace {

using tessuri_hash::FixedHasher;

// The list emptied with its capacity, or a new one.
template <class T>
std::vector<T> vaciado(std::vector<T>& v) {
  std::vector<T> r = std::move(v);
  r.clear();
  return r;
}

// A list that once held many nodes is not kept that large for a few.
void encoger(std::vector<MountedNode>& nodos) {
  // At least 1, so that an empty list may keep a little room. With 100 nodes, a capacity of 1000
  // exceeds 400 and is cut to 200.
  const size_t uso = std::max<size_t>(nodos.size(), 1);
  if (nodos.capacity() <= 4 * uso) return;
  std::vector<MountedNode> nuevo;
  nuevo.reserve(2 * uso);
  for (MountedNode& n : nodos) nuevo.push_back(std::move(n));
  nodos = std::move(nuevo);
}

}  // namespace

namespace {

// Parents come before their children, so equal lists mean equal shapes: a root with two children,
// the first having one, gives 2, 1, 0, 0.
void contar_hijos(const AnyView& view, std::vector<size_t>& out, size_t nivel) {
  profundidad::exigir(nivel, "mount");
  // A memo counts as a leaf and its children are not visited, so they play no part in the shape
  // comparison.
  if (view.rare && view.rare->memo) {
    out.push_back(0);
    return;
  }
  out.push_back(view.children.size());
  for (const AnyView& h : view.children) contar_hijos(h, out, nivel + 1);
}

}  // namespace

void view_child_counts(const AnyView& view, std::vector<size_t>& out) { contar_hijos(view, out, 1); }

std::optional<uint64_t> measure_sig_of(const MountedNode& node) {
  // A constant 0 makes two such nodes compare equal, so they are not marked dirty on this account.
  if (!node.text || node.text->runs) return 0;
  // Spans get no signature, and the caller takes a missing one as changed.
  if (node.text->spans) return std::nullopt;
  FixedHasher h;
  medicion::escribir_medida(h, *node.text, false);
  return h.finish();
}

void intercambiar_retenido(RetainedLayout& retained, std::vector<size_t>&& new_counts,
                           std::vector<std::optional<uint64_t>>&& new_sigs) {
  // The current lists become the spares, so the comparisons against them must be finished before
  // this call.
  retained.spare_child_counts = std::exchange(retained.child_counts, std::move(new_counts));
  retained.spare_measure_sigs = std::exchange(retained.measure_sigs, std::move(new_sigs));
}

MontajeRetenido mount_incremental_reciclando(tessuri_layout::LayoutTree& tree, AnyView view,
                                             std::optional<RetainedLayout> retained,
                                             std::optional<Mounted> previous) {
  const bool habia = retained.has_value();
  RetainedLayout ret = habia ? std::move(*retained) : RetainedLayout{};

  std::vector<size_t> cuentas = vaciado(ret.spare_child_counts);
  // Counted before the mount, which consumes the view.
  view_child_counts(view, cuentas);
  const bool misma_forma = habia && ret.child_counts == cuentas;

  Mounted m;
  if (previous) {
    m = std::move(*previous);
    // Only the storage of the previous mount is reused; its nodes are dropped here.
    m.nodes.clear();
    m.text_measures.clear();
    m.intrinsic_sizes.clear();
  }
  std::vector<std::optional<uint64_t>> firmas = vaciado(ret.spare_measure_sigs);
  std::vector<NodeId> pila = vaciado(ret.child_stack);
  firmas.reserve(cuentas.size());
  if (m.nodes.capacity() < cuentas.size()) m.nodes.reserve(cuentas.size());

  bool reused;
  if (misma_forma) {
    m.root = montaje::mount_recursive(tree, std::move(view), m.nodes, m.text_measures, m.intrinsic_sizes,
                                      std::span<const NodeId>(ret.node_ids), pila);
    const auto& viejas = ret.measure_sigs;
    for (size_t j = 0; j < m.nodes.size(); ++j) {
      std::optional<uint64_t> s = measure_sig_of(m.nodes[j]);
      // Dirty unless both signatures exist and agree: a node with no old entry, or with spans now
      // or before, is marked each time.
      if (j >= viejas.size() || !s || !viejas[j] || *viejas[j] != *s) tree.arbol().marcar_sucio(m.nodes[j].layout_node);
      firmas.push_back(s);
    }
    reused = true;
  } else {
    // Cleared first, so the ids kept from the old tree are void and `node_ids` is rebuilt below in
    // list order.
    tree.clear();
    m.root = montaje::mount_recursive(tree, std::move(view), m.nodes, m.text_measures, m.intrinsic_sizes,
                                      std::nullopt, pila);
    ret.node_ids.clear();
    ret.node_ids.reserve(m.nodes.size());
    for (const MountedNode& n : m.nodes) {
      ret.node_ids.push_back(n.layout_node);
      firmas.push_back(measure_sig_of(n));
    }
    reused = false;
  }

  ret.root = m.root;
  // Handed back empty but with its capacity, for the next mount.
  pila.clear();
  ret.child_stack = std::move(pila);
  intercambiar_retenido(ret, std::move(cuentas), std::move(firmas));
  encoger(m.nodes);
  return MontajeRetenido{std::move(m), std::move(ret), reused};
}

}  // namespace tessuri_compositor::render::retenido
