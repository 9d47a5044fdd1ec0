/*
 * Settles argv[0] as a full path before anything is started, so an empty argv and a name that is
 * not found both return the ENOENT text without creating a child.
 */
#include "extraer/programa.hpp"

#include <cerrno>
#include <system_error>

#include "kerlo_f0/extraer/toolchain.hpp"

namespace kerlo_f0::extraer {

std::expected<proceso::Terminado, std::string> ejecutar_programa(
    std::vector<std::string> argv, const proceso::Opciones& opciones) {
  if (argv.empty()) return std::unexpected(std::generic_category().message(ENOENT));
  const auto ruta = toolchain::buscar_programa(argv[0]);
  if (!ruta) return std::unexpected(std::generic_category().message(ENOENT));
  argv[0] = ruta->string();
  return proceso::ejecutar(argv, opciones);
}

}  // namespace kerlo_f0::extraer
