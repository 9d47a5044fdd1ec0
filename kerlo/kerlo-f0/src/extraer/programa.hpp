#pragma once
// Children of the batch tools. They run inside checked-out trees, where a
// PATH lookup could honour "." or an empty entry and start a program the tree
// carries; so the program is started by the absolute path that
// `toolchain::buscar_programa` finds, and a program it cannot find fails like
// a missing file.
#include <expected>
#include <string>
#include <vector>

#include "kerlo_f0/proceso.hpp"

namespace kerlo_f0::extraer {

// argv[0] is a program name. Error: "No such file or directory" when it is
// not on PATH's absolute entries, else the text of `proceso::ejecutar`.
std::expected<proceso::Terminado, std::string> ejecutar_programa(
    std::vector<std::string> argv, const proceso::Opciones& opciones = {});

}  // namespace kerlo_f0::extraer
