#pragma once
// Re-exports: a caller that imports a barrel library or a package's
// __init__ reaches the modules that file re-exports.
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <kerlo_lengua/deteccion.hpp>

#include "kerlo_f0/extraer/git.hpp"

namespace kerlo_f0::extraer {

// Adds to each changed file's import names the names of the files of its own
// package that re-export it, directly or through a chain of re-exports. The
// candidates (the __init__ files above a Python file, the Dart libraries under
// "lib/" with an export directive) are read at `revision` in one batch of
// the reader; a failing read adds nothing.
void seguir_reexportes(const git::GitCliente& git, git::LectorObjetos& lector, std::string_view revision,
                       const std::vector<kerlo_lengua::deteccion::Deteccion>& detecciones,
                       const std::filesystem::path& raiz,
                       std::unordered_map<std::string, std::set<std::string>>& importado_como);

}  // namespace kerlo_f0::extraer
