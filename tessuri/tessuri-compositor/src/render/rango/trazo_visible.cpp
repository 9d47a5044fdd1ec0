// Strokes that painters leave out or cut when they miss the visible clip.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/rango/partes.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_raster/puntos.hpp"

namespace tessuri_compositor::render::rango {

using tessuri_raster::BezPath;
using tessuri_raster::PathEl;
using tessuri_raster::Point;
using tessuri_raster::Rect;

namespace {

// How far a stroke's pixels reach from its centre line, in path units:
// half the width, times the miter limit for miter joins, times √2 for
// square caps, plus a pixel's worth of antialiasing slack.
double alcance(const tessuri_raster::Stroke& st) {
  double k = std::numbers::sqrt2;
  if (st.join == tessuri_raster::Join::Miter) k = std::max(k, st.miter_limit);
  return std::abs(st.width) * 0.5 * k + 1.0;
}

void crecer(Rect& r, Point p) {
  r.x0 = std::min(r.x0, p.x), r.y0 = std::min(r.y0, p.y);
  r.x1 = std::max(r.x1, p.x), r.y1 = std::max(r.y1, p.y);
}

constexpr Rect VACIO{1e300, 1e300, -1e300, -1e300};

}  // namespace

bool stroke_visible(tessuri_raster::Scene& scene, const tessuri_raster::Stroke& style, const Affine& transform,
                    const tessuri_raster::Brush& brush, std::optional<Affine> brush_transform, const BezPath& path) {
  if (auto visible = visible_clip()) {
    const double m = alcance(style);
    const auto& els = path.elements();
    Rect todo = VACIO;
    // A first segment without a MoveTo starts at the origin.
    if (!els.empty() && els.front().kind != PathEl::Kind::MoveTo) crecer(todo, Point{0, 0});
    for (const PathEl& e : els)
      for (int i = 0; i < tessuri_raster::puntos_de(e.kind); ++i) crecer(todo, e.p[i]);
    if (todo.x0 > todo.x1) return false;  // no points: nothing to stroke
    if (std::isfinite(m) && fuera(Rect{todo.x0 - m, todo.y0 - m, todo.x1 + m, todo.y1 + m}, transform, *visible))
      return false;
  }
  // A path that meets the clip is not cut to its visible part: Cairo
  // strokes a cut path with other edges near the cuts (up to 5 steps of a
  // byte on a few pixels), and it is one Cairo call either way.
  scene.stroke(style, transform, brush, brush_transform, path);
  return true;
}

}  // namespace tessuri_compositor::render::rango
