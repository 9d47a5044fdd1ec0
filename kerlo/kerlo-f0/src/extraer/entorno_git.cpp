#include "extraer/entorno_git.hpp"

#include <algorithm>
#include <array>
#include <string>

extern char** environ;

namespace kerlo_f0::extraer::git {

namespace {

constexpr std::array<std::string_view, 24> NOMBRES = {
    // Which repository, index and objects are read.
    "GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY", "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_COMMON_DIR", "GIT_NAMESPACE", "GIT_IMPLICIT_WORK_TREE", "GIT_SHALLOW_FILE", "GIT_QUARANTINE_PATH",
    // History rewritten on the fly.
    "GIT_GRAFT_FILE", "GIT_REPLACE_REF_BASE", "GIT_NO_REPLACE_OBJECTS",
    // Configuration given by the environment instead of the repository's files.
    "GIT_CONFIG", "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT",
    // What diffs, pathspecs and logs print.
    "GIT_EXTERNAL_DIFF", "GIT_DIFF_OPTS", "GIT_LITERAL_PATHSPECS", "GIT_GLOB_PATHSPECS", "GIT_NOGLOB_PATHSPECS",
    "GIT_ICASE_PATHSPECS", "GIT_NOTES_REF", "GIT_ATTR_SOURCE",
};

// Families: GIT_CONFIG_KEY_<n> and GIT_CONFIG_VALUE_<n> go with
// GIT_CONFIG_COUNT; GIT_TRACE and its kin write into standard error.
constexpr std::array<std::string_view, 3> PREFIJOS = {"GIT_CONFIG_KEY_", "GIT_CONFIG_VALUE_", "GIT_TRACE"};

}  // namespace

bool cambia_lo_que_lee(std::string_view nombre) {
  if (std::find(NOMBRES.begin(), NOMBRES.end(), nombre) != NOMBRES.end()) return true;
  return std::any_of(PREFIJOS.begin(), PREFIJOS.end(), [&](std::string_view p) { return nombre.starts_with(p); });
}

std::vector<proceso::CambioEntorno> entorno_hijo(std::vector<proceso::CambioEntorno> propios) {
  std::vector<proceso::CambioEntorno> cambios;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view v(*e);
    const std::string_view nombre = v.substr(0, v.find('='));
    if (cambia_lo_que_lee(nombre)) cambios.push_back({std::string(nombre), std::nullopt});
  }
  cambios.insert(cambios.end(), std::make_move_iterator(propios.begin()), std::make_move_iterator(propios.end()));
  return cambios;
}

}  // namespace kerlo_f0::extraer::git
