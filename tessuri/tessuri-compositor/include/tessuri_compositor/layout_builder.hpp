#pragma once
// Layout builders: views whose content is made from their laid-out size.
// The runtime mounts and lays out a first tree, collects the builders'
// sizes, and expands the builders of a second tree of the same model.
//
//   if (has_layout_builder(primera)) {
//     auto m = render::montaje::mount(arbol, std::move(primera));
//     auto mapa = arbol.compute_with_measure_reciclando(m.root, w, h, medir, {});
//     auto tam = collect_builder_constraints(m.nodes, *mapa);
//     size_t next = 0;
//     segunda = expand_rec(std::move(segunda), tam, next);
//   }
#include <cstddef>
#include <span>
#include <vector>

#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_layout/layout.hpp"

namespace tessuri_compositor::layout_builder {

// The size handed to a layout builder, in layout pixels.
struct Constraints {
  float width = 0;
  float height = 0;
  bool operator==(const Constraints&) const = default;
};

// Whether the view or any descendant carries a layout builder.
bool has_layout_builder(const AnyView& view);
template <class Msg>
bool has_layout_builder(const View<Msg>& view) {
  return has_layout_builder(view.datos);
}

// The laid-out size of every builder node in preorder ((0, 0) without a
// rectangle). Builders inside another builder's subtree are passed over,
// since expansion never reaches them: the i-th size belongs to the i-th
// builder that `expand_rec` meets.
std::vector<Constraints> collect_builder_constraints(const std::vector<render::montaje::MountedNode>& nodes,
                                                     const tessuri_layout::ComputedLayout& computed);

// Replaces the children of each builder view met in preorder with what its
// builder makes of the next size ((0, 0) past the list); builders in what
// a builder returns stay unexpanded.
AnyView expand_rec(AnyView view, std::span<const Constraints> constraints, size_t& next);
template <class Msg>
View<Msg> expand_rec(View<Msg> view, std::span<const Constraints> constraints, size_t& next) {
  return View<Msg>(expand_rec(std::move(view).into_any(), constraints, next));
}

}  // namespace tessuri_compositor::layout_builder
