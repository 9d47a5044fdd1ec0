#pragma once
// A wheel event's delta in lines and in the framework's sign convention
// (positive dy scrolls the content up, towards its end): line deltas come
// from the mouse wheel, pixel deltas from a touchpad at 20 pixels a line,
// and each source has its own natural-scroll switch.
//
//   auto [dx, dy] = delta_de_rueda(evento, tessuri_entrada::politica_rueda());
#include <array>
#include <utility>

#include "tessuri_ui/eventloop/shell.hpp"

namespace tessuri_ui::eventloop {

inline constexpr float PIXELES_POR_LINEA = 20;

// `politica` is (mouse natural, touchpad natural).
std::array<float, 2> delta_de_rueda(const ev::MouseWheel& e, std::pair<bool, bool> politica);

}  // namespace tessuri_ui::eventloop
