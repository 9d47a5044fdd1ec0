#include "texto_unicode.hpp"

#include <texto/utf8.hpp>

namespace kerlo_f0::texto_unicode {

namespace {

// Length of the white-space code point at s[i], or 0.
size_t espacio_en(std::string_view s, size_t i) {
  const auto [c, n] = ::texto::decodificar(s, i);
  return ::texto::es_espacio(c) ? n : 0;
}

}  // namespace

std::vector<std::string_view> palabras(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t n = espacio_en(s, i);
    if (n > 0) {
      i += n;
      continue;
    }
    const size_t ini = i;
    while (i < s.size() && (n = espacio_en(s, i)) == 0) {
      i += ::texto::decodificar(s, i).second;
    }
    out.push_back(s.substr(ini, i - ini));
  }
  return out;
}

std::vector<std::string_view> lineas(std::string_view s) {
  std::vector<std::string_view> out;
  size_t ini = 0;
  while (ini < s.size()) {
    const size_t nl = s.find('\n', ini);
    if (nl == std::string_view::npos) {
      out.push_back(s.substr(ini));
      break;
    }
    std::string_view l = s.substr(ini, nl - ini);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    out.push_back(l);
    ini = nl + 1;
  }
  return out;
}

}  // namespace kerlo_f0::texto_unicode
