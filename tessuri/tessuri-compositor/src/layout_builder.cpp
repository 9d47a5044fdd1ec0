/*
 * Fills in views whose content depends on their size, in two passes. The first lays out the tree
 * with the builders still empty, and the collected sizes then feed the expansion, which calls each
 * builder it meets. Only the running index ties a size to its builder, so both walks must meet the
 * builders in the same order, parents before children.
 */
#include "tessuri_compositor/layout_builder.hpp"

#include <algorithm>

#include "profundidad.hpp"

namespace tessuri_compositor::layout_builder {

namespace {

bool buscar(const AnyView& view, size_t nivel) {
  profundidad::exigir(nivel, "layout builder");
  if (view.rare && view.rare->layout_builder) return true;
  for (const AnyView& hijo : view.children)
    if (buscar(hijo, nivel + 1)) return true;
  return false;
}

AnyView expandir(AnyView view, std::span<const Constraints> constraints, size_t& next, size_t nivel) {
  profundidad::exigir(nivel, "layout builder");
  if (view.rare && view.rare->layout_builder) {
    LayoutBuilder builder = std::move(view.rare->layout_builder);
    Constraints c = next < constraints.size() ? constraints[next] : Constraints{};
    ++next;
    AnyView hijo = (*builder)(c.width, c.height);
    // The builder's result becomes the only child and is not walked here: a builder inside it
    // stays unexpanded, and has_layout_builder would still find it.
    view.children.clear();
    view.children.push_back(std::move(hijo));
    return view;
  }
  for (AnyView& hijo : view.children) hijo = expandir(std::move(hijo), constraints, next, nivel + 1);
  return view;
}

}  // namespace

bool has_layout_builder(const AnyView& view) { return buscar(view, 1); }

std::vector<Constraints> collect_builder_constraints(const std::vector<render::montaje::MountedNode>& nodes,
                                                     const tessuri_layout::ComputedLayout& computed) {
  std::vector<Constraints> tam;
  for (size_t i = 0; i < nodes.size();) {
    const auto& n = nodes[i];
    if (!n.has_layout_builder) {
      ++i;
      continue;
    }
    auto r = computed.get(n.layout_node);
    // A node with no computed rectangle still takes a slot; skipping it would hand its size to the
    // next builder.
    tam.push_back(r ? Constraints{r->width, r->height} : Constraints{});
    // Expansion replaces this subtree without visiting it, so builders
    // inside it get no size of their own.
    i = std::max(n.subtree_end, i + 1);
  }
  return tam;
}

AnyView expand_rec(AnyView view, std::span<const Constraints> constraints, size_t& next) {
  return expandir(std::move(view), constraints, next, 1);
}

}  // namespace tessuri_compositor::layout_builder
