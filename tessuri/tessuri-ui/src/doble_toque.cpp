/*
 * Decides by elapsed time, then straight-line distance, whether a press completes a double tap.
 */
#include "doble_toque.hpp"

#include <cmath>

namespace tessuri_ui {

bool double_tap_qualifies(const std::optional<std::pair<Instante, Punto>>& last_tap, Instante now, double x, double y) {
  if (!last_tap) return false;
  const auto pasado = now > last_tap->first ? now - last_tap->first : Instante::duration::zero();
  if (pasado > DOBLE_TOQUE_VENTANA) return false;
  // Offsets of 9 and 12 give 15, within the limit.
  return std::hypot(last_tap->second[0] - x, last_tap->second[1] - y) <= DOBLE_TOQUE_DISTANCIA;
}

}  // namespace tessuri_ui
