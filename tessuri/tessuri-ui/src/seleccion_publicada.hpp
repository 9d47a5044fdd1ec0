#pragma once
// The text of the last published selection, process-wide: written on the
// UI thread when a selection starts, grows or ends, readable from any.
//
//   publicar_seleccion("abc");
//   texto_seleccionado();        // "abc"; none after publicar_seleccion(std::nullopt) or ("")
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tessuri_ui {

struct SeleccionTexto {
  std::mutex m;
  std::optional<std::string> texto;
};
inline SeleccionTexto SELECCION_TEXTO;

// Replaces the stored text (the previous one is released).
void publicar_seleccion(std::optional<std::string> texto);
// The same for borrowed text, copied into the stored text's own storage
// (a drag publishes on every pointer move).
void publicar_seleccion_de(std::optional<std::string_view> texto);
// A copy of the stored text; none when nothing or an empty text is stored.
std::optional<std::string> texto_seleccionado();

}  // namespace tessuri_ui
