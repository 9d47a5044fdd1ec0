#pragma once
// Re-exports: a caller that imports a barrel library or a package's
// __init__ reaches the modules that file re-exports.
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <kerlo_lengua/deteccion.hpp>

#include "kerlo_f0/extraer/git.hpp"

namespace kerlo_f0::extraer {

// Whether following the re-exports of these changed files asks git for the
// Dart barrels (a Dart library under "lib/" among them), so the search can
// be started ahead.
bool pide_barriles_dart(const std::vector<kerlo_lengua::deteccion::Deteccion>& detecciones,
                        const std::vector<std::string>& archivos);

// Dart libraries under "lib/" at the revision that hold an export directive
// (one git grep; none when it fails or finds nothing).
std::set<std::string> barriles_dart(const git::GitCliente& git, std::string_view revision);

// Adds to each changed file's import names the names of the files of its own
// package that re-export it, directly or through a chain of re-exports. The
// candidates (the __init__ files above a Python file, the Dart libraries under
// "lib/" with an export directive) are read at `revision` in one batch of
// the reader; a failing read adds nothing. `buscar_barriles`, when given, answers
// barriles_dart for the revision (a search started ahead). A candidate whose
// parse runs over its budget is taken to re-export every changed file of its
// language, so that no importer of it is lost; those candidates are returned.
std::set<std::string> seguir_reexportes(const git::GitCliente& git, git::LectorObjetos& lector,
                                        std::string_view revision,
                                        const std::vector<kerlo_lengua::deteccion::Deteccion>& detecciones,
                                        const std::filesystem::path& raiz,
                                        std::unordered_map<std::string, std::set<std::string>>& importado_como,
                                        const std::function<std::set<std::string>()>& buscar_barriles = {});

}  // namespace kerlo_f0::extraer
