#pragma once
// The timing rules of the left button: when a second press completes a
// double tap, how long a click waits for one, and when a long press fires.
//
//   if (double_tap_qualifies(st.last_tap, ahora, x, y)) ...
#include <chrono>
#include <optional>
#include <utility>

#include "estado.hpp"

namespace tessuri_ui {

inline constexpr auto DOBLE_TOQUE_VENTANA = std::chrono::milliseconds(400);
inline constexpr double DOBLE_TOQUE_DISTANCIA = 16;
inline constexpr auto LONG_PRESS_ESPERA = std::chrono::milliseconds(500);
// True when a last tap exists, at most 400 ms before `now` (a clock that
// went back counts as no time) and at most 16 pixels from (x, y); both
// limits inclusive.
bool double_tap_qualifies(const std::optional<std::pair<Instante, Punto>>& last_tap, Instante now, double x, double y);

}  // namespace tessuri_ui
