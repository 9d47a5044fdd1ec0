/*
 * Keeps one optional text behind a mutex: the writers replace it by moving or by copying, and the
 * reader gets its own copy, so no reference leaves the lock.
 */
#include "seleccion_publicada.hpp"

#include <utility>

namespace tessuri_ui {

void publicar_seleccion(std::optional<std::string> texto) {
  std::optional<std::string> anterior;
  {
    std::lock_guard<std::mutex> l(SELECCION_TEXTO.m);
    anterior = std::exchange(SELECCION_TEXTO.texto, std::move(texto));
  }
  // The previous text is released outside the lock.
}

void publicar_seleccion_de(std::optional<std::string_view> texto) {
  std::lock_guard<std::mutex> l(SELECCION_TEXTO.m);
  if (!texto) SELECCION_TEXTO.texto.reset();
  else if (SELECCION_TEXTO.texto) SELECCION_TEXTO.texto->assign(*texto);
  else SELECCION_TEXTO.texto.emplace(*texto);
}

std::optional<std::string> texto_seleccionado() {
  std::lock_guard<std::mutex> l(SELECCION_TEXTO.m);
  if (SELECCION_TEXTO.texto && !SELECCION_TEXTO.texto->empty()) return *SELECCION_TEXTO.texto;
  return std::nullopt;
}

}  // namespace tessuri_ui
