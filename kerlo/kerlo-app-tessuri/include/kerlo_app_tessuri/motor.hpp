#pragma once
// What the viewer asks of the engine: the verdict and cones of one revision
// of the repository holding the working directory, and the one-line form of
// an engine error for the error bar.
//
//   auto r = analizar("HEAD");          // blocks until the verdict is done
//   if (!r) barra = linea_de_error(r.error());
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "kerlo_f0/extraer/cono.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_app_tessuri {

using Analisis = std::pair<kerlo_f0::Veredicto, kerlo_f0::extraer::veredicto::ConoIncremental>;

// The git client of the working directory's repository, then the verdict of
// the revision. Errors are the engine's texts, unchanged: git's standard
// error as written when git refuses the working directory (a line feed at
// its end), the verdict's step errors otherwise.
std::expected<Analisis, std::string> analizar(std::string_view revision);

// The error as one line: trailing white space dropped, every inner line
// break (LF, CR or CR LF) a single blank.
std::string linea_de_error(std::string_view error);

}  // namespace kerlo_app_tessuri
