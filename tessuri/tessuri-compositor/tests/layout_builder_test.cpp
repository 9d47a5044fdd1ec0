/*
 * Checks how views whose content depends on their laid-out size get expanded. A view is mounted
 * and laid out, collect_builder_constraints reads the box sizes of the builder nodes into a list,
 * and expand_rec walks the view tree and hands those sizes to the builders through a running
 * index. The list and the walk must therefore agree on which builders count and in what order.
 * Mounting and expanding each consume a view, so the tests that run the whole path make it twice
 * from one lambda.
 */
#include "tessuri_compositor/layout_builder.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tessuri_compositor::layout_builder {
namespace {

using render::montaje::Mounted;
using render::montaje::mount;
using tessuri_layout::ComputedLayout;
using tessuri_layout::LayoutTree;
using tessuri_layout::motor::Estilo;
using tessuri_layout::motor::length;

struct Msg {};
using V = View<Msg>;

Estilo caja(float w, float h) {
  Estilo s;
  s.size = {length(w), length(h)};
  // Without this a crowded row could squeeze the boxes, and the expected constraints would no
  // longer be the literal sizes.
  s.flex_shrink = 0;
  return s;
}

// A builder that records every size it is called with and returns a view
// marked with the call's number.
struct Registro {
  std::vector<Constraints> llamadas;
  std::function<V(float, float)> builder() {
    // The lambda keeps a pointer to this Registro, so the Registro must outlive each view that
    // holds the builder.
    return [this](float w, float h) {
      llamadas.push_back({w, h});
      return V().title("hecho " + std::to_string(llamadas.size()));
    };
  }
};

template <class... T>
std::vector<V> hijos(T&&... v) {
  std::vector<V> l;
  (l.push_back(std::move(v)), ...);
  return l;
}

TEST(HasLayoutBuilder, BuscaEnTodoElArbol) {
  Registro r;
  EXPECT_FALSE(has_layout_builder(V().children(hijos(V(), V().children(hijos(V()))))));
  EXPECT_TRUE(has_layout_builder(V().children(hijos(V(), V().children(hijos(V().layout_builder(r.builder())))))));
  EXPECT_TRUE(has_layout_builder(V().layout_builder(r.builder())));
  // The title puts rare data on the view, so having rare data must not be mistaken for having a
  // builder.
  EXPECT_FALSE(has_layout_builder(V().title("rara sin builder")));
}

TEST(LayoutBuilders, UnBuilderRecibeSuTamanoYSusHijosSonElResultado) {
  Registro r;
  auto vista = [&] {
    return V().style(caja(800, 600)).children(
        hijos(V().style(caja(100, 10)), V().style(caja(300, 200)).layout_builder(r.builder()).children(hijos(V(), V()))));
  };
  LayoutTree t;
  Mounted m = mount(t, vista());
  auto mapa = t.compute(m.root, 800, 600);
  ASSERT_TRUE(mapa);
  auto tam = collect_builder_constraints(m.nodes, *mapa);
  EXPECT_EQ(tam, (std::vector<Constraints>{{300, 200}}));
  size_t next = 0;
  AnyView v = expand_rec(vista().into_any(), tam, next);
  EXPECT_EQ(next, 1u);
  EXPECT_EQ(r.llamadas, (std::vector<Constraints>{{300, 200}}));
  AnyView& b = v.children[1];
  // The builder's one result replaces both children the view was declared with.
  ASSERT_EQ(b.children.size(), 1u);
  EXPECT_EQ(b.children[0].rare->title, "hecho 1");
  EXPECT_EQ(b.rare->layout_builder, nullptr) << "the builder is taken out";
}

TEST(LayoutBuilders, SinRectanguloOSinTamanoRecibeCero) {
  Registro r;
  LayoutTree t;
  Mounted m = mount(t, V().layout_builder(r.builder()));
  auto tam = collect_builder_constraints(m.nodes, ComputedLayout{});
  EXPECT_EQ(tam, (std::vector<Constraints>{{0, 0}})) << "not laid out";

  // More builders than sizes: the extra ones get (0, 0).
  size_t next = 0;
  std::vector<Constraints> uno{{5, 6}};
  AnyView v = expand_rec(V().children(hijos(V().layout_builder(r.builder()), V().layout_builder(r.builder())))
                             .into_any(),
                         uno, next);
  // The index counts the builders met, not the sizes available, so it runs past the single entry
  // of the list.
  EXPECT_EQ(next, 2u);
  EXPECT_EQ(r.llamadas, (std::vector<Constraints>{{5, 6}, {0, 0}}));
}

TEST(LayoutBuilders, LoQueDevuelveUnBuilderNoSeExpande) {
  int internas = 0;
  auto interna = [&](float, float) {
    ++internas;
    return V();
  };
  std::function<V(float, float)> externa = [&](float, float) { return V().layout_builder(interna); };
  size_t next = 0;
  std::vector<Constraints> tam{{1, 1}, {2, 2}};
  AnyView v = expand_rec(V().layout_builder(externa).into_any(), tam, next);
  // The walk stops at the outer builder's result, so the index stays at 1 and the second size is
  // never handed out.
  EXPECT_EQ(next, 1u);
  EXPECT_EQ(internas, 0);
  ASSERT_EQ(v.children.size(), 1u);
  ASSERT_TRUE(v.children[0].rare);
  EXPECT_NE(v.children[0].rare->layout_builder, nullptr);
}

// a (builder, children [b (builder)]), c (builder): the first pass mounts b,
// but the expansion never reaches it, so c must get the second size.
TEST(LayoutBuilders, UnBuilderAnidadoNoCorreLosTamanos) {
  Registro r;
  auto vista = [&] {
    V a = V().style(caja(100, 50)).layout_builder(r.builder()).children(
        hijos(V().style(caja(40, 20)).layout_builder(r.builder())));
    V c = V().style(caja(70, 30)).layout_builder(r.builder());
    return V().style(caja(400, 300)).children(hijos(std::move(a), std::move(c)));
  };
  LayoutTree t;
  Mounted m = mount(t, vista());
  auto mapa = t.compute(m.root, 400, 300);
  ASSERT_TRUE(mapa);
  auto tam = collect_builder_constraints(m.nodes, *mapa);
  // The 40 x 20 of b must be missing here; if it were listed, expand_rec would hand it to c as the
  // second size.
  EXPECT_EQ(tam, (std::vector<Constraints>{{100, 50}, {70, 30}}));
  size_t next = 0;
  expand_rec(vista().into_any(), tam, next);
  EXPECT_EQ(r.llamadas, (std::vector<Constraints>{{100, 50}, {70, 30}}));
}

}  // namespace
}  // namespace tessuri_compositor::layout_builder
