// A draw leaves nothing of its own state (source, fill rule, stroke
// parameters, transform) for the draws after it: replaying two draws in one
// scene gives the bytes of replaying each in a scene of its own, one after
// the other, over the same target.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cairo/lienzo.hpp"
#include "cairo/reproductor.hpp"
#include "tessuri_raster/escena.hpp"

namespace tessuri_raster {
namespace {

using Dibujo = std::function<void(Scene&)>;

// A five-pointed star: its centre is inside for non-zero, outside for even-odd.
BezPath estrella(double cx, double cy, double r) {
  BezPath p;
  for (int k = 0; k < 5; ++k) {
    const double a = -1.5707963 + k * 2.5132741;  // every other corner: 144° a step
    const Point q{cx + r * std::cos(a), cy + r * std::sin(a)};
    if (k == 0) p.move_to(q);
    else p.line_to(q);
  }
  p.close_path();
  return p;
}

std::vector<uint8_t> pixeles(const std::vector<Dibujo>& escenas_en_orden, bool en_una) {
  cairo::Lienzo l;
  EXPECT_TRUE(l.preparar(64, 48, Color{0.2f, 0.2f, 0.2f, 1}));
  cairo::Reproductor rep;
  if (en_una) {
    Scene s;
    for (const Dibujo& d : escenas_en_orden) d(s);
    EXPECT_TRUE(rep.reproducir(s.encoding(), l.superficie()).has_value());
  } else {
    for (const Dibujo& d : escenas_en_orden) {
      Scene s;
      d(s);
      EXPECT_TRUE(rep.reproducir(s.encoding(), l.superficie()).has_value());
    }
  }
  auto p = l.pixeles();
  return {p.begin(), p.end()};
}

TEST(Estado, UnDibujoNoLeDejaNadaAlSiguiente) {
  const Color rojo{1, 0, 0, 1}, verde{0, 1, 0, 0.6f};
  const Gradient degradado{LinearGradient{{0, 0}, {64, 0}}, Extend::Pad, {{0, rojo}, {1, Color{0, 0, 1, 1}}}};
  Stroke ancho;
  ancho.width = 9;
  ancho.join = Join::Miter;
  ancho.miter_limit = 10;
  ancho.start_cap = ancho.end_cap = Cap::Square;
  Stroke fino;  // the defaults: 1 wide, round
  Stroke dos_caps = fino;
  dos_caps.width = 5;
  dos_caps.start_cap = Cap::Butt;
  const Affine escala = Affine::scale_non_uniform(2, 0.5);
  const std::vector<std::pair<std::string, Dibujo>> dibujos{
      {"stroke ancho con miter bajo una escala",
       [&](Scene& s) { s.stroke(ancho, escala, rojo, std::nullopt, estrella(16, 48, 14)); }},
      {"relleno par-impar", [&](Scene& s) { s.fill(Fill::EvenOdd, Affine{}, verde, std::nullopt, estrella(32, 24, 20)); }},
      {"relleno no-cero", [&](Scene& s) { s.fill(Fill::NonZero, Affine{}, rojo, std::nullopt, estrella(40, 24, 16)); }},
      {"stroke fino", [&](Scene& s) { s.stroke(fino, Affine{}, verde, std::nullopt, estrella(20, 20, 15)); }},
      {"relleno con degradado",
       [&](Scene& s) { s.fill(Fill::NonZero, Affine::translate(3, 2), degradado, std::nullopt, estrella(30, 30, 18)); }},
      {"stroke con caps distintos", [&](Scene& s) { s.stroke(dos_caps, Affine{}, rojo, std::nullopt, estrella(28, 22, 17)); }},
  };
  for (const auto& [que_a, a] : dibujos)
    for (const auto& [que_b, b] : dibujos) {
      if (que_a == que_b) continue;
      EXPECT_EQ(pixeles({a, b}, true), pixeles({a, b}, false)) << que_a << ", luego " << que_b;
    }
}

}  // namespace
}  // namespace tessuri_raster
