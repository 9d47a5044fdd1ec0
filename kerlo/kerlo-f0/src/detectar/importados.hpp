#pragma once
// Caller lines that import the unit, and caller lines that a string opened
// on an earlier line holds: both need the caller file's text, which the
// extraction reads and leaves in TandaDatos.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "kerlo_f0/detectar/tanda_datos.hpp"

namespace kerlo_f0::detectar::dt2 {

// The line number of a caller line (its third ":"-separated field).
std::optional<uint64_t> numero_de(std::string_view linea);

// The names a Rust use tree takes (the text after "use", up to its ";"),
// each after its path as written: "crate::a::{b, c as d}" takes
// ("crate::a", "b") and ("crate::a", "c"). Globs and "self" take no name.
std::vector<std::pair<std::string, std::string>> nombres_de_use(std::string_view arbol);

// The use declarations of a Rust text, with the lines each spans. Comments
// inside a declaration are skipped; a declaration is taken where a line
// begins with "use", "pub use" or "pub(...) use".
std::vector<ImportDeCaller> usos_de_rust(std::string_view texto);

// Whether an import of the unit breaks with the change: the unit is a
// module's own (no container) and gone after it. A new signature leaves
// the import whole.
bool rompe_sus_imports(const TandaDatos& datos, const FormaUnidad& forma, std::string_view clave);

// Whether the caller line lies in a statement of its file that imports
// `nombre` from the module that `declarante` is: a use that breaks the
// moment the unit is gone, whatever the line's shape. A Rust line is read
// on its own when its file was not read.
bool importa_del_declarante(const TandaDatos& datos, std::string_view declarante, std::string_view linea,
                            std::string_view nombre);

// The line's code without what a string opened on an earlier line still
// holds at its start: empty for a line wholly inside such a string.
std::string_view codigo_fuera_de_cadenas(const TandaDatos& datos, std::string_view linea);

}  // namespace kerlo_f0::detectar::dt2
