#pragma once
// The text of the last published selection, process-wide: written on the
// UI thread when a selection starts, grows or ends, readable from any.
//
//   publicar_seleccion("abc");
//   texto_seleccionado();        // "abc"; none after publicar_seleccion(std::nullopt) or ("")
#include <mutex>
#include <optional>
#include <string>

namespace tessuri_ui {

struct SeleccionTexto {
  std::mutex m;
  std::optional<std::string> texto;
};
inline SeleccionTexto SELECCION_TEXTO;

// Replaces the stored text (the previous one is released).
void publicar_seleccion(std::optional<std::string> texto);
// A copy of the stored text; none when nothing or an empty text is stored.
std::optional<std::string> texto_seleccionado();

}  // namespace tessuri_ui
