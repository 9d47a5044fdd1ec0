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
//
// A run table has millions of rows, so the rows of `leer_salida` do not own
// their texts: they are views into the table's text, which the SalidaF0
// keeps (escaped fields are unescaped in place there). Copies of a SalidaF0
// share that text; a row taken out of it must not outlive it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::medir {

struct FilaT {
  std::string_view sha;
  uint64_t costo_ms = 0;  // extraction and immediate detection of the batch
  uint64_t segundo = 0;   // carried, not interpreted
  bool bandera = false;   // carried, not interpreted
  bool operator==(const FilaT&) const = default;
};

struct FilaD {
  std::string_view sha;
  uint64_t ms = 0;
  Detector detector = Detector::DT1;
  bool operator==(const FilaD&) const = default;
};

struct FilaH {
  std::string_view sha;
  std::string_view unidad;                   // as written
  std::string_view evidencia;                // unescaped
  std::vector<std::string_view> implicados;  // unescaped, empty pieces dropped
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
  std::shared_ptr<const std::string> texto;  // what the rows' texts point into
  // The rows and the totals; where their texts live plays no part.
  bool operator==(const SalidaF0& o) const {
    return tandas == o.tandas && detectores == o.detectores && hallazgos == o.hallazgos &&
           procesados == o.procesados && grandes == o.grandes && fallidos == o.fallidos;
  }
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

// Takes the table's text over (pass it with std::move to spare a copy).
SalidaF0 leer_salida(std::string texto);
std::vector<FilaDt2c> leer_dt2c(std::string_view texto);

}  // namespace kerlo_f0::medir
