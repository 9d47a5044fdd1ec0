/*
 * Asks the engine for the verdict on a revision and flattens error text to one line. Failing to
 * find git and failing to judge both return through the same error string.
 */
#include "kerlo_app_tessuri/motor.hpp"

#include <texto/espacio.hpp>

#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"

namespace kerlo_app_tessuri {

std::expected<Analisis, std::string> analizar(std::string_view revision) {
  auto git = kerlo_f0::extraer::git::GitCliente::detectar();
  if (!git) return std::unexpected(std::move(git.error()));
  return kerlo_f0::extraer::veredicto::veredicto_de_tanda(*git, revision);
}

std::string linea_de_error(std::string_view error) {
  // Trimmed first, so a final line break leaves no trailing blank.
  const std::string_view t = texto::recortar_fin(error);
  std::string r;
  r.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\r') {
      // "\r\n" counts as one break: "a\r\nb" becomes "a b", while "a\n\nb" keeps two blanks.
      if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
      r += ' ';
    } else if (t[i] == '\n') {
      r += ' ';
    } else {
      r += t[i];
    }
  }
  return r;
}

}  // namespace kerlo_app_tessuri
