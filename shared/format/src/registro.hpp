#pragma once
// Helpers shared by the record encoders of this library (not installed).
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/campo.hpp"
#include "format/compacto.hpp"

namespace format::detalle {

// Decodes a whole record; a failure is reported under the record's name.
template <class T>
std::expected<T, std::string> decodificar_con_nombre(std::span<const uint8_t> datos,
                                                     std::string_view nombre) {
  compacto::Lector r(datos);
  auto v = T::decodificar(r);
  if (!v) return std::unexpected(compacto::deserializacion_fallida(nombre));
  return std::move(*v);
}

// Appenders for the byte messages that get signed.
inline void poner(std::vector<uint8_t>& m, std::string_view etiqueta) {
  m.insert(m.end(), etiqueta.begin(), etiqueta.end());
}

inline void poner(std::vector<uint8_t>& m, std::span<const uint8_t> bytes) {
  m.insert(m.end(), bytes.begin(), bytes.end());
}

inline void poner_le64(std::vector<uint8_t>& m, uint64_t v) {
  for (int i = 0; i < 8; ++i) m.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace format::detalle
