#pragma once
// Character classes and comment skipping shared by the Rust reader and its
// mends.
#include <cctype>
#include <cstddef>
#include <string_view>

#include <texto/espacio.hpp>

namespace kerlo_f0::extraer::sintaxis {

// ASCII letters and digits, any byte of a multi-byte character: no locale.
inline bool es_ident_inicio(unsigned char c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}
inline bool es_ident_sigue(unsigned char c) { return es_ident_inicio(c) || (c >= '0' && c <= '9'); }

// Position after blanks and comments starting at i (nested block comments).
inline std::size_t saltar_blancos_y_comentarios(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    if (texto::es_espacio_ascii(s[i])) {
      ++i;
    } else if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s.compare(i, 2, "/*") == 0) {
      std::size_t nivel = 0;
      while (i < s.size()) {
        if (s.compare(i, 2, "/*") == 0) {
          ++nivel;
          i += 2;
        } else if (s.compare(i, 2, "*/") == 0) {
          i += 2;
          if (--nivel == 0) break;
        } else {
          ++i;
        }
      }
    } else {
      break;
    }
  }
  return i;
}

}  // namespace kerlo_f0::extraer::sintaxis
