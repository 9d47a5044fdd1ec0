// Shapes as path elements.
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "tessuri_raster/geometria.hpp"

namespace {

using namespace tessuri_raster;
using K = PathEl::Kind;

// A rounded rectangle's corners are the quarter arcs arco_a_cubicas draws,
// to the last bit, whatever the radii.
TEST(RoundedRect, CornersAreTheQuarterArcsBitForBit) {
  // Covers equal radii, unequal ones with a zero among them, radii too large for the rectangle and
  // corners given in reverse.
  constexpr double pi = std::numbers::pi;
  struct Caso {
    Rect r;
    std::array<double, 4> radios;
  };
  const Caso casos[] = {
      {{2, 2, 20, 12}, {3, 3, 3, 3}},
      {{0, 0, 160, 64}, {4, 0, 7.5, 1e-3}},
      {{-31.25, 10.1, 0.3, 99.9}, {100, 100, 100, 100}},  // clamped to half the shorter side
      {{20, 12, 2, 2}, {1, 2, 3, 4}},                     // corners given in reverse
  };
  for (const auto& c : casos) {
    std::vector<PathEl> real;
    RoundedRect{c.r, c.radios}.path_elements(real);

    // Sorting the corners gives {20, 12, 2, 2} a positive width and height, so its path starts at
    // the top left like the others.
    double x0 = std::min(c.r.x0, c.r.x1), x1 = std::max(c.r.x0, c.r.x1);
    double y0 = std::min(c.r.y0, c.r.y1), y1 = std::max(c.r.y0, c.r.y1);
    // The third case is 31.55 wide and 89.8 high, so its radii of 100 become 15.775.
    double tope = std::min(x1 - x0, y1 - y0) / 2.0;
    std::array<double, 4> r;
    for (int i = 0; i < 4; ++i) r[i] = std::clamp(c.radios[i], 0.0, tope);
    std::vector<PathEl> esperado;
    auto esquina = [&](double cx, double cy, double radio, double desde) {
      // A zero radius adds no arc: the two sides simply meet at the corner.
      if (radio > 0.0) arco_a_cubicas({cx, cy}, radio, radio, 0.0, desde, pi / 2, esperado);
    };
    // Radii go top left, top right, bottom right, bottom left. The path starts just after the
    // first corner, which is therefore the last one drawn.
    esperado.push_back({K::MoveTo, {Point{x0 + r[0], y0}}});
    esperado.push_back({K::LineTo, {Point{x1 - r[1], y0}}});
    esquina(x1 - r[1], y0 + r[1], r[1], -pi / 2);
    esperado.push_back({K::LineTo, {Point{x1, y1 - r[2]}}});
    esquina(x1 - r[2], y1 - r[2], r[2], 0.0);
    esperado.push_back({K::LineTo, {Point{x0 + r[3], y1}}});
    esquina(x0 + r[3], y1 - r[3], r[3], pi / 2);
    esperado.push_back({K::LineTo, {Point{x0, y0 + r[0]}}});
    esquina(x0 + r[0], y0 + r[0], r[0], pi);
    esperado.push_back({K::ClosePath, {}});
    EXPECT_EQ(real, esperado) << c.r.x0 << ", " << c.r.y0;
  }
}

}  // namespace
