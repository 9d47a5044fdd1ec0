/*
 * Translates cursor codes through a table indexed by the code and applies the result to the
 * window.
 */
#include "eventloop/cursor.hpp"

#include <array>

#include "estado_ventana.hpp"

namespace tessuri_ui::eventloop {

std::string_view cursor_css(uint8_t codigo) {
  static constexpr std::array<std::string_view, 21> NOMBRES = {
      "default",   "pointer",    "text",       "crosshair",   "move",        "grab",      "grabbing",
      "not-allowed", "copy",     "no-drop",    "wait",        "progress",    "help",      "col-resize",
      "row-resize", "ew-resize", "ns-resize",  "nesw-resize", "nwse-resize", "zoom-in",   "zoom-out"};
  // The bounds test keeps a code beyond the table from reading past it: 20 is the last entry, 255
  // falls back to the first.
  return codigo < NOMBRES.size() ? NOMBRES[codigo] : NOMBRES[0];
}

}  // namespace tessuri_ui::eventloop

namespace tessuri_ui::eventloop::input {

// The window must already be installed, since the pointer is used without a test.
void poner_cursor(EstadoVentana& st, uint8_t codigo) { st.window->set_cursor(cursor_css(codigo)); }

}  // namespace tessuri_ui::eventloop::input
