#pragma once
// Agent grants: capability bits for one named agent (or "*", every agent)
// within a time window, with the fixed-width message their signature
// covers. Nothing here signs or verifies.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/compacto.hpp"

namespace format::agente {

using Hash32 = std::array<uint8_t, 32>;
using Firma64 = std::array<uint8_t, 64>;

// The only bits a grant can give.
inline constexpr uint32_t MASCARA_CONCEDIBLE = 0x1ff;

struct ConcesionAgente {
  std::string agente;
  uint32_t mascara = 0;
  std::string texto;
  // Window [desde, hasta), in the caller's unit; no hasta means no end.
  uint64_t desde = 0;
  std::optional<uint64_t> hasta;
  Hash32 hash{};
  Firma64 firma{};
  bool operator==(const ConcesionAgente&) const = default;

  // The granted bits (mascara & 0x1ff) when the instant lies in the window
  // and the grant names this agent exactly or is "*"; 0 otherwise. The
  // signature is not looked at.
  uint32_t concede(std::string_view nombre, uint64_t instante) const;
  std::vector<uint8_t> mensaje() const;

  void codificar(compacto::Escritor& w) const;
  static std::expected<ConcesionAgente, compacto::Error> decodificar(compacto::Lector& r);
  // "concesion_agente :: serializacion fallida"
  std::expected<std::vector<uint8_t>, std::string> serializar() const;
  // "concesion_agente :: deserializacion fallida"; nothing beyond the
  // encoding is checked.
  static std::expected<ConcesionAgente, std::string> deserializar(std::span<const uint8_t> datos);
};

// "morvelta-agent-grant", 1, then little-endian: agent length (4) and bytes,
// all 32 mask bits, text length (4) and bytes, desde (8), a presence byte and
// hasta (8) when present: 42 bytes plus the texts, 50 with hasta.
std::vector<uint8_t> mensaje_concesion_agente(std::string_view agente, uint32_t mascara,
                                              std::string_view texto, uint64_t desde,
                                              std::optional<uint64_t> hasta);

}  // namespace format::agente
