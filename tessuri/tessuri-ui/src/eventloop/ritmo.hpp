#pragma once
// The pace of frames that follow one another on their own (animations,
// ripples): one per refresh of the window's display, not one per turn of
// the loop.
//
//   st.proximo_cuadro_pautado = s.ahora() + periodo_de_cuadro(s.frecuencia_refresco(id));
#include <optional>

#include "tessuri_ui/detail/eventloop/event_loop.hpp"

namespace tessuri_ui::eventloop {

// The refresh rate assumed when the display does not tell its own.
inline constexpr double FRECUENCIA_POR_DEFECTO = 60.0;

// The time between two refreshes of a display of `hz` (none, or a value
// that is no refresh rate: FRECUENCIA_POR_DEFECTO).
Reloj::duration periodo_de_cuadro(std::optional<double> hz);

}  // namespace tessuri_ui::eventloop
