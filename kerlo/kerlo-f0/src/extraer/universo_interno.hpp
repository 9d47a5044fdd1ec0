#pragma once
// Pieces of the workspace universe that are tested on their own and shared
// with the incremental cone.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerlo_f0::extraer::universo::interno {

// A manifest nested deeper than this is not handed to the TOML parser, which
// recurses once per level of the tables it builds (a dotted key of tens of
// thousands of parts overflows the stack): it declares nothing, and is
// named. cargo itself refuses a manifest past about 80 levels.
inline constexpr std::size_t HONDURA_MAXIMA = 128;

// How deep the tables and values of a TOML text nest: the most levels any
// table or value stands under, one for each part of a table header or of a
// dotted key, for an array of tables, and for each array and inline table.
// Measured in one pass that does not recurse, and of what a parser builds
// before it meets an error too. It is the depth the parser builds, except
// under a header that goes through arrays of tables declared before it:
// there each part may stand for two levels, never more.
std::size_t hondura_toml(std::string_view texto);

// The entries of a workspace root's [workspace.dependencies] that members
// may inherit, by name: the path each one gives, relative to that root, or
// absent for one with no path (a registry or git dependency).
using DependenciasHeredables = std::map<std::string, std::optional<std::string>>;

// The [workspace.dependencies] of a manifest text that has a [workspace]
// table; absent when it has none or is not TOML.
std::optional<DependenciasHeredables> dependencias_del_workspace(std::string_view manifiesto);

// One path dependency of a manifest. An inherited one (`workspace = true`)
// carries the path of its workspace entry, which is relative to the
// workspace root rather than to the manifest.
struct RutaDeDependencia {
  std::string ruta;
  bool heredada = false;
  bool operator==(const RutaDeDependencia&) const = default;
};

// The path dependencies of one manifest text, from every dependency table
// ([dependencies], [dev-dependencies], [build-dependencies] and those of
// [target.'...'] tables), in the order written; `heredables` are those of
// its workspace root, null when it has none. A manifest cargo would refuse
// (not TOML, a malformed dependency, an inheritance the workspace cannot
// satisfy or that has no workspace root) declares none, nor does one nested
// deeper than HONDURA_MAXIMA.
std::vector<RutaDeDependencia> rutas_de_dependencias(std::string_view manifiesto,
                                                     const DependenciasHeredables* heredables);

// "." dropped, ".." removes the last normal component kept (or stays when
// there is none), everything else kept.
std::filesystem::path normalizar_lexico(const std::filesystem::path& p);

// Key of `objetivo` relative to `base` ('/'-joined, '\' turned into '/'),
// or its whole path text when it does not lie under `base`.
std::string clave_relativa(const std::filesystem::path& base, const std::filesystem::path& objetivo);

bool es_utf8(std::string_view s);

// Whole file `ruta` of the tree under `raiz` as text; absent when it cannot
// be read safely (not a regular file, a link out of the tree, over the size
// cap) or is not UTF-8.
std::optional<std::string> leer_texto(const std::filesystem::path& raiz, const std::filesystem::path& ruta);

}  // namespace kerlo_f0::extraer::universo::interno
