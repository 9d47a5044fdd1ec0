/*
 * Records the moves of a fling drag, newest at the back, and turns the recent ones into a
 * velocity.
 */
#include "velocidad.hpp"

#include <optional>
#include <variant>

namespace tessuri_ui {

std::array<float, 2> compute_drag_velocity(const std::deque<MuestraArrastre>& samples, Instante now) {
  // Near the clock's minimum the subtraction would overflow; the cutoff is then now itself.
  const bool cabe = now.time_since_epoch() >= Instante::duration::min() + VENTANA_VELOCIDAD;
  const Instante corte = cabe ? now - VENTANA_VELOCIDAD : now;
  std::optional<Instante> primero;
  double sx = 0, sy = 0;
  for (const MuestraArrastre& m : samples) {
    if (m.cuando < corte) continue;
    if (!primero) primero = m.cuando;
    sx += m.dx;
    sy += m.dy;
  }
  if (!primero) return {0, 0};
  // Measured up to now, not to the last sample: 20 px since a sample 50 ms ago give 400 px/s.
  const float span = std::chrono::duration<float>(now - *primero).count();
  if (span < 0.001f) return {0, 0};
  return {static_cast<float>(sx) / span, static_cast<float>(sy) / span};
}

void registrar_muestra(DragState& d, Instante cuando, float dx, float dy) {
  if (!std::holds_alternative<DragHandlerKind::Fling>(d.handler.v)) return;
  d.samples.push_back({cuando, dx, dy});
  while (d.samples.size() > MUESTRAS_MAX) d.samples.pop_front();
}

}  // namespace tessuri_ui
