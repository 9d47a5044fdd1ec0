#pragma once
// The suppression register "supresiones.tsv" under the engine's home: one
// row per silenced finding, tab-separated:
//   sha, detector text, unit key (escaped), cause (escaped), unix time, scope
// Scope "tanda" silences the finding for that sha only; "always", any other
// text or a missing sixth field silence it for every batch.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::campana {

// Reads the register of the repository at `raiz`. Never fails: a missing or
// unreadable register gives the empty set; comment lines ("#" first), blank
// lines, rows of fewer than three fields, rows with an unknown detector and
// lines that are not UTF-8 are passed over, each on its own.
Supresiones cargar_supresiones(const std::filesystem::path& raiz);

// Adds or replaces the row of (sha, detector, unit): every other line stays
// in place (each then ended by a line feed alone), the new row, stamped with
// the current time, goes last. The file is replaced whole: written to
// a unique temporary beside it under the register's lock, flushed to
// disk, renamed over it (see `reemplazar`).
// Errors: "mkdir {}: {}", "supresiones.tsv.tmp: {}", "supresiones.tsv: {}".
std::expected<void, std::string> escribir_supresion(const std::filesystem::path& raiz,
                                                    std::string_view sha, Detector detector,
                                                    std::string_view unidad,
                                                    std::string_view causa, Alcance alcance);

}  // namespace kerlo_f0::campana
