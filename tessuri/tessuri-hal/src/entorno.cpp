/*
 * Reads an environment variable into its raw text and a key with A to Z lowered for comparing;
 * unset or invalid UTF-8 gives nullopt, but an empty value does not.
 */
#include "tessuri_hal/entorno.hpp"

#include <cstdlib>
#include <texto/texto.hpp>

namespace tessuri_hal::entorno {

std::optional<Valor> leer(const char* nombre) { return interpretar(std::getenv(nombre)); }

std::optional<Valor> interpretar(const char* v) {
  if (v == nullptr || !texto::utf8_valido(std::string_view(v))) return std::nullopt;
  Valor r;
  r.crudo = v;
  r.clave = std::string(texto::recortar(r.crudo));
  for (char& c : r.clave)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

}  // namespace tessuri_hal::entorno
