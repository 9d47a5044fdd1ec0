/*
 * Turns rectangles, rounded rectangles, ellipses and circles into path elements appended to the
 * caller's vector, with curves approximated by cubic Béziers. Each outline opens with MoveTo and
 * ends with ClosePath, while the two arc helpers emit only CurveTo elements, so the path must
 * already stand at the arc's start. Ellipses go through arco_a_cubicas, circles through Ellipse,
 * and rounded corners through a cached quarter-turn form of the same arithmetic.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tessuri_raster/geometria.hpp"

namespace tessuri_raster {

using K = PathEl::Kind;

Affine Affine::rotate(double angulo) {
  double c = std::cos(angulo), s = std::sin(angulo);
  return {{c, s, -s, c, 0.0, 0.0}};
}

void arco_a_cubicas(Point centro, double rx, double ry, double rotacion, double inicio,
                    double barrido, std::vector<PathEl>& out) {
  // Pieces span at most a quarter turn: 3π/4 gives ceil(1.5) = 2, a full turn 4. The 1e-9 keeps a
  // rounding excess from adding a fifth. A zero sweep still yields one degenerate cubic.
  int partes = std::max(1, int(std::ceil(std::abs(barrido) / (std::numbers::pi / 2) - 1e-9)));
  double paso = barrido / partes;
  // Handle length on the unit circle, about 0.5523 for a quarter turn. A negative sweep makes it
  // negative, which turns the handles the other way.
  double k = 4.0 / 3.0 * std::tan(paso / 4.0);
  double cr = std::cos(rotacion), sr = std::sin(rotacion);
  auto en = [&](double ux, double uy) {
    double x = ux * rx, y = uy * ry;
    return Point{centro.x + x * cr - y * sr, centro.y + x * sr + y * cr};
  };
  double a0 = inicio;
  for (int i = 0; i < partes; ++i) {
    // Measured from inicio each time, so rounding errors do not add up from piece to piece.
    double a1 = inicio + paso * (i + 1);
    double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    out.push_back({K::CurveTo,
                   {en(c0 - k * s0, s0 + k * c0), en(c1 + k * s1, s1 - k * c1), en(c1, s1)}});
    a0 = a1;
  }
}

void Rect::path_elements(std::vector<PathEl>& out) const {
  out.push_back({K::MoveTo, {Point{x0, y0}}});
  out.push_back({K::LineTo, {Point{x1, y0}}});
  out.push_back({K::LineTo, {Point{x1, y1}}});
  out.push_back({K::LineTo, {Point{x0, y1}}});
  out.push_back({K::ClosePath, {}});
}

namespace {

// The quarter turn of a rounded corner as arco_a_cubicas draws it, with its
// sines and cosines worked out once: boxes are drawn by the thousand every
// frame and only four starting angles occur. Same expressions, same values.
struct Cuarto {
  double c0, s0, c1, s1;
};
struct Cuartos {
  double k, cr, sr;
  Cuarto esquina[4];
  Cuartos() {
    constexpr double pi = std::numbers::pi;
    const double paso = (pi / 2) / 1;
    k = 4.0 / 3.0 * std::tan(paso / 4.0);
    cr = std::cos(0.0);
    sr = std::sin(0.0);
    const double desde[4] = {-pi / 2, 0.0, pi / 2, pi};
    for (int i = 0; i < 4; ++i) {
      // The odd "/ 1" and "(0 + 1)" mirror arco_a_cubicas with partes = 1 and i = 0. Change both
      // places together or the values may drift apart.
      double a0 = desde[i], a1 = desde[i] + paso * (0 + 1);
      esquina[i] = {std::cos(a0), std::sin(a0), std::cos(a1), std::sin(a1)};
    }
  }
};

void cuarto_de_arco(Point centro, double radio, int cual, std::vector<PathEl>& out) {
  static const Cuartos C;
  const double rx = radio, ry = radio, cr = C.cr, sr = C.sr, k = C.k;
  auto en = [&](double ux, double uy) {
    double x = ux * rx, y = uy * ry;
    return Point{centro.x + x * cr - y * sr, centro.y + x * sr + y * cr};
  };
  const auto [c0, s0, c1, s1] = C.esquina[cual];
  out.push_back({K::CurveTo, {en(c0 - k * s0, s0 + k * c0), en(c1 + k * s1, s1 - k * c1), en(c1, s1)}});
}

}  // namespace

void RoundedRect::path_elements(std::vector<PathEl>& out) const {
  double x0 = std::min(rect.x0, rect.x1), x1 = std::max(rect.x0, rect.x1);
  double y0 = std::min(rect.y0, rect.y1), y1 = std::max(rect.y0, rect.y1);
  // Half the shorter side, so two corners on one edge cannot overlap: a 60×30 box cuts a radius of
  // 20 to 15.
  double tope = std::min(x1 - x0, y1 - y0) / 2.0;
  std::array<double, 4> r;
  for (int i = 0; i < 4; ++i) r[i] = std::clamp(radii[i], 0.0, tope);
  // Corners from the top right, clockwise, starting at −π/2, 0, π/2 and π.
  auto esquina = [&](double cx, double cy, double radio, int cual) {
    if (radio > 0.0) cuarto_de_arco({cx, cy}, radio, cual, out);
  };
  // Radii run top left, top right, bottom right, bottom left, with y downwards. Starting after the
  // top left corner lets that corner's arc finish the outline.
  out.push_back({K::MoveTo, {Point{x0 + r[0], y0}}});
  out.push_back({K::LineTo, {Point{x1 - r[1], y0}}});
  esquina(x1 - r[1], y0 + r[1], r[1], 0);
  out.push_back({K::LineTo, {Point{x1, y1 - r[2]}}});
  esquina(x1 - r[2], y1 - r[2], r[2], 1);
  out.push_back({K::LineTo, {Point{x0 + r[3], y1}}});
  esquina(x0 + r[3], y1 - r[3], r[3], 2);
  out.push_back({K::LineTo, {Point{x0, y0 + r[0]}}});
  esquina(x0 + r[0], y0 + r[0], r[0], 3);
  out.push_back({K::ClosePath, {}});
}

void Ellipse::path_elements(std::vector<PathEl>& out) const {
  double cr = std::cos(rotation), sr = std::sin(rotation);
  // Angle 0 of the rotated ellipse, exactly where the arc begins.
  out.push_back({K::MoveTo, {Point{center.x + rx * cr, center.y + rx * sr}}});
  arco_a_cubicas(center, rx, ry, rotation, 0.0, 2 * std::numbers::pi, out);
  out.push_back({K::ClosePath, {}});
}

void Circle::path_elements(std::vector<PathEl>& out) const {
  Ellipse{center, radius, radius, 0.0}.path_elements(out);
}

}  // namespace tessuri_raster
