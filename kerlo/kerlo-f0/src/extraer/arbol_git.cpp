/*
 * Resolves the front of a path against one raw tree without building a list of its entries: each
 * is parsed in place, compared with the path's start, and the scan ends once the order rules a
 * match out. When the match is a directory with path left over, the result carries the subtree's
 * id and the remaining path for the next lookup.
 */
#include "extraer/arbol_git.hpp"

#include <cstring>

namespace kerlo_f0::extraer::git {

namespace {

constexpr size_t BYTES_ID = 20;

std::string hex_de(std::string_view bytes) {
  static constexpr char DIGITOS[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(DIGITOS[c >> 4]);
    out.push_back(DIGITOS[c & 0xF]);
  }
  return out;
}

}  // namespace

std::optional<PasoArbol> paso_en_arbol(std::string_view arbol, std::string_view nombre) {
  size_t i = 0;
  while (i < arbol.size()) {
    // Mode: octal digits up to a blank.
    unsigned modo = 0;
    const size_t ini_modo = i;
    while (i < arbol.size() && arbol[i] != ' ') {
      if (arbol[i] < '0' || arbol[i] > '7') return std::nullopt;
      modo = (modo << 3) | static_cast<unsigned>(arbol[i] - '0');
      ++i;
    }
    if (i == ini_modo || i == arbol.size()) return std::nullopt;
    ++i;
    const size_t fin_nombre = arbol.find('\0', i);
    // The id is raw and may itself hold zero or blank bytes, so it is taken by length, never
    // searched for an end.
    if (fin_nombre == std::string_view::npos || fin_nombre == i || arbol.size() - fin_nombre - 1 < BYTES_ID)
      return std::nullopt;
    const std::string_view entrada = arbol.substr(i, fin_nombre - i);
    const std::string_view id = arbol.substr(fin_nombre + 1, BYTES_ID);
    i = fin_nombre + 1 + BYTES_ID;

    // Keeps memcmp below from reading past the end of `nombre`.
    if (entrada.size() > nombre.size()) continue;
    const int cmp = std::memcmp(nombre.data(), entrada.data(), entrada.size());
    if (cmp > 0) continue;
    if (cmp < 0) break;
    if (entrada.size() == nombre.size())
      return PasoArbol{PasoArbol::Tipo::Hallado, hex_de(id), {}, (modo & 0170000) == 0160000};
    // For "src/lib.rs", entry "src" is followed by '/' and goes on, while "sr" is followed by 'c'
    // and is skipped.
    if (nombre[entrada.size()] != '/') continue;
    // Only a directory is gone into; a file or a submodule ends the search.
    if ((modo & 0170000) != 0040000) break;
    if (entrada.size() + 1 == nombre.size()) return PasoArbol{PasoArbol::Tipo::Hallado, hex_de(id), {}};
    // `resto` is a view into `nombre`, whose bytes must outlive the result.
    return PasoArbol{PasoArbol::Tipo::Bajar, hex_de(id), nombre.substr(entrada.size() + 1)};
  }
  return PasoArbol{};
}

}  // namespace kerlo_f0::extraer::git
