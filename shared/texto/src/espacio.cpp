/*
 * Trims and collapses by decoding one scalar value at a time and moving by the length the decoder
 * reports. An invalid sequence comes back as U+FFFD, which es_espacio rejects, so it stops a trim
 * and colapsar copies its bytes. The trims return views into the caller's text, which must outlive
 * them.
 */
#include <texto/espacio.hpp>

#include <texto/utf8.hpp>

namespace texto {

bool es_espacio(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool es_espacio_ascii(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool es_blanco_o_tab(char c) { return c == ' ' || c == '\t'; }

bool es_blanco(std::string_view t) { return recortar_inicio(t).empty(); }

std::string_view recortar_inicio(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size()) {
    auto [c, n] = decodificar(t, i);
    if (!es_espacio(c)) break;
    i += n;
  }
  return t.substr(i);
}

std::string_view recortar_fin(std::string_view t) {
  while (!t.empty()) {
    // Looks for the start of the last sequence. With "x\xC2\x85\x85" it stops at C2, whose
    // sequence ends one byte before the text does, so nothing is trimmed.
    std::size_t i = t.size() - 1;
    while (i > 0 && t.size() - i < 4 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
    auto [c, n] = decodificar(t, i);
    // Only a whole valid sequence that ends the text can be trimmed.
    if (i + n != t.size() || !es_espacio(c)) break;
    t.remove_suffix(n);
  }
  return t;
}

std::string_view recortar(std::string_view t) { return recortar_fin(recortar_inicio(t)); }

std::string_view recortar_ascii(std::string_view t) {
  while (!t.empty() && es_espacio_ascii(t.front())) t.remove_prefix(1);
  while (!t.empty() && es_espacio_ascii(t.back())) t.remove_suffix(1);
  return t;
}

std::string colapsar(std::string_view t) {
  std::string salida;
  salida.reserve(t.size());
  bool hueco = false;
  std::size_t i = 0;
  while (i < t.size()) {
    auto [c, n] = decodificar(t, i);
    if (es_espacio(c)) {
      // The gap is only noted here and written before the next kept character, so blanks at either
      // end leave nothing.
      hueco = true;
    } else {
      if (hueco && !salida.empty()) salida += ' ';
      hueco = false;
      salida.append(t, i, n);
    }
    i += n;
  }
  return salida;
}

}  // namespace texto
