// Boundary suggestions over hand-written mounted lists watched frame after
// frame, and the report line.
#include "tessuri_compositor/sugerencia.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "apoyo/lista.hpp"

namespace tessuri_compositor::prueba {
namespace {

using sugerencia::describir;
using sugerencia::DetectorBoundaries;
using sugerencia::SugerenciaBoundary;

// root (its fill changes every frame, so it is never stable), then a panel
// at index 1 of `n` nodes: the panel and n − 1 leaves, the first with a text.
Lista con_panel(int cuadro, size_t n, const std::function<void(Lista&)>& cambiar = {}) {
  Lista l;
  l.abrir({0, 0, 400, 300});
  // Alternates between two fills, so consecutive frames differ at the root and the search for a
  // steady subtree has to settle on the panel.
  l.n(0).fill = Color{float(cuadro % 2), 0, 0, 1};
  size_t p = l.abrir({10, 20, 200, 100});
  l.n(p).fill = AZUL;
  for (size_t i = 1; i < n; ++i) {
    auto& h = l.hoja({12 + float(i), 22, 5, 5});
    h.fill = ROJO;
    if (i == 1) {
      h.text = TextSpec{};
      h.text->text = "panel";
    }
  }
  l.cerrar();
  // A sibling after the panel, so the panel's subtree ends before the list does.
  l.hoja({300, 10, 10, 10});
  l.cerrar();
  if (cambiar) cambiar(l);
  return l;
}

// The first frame (1 on) in which anything is suggested, with what.
std::pair<int, std::vector<SugerenciaBoundary>> primera(DetectorBoundaries& d, int cuadros, size_t n,
                                                         const std::function<void(Lista&, int)>& cambiar = {},
                                                         std::function<std::optional<size_t>(int)> hover = {}) {
  // The detector keeps its history between calls. Stopping at the first suggestion leaves it
  // having watched exactly f frames, so a test can go on with frame f + 1.
  for (int f = 1; f <= cuadros; ++f) {
    Lista l = con_panel(f, n, cambiar ? std::function<void(Lista&)>([&](Lista& x) { cambiar(x, f); })
                                      : std::function<void(Lista&)>{});
    std::optional<size_t> h = hover ? hover(f) : std::nullopt;
    auto s = d.observar(l.m, l.layout, h.has_value(), h.value_or(0), false, 0);
    if (!s.empty()) return {f, s};
  }
  // Frames count from 1, so 0 stands for no suggestion at all.
  return {0, {}};
}

TEST(DetectorBoundaries, UnPanelQuietoDeVeinteNodosEnSuCuadroTreinta) {
  DetectorBoundaries d;
  EXPECT_EQ(d.min_nodes, 16u);
  EXPECT_EQ(d.min_frames, 30u);
  auto [f, s] = primera(d, 40, 20);
  EXPECT_EQ(f, 30);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0], (SugerenciaBoundary{"panel", 1, 20, 10, 20, 200, 100, 30}));
  // It goes on being suggested, one frame steadier each time.
  Lista l = con_panel(31, 20);
  // Each frame is a newly built list, so steadiness has to come from comparing contents.
  auto otra = d.observar(l.m, l.layout, false, 0, false, 0);
  ASSERT_EQ(otra.size(), 1u);
  EXPECT_EQ(otra[0].stable_frames, 31u);
}

TEST(DetectorBoundaries, UnPanelDeQuinceNuncaConLosUmbralesDados) {
  DetectorBoundaries d;
  EXPECT_EQ(primera(d, 80, 15).first, 0);
  // The arguments are the minimum nodes and then the minimum frames, both inclusive: 15 nodes are
  // enough, and the fifth frame is the first to report.
  DetectorBoundaries pequeno = DetectorBoundaries::con(15, 5);
  EXPECT_EQ(primera(pequeno, 80, 15).first, 5);
}

TEST(DetectorBoundaries, UnHoverReiniciaLaCuenta) {
  for (bool drop : {false, true}) {
    DetectorBoundaries d;
    // Node 5 lies in the panel, which spans 1 to 20. The hover at frame 11 wipes the ten frames
    // counted so far, and that frame doesn't count either: counting restarts at 12, and 12 to 41
    // makes 30.
    auto [f, s] = primera(d, 80, 20, {}, [&](int c) { return c == 11 ? std::optional<size_t>(5) : std::nullopt; });
    if (drop) {
      // The same with the drop target.
      DetectorBoundaries e;
      int visto = 0;
      for (int c = 1; c <= 80 && !visto; ++c) {
        // `primera` passes no drop target, so the frames are run by hand here.
        Lista l = con_panel(c, 20);
        if (!e.observar(l.m, l.layout, false, 0, c == 11, 5).empty()) visto = c;
      }
      EXPECT_EQ(visto, 41);
      continue;
    }
    EXPECT_EQ(f, 41);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].stable_frames, 30u);
  }
}

TEST(DetectorBoundaries, NadaDentroDeUnaFronteraNiUnaCapaSuperiorNiBajoUnaCapa) {
  struct Caso {
    const char* que;
    std::function<void(Lista&)> cambiar;
  };
  Caso casos[] = {
      {"el panel es frontera", [](Lista& l) { l.n(1).raro().boundary_key = 4; }},
      {"el panel es una capa superior", [](Lista& l) { l.n(1).over_layer = true; }},
      {"bajo una capa de la raíz", [](Lista& l) { l.n(0).clip_children = true; }},
      {"con un painter", [](Lista& l) {
         // It draws nothing: its mere presence on node 3 is enough to rule out the panel around
         // it.
         l.n(3).painter = std::make_shared<
             const std::function<void(tessuri_raster::Scene&, tessuri_text::Typesetter&, PaintRect)>>(
             [](tessuri_raster::Scene&, tessuri_text::Typesetter&, PaintRect) {});
       }},
  };
  for (auto& k : casos) {
    // A fresh detector for each row. 70 frames are well past the 30 needed, so a result of 0 comes
    // from the change and not from too short a watch.
    DetectorBoundaries d;
    // 40 nodes: the panel and anything inside it could qualify.
    EXPECT_EQ(primera(d, 70, 40, [&](Lista& l, int) { k.cambiar(l); }).first, 0) << k.que;
  }
}

TEST(DetectorBoundaries, SoloElExteriorDeDosPanelesQuietos) {
  // A 41-node panel at 1 whose node 2 opens a 20-node inner panel.
  auto anidado = [](int c) {
    Lista l;
    l.abrir({0, 0, 400, 300});
    l.n(0).fill = Color{float(c % 2), 0, 0, 1};
    l.abrir({0, 0, 300, 200});
    l.abrir({5, 5, 100, 100});
    // The inner panel has 1 + 19 = 20 nodes, the outer 1 + 20 + 20 = 41. Both pass the minimum of
    // 16 and become steady together, so a single suggestion shows that the outer panel absorbs the
    // inner.
    for (int i = 0; i < 19; ++i) l.hoja({6, 6, 2, 2}).fill = ROJO;
    l.cerrar();
    for (int i = 0; i < 20; ++i) l.hoja({200, 6, 2, 2}).fill = AZUL;
    l.cerrar();
    l.cerrar();
    return l;
  };
  DetectorBoundaries d;
  for (int c = 1; c <= 30; ++c) {
    Lista l = anidado(c);
    auto s = d.observar(l.m, l.layout, false, 0, false, 0);
    if (c < 30) {
      EXPECT_TRUE(s.empty()) << c;
      continue;
    }
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].start, 1u);
    EXPECT_EQ(s[0].nodes, 41u);
  }
}

TEST(DetectorBoundaries, ClearOlvidaLaHistoria) {
  DetectorBoundaries d;
  // One frame short of the 30 needed, so without the clear the next call would suggest the panel.
  for (int c = 1; c <= 29; ++c) {
    Lista l = con_panel(c, 20);
    d.observar(l.m, l.layout, false, 0, false, 0);
  }
  d.clear();
  EXPECT_TRUE(d.previous.empty());
  Lista l = con_panel(30, 20);
  EXPECT_TRUE(d.observar(l.m, l.layout, false, 0, false, 0).empty());
}

TEST(Describir, LaLineaDelInforme) {
  struct Caso {
    SugerenciaBoundary s;
    const char* linea;
  };
  // Coordinates and sizes are rounded, not truncated (99.6 gives 100), and a missing label leaves
  // out the quotes.
  Caso casos[] = {
      {{std::nullopt, 3, 20, 10.4f, 20, 200, 99.6f, 30}, "  nodo 3 · 20 nodos · (10,20 200×100) · 30 cuadros quieto"},
      {{"corto", 0, 16, 0, 0, 0, 0, 31}, "  nodo 0 · 16 nodos · (0,0 0×0) · 31 cuadros quieto «corto»"},
      // 29 characters in 31 bytes: the cut keeps 28 characters (30 bytes),
      // where a cut at 28 bytes would keep 26.
      {{"añadir una frontera aquí ya!!", 7, 40, 1, 2, 3, 4, 45},
       "  nodo 7 · 40 nodos · (1,2 3×4) · 45 cuadros quieto «añadir una frontera aquí ya!»"},
  };
  for (auto& c : casos) EXPECT_EQ(describir(c.s), c.linea);
}

}  // namespace
}  // namespace tessuri_compositor::prueba
