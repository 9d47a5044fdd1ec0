#pragma once
// Caller lines that import the unit, and caller lines that a string opened
// on an earlier line holds: both need the caller file's text, which the
// extraction reads and leaves in TandaDatos. Also the names a caller file's
// imports bind to other units than the one judged.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kerlo_f0/detectar/tanda_datos.hpp"

namespace kerlo_f0::detectar::dt2 {

// The line number of a caller line (its third ":"-separated field).
std::optional<uint64_t> numero_de(std::string_view linea);

// The names a Rust use tree takes (the text after "use", up to its ";"),
// each after its path as written: "crate::a::{b, c as d}" takes
// ("crate::a", "b") and ("crate::a", "c"). Globs and "self" take no name.
std::vector<std::pair<std::string, std::string>> nombres_de_use(std::string_view arbol);

// One import statement of a caller file, with the name each of its names is
// bound to in the file: `locales[i]` for `sentencia.nombres[i]` ("c as d"
// binds d; "_" binds nothing and is left empty).
struct ImportLeido {
  ImportDeCaller sentencia;
  std::vector<std::string> locales;
  bool operator==(const ImportLeido&) const = default;
};

// The use declarations of a Rust text, with the lines each spans. Comments
// inside a declaration are skipped; a declaration is taken where a line
// begins with "use", "pub use" or "pub(...) use".
std::vector<ImportDeCaller> usos_de_rust(std::string_view texto);
std::vector<ImportLeido> usos_leidos_de_rust(std::string_view texto);

// What a Python "from m import ..." statement's text binds: each name it
// takes with the name it is bound to ("a as b" gives ("a", "b")), in order;
// none when the text is not such a statement. A star import takes "*".
std::optional<std::vector<std::pair<std::string, std::string>>> locales_de_from(std::string_view sentencia);

// Whether the unit is an item of its module that an import can name: not a
// member of a class or type, not a function of a Rust impl block.
bool es_item_de_modulo(const TandaDatos& datos, const FormaUnidad& forma, std::string_view clave);

// Whether an import of the unit breaks with the change: the unit is an item
// of its module and gone after it. A new signature leaves the import whole.
bool rompe_sus_imports(const TandaDatos& datos, const FormaUnidad& forma, std::string_view clave);

// Whether the module `modulo`, as a statement of `archivo` writes it, gives
// that file the `nombre` of the module that `declarante` is: that module
// itself (a Rust path whose first segment is the declaring crate as the
// caller's crate knows it), or, in Python, a package or module whose own
// statements take `nombre` from it.
bool toma_del_declarante(const TandaDatos& datos, std::string_view archivo, std::string_view modulo,
                         std::string_view nombre, std::string_view declarante);

// Whether the caller line lies in a statement of its file that imports
// `nombre` from the module that `declarante` is: a use that breaks the
// moment the unit is gone, whatever the line's shape. A Rust line is read
// on its own when its file was not read.
bool importa_del_declarante(const TandaDatos& datos, std::string_view declarante, std::string_view linea,
                            std::string_view nombre);

// A unit the verdict judges, as the bindings of imports see it.
struct UnidadJuzgada {
  std::string declarante;  // its file
  bool de_modulo = false;  // an import can name it (es_item_de_modulo)
};
// By query name.
using UnidadesPorNombre = std::unordered_map<std::string, std::vector<UnidadJuzgada>>;

// The units (key, form) by their query names, each looked at once.
UnidadesPorNombre unidades_por_nombre(const TandaDatos& datos,
                                      std::span<const std::pair<std::string, const FormaUnidad*>> unidades);

// The names the imports of `archivo` bind to something other than every
// judged unit of that name: a name imported from another module (or another
// name imported under it) is that module's in the file, never the judged
// unit, unless another import of the file takes the unit itself.
std::set<std::string> ligados_por_imports(const TandaDatos& datos, std::string_view archivo,
                                          const std::vector<ImportLeido>& imports, const UnidadesPorNombre& unidades);

// The line's code without what a string opened on an earlier line still
// holds at its start: empty for a line wholly inside such a string.
std::string_view codigo_fuera_de_cadenas(const TandaDatos& datos, std::string_view linea);

}  // namespace kerlo_f0::detectar::dt2
