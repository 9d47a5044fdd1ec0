#pragma once
// The durable record of one change of a source tree, the batch `Tanda`, with
// its canonical compact binary form, its root digest, its one-line summary
// and its JSON reader.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <format/compacto.hpp>
#include <nlohmann/json_fwd.hpp>

namespace kerlo_core {

// One touched symbol. `marca` is free text here; "nace" and "MUERE" mean
// something to the identity tracking.
struct SimboloTocado {
  std::string archivo;
  std::string simbolo;
  std::string marca;

  bool operator==(const SimboloTocado&) const = default;

  void codificar(format::compacto::Escritor& w) const;
  static std::expected<SimboloTocado, format::compacto::Error> decodificar(
      format::compacto::Lector& r);
};

struct Tanda {
  std::string etiqueta;
  std::string autor;
  uint64_t ts = 0;
  std::string mensaje;
  std::vector<SimboloTocado> simbolos_tocados;
  std::vector<std::string> delta_evidencia;
  std::vector<std::string> trailers;

  bool operator==(const Tanda&) const = default;

  // Decodes the compact binary form (bytes after it are ignored), then
  // validates. Errors: "tanda no parsea (bytes)", "tanda sin autor (IF-10/R11)".
  static std::expected<Tanda, std::string> parse(std::span<const uint8_t> bytes);
  // Only `autor` is checked: it must not be blank (Unicode White_Space).
  std::expected<void, std::string> validar() const;
  // The compact binary form; the empty byte string should encoding ever fail.
  std::vector<uint8_t> canonizar() const;
  // BLAKE3 of exactly the bytes of `canonizar`.
  std::array<uint8_t, 32> raiz() const;
  // The trimmed first line of `mensaje`, or `etiqueta` as stored when that
  // line is blank.
  std::string linea_humana() const;

  // JSON from bytes: exactly one object (or 7-element array) and only JSON
  // whitespace after it. Every error ends in " at line {} column {}". No
  // validation: callers run `validar`.
  static std::expected<Tanda, std::string> desde_json(std::string_view bytes);
  // The same rules over an already parsed value; errors carry no position.
  static std::expected<Tanda, std::string> desde_valor_json(const nlohmann::json& valor);

  // Plain compact encode and decode (no validation).
  void codificar(format::compacto::Escritor& w) const;
  std::expected<std::vector<uint8_t>, format::compacto::Error> codificar() const;
  static std::expected<Tanda, format::compacto::Error> decodificar(format::compacto::Lector& r);
  static std::expected<Tanda, format::compacto::Error> decodificar(std::span<const uint8_t> bytes);
};

}  // namespace kerlo_core
