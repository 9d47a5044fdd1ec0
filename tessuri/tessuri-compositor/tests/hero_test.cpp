// Hero flights frame by frame with injected instants: the transform
// written into the mounted node, its pixels, and the hit test in flight.
#include <gtest/gtest.h>

#include "apoyo/lista.hpp"
#include "tessuri_compositor/render/hero.hpp"
#include "tessuri_compositor/render/hit.hpp"

namespace tessuri_compositor::prueba {
namespace {

using namespace std::chrono_literals;
using render::hero::back_transform;
using render::hero::HeroRegistry;
using Instante = render::tween::Instante;

// Drives hero flights by passing invented instants, offsets from this one, so no test waits for a
// real clock. A scenario mounts a hero, and moving it replaces its rectangle in the layout. The
// next reconcile compares that with the rectangle remembered under the key, writes the flight's
// transform into the node and returns whether a flight is running. A first reconcile is therefore
// needed before a move can start one. The registry carries the remembered rectangles and the
// running tweens from frame to frame.
const Instante T0{std::chrono::seconds(100)};

// A root holding one hero (key 5, 400 ms) at index 1.
struct Escenario {
  Lista l;
  explicit Escenario(Rect r, Duracion d = Duracion(400ms)) {
    l.abrir({0, 0, 600, 400});
    auto& n = l.hoja(r);
    n.raro().hero = HeroSpec{5, ease_out_cubic, d};
    n.fill = ROJO;
    n.on_click = AnyMsg(1);
    l.cerrar();
  }
  // Changes only the layout; the node's transform stays as it was until the next reconcile.
  void mover(Rect r) { l.layout.insertar(l.m.nodes[1].layout_node, r); }
  std::optional<Affine>& xf() { return l.m.nodes[1].raro().transform; }
};

void expect_affine(const Affine& a, const Affine& b) {
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-9) << i;
}

TEST(BackTransform, ScaleAndMoveBetweenCentres) {
  // The arguments are the new rectangle, then the old. The scale is 100 / 200 = 0.5, and the
  // translation is the difference of the centres, (50, 25) − (400, 250) = (−350, −225). It is not
  // corrected for the scale because nodes are transformed about their own centre.
  expect_affine(back_transform({300, 200, 200, 100}, {0, 0, 100, 50}), {{0.5, 0, 0, 0.5, -350, -225}});
  // A zero width divides by 1e-6.
  expect_affine(back_transform({0, 0, 0, 10}, {0, 0, 5, 10}), {{5e6, 0, 0, 1, 2.5, 0}});
}

TEST(Hero, FirstSightingHasNoFlight) {
  Escenario e({0, 0, 100, 50});
  HeroRegistry h;
  // With nothing remembered under the key there is no place to fly from, so this call only records
  // the rectangle.
  EXPECT_FALSE(h.reconcile(e.l.m, e.l.layout, T0));
  EXPECT_FALSE(e.xf().has_value());
  EXPECT_FALSE(h.reconcile(e.l.m, e.l.layout, T0 + 16ms));  // unchanged: no flight
  EXPECT_TRUE(h.tweens.empty());
}

TEST(Hero, FliesFromTheOldRectangleAndIsClearedAtTheEnd) {
  Escenario e({0, 0, 100, 50});
  HeroRegistry h;
  h.reconcile(e.l.m, e.l.layout, T0);
  e.mover({300, 200, 200, 100});
  // The instant is the same as before, so progress is 0 and the node is drawn fully at its old
  // place.
  EXPECT_TRUE(h.reconcile(e.l.m, e.l.layout, T0));
  ASSERT_TRUE(e.xf().has_value());
  expect_affine(*e.xf(), {{0.5, 0, 0, 0.5, -350, -225}});
  // Drawn exactly over the old rectangle.
  auto im = e.l.pintar(600, 400);
  EXPECT_PRED_FORMAT3(CercaDe, im.pixel(1, 1), palabra(ROJO), 1);
  EXPECT_PRED_FORMAT3(CercaDe, im.pixel(98, 48), palabra(ROJO), 1);
  EXPECT_PRED_FORMAT3(CercaDe, im.pixel(101, 51), palabra(BLANCO), 1);
  // This point lies inside the new layout rectangle, which must stay empty while the flight begins
  // elsewhere.
  EXPECT_PRED_FORMAT3(CercaDe, im.pixel(350, 250), palabra(BLANCO), 1);

  EXPECT_TRUE(h.reconcile(e.l.m, e.l.layout, T0 + 200ms));
  // The cubic ease-out gives 1 − 0.5³ = 0.875 halfway, leaving 0.125 of the way back: a scale of
  // 0.9375 and a translation of (−43.75, −28.125).
  double k = 1 - 0.875;  // what remains of B at e = ease(0.5)
  expect_affine(*e.xf(), {{1 - 0.5 * k, 0, 0, 1 - 0.5 * k, -350 * k, -225 * k}});

  EXPECT_TRUE(h.reconcile(e.l.m, e.l.layout, T0 + 399ms));
  // The end is inclusive: at exactly 400 ms the transform is removed and the tween erased, and the
  // call reports no flight.
  EXPECT_FALSE(h.reconcile(e.l.m, e.l.layout, T0 + 400ms));
  EXPECT_FALSE(e.xf().has_value());
  EXPECT_TRUE(h.tweens.empty());
}

TEST(Hero, ZeroDurationShowsTheOldRectangleOnceThenEnds) {
  Escenario e({0, 0, 100, 50}, Duracion(0));
  HeroRegistry h;
  h.reconcile(e.l.m, e.l.layout, T0);
  e.mover({300, 200, 200, 100});
  // A flight with no duration still counts as running at its starting instant, and ends at the
  // first later one.
  EXPECT_TRUE(h.reconcile(e.l.m, e.l.layout, T0));
  expect_affine(*e.xf(), {{0.5, 0, 0, 0.5, -350, -225}});
  EXPECT_FALSE(h.reconcile(e.l.m, e.l.layout, T0 + 1ms));
  EXPECT_FALSE(e.xf().has_value());
}

TEST(Hero, MidFlightChangeRestartsFromThePreviousRectangle) {
  Escenario e({0, 0, 100, 50});
  HeroRegistry h;
  h.reconcile(e.l.m, e.l.layout, T0);
  e.mover({300, 200, 200, 100});
  h.reconcile(e.l.m, e.l.layout, T0);
  e.mover({100, 100, 100, 100});
  EXPECT_TRUE(h.reconcile(e.l.m, e.l.layout, T0 + 100ms));
  ASSERT_EQ(h.tweens.count(5), 1u);
  // The new flight starts from the previous layout rectangle, not from where the node was being
  // drawn at 100 ms, and its clock starts over.
  EXPECT_EQ(h.tweens.at(5).from, (Rect{300, 200, 200, 100}));
  EXPECT_EQ(h.tweens.at(5).start, T0 + 100ms);
  expect_affine(*e.xf(), back_transform({100, 100, 100, 100}, {300, 200, 200, 100}));
}

TEST(Hero, AKeyAbsentForAFrameReturnsWithoutAFlight) {
  Escenario e({0, 0, 100, 50});
  HeroRegistry h;
  h.reconcile(e.l.m, e.l.layout, T0);
  e.mover({300, 200, 200, 100});
  h.reconcile(e.l.m, e.l.layout, T0);
  auto ajustes = e.l.m.nodes[1].raros().hero;
  e.l.m.nodes[1].raro().hero.reset();
  EXPECT_FALSE(h.reconcile(e.l.m, e.l.layout, T0 + 16ms));
  // One frame without the key forgets both its rectangle and its flight.
  EXPECT_TRUE(h.last_rects.empty());
  EXPECT_TRUE(h.tweens.empty());
  e.l.m.nodes[1].raro().hero = ajustes;
  // Clears what the interrupted flight may have left in the node, so that the last check sees only
  // what the final reconcile writes.
  e.l.m.nodes[1].raro().transform.reset();
  e.mover({0, 0, 100, 50});
  EXPECT_FALSE(h.reconcile(e.l.m, e.l.layout, T0 + 32ms));
  EXPECT_FALSE(e.xf().has_value());
}

TEST(Hero, HitTestInFlightFindsTheNodeWhereItIsDrawn) {
  Escenario e({0, 0, 100, 50});
  HeroRegistry h;
  h.reconcile(e.l.m, e.l.layout, T0);
  e.mover({300, 200, 200, 100});
  h.reconcile(e.l.m, e.l.layout, T0);
  // The first point is the centre of the old rectangle, where the node is drawn; the second is the
  // centre of its layout rectangle, where nothing is visible yet.
  EXPECT_EQ(render::hit::hit_test_click(e.l.m.nodes, e.l.layout, 50, 25), std::optional<size_t>(1));
  EXPECT_EQ(render::hit::hit_test_click(e.l.m.nodes, e.l.layout, 400, 250), std::nullopt);
}

// Two heroes under one key at different places: each would restart the
// other's flight every frame. The first owns the key; neither flies.
TEST(Hero, ARepeatedKeyBelongsToTheFirstNodeAndNobodyFlies) {
  Lista l;
  l.abrir({0, 0, 600, 400});
  l.hoja({0, 0, 100, 50}).raro().hero = HeroSpec{5, ease_out_cubic, Duracion(400ms)};
  l.hoja({300, 200, 200, 100}).raro().hero = HeroSpec{5, ease_out_cubic, Duracion(400ms)};
  l.cerrar();
  HeroRegistry h;
  ::testing::internal::CaptureStderr();
  // Captures stderr over three frames and expects the notice exactly once, so a repeated key is
  // not reported again each frame.
  for (auto t : {0ms, 16ms, 32ms}) {
    EXPECT_FALSE(h.reconcile(l.m, l.layout, T0 + t)) << t.count();
    EXPECT_FALSE(l.m.nodes[1].raros().transform.has_value()) << t.count();
    EXPECT_FALSE(l.m.nodes[2].raros().transform.has_value()) << t.count();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tessuri-compositor: clave de hero 5 repetida en el cuadro; vale la primera, las demás no vuelan\n");
  EXPECT_TRUE(h.tweens.empty());
  // The remembered rectangle is the first node's; the second must not overwrite it.
  EXPECT_EQ(h.last_rects.at(5), (Rect{0, 0, 100, 50}));
}

}  // namespace
}  // namespace tessuri_compositor::prueba
