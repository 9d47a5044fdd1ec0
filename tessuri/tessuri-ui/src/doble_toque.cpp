#include "tessuri_ui/doble_toque.hpp"

#include <cmath>

namespace tessuri_ui {

double distancia(const Punto& a, const Punto& b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

bool double_tap_qualifies(const std::optional<std::pair<Instante, Punto>>& last_tap, Instante now, double x, double y) {
  if (!last_tap) return false;
  const auto pasado = now > last_tap->first ? now - last_tap->first : Instante::duration::zero();
  if (pasado > DOBLE_TOQUE_VENTANA) return false;
  return distancia(last_tap->second, Punto{x, y}) <= DOBLE_TOQUE_DISTANCIA;
}

}  // namespace tessuri_ui
