#pragma once
// The message exchanged with the platform's assistant: a query with its
// context, a proposal of one action, or an error. Its codec passes the
// encoding's own error kind on instead of a record text.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "format/compacto.hpp"

namespace format::cable {

struct Contexto {
  std::vector<std::string> textos;
  std::optional<std::array<uint8_t, 32>> hash_opcional_a;
  std::optional<std::array<uint8_t, 32>> hash_opcional_b;
  bool operator==(const Contexto&) const = default;
};

namespace accion_propuesta {
struct LanzarApp {
  uint32_t numero = 0;
  bool operator==(const LanzarApp&) const = default;
};
struct InstalarApp {
  std::array<uint8_t, 32> hash{};
  bool operator==(const InstalarApp&) const = default;
};
struct CambiarConfiguracion {
  std::array<uint8_t, 32> hash{};
  bool operator==(const CambiarConfiguracion&) const = default;
};
struct Notar {
  std::string texto;
  bool operator==(const Notar&) const = default;
};
}  // namespace accion_propuesta

using AccionPropuesta =
    std::variant<accion_propuesta::LanzarApp, accion_propuesta::InstalarApp,
                 accion_propuesta::CambiarConfiguracion, accion_propuesta::Notar>;

namespace mensaje_asistente {
struct Consulta {
  uint64_t numero = 0;
  std::string texto;
  Contexto contexto;
  bool operator==(const Consulta&) const = default;
};
struct Propuesta {
  uint64_t numero = 0;
  AccionPropuesta accion;
  std::string texto;
  // Four IEEE 754 bytes as they are; no range check.
  float valor = 0;
  bool operator==(const Propuesta&) const = default;
};
struct Error {
  uint64_t numero = 0;
  std::string texto;
  bool operator==(const Error&) const = default;
};
}  // namespace mensaje_asistente

struct MensajeAsistente {
  std::variant<mensaje_asistente::Consulta, mensaje_asistente::Propuesta, mensaje_asistente::Error>
      valor;
  bool operator==(const MensajeAsistente&) const = default;

  void codificar(compacto::Escritor& w) const;
  static std::expected<MensajeAsistente, compacto::Error> decodificar(compacto::Lector& r);
  // Cannot fail for this message; the error type is the encoding's.
  std::expected<std::vector<uint8_t>, compacto::Error> serializar() const;
  // The first failure's own kind; bytes after the message are ignored.
  static std::expected<MensajeAsistente, compacto::Error> deserializar(std::span<const uint8_t> datos);
};

}  // namespace format::cable
