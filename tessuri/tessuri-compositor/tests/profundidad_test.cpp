// Deep view trees: every walk over a view tree stops a tree deeper than
// tessuri_layout::PROFUNDIDAD_MAXIMA with a message that names the limit
// (instead of overflowing the stack), and a tree just inside it mounts,
// lays out, paints and hit-tests.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "apoyo/lista.hpp"
#include "tessuri_compositor/layout_builder.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/memo.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_compositor/render/retenido.hpp"
#include "tessuri_compositor/render/size_anim.hpp"
#include "tessuri_layout/profundidad.hpp"

namespace tessuri_compositor::prueba {
namespace {

using tessuri_layout::LayoutTree;
using tessuri_layout::PROFUNDIDAD_MAXIMA;
using tessuri_layout::motor::length;

constexpr float PASO = 0.25f;  // each level's top padding

// A chain of `niveles` views, the root first; the deepest is a red 10×10
// clickable leaf, every other level pads its top by PASO.
AnyView cadena(size_t niveles) {
  AnyView v;
  v.style.size = {length(10), length(10)};
  v.fill = ROJO;
  v.on_click = AnyMsg(1);
  for (size_t i = 1; i < niveles; ++i) {
    AnyView p;
    p.style.padding.top = length(PASO);
    p.children.push_back(std::move(v));
    v = std::move(p);
  }
  return v;
}

// Each walk a view tree enters by, as a program would call it.
struct Recorrido {
  const char* paso;  // the step its message names
  std::function<void(AnyView&)> hacer;
};
std::vector<Recorrido> recorridos() {
  return {
      {"mount", [](AnyView& v) {
         LayoutTree t;
         (void)render::montaje::mount(t, std::move(v));
       }},
      {"mount", [](AnyView& v) {
         LayoutTree t;
         (void)render::retenido::mount_incremental_reciclando(t, std::move(v), std::nullopt, std::nullopt);
       }},
      {"mount", [](AnyView& v) {
         LayoutTree t;
         render::montaje::Mounted m;
         std::vector<tessuri_layout::NodeId> pila;
         render::montaje::mount_recursive(t, std::move(v), m.nodes, m.text_measures, m.intrinsic_sizes,
                                          std::nullopt, pila);
       }},
      {"mount", [](AnyView& v) {
         std::vector<size_t> cuentas;
         render::retenido::view_child_counts(v, cuentas);
       }},
      {"memo", [](AnyView& v) {
         std::vector<render::memo::MemoItem> items;
         render::memo::take_memo_builders(v, items);
       }},
      {"layout builder", [](AnyView& v) { (void)layout_builder::has_layout_builder(v); }},
      {"layout builder", [](AnyView& v) {
         size_t next = 0;
         v = layout_builder::expand_rec(std::move(v), {}, next);
       }},
      {"size anim", [](AnyView& v) {
         render::anim::SizeAnimRegistry r;
         (void)render::anim::reconcile_size_anim(v, r, render::tween::Instante{});
       }},
      {"censo", [](AnyView& v) {
         CensoVistas c;
         censo_rec(v, c);
       }},
  };
}

std::string mensaje(const char* paso) {
  // A regular expression: the parentheses are escaped.
  return fmt::format("{}: árbol de vistas de más de {} niveles \\(tessuri_layout::PROFUNDIDAD_MAXIMA\\)", paso,
                     PROFUNDIDAD_MAXIMA);
}

TEST(Profundidad, UnArbolDeCienMilNivelesParaConElMensajeDelLimite) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto todos = recorridos();
  for (size_t i = 0; i < todos.size(); ++i) {
    const Recorrido& r = todos[i];
    EXPECT_EXIT(
        {
          AnyView v = cadena(100'000);
          r.hacer(v);
        },
        ::testing::ExitedWithCode(101), mensaje(r.paso))
        << "recorrido " << i << " (" << r.paso << ")";
  }
}

TEST(Profundidad, ElLimiteEsElUltimoNivelAdmitido) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto todos = recorridos();
  for (size_t i = 0; i < todos.size(); ++i) {
    AnyView v = cadena(PROFUNDIDAD_MAXIMA);
    todos[i].hacer(v);
    EXPECT_EXIT(
        {
          AnyView w = cadena(PROFUNDIDAD_MAXIMA + 1);
          todos[i].hacer(w);
        },
        ::testing::ExitedWithCode(101), mensaje(todos[i].paso))
        << "recorrido " << i << " (" << todos[i].paso << ")";
  }
}

TEST(Profundidad, MilNivelesSeMontanSeDisponenSePintanYSeTocan) {
  constexpr size_t N = 1000;
  LayoutTree t;
  render::montaje::Mounted m = render::montaje::mount(t, cadena(N));
  ASSERT_EQ(m.nodes.size(), N);
  for (size_t i = 0; i < N; ++i) ASSERT_EQ(m.nodes[i].subtree_end, N) << i;
  render::medicion::MedidaTexto medir{Lista::ts(), m.text_measures};
  auto capa = t.compute_with_measure_reciclando(m.root, 400, 300, medir, std::nullopt);
  ASSERT_TRUE(capa) << capa.error().texto;

  // The leaf sits below every level's padding, rounded to whole pixels.
  const float y = std::round(float(N - 1) * PASO);
  EXPECT_EQ(capa->get(m.nodes[N - 1].layout_node), (tessuri_layout::Rect{0, y, 10, 10}));

  tessuri_raster::Scene s;
  Affine xf;
  render::rango::paint_range(s, m, *capa, Lista::ts(), false, 0, false, 0, 0, N, xf);
  auto im = tessuri_raster::rasterizar(s, 40, 300, BLANCO);
  ASSERT_TRUE(im);
  EXPECT_EQ(im->pixel(5, uint32_t(y) + 5), palabra(ROJO));
  EXPECT_EQ(im->pixel(5, uint32_t(y) - 5), palabra(BLANCO));
  EXPECT_EQ(im->pixel(15, uint32_t(y) + 5), palabra(BLANCO));

  EXPECT_EQ(render::hit::hit_test_click(m.nodes, *capa, 5, y + 5), std::optional<size_t>(N - 1));
  EXPECT_EQ(render::hit::hit_test_click(m.nodes, *capa, 5, y - 5), std::nullopt);
}

}  // namespace
}  // namespace tessuri_compositor::prueba
