#pragma once
// A wheel event's delta in lines and in the framework's sign convention
// (positive dy scrolls the content up, towards its end): line deltas come
// from the mouse wheel, pixel deltas from a touchpad at 20 pixels a line,
// and each source has its own natural-scroll switch.
//
//   DeltaRueda d = delta_de_rueda(evento, tessuri_entrada::politica_rueda());
#include <array>

#include "tessuri_entrada/entrada.hpp"
#include "tessuri_ui/detail/eventloop/event_loop.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"

namespace tessuri_ui::eventloop {

inline constexpr float PIXELES_POR_LINEA = 20;

// DeltaRueda, (dx, dy) in lines in that convention: detail/motor_entrada.hpp.

DeltaRueda delta_de_rueda(const ev::MouseWheel& e, tessuri_entrada::PoliticaRueda politica);

}  // namespace tessuri_ui::eventloop
