#pragma once
// The engine's own Rust reader: the unit forms of a file, the identifiers each
// function mentions, the names bound by patterns, and the parallel runner that
// reads the before and after texts of a list of changed files.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::extraer::sintaxis {

// Texts longer than this (5 MiB) are not read; a text of exactly this length is.
inline constexpr std::size_t LIMITE_BYTES = 5242880;

// One function unit and the identifiers it mentions.
struct UsosUnidad {
  std::string nombre;
  std::set<std::string> usos;
  bool operator==(const UsosUnidad&) const = default;
};

// The uses of one file, its units in order of completion.
struct UsosPorArchivo {
  std::string archivo;
  std::vector<UsosUnidad> unidades;
  bool operator==(const UsosPorArchivo&) const = default;
};

// Counters of one run.
struct Cobertura {
  uint64_t vistos = 0;    // changed files visited
  uint64_t omitidos = 0;  // texts over the size limit
  uint64_t fallidos = 0;  // texts the parser rejected
  bool operator==(const Cobertura&) const = default;
};

// Result of a run: what the texts before gave, what the texts after gave.
struct ResultadoFormas {
  std::vector<FormasPorArchivo> antes;
  std::vector<FormasPorArchivo> despues;
  Cobertura cobertura;
  bool operator==(const ResultadoFormas&) const = default;
};

struct ResultadoUsos {
  std::vector<UsosPorArchivo> antes;
  std::vector<UsosPorArchivo> despues;
  Cobertura cobertura;
  bool operator==(const ResultadoUsos&) const = default;
};

// Forms and uses of the same texts from one parse each.
struct FormasYUsos {
  FormasPorArchivo formas;
  UsosPorArchivo usos;
  bool operator==(const FormasYUsos&) const = default;
};

struct ResultadoFormasYUsos {
  ResultadoFormas formas;
  ResultadoUsos usos;
  bool operator==(const ResultadoFormasYUsos&) const = default;
};

// A text already read, with what the reader made of it: a later run over the
// same path and the same bytes takes this instead of parsing the text again.
struct TextoLeido {
  std::string ruta;
  std::string texto;
  FormasYUsos leido;
  bool operator==(const TextoLeido&) const = default;
};

// The unit forms of one Rust text, or the parser's error.
std::expected<FormasPorArchivo, std::string> formas_de(std::string archivo, std::string_view texto);

// Per free function or inherent method, the identifiers its signature and body
// mention; or the parser's error.
std::expected<UsosPorArchivo, std::string> usos_de(std::string archivo, std::string_view texto);

// Both of the above from a single parse.
std::expected<FormasYUsos, std::string> formas_y_usos_de(std::string archivo, std::string_view texto);

// Identifiers bound by patterns anywhere in the text; empty when it does not parse.
std::set<std::string> nombres_ligados(std::string_view texto);

// Whitespace normalisation of a token text ("'_" dropped, std/core/alloc roots
// marked, empty "< >" removed).
std::string collapse(std::string_view texto);

// Serial runs over archivos[desde, hasta); desde <= hasta <= archivos.size().
ResultadoFormas corrida(std::span<const BlobAntesDespues> archivos, std::size_t desde, std::size_t hasta);
ResultadoUsos corrida_usos(std::span<const BlobAntesDespues> archivos, std::size_t desde, std::size_t hasta);
ResultadoFormasYUsos corrida_formas_y_usos(std::span<const BlobAntesDespues> archivos, std::size_t desde,
                                           std::size_t hasta);

// Parallel runs over the whole list (at most 8 workers); the result equals
// that of the serial run. The list must stay unchanged for the whole call.
ResultadoFormas extraer_formas(std::span<const BlobAntesDespues> archivos);
ResultadoUsos extraer_usos(std::span<const BlobAntesDespues> archivos);
ResultadoFormasYUsos extraer_formas_y_usos(std::span<const BlobAntesDespues> archivos);
// The same, taking from `ya_leidos` every text after whose path and bytes are
// there instead of parsing it; the result is that of the run without them.
ResultadoFormasYUsos extraer_formas_y_usos(std::span<const BlobAntesDespues> archivos,
                                           std::span<const TextoLeido> ya_leidos);
// The texts after of a run's files that the reader read, with their forms
// and uses, for a later run to take (`archivos` and `r` of the same run).
std::vector<TextoLeido> textos_leidos(std::span<const BlobAntesDespues> archivos, const ResultadoFormasYUsos& r);

}  // namespace kerlo_f0::extraer::sintaxis
