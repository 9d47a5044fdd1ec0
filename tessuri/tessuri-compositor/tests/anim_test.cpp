// Enter, transition and exit animations frame by frame with injected
// instants: the values written into the mounted nodes, the ghosts, the
// underlays in pixels and the snapshot refresh.
#include <gtest/gtest.h>

#include "apoyo/lista.hpp"
#include "tessuri_compositor/render/anim.hpp"

namespace tessuri_compositor::prueba {
namespace {

using namespace std::chrono_literals;
using render::anim::AnimRegistry;
using render::anim::Ghost;
using render::anim::snapshot_subtree;
using Instante = render::tween::Instante;

// Every instant in these tests is an offset from this one, so no real clock is read.
const Instante T0{std::chrono::seconds(100)};

// The ASSERT leaves only this helper when the value is missing; the calling test goes on.
void expect_affine(const std::optional<Affine>& a, const Affine& b) {
  ASSERT_TRUE(a.has_value());
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(a->m[i], b.m[i], 1e-6) << i;
}

// A root with one animated leaf at (10, 10, 40, 40), index 1.
struct Escenario {
  Lista l;
  explicit Escenario(AnimSpec ajustes) {
    l.abrir({0, 0, 100, 100});
    l.hoja({10, 10, 40, 40}).raro().anim = ajustes;
    l.cerrar();
  }
  // Index 0 is the root that the constructor opens first.
  MountedNode& nodo() { return l.m.nodes[1]; }
  // The leaf's own values for the next frame, as the mount gives them.
  void objetivo(std::optional<Affine> t, std::optional<float> o, std::optional<Color> f) {
    // reconcile writes the shown values into these same fields, so a test that reuses the scene
    // sets them again before the next frame; otherwise the last shown value would pass for a new
    // target.
    nodo().raro().transform = t;
    nodo().opacity = o;
    nodo().fill = f;
  }
};

// The easing stays at its default. The expected values below match 1 − (1 − t)³, so half the
// duration gives 0.875.
AnimSpec ajustes(Duracion d, bool enter = false) {
  AnimSpec s;
  s.key = 9;
  s.duration = d;
  s.enter = enter;
  return s;
}

TEST(Anim, EnterFadesInAndMovesFromTheEnterTransform) {
  AnimSpec s = ajustes(300ms, true);
  s.enter_transform = Affine::translate(0, 20);
  AnimRegistry r;
  struct Caso { Duracion t; float opacidad; double dy; bool running; };
  // A fresh scene per case stands for a new mount, while the registry carries the animation across
  // them. At 150 ms the opacity is 0.875 and the offset 20 × 0.125 = 2.5. An opacity of −1 means
  // that the shown values are not compared with numbers.
  for (auto c : {Caso{0ms, 0, 20, true}, {150ms, 0.875f, 2.5, true}, {299ms, -1, -1, true}, {300ms, -1, -1, false}}) {
    Escenario e(s);
    EXPECT_EQ(r.reconcile(e.l.m, T0 + c.t), c.running) << c.t.count();
    if (c.opacidad >= 0) {
      EXPECT_FLOAT_EQ(e.nodo().opacity.value_or(-1), c.opacidad);
      expect_affine(e.nodo().raros().transform, Affine::translate(0, c.dy));
    } else if (!c.running) {
      EXPECT_FALSE(e.nodo().opacity.has_value());  // its own: none
      EXPECT_FALSE(e.nodo().raros().transform.has_value());
    }
  }
}

TEST(Anim, WithoutEnterShowsItsValuesAtOnce) {
  AnimSpec s = ajustes(300ms);
  s.enter_transform = Affine::translate(0, 20);
  Escenario e(s);
  e.objetivo(std::nullopt, 0.5f, ROJO);
  AnimRegistry r;
  // The enter transform is ignored without the enter flag, and with nothing to animate no further
  // frame is asked for.
  EXPECT_FALSE(r.reconcile(e.l.m, T0));
  EXPECT_EQ(e.nodo().opacity, 0.5f);
  EXPECT_EQ(e.nodo().fill, ROJO);
  EXPECT_FALSE(e.nodo().raros().transform.has_value());
}

// Counts the easing calls; the test that uses it resets it first.
int llamadas = 0;
float contada(float t) {
  ++llamadas;
  return t;
}

TEST(Anim, ZeroDurationCallsNoEasingAndDropsItsGhostAtOnce) {
  AnimSpec s = ajustes(Duracion(0), true);
  s.easing = contada;
  s.exit = true;
  s.exit_transform = Affine::scale(2);
  llamadas = 0;
  AnimRegistry r;
  Escenario e(s);
  e.objetivo(std::nullopt, 0.5f, std::nullopt);
  EXPECT_FALSE(r.reconcile(e.l.m, T0));
  EXPECT_EQ(e.nodo().opacity, 0.5f);
  r.store_live_exit_en(9, std::make_shared<tessuri_raster::Scene>(), 30, 30, s, T0);
  Ghost g{s.exit_transform, nullptr, T0, Duracion(0), contada, {30, 30}, false, false};
  // With no duration the ghost is at its end from its very first instant, so progress must not
  // come from dividing by zero.
  EXPECT_EQ(g.alpha(T0), 0.0f);
  // Scaling by 2 about the pivot (30, 30) leaves a translation of 30 − 2 × 30 = −30.
  expect_affine(g.xf(T0), {{2, 0, 0, 2, -30, -30}});
  // A tree without key 9, which makes the registry treat the node as removed.
  Lista vacia;
  vacia.hoja({0, 0, 10, 10});
  EXPECT_FALSE(r.reconcile(vacia.m, T0 + 16ms));  // ghost made and dropped
  EXPECT_TRUE(r.ghosts.empty());
  EXPECT_TRUE(r.live_exits.empty());
  EXPECT_EQ(llamadas, 0);
}

TEST(Anim, RetargetedFillStartsFromTheColourShown) {
  AnimRegistry r;
  Escenario e(ajustes(1s));
  e.objetivo(std::nullopt, std::nullopt, BLANCO);
  r.reconcile(e.l.m, T0);
  e.objetivo(std::nullopt, std::nullopt, ROJO);
  EXPECT_TRUE(r.reconcile(e.l.m, T0));
  // A new target at T0 has zero progress, so the old white is still shown.
  EXPECT_EQ(e.nodo().fill, BLANCO);
  e.objetivo(std::nullopt, std::nullopt, AZUL);
  EXPECT_TRUE(r.reconcile(e.l.m, T0 + 500ms));
  // Green and blue have gone from 1 towards 0 by 0.875, which leaves 0.125. This shown colour, not
  // white or red, becomes the start of the tween to blue.
  Color visto{1, 0.125f, 0.125f, 1};  // white to red at ease(0.5)
  EXPECT_EQ(r.entries.at(9).from.fill, visto);
  EXPECT_EQ(e.nodo().fill, visto);
  e.objetivo(std::nullopt, std::nullopt, AZUL);
  r.reconcile(e.l.m, T0 + 1s);
  // 500 ms after the second change: red is 1 × 0.125, green 0.125 × 0.125 = 0.015625, and blue
  // 0.125 + 0.875 × 0.875 = 0.890625.
  Color medio{0.125f, 0.015625f, 0.890625f, 1};
  ASSERT_TRUE(e.nodo().fill.has_value());
  EXPECT_FLOAT_EQ(e.nodo().fill->r, medio.r);
  EXPECT_FLOAT_EQ(e.nodo().fill->b, medio.b);
}

TEST(Anim, FillSetOrRemovedJumpsAndANewOpacityTweensFromOne) {
  AnimRegistry r;
  Escenario e(ajustes(1s));
  r.reconcile(e.l.m, T0);
  e.objetivo(std::nullopt, 0.5f, ROJO);
  EXPECT_TRUE(r.reconcile(e.l.m, T0 + 500ms));  // restarts at 500 ms
  // There was no earlier fill to mix from, so red appears at once, while a missing opacity counts
  // as 1 and can be tweened.
  EXPECT_EQ(e.nodo().fill, ROJO);
  EXPECT_FLOAT_EQ(*e.nodo().opacity, 1.0f);
  e.objetivo(std::nullopt, 0.5f, ROJO);
  r.reconcile(e.l.m, T0 + 1s);
  // Half of the restarted second has passed: 1 − 0.5 × 0.875 = 0.5625.
  EXPECT_FLOAT_EQ(*e.nodo().opacity, 1 - 0.5f * 0.875f);
  e.objetivo(std::nullopt, 0.5f, std::nullopt);
  r.reconcile(e.l.m, T0 + 1100ms);
  EXPECT_FALSE(e.nodo().fill.has_value());
}

// A removed exit node: its ghost fades and moves about its pivot.
TEST(Anim, ExitGhostFadesAndMovesAboutItsPivot) {
  for (bool no_fade : {false, true}) {
    AnimSpec s = ajustes(300ms);
    s.exit = true;
    s.exit_transform = Affine::scale(2);
    s.no_fade = no_fade;
    AnimRegistry r;
    Escenario e(s);
    r.reconcile(e.l.m, T0);
    auto nodos = r.live_exit_nodes(e.l.m, T0);
    ASSERT_EQ(nodos.size(), 1u);
    // The tuple holds the node's index, the end of its subtree and its animation key.
    EXPECT_EQ(nodos[0], (render::anim::NodoFoto{1, 2, 9}));
    auto foto = snapshot_subtree(e.l.m, e.l.layout, Lista::ts(), 1, 2);
    // The pivot is the centre of the leaf's box: 10 + 40 / 2 = 30 on both axes.
    EXPECT_EQ(foto.pivot, (std::array<float, 2>{30, 30}));
    r.store_live_exit_en(9, foto.scene, foto.pivot[0], foto.pivot[1], s, T0);

    Lista sin;
    sin.hoja({0, 0, 100, 100});
    EXPECT_TRUE(r.reconcile(sin.m, T0 + 100ms));
    const Ghost& g = r.ghosts.at(9);
    // The ghost's time runs from the frame that first misses the node, not from when the snapshot
    // was stored.
    EXPECT_EQ(g.start, T0 + 100ms);
    EXPECT_EQ(g.alpha(T0 + 100ms), 1.0f);
    expect_affine(g.xf(T0 + 100ms), Affine{});
    EXPECT_FLOAT_EQ(g.alpha(T0 + 250ms), no_fade ? 1.0f : 0.125f);
    // 150 of 300 ms gives 0.875: the scale is 1 + 0.875 = 1.875 and the translation 30 − 1.875 ×
    // 30 = −26.25.
    expect_affine(g.xf(T0 + 250ms), {{1.875, 0, 0, 1.875, -26.25, -26.25}});
    // Once its time is up the alpha is 0 even with no_fade, which holds it at 1 only until then.
    EXPECT_EQ(g.alpha(T0 + 400ms), 0.0f);
    expect_affine(g.xf(T0 + 400ms), {{2, 0, 0, 2, -30, -30}});
    EXPECT_TRUE(r.reconcile(sin.m, T0 + 399ms));
    EXPECT_FALSE(r.reconcile(sin.m, T0 + 400ms));
    EXPECT_TRUE(r.ghosts.empty());
  }
}

TEST(Anim, AReturningExitNodeCutsItsGhostShort) {
  AnimSpec s = ajustes(300ms);
  s.exit = true;
  AnimRegistry r;
  Escenario e(s);
  r.reconcile(e.l.m, T0);
  r.store_live_exit_en(9, std::make_shared<tessuri_raster::Scene>(), 30, 30, s, T0);
  Lista sin;
  sin.hoja({0, 0, 100, 100});
  r.reconcile(sin.m, T0 + 16ms);
  ASSERT_EQ(r.ghosts.count(9), 1u);
  Escenario otra(s);
  // The ghost started at 16 ms and would run until 316 ms. Key 9 coming back removes it at once,
  // and without enter the node itself has nothing to animate.
  EXPECT_FALSE(r.reconcile(otra.l.m, T0 + 32ms));
  EXPECT_TRUE(r.ghosts.empty());
}

// The leaf at (10, 10, 40, 40) holding one child: red on its left half
// before the content change, blue on its right half after.
struct Contenido {
  Lista l;
  // Node 1 is the animated leaf and node 2 its child, so the subtree is the range 1 to 3. The
  // halves do not overlap, which lets old and new content be read at separate pixels.
  Contenido(AnimSpec s, uint64_t clave, bool izquierda) {
    l.abrir({0, 0, 60, 60});
    size_t i = l.abrir({10, 10, 40, 40});
    s.content_key = clave;
    l.n(i).raro().anim = s;
    if (izquierda)
      l.hoja({10, 10, 20, 40}).fill = ROJO;
    else
      l.hoja({30, 10, 20, 40}).fill = AZUL;
    l.cerrar();
    l.cerrar();
  }
};

TEST(Anim, ContentChangeMakesAGhostAndRestarts) {
  for (bool underlay : {false, true}) {
    AnimSpec s = ajustes(1s);
    s.fade_in = true;
    s.underlay = underlay;
    s.enter_transform = Affine::translate(5, 0);
    AnimRegistry r;
    Contenido a(s, 1, true);
    r.reconcile(a.l.m, T0);
    auto foto = snapshot_subtree(a.l.m, a.l.layout, Lista::ts(), 1, 3);
    // The snapshot has to be stored before the content key changes, since the ghost is made from
    // the old scene.
    r.store_live_exit_en(9, foto.scene, foto.pivot[0], foto.pivot[1], s, T0);

    Contenido b(s, 2, false);
    EXPECT_TRUE(r.reconcile(b.l.m, T0 + 100ms));
    ASSERT_EQ(r.ghosts.count(9), 1u);
    // The stored snapshot has been used up by the ghost.
    EXPECT_TRUE(r.live_exits.empty());
    EXPECT_EQ(b.l.m.nodes[1].opacity, 0.0f);  // restarts from 0 with fade_in
    expect_affine(b.l.m.nodes[1].raros().transform, Affine::translate(5, 0));

    Contenido c(s, 2, false);
    r.reconcile(c.l.m, T0 + 1100ms);  // the node has settled; the ghost is done
    EXPECT_TRUE(r.ghosts.empty());

    // Half-way: the ghost at 1 − 0.875 of its alpha.
    Contenido d(s, 2, false);
    // A second registry changes the content at T0 itself, so that T0 + 500ms is exactly half-way.
    AnimRegistry r2;
    r2.reconcile(a.l.m, T0);
    r2.store_live_exit_en(9, foto.scene, 30, 30, s, T0);
    r2.reconcile(d.l.m, T0);
    Contenido d2(s, 2, false);
    r2.reconcile(d2.l.m, T0 + 500ms);
    // Comes after reconcile has made the ghost and before paint_range, which draws the underlay
    // along with its node.
    r2.prepare_underlays(d2.l.m, T0 + 500ms);
    EXPECT_EQ(d2.l.m.nodes[1].underlay != nullptr, underlay);
    tessuri_raster::Scene escena;
    Affine xf;
    render::rango::paint_range(escena, d2.l.m, d2.l.layout, Lista::ts(), false, 0, false, 0, 0, 3, xf);
    size_t capas_nodo = capas_en(escena);
    r2.replay_ghosts(escena, T0 + 500ms, 60, 60);
    // An underlay ghost must add no layer here, or the old content would be drawn twice.
    EXPECT_EQ(capas_en(escena) - capas_nodo, underlay ? 0u : 1u);  // drawn only through its node
    auto im = tessuri_raster::rasterizar(escena, 60, 60, BLANCO);
    ASSERT_TRUE(im.has_value());
    // Left: the old red at 0.125 of its alpha; right: the new blue at
    // opacity 0.875 (the old content had nothing there).
    EXPECT_PRED_FORMAT3(CercaDe, im->pixel(20, 30), palabra(ROJO, 0.125), 2);
    // The enter transform still shifts the node by 5 × 0.125 = 0.625 px, so x = 43 lies well
    // inside the blue half.
    EXPECT_PRED_FORMAT3(CercaDe, im->pixel(43, 30), palabra(AZUL, 0.875), 2);
  }
}

TEST(Anim, ExitWinsOverContentKey) {
  AnimSpec s = ajustes(1s);
  s.exit = true;
  AnimRegistry r;
  Contenido a(s, 1, true);
  r.reconcile(a.l.m, T0);
  r.store_live_exit_en(9, std::make_shared<tessuri_raster::Scene>(), 0, 0, s, T0);
  Contenido b(s, 2, false);
  r.reconcile(b.l.m, T0 + 16ms);
  // With exit set, a new content key makes no ghost and the snapshot stays stored for the real
  // removal.
  EXPECT_TRUE(r.ghosts.empty());
  EXPECT_EQ(r.live_exits.count(9), 1u);
}

TEST(Anim, SnapshotsRefreshFrom120Ms) {
  AnimSpec s = ajustes(1s);
  s.exit = true;
  AnimRegistry r;
  Escenario e(s);
  // A key without a snapshot is due at once; after storing one, the limit of 120 ms is inclusive.
  EXPECT_TRUE(r.toca_refrescar(9, T0));
  r.store_live_exit_en(9, std::make_shared<tessuri_raster::Scene>(), 0, 0, s, T0);
  EXPECT_FALSE(r.toca_refrescar(9, T0 + 119ms));
  EXPECT_TRUE(r.live_exit_nodes(e.l.m, T0 + 119ms).empty());
  EXPECT_TRUE(r.toca_refrescar(9, T0 + 120ms));
  EXPECT_EQ(r.live_exit_nodes(e.l.m, T0 + 120ms).size(), 1u);
  r.clear_exits();
  EXPECT_TRUE(r.live_exits.empty());
}

// Two leaves under one key, red then blue: the first owns the key, the
// second is drawn with its own values and is never snapshotted, and the
// redraw stops as it would with one leaf.
TEST(Anim, ARepeatedKeyBelongsToTheFirstNode) {
  AnimSpec s = ajustes(300ms);
  s.exit = true;
  // Builds the list anew for every frame, because reconcile changes the nodes it is given, down to
  // removing the repeated node's anim.
  auto cuadro = [&] {
    Lista l;
    l.abrir({0, 0, 100, 100});
    auto& a = l.hoja({0, 0, 10, 10});
    a.raro().anim = s;
    a.fill = ROJO;
    auto& b = l.hoja({20, 0, 10, 10});
    b.raro().anim = s;
    b.fill = AZUL;
    l.cerrar();
    return l;
  };
  AnimRegistry r;
  ::testing::internal::CaptureStderr();
  for (auto t : {0ms, 16ms, 32ms, 500ms}) {
    Lista l = cuadro();
    EXPECT_FALSE(r.reconcile(l.m, T0 + t)) << t.count();
    EXPECT_EQ(l.m.nodes[1].fill, ROJO) << t.count();
    EXPECT_EQ(l.m.nodes[2].fill, AZUL) << t.count();
    // Without its anim, the second node is passed over by live_exit_nodes below.
    EXPECT_FALSE(l.m.nodes[2].raros().anim.has_value()) << t.count();
    auto fotos = r.live_exit_nodes(l.m, T0 + t);
    ASSERT_EQ(fotos.size(), 1u) << t.count();
    EXPECT_EQ(std::get<0>(fotos[0]), 1u);
  }
  // Four frames repeat the key, yet the warning is printed once.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tessuri-compositor: clave de animación 9 repetida en el cuadro; vale la primera, las demás se muestran "
            "sin animar\n");
  EXPECT_EQ(r.entries.size(), 1u);
}

}  // namespace
}  // namespace tessuri_compositor::prueba
