#include "kerlo_f0/medir/campo_tsv.hpp"

namespace kerlo_f0::medir {

// The escaped characters are ASCII, so working on bytes is the same as
// working on characters of UTF-8 text.

std::string sanitizar(std::string_view texto) {
  std::string out;
  out.reserve(texto.size());
  for (char c : texto) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string desanitizar(std::string_view campo) {
  // Run tables hold millions of fields: the text between escapes is copied
  // in one piece.
  std::string out;
  out.reserve(campo.size());
  size_t i = 0;
  for (;;) {
    const size_t barra = campo.find('\\', i);
    if (barra == std::string_view::npos || barra + 1 == campo.size()) {
      out.append(campo.substr(i));
      return out;
    }
    out.append(campo.substr(i, barra - i));
    const char sig = campo[barra + 1];
    switch (sig) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default:
        out += '\\';
        out += sig;
    }
    i = barra + 2;
  }
}

}  // namespace kerlo_f0::medir
