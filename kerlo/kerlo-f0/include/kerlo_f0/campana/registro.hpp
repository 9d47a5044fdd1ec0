#pragma once
// The campaign registers: "campana.tsv" (findings captured at the current
// commit) and "juicios_retro.tsv" (findings swept from recent history), both
// in the engine's corpus directory, both in one format:
//
//   # sha\tdetector\ttono\tunidad\tevidencia\tetiqueta\tcausa
//   <one line per row, in key order, unit/evidence/cause escaped>
//
// A row is one finding (sha, detector, unit) with its label: "pendiente",
// "verdadero" or "falso" plus its cause. A register is read whole into an
// ordered map, changed in memory and written back whole.
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::campana {

enum class Registro : uint8_t { Campana = 0, Retro = 1 };

// "campana.tsv" or "juicios_retro.tsv" under the repository root's corpus
// directory.
std::filesystem::path ruta(Registro registro, const std::filesystem::path& raiz);

struct FilaCampana {
  std::string sha;        // the batch's full commit id
  Detector detector = Detector::DT1;
  std::string tono;       // "Info" or "Aviso" from capture; kept as read
  std::string unidad;     // the unit key
  std::string evidencia;  // may hold tabs and line breaks
  std::string etiqueta;   // "pendiente", "verdadero" or "falso"; kept as read
  std::string causa;      // empty while pending
  bool operator==(const FilaCampana&) const = default;
};

// Key text -> row, in byte order of the key.
using MapaCampana = std::map<std::string, FilaCampana>;

// "sha\tDT\tunit", the unit unescaped.
std::string clave(std::string_view sha, Detector detector, std::string_view unidad);
std::string clave(const FilaCampana& fila);

// The 52-byte header line, line feed included.
inline constexpr std::string_view CABECERA = "# sha\tdetector\ttono\tunidad\tevidencia\tetiqueta\tcausa\n";

// A missing file reads as empty. Blank lines, "#" lines, lines of fewer than
// seven fields and lines whose detector is not exactly one of the text forms
// are skipped without a word; fields past the seventh are ignored; a later
// line replaces an earlier one with the same key. CRLF reads like LF.
// Error (either register): "campana.tsv: {}" with the system's text, also
// for content that is not UTF-8.
std::expected<MapaCampana, std::string> leer_campana(const std::filesystem::path& ruta);

// Replaces the file whole: parent directories made first ("mkdir {}: {}",
// "." for a bare name; the file is then not touched), the new content written
// to a unique temporary beside it under the register's lock, flushed, renamed
// over it (`reemplazar`). Error: "campana.tsv: {}" with the system's text; the
// old register then stays whole and no temporary is left.
std::expected<void, std::string> escribir_campana(const std::filesystem::path& ruta, const MapaCampana& filas);

// The register's content as written (header, then rows in key order).
std::string contenido_campana(const MapaCampana& filas);

// Judged rows (label other than exactly "pendiente") of the chosen register:
// true for exactly "verdadero", false for anything else.
using Etiquetadas = std::map<std::tuple<std::string, Detector, std::string>, bool>;
std::expected<Etiquetadas, std::string> etiquetadas(const std::filesystem::path& raiz, Registro registro);

}  // namespace kerlo_f0::campana
