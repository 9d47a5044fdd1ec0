/*
 * Turns style values into concrete geometry against a laid-out box: inset rounded rectangles, clip
 * ellipses whose centre and radii mix pixels with percentages, and the shift of a sticky box.
 * These are pure functions that share no state. The ellipse path resolves the centre first,
 * because the radii may depend on its distance to the box sides.
 */
#include "tessuri_compositor/render/geometria.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessuri_compositor::render::geometria {

RoundedRect node_rrect(const Rect& r, double radius, const std::optional<std::array<double, 4>>& radii,
                       double inset) {
  std::array<double, 4> rs{radius, radius, radius, radius};
  if (radii) rs = *radii;
  // The inset comes off the radii first, and the cap at half the shorter inner side follows. A 10
  // by 100 box with radius 8 and inset 2 goes to radius 6, then to 3, as the inner box is 6 wide.
  for (double& v : rs) v = std::max(v - inset, 0.0);
  double ax = r.x0 + inset, ay = r.y0 + inset, bx = r.x1 - inset, by = r.y1 - inset;
  // An inset past half a side crosses the edges; sorting them avoids a negative size.
  Rect dentro{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
  double tope = std::min(dentro.width(), dentro.height()) * 0.5;
  for (double& v : rs) v = std::min(v, tope);
  return {dentro, rs};
}

double radio_elipse(const std::array<float, 5>& r, bool eje_x, double cx, double cy, double bw, double bh) {
  double codigo = std::isnan(r[4]) ? 0.0 : std::trunc(double(r[4]));
  double cerca_x = std::min(cx, bw - cx), lejos_x = std::max(cx, bw - cx);
  double cerca_y = std::min(cy, bh - cy), lejos_y = std::max(cy, bh - cy);
  if (codigo == 0.0)
    return r[0] + r[1] / 100.0 * bw + r[2] / 100.0 * bh +
           r[3] / 100.0 * (std::sqrt(bw * bw + bh * bh) / std::sqrt(2.0));
  // Codes 1 and 2 give both axes the same radius, the rest measure along the axis asked for. A
  // centre outside the box makes the nearest distance negative, hence the abs in the caller.
  if (codigo == 1.0) return std::min(cerca_x, cerca_y);
  if (codigo == 2.0) return std::max(lejos_x, lejos_y);
  if (codigo == 3.0) return eje_x ? cerca_x : cerca_y;
  return eje_x ? lejos_x : lejos_y;
}

Ellipse elipse_de_recorte(const ClipEllipse& e, const std::array<double, 4>& caja) {
  auto [bx, by, bw, bh] = caja;
  double cx = e.cx[0] + e.cx[1] / 100.0 * bw;
  double cy = e.cy[0] + e.cy[1] / 100.0 * bh;
  double rx = radio_elipse(e.rx, true, cx, cy, bw, bh);
  double ry = radio_elipse(e.ry, false, cx, cy, bw, bh);
  return Ellipse{{bx + cx, by + cy}, std::abs(rx), std::abs(ry), 0.0};
}

std::pair<float, float> desplazamiento_sticky(const Sticky& s, const std::optional<std::array<float, 4>>& contenedor,
                                              float x, float y, float w, float h) {
  constexpr float MAX = std::numeric_limits<float>::max();
  // Without a container the far edges sit at the float maximum, so bottom and right do not push.
  float cx = 0, cy = 0, lejos_x = MAX, lejos_y = MAX;
  if (contenedor) {
    auto [x0, y0, ancho, alto] = *contenedor;
    cx = x0, cy = y0, lejos_x = x0 + ancho, lejos_y = y0 + alto;
  }
  float dy = 0, dx = 0;
  if (s.top && cy + *s.top > y) dy = cy + *s.top - y;
  // Top wins over bottom: the bottom limit counts only when top did not move the box. With the
  // container at 100, top 10 and y 80, dy is 30.
  if (dy == 0 && s.bottom) {
    float limite = lejos_y - *s.bottom;
    if (y + h > limite) dy = limite - (y + h);
  }
  if (s.left && cx + *s.left > x) dx = cx + *s.left - x;
  if (dx == 0 && s.right) {
    float limite = lejos_x - *s.right;
    if (x + w > limite) dx = limite - (x + w);
  }
  return {dx, dy};
}

}  // namespace tessuri_compositor::render::geometria
