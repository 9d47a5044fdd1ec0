#pragma once
// Errands: a signed request under a dotted name, with a byte payload, to a
// destination. A body plus its 64-byte signature; the errand is identified
// by the digest of the body alone. Nothing here verifies the signature.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "format/compacto.hpp"

namespace format::recado {

using Hash32 = std::array<uint8_t, 32>;
using Firma64 = std::array<uint8_t, 64>;

struct ErrorRecado {
  enum class Tipo : uint8_t {
    VersionDesconocida = 0,
    NumeroNulo = 1,
    NombreInvalido = 2,
    Codificacion = 3,
  };
  Tipo tipo = Tipo::Codificacion;
  // The version byte found; meaningful for VersionDesconocida only.
  uint8_t version = 0;
  bool operator==(const ErrorRecado&) const = default;

  static ErrorRecado version_desconocida(uint8_t v) { return {Tipo::VersionDesconocida, v}; }
  static ErrorRecado numero_nulo() { return {Tipo::NumeroNulo, 0}; }
  static ErrorRecado nombre_invalido() { return {Tipo::NombreInvalido, 0}; }
  static ErrorRecado codificacion() { return {Tipo::Codificacion, 0}; }
};

namespace destino {
struct Hash {
  Hash32 hash{};
  bool operator==(const Hash&) const = default;
};
struct Nombre {
  std::string nombre;
  bool operator==(const Nombre&) const = default;
};
struct Ninguno {
  bool operator==(const Ninguno&) const = default;
};
}  // namespace destino

struct Destino {
  std::variant<destino::Hash, destino::Nombre, destino::Ninguno> valor;
  bool operator==(const Destino&) const = default;

  void codificar(compacto::Escritor& w) const;
  static std::expected<Destino, compacto::Error> decodificar(compacto::Lector& r);
};

struct CuerpoRecado {
  static constexpr uint8_t VERSION = 1;
  uint8_t version = VERSION;
  Hash32 hash{};
  Destino destino{destino::Ninguno{}};
  std::string nombre;
  std::vector<uint8_t> datos;
  uint32_t numero = 0;
  std::optional<Hash32> hash_opcional_a;
  std::optional<Hash32> hash_opcional_b;
  bool operator==(const CuerpoRecado&) const = default;

  // BLAKE3 of the encoded body.
  std::expected<Hash32, ErrorRecado> id() const;
  // Version, then numero, then the name's first "." (a byte on each side);
  // nothing else about the name is judged.
  std::expected<void, ErrorRecado> validar() const;

  void codificar(compacto::Escritor& w) const;
  static std::expected<CuerpoRecado, compacto::Error> decodificar(compacto::Lector& r);
};

struct Recado {
  CuerpoRecado cuerpo;
  Firma64 firma{};
  bool operator==(const Recado&) const = default;

  // The identifier of the body; the signature is not covered.
  std::expected<Hash32, ErrorRecado> id() const { return cuerpo.id(); }

  void codificar(compacto::Escritor& w) const;
  static std::expected<Recado, compacto::Error> decodificar(compacto::Lector& r);
  // Written as it is, unvalidated.
  std::expected<std::vector<uint8_t>, ErrorRecado> serializar() const;
  // One errand from the front of the bytes (any decoding failure is
  // Codificacion), then the checks of `validar`.
  static std::expected<Recado, ErrorRecado> deserializar(std::span<const uint8_t> datos);
};

// Where an errand stands once queued. Held by queues elsewhere on the
// platform; no byte form here.
namespace estado {
struct Pendiente {
  bool operator==(const Pendiente&) const = default;
};
struct Ejecutado {
  std::vector<uint8_t> resultado;
  bool operator==(const Ejecutado&) const = default;
};
}  // namespace estado
using Estado = std::variant<estado::Pendiente, estado::Ejecutado>;

struct RecadoEnCola {
  Recado recado;
  Estado estado;
  bool operator==(const RecadoEnCola&) const = default;
};

}  // namespace format::recado
