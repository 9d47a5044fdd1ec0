#pragma once
// Objects of the content graph: trees of named entries, conflicted values
// (two lists of optional terms, one entry longer than the other) and cell
// lists, and their conversion into content objects. The four signing
// messages of this module live beside the records they cover, in
// format/firma.hpp, and are reached from here.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/compacto.hpp"
#include "format/firma.hpp"
#include "format/tipos.hpp"

namespace format::grafo {

using Hash32 = std::array<uint8_t, 32>;

// Mode of a tree entry or a conflict term. Only the index (0 to 4) is
// stored; no mode behaves differently from another here.
enum class ModoEntrada : uint8_t {
  Archivo = 0,
  Ejecutable = 1,
  Enlace = 2,
  Arbol = 3,
  Submodulo = 4,
};

struct TerminoConflicto {
  ModoEntrada modo = ModoEntrada::Archivo;
  Hash32 hash{};
  bool operator==(const TerminoConflicto&) const = default;

  void codificar(compacto::Escritor& w) const;
  static std::expected<TerminoConflicto, compacto::Error> decodificar(compacto::Lector& r);
};

// Readers accept only version 1 with exactly one more positive entry than
// negative ones (absent terms count); writing checks neither.
struct ValorConflictuado {
  static constexpr uint32_t VERSION = 1;
  uint32_t version = VERSION;
  std::vector<std::optional<TerminoConflicto>> positivos;
  std::vector<std::optional<TerminoConflicto>> negativos;
  bool operator==(const ValorConflictuado&) const = default;

  // Version 1, positivos [b, c], negativos [a].
  static ValorConflictuado de_tres(std::optional<TerminoConflicto> a,
                                   std::optional<TerminoConflicto> b,
                                   std::optional<TerminoConflicto> c);

  void codificar(compacto::Escritor& w) const;
  static std::expected<ValorConflictuado, compacto::Error> decodificar(compacto::Lector& r);
  // "conflicto :: serializacion fallida"
  std::expected<std::vector<uint8_t>, std::string> serializar() const;
  // Decode ("conflicto :: deserializacion fallida"), then the version
  // ("conflicto :: version de format desconocida"), then the lists
  // ("conflicto :: invariante impar violado").
  static std::expected<ValorConflictuado, std::string> deserializar(std::span<const uint8_t> datos);
};

struct EntradaArbol {
  std::string nombre;
  ModoEntrada modo = ModoEntrada::Archivo;
  Hash32 hash{};
  bool operator==(const EntradaArbol&) const = default;

  void codificar(compacto::Escritor& w) const;
  static std::expected<EntradaArbol, compacto::Error> decodificar(compacto::Lector& r);
};

struct Arbol {
  static constexpr uint32_t VERSION = 1;
  uint32_t version = VERSION;
  std::vector<EntradaArbol> entradas;
  bool operator==(const Arbol&) const = default;

  void codificar(compacto::Escritor& w) const;
  static std::expected<Arbol, compacto::Error> decodificar(compacto::Lector& r);
  // "arbol :: serializacion fallida"
  std::expected<std::vector<uint8_t>, std::string> serializar() const;
  // "arbol :: deserializacion fallida", "arbol :: version de format
  // desconocida"; the order of the entries is not looked at.
  static std::expected<Arbol, std::string> deserializar(std::span<const uint8_t> datos);
};

struct CeldaMavu {
  uint32_t numero = 0;
  Hash32 hash{};
  std::optional<Hash32> hash_opcional;
  std::optional<int32_t> entero;
  bool bandera = false;
  bool operator==(const CeldaMavu&) const = default;

  void codificar(compacto::Escritor& w) const;
  static std::expected<CeldaMavu, compacto::Error> decodificar(compacto::Lector& r);
};

// The entries sorted stably by the bytes of their names (duplicates kept in
// input order), as a version-1 tree; the references are the entries'
// digests in that order. "arbol :: serializacion fallida" on failure.
std::expected<tipos::Objeto, std::string> objeto_arbol(std::vector<EntradaArbol> entradas);

// The value as it is (its own version) once the lists keep the invariant
// ("conflicto :: invariante impar violado"); references: the present terms
// of positivos, then of negativos.
std::expected<tipos::Objeto, std::string> objeto_conflicto(const ValorConflictuado& valor);

// "celdas :: serializacion fallida"
std::expected<std::vector<uint8_t>, std::string> serializar_celdas(std::span<const CeldaMavu> celdas);
// "celdas :: deserializacion fallida"
std::expected<std::vector<CeldaMavu>, std::string> deserializar_celdas(std::span<const uint8_t> datos);

}  // namespace format::grafo
