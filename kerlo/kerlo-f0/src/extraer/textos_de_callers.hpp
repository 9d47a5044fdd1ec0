#pragma once
// The one reading of caller files at the reading revision, for every step
// of the extraction that needs their text (bindings, imports, strings over
// several lines).
#include <optional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kerlo_f0/extraer/lector_objetos.hpp"

namespace kerlo_f0::extraer {

// The texts of the files at `revision`, read in one batch of the reader,
// each up to the reading limit: a file over it is passed over unread, added
// to `sin_leer` (which the verdict names, as it names a changed file left
// unread) and left out, as is a file the revision does not hold. A failing
// read is told once (naming `para`, what the texts were for) and gives none.
std::optional<std::unordered_map<std::string, std::string>> textos_de_callers(
    git::LectorObjetos& lector, std::string_view revision, const std::vector<std::string>& archivos,
    std::string_view para, std::map<std::string, std::string>& sin_leer);

}  // namespace kerlo_f0::extraer
