/*
 * Reads accessibility facts off the mounted tree, a flat list in which a node's descendants follow
 * it up to its subtree_end. One query lists the children to expose, one picks a node's label and
 * one tells whether a click belongs to it. They work from the list as it stands and change nothing
 * in it.
 */
#include "tessuri_compositor/accesible.hpp"

#include <algorithm>

#include "panico/panico.hpp"

namespace tessuri_compositor::accesible {

namespace {

bool oculto(const MountedNode& n) { return n.semantics && n.semantics->es_oculto(); }

bool pulsable(const MountedNode& n) { return n.on_click.has_value() || n.raros().on_click_at != nullptr; }

}  // namespace

std::vector<size_t> direct_children(const std::vector<MountedNode>& nodes, size_t i) {
  if (i >= nodes.size()) panico::panic("accesible: nodo fuera de la lista");
  std::vector<size_t> hijos;
  size_t fin = nodes[i].subtree_end;
  for (size_t j = i + 1; j < fin;) {
    if (j >= nodes.size()) panico::panic("accesible: nodo fuera de la lista");
    if (!oculto(nodes[j])) hijos.push_back(j);
    // Jumping to subtree_end lands on the next sibling, so a hidden child takes its whole subtree
    // with it. The j + 1 floor keeps the loop advancing.
    j = std::max(nodes[j].subtree_end, j + 1);
  }
  return hijos;
}

std::optional<std::string> etiqueta(const MountedNode& node) {
  auto texto = [&]() -> std::optional<std::string> {
    if (node.text) return node.text->text;
    return std::nullopt;
  };
  if (!node.semantics) return texto();
  if (node.semantics->label) return *node.semantics->label;
  if (node.text) return node.text->text;
  // The title is a last resort, and only for nodes with semantics.
  return node.raros().title;
}

bool click_target(const std::vector<MountedNode>& nodes, size_t i) {
  if (i >= nodes.size()) return false;
  const MountedNode& n = nodes[i];
  if (pulsable(n)) return true;
  if (!n.semantics || n.semantics->es_generico()) return false;
  // Plain descendants only; those with a role of their own are passed over
  // while their subtrees are still scanned.
  size_t fin = std::min(n.subtree_end, nodes.size());
  int encontrados = 0;
  for (size_t j = i + 1; j < fin; ++j) {
    const MountedNode& d = nodes[j];
    bool llano = !d.semantics || d.semantics->es_generico();
    // A second pressable plain descendant makes the target ambiguous, so the answer turns to false
    // at once.
    if (llano && pulsable(d) && ++encontrados > 1) return false;
  }
  return encontrados == 1;
}

}  // namespace tessuri_compositor::accesible
