#include "eventloop/ritmo.hpp"

#include <chrono>
#include <cmath>

namespace tessuri_ui::eventloop {

Reloj::duration periodo_de_cuadro(std::optional<double> hz) {
  // Below 1 Hz or above 1 kHz is a display mode that does not know its rate.
  const double f = hz && std::isfinite(*hz) && *hz >= 1.0 && *hz <= 1000.0 ? *hz : FRECUENCIA_POR_DEFECTO;
  return std::chrono::duration_cast<Reloj::duration>(std::chrono::duration<double>(1.0 / f));
}

}  // namespace tessuri_ui::eventloop
