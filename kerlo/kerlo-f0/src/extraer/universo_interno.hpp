#pragma once
// Pieces of the workspace universe that are tested on their own and shared
// with the incremental cone.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerlo_f0::extraer::universo::interno {

// Path-dependency values of one manifest text, in the order written (at most
// one per line).
std::vector<std::string> rutas_de_dependencias(std::string_view manifiesto);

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
