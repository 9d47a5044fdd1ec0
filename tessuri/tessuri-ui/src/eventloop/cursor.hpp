#pragma once
// The compositor's cursor codes as the CSS keywords the window takes.
#include <cstdint>
#include <string_view>

namespace tessuri_ui {
struct EstadoVentana;
}  // namespace tessuri_ui

namespace tessuri_ui::eventloop {

// 0 "default" … 20 "zoom-out"; 21 (none) and any other code "default".
std::string_view cursor_css(uint8_t codigo);

}  // namespace tessuri_ui::eventloop

namespace tessuri_ui::eventloop::input {

// Shows the cursor of the code on the primary window.
void poner_cursor(EstadoVentana& st, uint8_t codigo);

}  // namespace tessuri_ui::eventloop::input
