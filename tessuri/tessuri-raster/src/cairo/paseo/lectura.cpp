/*
 * Decodes one path at a time from the tag and coordinate streams into elementos_, and replays it
 * into Cairo on request. leer_path steps the cursor and calls punto for coordinates, which also
 * grows the device bounds and clears puntos_ok_ on bad data. The outcome is gathered in valido_,
 * while a_cairo builds the Cairo path without checking it, so callers test valido_ first.
 */
#include "cairo/paseo/paseo.hpp"

#include <cmath>

namespace tessuri_raster::cairo {

Point Paseo::punto() {
  if (pd_ + 2 > e_.path_data.size()) {
    puntos_ok_ = false;  // a stream cut short: the draw object draws nothing
    return {};
  }
  Point p{f32(e_.path_data[pd_]), f32(e_.path_data[pd_ + 1])};
  pd_ += 2;
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) puntos_ok_ = false;
  // The control points bound the curves, so their box bounds the path.
  const double x = geometria_.m[0] * p.x + geometria_.m[2] * p.y + geometria_.m[4];
  const double y = geometria_.m[1] * p.x + geometria_.m[3] * p.y + geometria_.m[5];
  // With NaN the comparison fails and std::min and std::max keep their first argument, so the
  // bounds stay as they were.
  x_min_ = std::min(x_min_, x), x_max_ = std::max(x_max_, x);
  y_min_ = std::min(y_min_, y), y_max_ = std::max(y_max_, y);
  return p;
}

void Paseo::leer_path() {
  cairo_new_path(cr_);
  subpaths_.clear();
  elementos_.clear();
  x_min_ = y_min_ = INFINITY, x_max_ = y_max_ = -INFINITY;
  bool empezado = false, inicio_subpath = true;
  puntos_ok_ = true;
  Point actual{};
  Subpath sp;
  auto tangente = [](Point a, Point b) { return Point{b.x - a.x, b.y - a.y}; };
  while (const auto t = cursor_.siguiente(e_)) {
    const uint8_t tag = *t;
    if (!empezado) {
      empezado = true;
      // Taken before the first punto call, which needs this transform to compute the bounds.
      geometria_ = cursor_.actual;
      geo_ok_ = valida(geometria_);
    }
    if (inicio_subpath) {
      actual = punto();
      elementos_.push_back({PathEl::Kind::MoveTo, {actual}});
      sp = Subpath{};
      sp.inicio.p = actual;
      inicio_subpath = false;
    }
    Point a = actual, pts[3];
    int n = tag & path_tag::SEGMENT_MASK;
    for (int i = 0; i < n; ++i) pts[i] = punto();
    if (n == 2) {  // a quadratic as the equal cubic
      // Both points are copied first because their slots are overwritten. In one dimension, start
      // 0, control 3 and end 6 give cubic controls 2 and 4.
      const Point q = pts[0], fin = pts[1];
      pts[0] = {a.x + 2.0 / 3 * (q.x - a.x), a.y + 2.0 / 3 * (q.y - a.y)};
      pts[1] = {fin.x + 2.0 / 3 * (q.x - fin.x), fin.y + 2.0 / 3 * (q.y - fin.y)};
      pts[2] = fin;
      n = 3;
    }
    if (n == 1) elementos_.push_back({PathEl::Kind::LineTo, {pts[0]}});
    else if (n == 3) elementos_.push_back({PathEl::Kind::CurveTo, {pts[0], pts[1], pts[2]}});
    // End tangents for caps drawn apart: the first control point that
    // differs from the segment's end.
    if (n > 0) {
      Point fin = pts[n - 1];
      if (!sp.con_tangentes) {
        for (int i = 0; i < n; ++i)
          if (pts[i] != a) {
            sp.inicio.tangente = tangente(a, pts[i]);
            sp.con_tangentes = true;
            break;
          }
      }
      // Walks back from the end, with -1 standing for the segment's start. A segment whose points
      // all coincide leaves the earlier tangent in place.
      for (int i = n - 1; i >= -1; --i) {
        Point q = i >= 0 ? pts[i] : a;
        if (q != fin) {
          sp.fin.tangente = tangente(q, fin);
          break;
        }
      }
      sp.fin.p = fin;
      actual = fin;
    }
    if (tag & path_tag::SUBPATH_END) {
      if (tag & path_tag::CLOSED) {
        elementos_.push_back({PathEl::Kind::ClosePath, {}});
        sp.cerrado = true;
      }
      subpaths_.push_back(sp);
      inicio_subpath = true;
    }
  }
  if (!empezado) {
    geometria_ = cursor_.actual;
    geo_ok_ = valida(geometria_);
  }
  // The cursor may have stepped to another transform since the first segment, so the brush's can
  // differ from the geometry's.
  pincel_ = cursor_.actual;
  valido_ = geo_ok_ && puntos_ok_ && valida(pincel_);
}

void Paseo::a_cairo() {
  cairo_new_path(cr_);
  // Cairo transforms points as they are added, so the matrix has to be set before them.
  poner_matriz(cr_, geometria_);
  for (const PathEl& el : elementos_) {
    const auto& p = el.p;
    switch (el.kind) {
      case PathEl::Kind::MoveTo: cairo_move_to(cr_, p[0].x, p[0].y); break;
      case PathEl::Kind::LineTo: cairo_line_to(cr_, p[0].x, p[0].y); break;
      case PathEl::Kind::CurveTo: cairo_curve_to(cr_, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
      case PathEl::Kind::ClosePath: cairo_close_path(cr_); break;
      case PathEl::Kind::QuadTo: break;  // read as cubics
    }
  }
}

}  // namespace tessuri_raster::cairo
