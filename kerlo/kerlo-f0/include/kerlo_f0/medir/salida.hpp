#pragma once
// The two run tables that the command-line tool writes into the corpus
// directory, parsed from texts the caller has already read:
//   "f0_salida.tsv" (`leer_salida`): one record per line, the kind in its
//     first character, then tab-separated columns:
//       C  files processed, files over 5 MiB, files that failed to parse
//       D  sha, detector, milliseconds
//       H  sha, detector, tone, unit, evidence (escaped), names (";", escaped), count
//       T  sha, cost in milliseconds, a second count, a flag ("1" is true)
//   "f0_dt2c.tsv" (`leer_dt2c`): sha, kind ("ancla" for the anchor), phase
//     ("pre" or "post"), broken count, flag (0..255, true when 1), broken
//     names (";", escaped).
// Both readers are lenient: empty lines, lines whose first byte is "#",
// lines of an unknown kind, with too few columns, an invalid number (see
// lectura: "+" and digits only, within the width), an unknown detector or
// tone are skipped without a word. Lines are not trimmed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::medir {

struct FilaT {
  std::string sha;
  uint64_t costo_ms = 0;  // extraction and immediate detection of the batch
  uint64_t segundo = 0;   // carried, not interpreted
  bool bandera = false;   // carried, not interpreted
  bool operator==(const FilaT&) const = default;
};

struct FilaD {
  std::string sha;
  uint64_t ms = 0;
  Detector detector = Detector::DT1;
  bool operator==(const FilaD&) const = default;
};

struct FilaH {
  std::string sha;
  std::string unidad;                   // as written
  std::string evidencia;                // unescaped
  std::vector<std::string> implicados;  // unescaped, empty pieces dropped
  uint64_t cuenta = 0;
  Tono tono = Tono::Info;
  Detector detector = Detector::DT1;
  bool operator==(const FilaH&) const = default;
};

struct SalidaF0 {
  std::vector<FilaT> tandas;     // file order
  std::vector<FilaD> detectores;  // file order
  std::vector<FilaH> hallazgos;  // file order
  uint64_t procesados = 0;       // sums of the C lines (saturating)
  uint64_t grandes = 0;
  uint64_t fallidos = 0;
  bool operator==(const SalidaF0&) const = default;
};

struct FilaDt2c {
  std::string sha;
  std::string tipo;  // "ancla" for the anchor's rows
  std::string fase;  // "pre" or "post"; anything else never matches
  uint64_t rotas = 0;
  bool bandera = false;
  std::vector<std::string> lista;
  bool operator==(const FilaDt2c&) const = default;
};

SalidaF0 leer_salida(std::string_view texto);
std::vector<FilaDt2c> leer_dt2c(std::string_view texto);

}  // namespace kerlo_f0::medir
