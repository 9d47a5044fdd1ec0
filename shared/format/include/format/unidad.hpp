#pragma once
// Unit grants: capability bits for one unit within a time window, with the
// fixed-width message their signature covers. Nothing here signs or
// verifies.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/compacto.hpp"

namespace format::unidad {

using Hash32 = std::array<uint8_t, 32>;
using Firma64 = std::array<uint8_t, 64>;

struct ConcesionUnidad {
  std::string unidad;
  uint32_t mascara = 0;
  // Window [desde, hasta), in the caller's unit; no hasta means no end.
  uint64_t desde = 0;
  std::optional<uint64_t> hasta;
  Hash32 hash{};
  Firma64 firma{};
  bool operator==(const ConcesionUnidad&) const = default;

  std::vector<uint8_t> mensaje() const;

  void codificar(compacto::Escritor& w) const;
  static std::expected<ConcesionUnidad, compacto::Error> decodificar(compacto::Lector& r);
  // "concesion_unidad :: serializacion fallida"
  std::expected<std::vector<uint8_t>, std::string> serializar() const;
  // "concesion_unidad :: deserializacion fallida"; nothing beyond the
  // encoding is checked.
  static std::expected<ConcesionUnidad, std::string> deserializar(std::span<const uint8_t> datos);
};

// "morvelta-unit-grant", 1, then little-endian: unit length (4) and bytes,
// all 32 mask bits, desde (8), a presence byte and hasta (8) when present:
// 37 bytes plus the name, 45 with hasta.
std::vector<uint8_t> mensaje_concesion_unidad(std::string_view unidad, uint32_t mascara,
                                              uint64_t desde, std::optional<uint64_t> hasta);

}  // namespace format::unidad
