#include "visible.hpp"

#include <algorithm>
#include <cmath>

namespace tessuri_widget_nodegraph {

Ventana::Ventana(std::optional<Vec2> lienzo, float margen) : lienzo_(lienzo), margen_(margen) {}

bool Ventana::caja(float x, float y, float w, float h) const {
  if (!lienzo_) return true;
  // A box with a non-finite side is never left out: its bounds are unknown.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return true;
  const float x0 = std::min(x, x + w), x1 = std::max(x, x + w);
  const float y0 = std::min(y, y + h), y1 = std::max(y, y + h);
  return x1 >= -margen_ && x0 <= lienzo_->x + margen_ && y1 >= -margen_ && y0 <= lienzo_->y + margen_;
}

bool Ventana::curva(const WirePainted& w, float ancho) const {
  if (!lienzo_) return true;
  // A cubic lies inside the box of its four points.
  const Curva k = curva_de(w);
  const double x0 = std::min({k.p0.x, k.p1.x, k.p2.x, k.p3.x}), x1 = std::max({k.p0.x, k.p1.x, k.p2.x, k.p3.x});
  const double y0 = std::min({k.p0.y, k.p1.y, k.p2.y, k.p3.y}), y1 = std::max({k.p0.y, k.p1.y, k.p2.y, k.p3.y});
  const double r = std::abs(double(ancho));
  return caja(float(x0 - r), float(y0 - r), float(x1 - x0 + 2 * r), float(y1 - y0 + 2 * r));
}

}  // namespace tessuri_widget_nodegraph
