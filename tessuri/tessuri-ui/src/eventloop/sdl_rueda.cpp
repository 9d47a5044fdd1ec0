/*
 * Converts one SDL wheel event, choosing lines or pixels from its deltas alone, with no state kept
 * between events.
 */
#include "eventloop/sdl_rueda.hpp"

#include <cmath>

#include "eventloop/rueda_delta.hpp"

namespace tessuri_ui::eventloop {

ev::MouseWheel rueda_de(const SDL_MouseWheelEvent& e) {
  const float signo = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
#if SDL_VERSION_ATLEAST(2, 0, 18)
  const float x = e.preciseX * signo, y = e.preciseY * signo;
#else
  const float x = float(e.x) * signo, y = float(e.y) * signo;
#endif
  // One fractional axis turns both into pixels: x 0 and y 0.5 give 0 and 10.
  const bool muescas = std::trunc(x) == x && std::trunc(y) == y;
  if (muescas) return ev::MouseWheel{e.which, x, y, false};
  return ev::MouseWheel{e.which, x * PIXELES_POR_LINEA, y * PIXELES_POR_LINEA, true};
}

}  // namespace tessuri_ui::eventloop
