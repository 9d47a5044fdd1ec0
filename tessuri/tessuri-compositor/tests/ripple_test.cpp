// Press ripples painted into a scene, rasterised and checked at pixels
// whose distance from the press point the test computes.
#include <gtest/gtest.h>

#include <cmath>

#include "apoyo/lista.hpp"
#include "tessuri_compositor/render/ripple.hpp"

namespace tessuri_compositor::prueba {
namespace {

using namespace std::chrono_literals;
using render::ripple::RippleRegistry;
using render::ripple::Splash;
using Instante = render::tween::Instante;

const Instante T0{std::chrono::seconds(100)};

// A macro, so that a failure is reported at the line of the calling test.
#define EXPECT_PIXEL(im, x, y, esperado) \
  EXPECT_PRED_FORMAT3(CercaDe, (im).pixel(x, y), esperado, 2) << "(" << x << ", " << y << ")"

// One node at (10, 10, w, h) with a ripple of key 7 lasting one second.
struct Escenario {
  Lista l;
  // The defaults give a square-cornered node covering 10 to 110 on both axes, centred on (60, 60),
  // with root left bare around it for the clipping checks.
  explicit Escenario(float w = 100, float h = 100, double radio = 0) {
    l.abrir({0, 0, 120, 120});
    auto& n = l.hoja({10, 10, w, h});
    n.raro().ripple = RippleSpec{ROJO, 7, Duracion(1s)};
    n.corner_radius = radio;
    l.cerrar();
  }
  // `vivo` takes paint's answer, whether a splash is still running at `now`. Painting also drops
  // finished splashes from `r`, so an earlier instant can't be painted afterwards.
  tessuri_raster::ImagenCpu pintar(RippleRegistry& r, Instante now, bool& vivo) {
    tessuri_raster::Scene s;
    vivo = r.paint(s, l.m, l.layout, now);
    auto im = tessuri_raster::rasterizar(s, 120, 120, BLANCO);
    EXPECT_TRUE(im.has_value());
    return im ? *im : tessuri_raster::ImagenCpu{};
  }
};

TEST(Splash, RawProgressAndDone) {
  Splash s{T0, Duracion(1s), ease_out_cubic, 1, ROJO, {0, 0}};
  EXPECT_EQ(s.raw(T0 - 1s), 0.0f);  // never negative
  EXPECT_FLOAT_EQ(s.raw(T0 + 250ms), 0.25f);
  EXPECT_EQ(s.raw(T0 + 2s), 1.0f);
  EXPECT_FALSE(s.done(T0 + 999ms));
  EXPECT_TRUE(s.done(T0 + 1s));
  // With no duration there is nothing to divide the elapsed time by, so the splash must count as
  // complete at its very start.
  Splash cero{T0, Duracion(0), ease_out_cubic, 1, ROJO, {0, 0}};
  EXPECT_EQ(cero.raw(T0), 1.0f);
  EXPECT_TRUE(cero.done(T0));
}

TEST(Ripple, CentrePressHalfwayHasTheEasedRadiusAndHalfTheAlpha) {
  Escenario e;
  RippleRegistry r;
  r.trigger(7, 50, 50, ROJO, Duracion(1s), T0);
  bool vivo = false;
  auto im = e.pintar(r, T0 + 500ms, vivo);
  EXPECT_TRUE(vivo);
  // Press coordinates are relative to the node, so (50, 50) lands on (60, 60). The full radius
  // reaches the farthest corner, sqrt(50² + 50²) = 70.71, and the cubic ease at half time gives 1
  // − 0.5³ = 0.875 of it. The alpha follows raw time instead: 1 − 0.5 = 0.5.
  double radio = 0.875 * std::sqrt(5000.0);  // 61.87 about (60, 60)
  ASSERT_NEAR(radio, 61.87, 0.01);
  for (auto [x, y] : {std::pair{60, 60}, {99, 99}, {20, 20}, {100, 60}}) {
    // Distances are taken from pixel centres, and a pixel of margin keeps the samples off the
    // blended rim.
    ASSERT_LT(std::hypot(x + 0.5 - 60, y + 0.5 - 60), radio - 1);
    EXPECT_PIXEL(im, x, y, palabra(ROJO, 0.5));
  }
  for (auto [x, y] : {std::pair{105, 105}, {14, 14}}) {
    ASSERT_GT(std::hypot(x + 0.5 - 60, y + 0.5 - 60), radio + 1);
    EXPECT_PIXEL(im, x, y, palabra(BLANCO));
  }
  EXPECT_PIXEL(im, 5, 60, palabra(BLANCO));  // outside the node
}

TEST(Ripple, CornerPressCoversTheNodeAtTheEnd) {
  Escenario e;
  RippleRegistry r;
  r.trigger(7, 0, 0, ROJO, Duracion(1s), T0);
  bool vivo = false;
  auto im = e.pintar(r, T0 + 900ms, vivo);
  // ease(0.9) = 0.999 of the diagonal 141.42: the far corner is inside.
  EXPECT_PIXEL(im, 108, 108, palabra(ROJO, 0.1));
  EXPECT_PIXEL(im, 11, 11, palabra(ROJO, 0.1));
  EXPECT_PIXEL(im, 115, 115, palabra(BLANCO));  // clipped to the node
}

TEST(Ripple, NothingDrawnForAZeroSizedNodeOrAnUnmountedKey) {
  for (auto [w, h, clave] : {std::tuple{0.0f, 100.0f, 7ull}, {100.0f, 0.0f, 7ull}, {100.0f, 100.0f, 8ull}}) {
    Escenario e(w, h);
    RippleRegistry r;
    r.trigger(clave, 5, 5, ROJO, Duracion(1s), T0);
    tessuri_raster::Scene s;
    EXPECT_TRUE(r.paint(s, e.l.m, e.l.layout, T0 + 500ms));  // still running
    EXPECT_EQ(capas_en(s), 0u);
    EXPECT_EQ(r.splashes.size(), 1u);
  }
}

TEST(Ripple, ZeroDurationIsRemovedUnpainted) {
  Escenario e;
  RippleRegistry r;
  r.trigger(7, 50, 50, ROJO, Duracion(0), T0);
  tessuri_raster::Scene s;
  EXPECT_FALSE(r.paint(s, e.l.m, e.l.layout, T0));
  EXPECT_TRUE(r.splashes.empty());
  EXPECT_EQ(capas_en(s), 0u);
}

TEST(Ripple, TwoPressesDrawnOlderFirst) {
  Escenario e;
  RippleRegistry r;
  // Red over white gives (1, 0.5, 0.5) and blue over that (0.5, 0.25, 0.75). The reverse order
  // would give (0.75, 0.25, 0.5), so the pixel tells the two orders apart.
  r.trigger(7, 50, 50, ROJO, Duracion(1s), T0);
  r.trigger(7, 50, 50, AZUL, Duracion(1s), T0);
  bool vivo = false;
  auto im = e.pintar(r, T0 + 500ms, vivo);
  // Blue at half alpha over red at half alpha over white.
  EXPECT_PIXEL(im, 60, 60, palabra_de(1, 0.5, 0.25, 0.75));
  // The end is inclusive: at exactly one second both splashes are dropped and nothing is painted.
  auto fin = e.pintar(r, T0 + 1s, vivo);
  EXPECT_FALSE(vivo);
  EXPECT_TRUE(r.splashes.empty());
  EXPECT_PIXEL(fin, 60, 60, palabra(BLANCO));
}

TEST(Ripple, RoundedNodeClipsItsSplash) {
  Escenario e(100, 100, 50);  // a circle of radius 50 about (60, 60)
  RippleRegistry r;
  r.trigger(7, 0, 0, ROJO, Duracion(1s), T0);
  bool vivo = false;
  // The splash radius is 0.875 × 141.42 = 123.7 about (10, 10). Pixel (13, 13) is within it but
  // 65.8 from the circle's centre, so it is the rounded clip that leaves it white.
  auto im = e.pintar(r, T0 + 500ms, vivo);
  EXPECT_PIXEL(im, 60, 60, palabra(ROJO, 0.5));
  EXPECT_PIXEL(im, 13, 13, palabra(BLANCO));    // square corner, outside the circle
  EXPECT_PIXEL(im, 106, 106, palabra(BLANCO));
  EXPECT_PIXEL(im, 12, 60, palabra(ROJO, 0.5)); // left edge inside
}

}  // namespace
}  // namespace tessuri_compositor::prueba
