#pragma once
// Reading cargo's standard error.
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kerlo_f0::extraer::cargo {

// The ".rs" files that error locations ("--> path:line:col") point into;
// locations under a warning are not counted.
std::set<std::string> rotas_de_cargo(std::string_view errores);

// Cargo refused the lock file given "--locked".
bool lock_rechazado(std::string_view errores);

// The first line, trimmed, that begins with "error".
std::optional<std::string> primera_linea_de_error(std::string_view errores);

}  // namespace kerlo_f0::extraer::cargo
