#pragma once
// Fabric grants: the holder of one key may use the dotted names a pattern
// covers during a time window. A body plus its 64-byte signature; the grant
// is identified by the digest of the body alone. Nothing here verifies the
// signature.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/compacto.hpp"

namespace format::concesion_tejido {

using Hash32 = std::array<uint8_t, 32>;
using Firma64 = std::array<uint8_t, 64>;

struct ErrorConcesion {
  enum class Tipo : uint8_t {
    VersionDesconocida = 0,
    VentanaInvalida = 1,
    PatronInvalido = 2,
    Codificacion = 3,
  };
  Tipo tipo = Tipo::Codificacion;
  // The version byte found; meaningful for VersionDesconocida only.
  uint8_t version = 0;
  bool operator==(const ErrorConcesion&) const = default;

  static ErrorConcesion version_desconocida(uint8_t v) { return {Tipo::VersionDesconocida, v}; }
  static ErrorConcesion ventana_invalida() { return {Tipo::VentanaInvalida, 0}; }
  static ErrorConcesion patron_invalido() { return {Tipo::PatronInvalido, 0}; }
  static ErrorConcesion codificacion() { return {Tipo::Codificacion, 0}; }
};

struct CuerpoConcesion {
  static constexpr uint8_t VERSION = 1;
  uint8_t version = VERSION;
  Hash32 sujeto{};
  std::string patron;
  // Window [desde, hasta), in the caller's unit.
  uint64_t desde = 0;
  uint64_t hasta = 0;
  Hash32 hash{};
  bool operator==(const CuerpoConcesion&) const = default;

  // BLAKE3 of the encoded body.
  std::expected<Hash32, ErrorConcesion> id() const;
  // Version, then window, then pattern; the first failure decides.
  std::expected<void, ErrorConcesion> validar() const;
  // The key is the subject, desde <= instante < hasta, and the pattern
  // covers the name. Validates nothing; allocates nothing.
  bool permite(const Hash32& clave, std::string_view nombre, uint64_t instante) const;

  void codificar(compacto::Escritor& w) const;
  static std::expected<CuerpoConcesion, compacto::Error> decodificar(compacto::Lector& r);
};

struct ConcesionTejido {
  CuerpoConcesion cuerpo;
  Firma64 firma{};
  bool operator==(const ConcesionTejido&) const = default;

  // The identifier of the body; the signature is not covered.
  std::expected<Hash32, ErrorConcesion> id() const { return cuerpo.id(); }

  void codificar(compacto::Escritor& w) const;
  static std::expected<ConcesionTejido, compacto::Error> decodificar(compacto::Lector& r);
  // Written as it is, unvalidated.
  std::expected<std::vector<uint8_t>, ErrorConcesion> serializar() const;
  // One grant from the front of the bytes (any decoding failure is
  // Codificacion), then the checks of `validar`.
  static std::expected<ConcesionTejido, ErrorConcesion> deserializar(std::span<const uint8_t> datos);
};

// "*" covers every name; "p.*" covers the names that begin with "p."
// followed by at least one byte; any other pattern covers only itself.
bool patron_cubre(std::string_view patron, std::string_view nombre);
// "*"; one segment without "." or "*" followed by ".*"; or a name without
// "*" whose first "." has a byte on each side.
bool patron_bien_formado(std::string_view patron);

}  // namespace format::concesion_tejido
