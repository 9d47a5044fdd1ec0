#pragma once
// Small byte-level text tests shared by the detectors.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <texto/espacio.hpp>

namespace kerlo_f0::detectar::texto {

inline bool es_byte_ident(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}

// ' ' or '\t'; Unicode white space removed from both ends / from the start.
using ::texto::es_blanco_o_tab;
using ::texto::recortar;
using ::texto::recortar_inicio;

// Whether s[pos, pos+len) has no identifier byte right before or after it.
inline bool es_palabra_en(std::string_view s, size_t pos, size_t len) {
  if (pos > 0 && es_byte_ident(static_cast<unsigned char>(s[pos - 1]))) return false;
  if (pos + len < s.size() && es_byte_ident(static_cast<unsigned char>(s[pos + len]))) return false;
  return true;
}

// Start positions of the whole-word occurrences of `nombre` in `s`.
inline std::vector<size_t> ocurrencias(std::string_view s, std::string_view nombre) {
  std::vector<size_t> r;
  if (nombre.empty()) return r;
  for (size_t p = s.find(nombre); p != std::string_view::npos; p = s.find(nombre, p + 1))
    if (es_palabra_en(s, p, nombre.size())) r.push_back(p);
  return r;
}

inline bool aparece(std::string_view s, std::string_view nombre) {
  if (nombre.empty()) return false;
  for (size_t p = s.find(nombre); p != std::string_view::npos; p = s.find(nombre, p + 1))
    if (es_palabra_en(s, p, nombre.size())) return true;
  return false;
}

inline bool contiene(std::string_view s, std::string_view sub) { return s.find(sub) != std::string_view::npos; }

inline std::string unir(const std::vector<std::string>& partes, std::string_view sep) {
  std::string r;
  for (size_t i = 0; i < partes.size(); ++i) {
    if (i) r.append(sep);
    r.append(partes[i]);
  }
  return r;
}

}  // namespace kerlo_f0::detectar::texto
