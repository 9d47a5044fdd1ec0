#pragma once
// The rules behind DT-2: the text rules that sort caller lines into real
// uses of a unit, and the steps every DT-2 finding shares.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kerlo_f0/detectar/dt2.hpp"
#include "kerlo_f0/detectar/tanda_datos.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::detectar::dt2 {

// ---- Caller lines (see ruta_de and codigo_de in tanda_datos.hpp).

// With an empty list, a ".rs" path; otherwise a path ending in "." and an entry.
bool es_fuente(const std::vector<std::string>& extensiones, std::string_view ruta);

// The caller lines of the form's query name that are real external uses of
// the unit with key `clave`, in `callers_por_nombre` order.
std::vector<std::string> callers_externos(const TandaDatos& datos, const FormaUnidad& forma, std::string_view clave);
// The lines whose file the workspace does not compile, in order.
std::vector<std::string> callers_que_el_compilador_no_ve(const TandaDatos& datos,
                                                         const std::vector<std::string>& lineas);
// Number of distinct source files whose caller lines declare an item `nombre`.
uint64_t df_del_nombre(const TandaDatos& datos, std::string_view nombre);
bool declara_item_de(const TandaDatos& datos, std::string_view nombre, std::string_view linea);
// How a caller file writes its comments and strings, told by its extension
// through the front-ends; every other file reads as Rust.
enum class Sintaxis : uint8_t { Rust, Python, Dart };
Sintaxis sintaxis_de(std::string_view ruta);
// String literals (raw strings included, with their prefix and quotes)
// blanked: one space per character. Python and Dart strings of every quoting
// and prefix are blanked, but what an interpolation evaluates (an f-string's
// `{...}`, Dart's `${...}` and `$name`) stays code; their comments are blanked
// too (Dart's block comments nest). Rust (and any other file): double-quoted
// and raw strings only.
std::string sin_cadenas(std::string_view codigo, Sintaxis sintaxis = Sintaxis::Rust);
// Whether code in `llamador` can see a unit of visibility `visibilidad`
// declared in `declarante`.
bool alcanza(const TandaDatos& datos, std::string_view declarante, std::string_view llamador,
             std::string_view visibilidad);
// The path before its first "/src/", "/tests/", "/examples/" or "/benches/"
// (tried in that order; a path starting with "src/", "tests/", ... lies in the
// root crate, ""), else before its last "/", else "".
std::string_view raiz_crate(std::string_view ruta);
bool importa_el_modulo(const TandaDatos& datos, std::string_view declarante, std::string_view llamador);
bool liga_el_nombre(const TandaDatos& datos, std::string_view llamador, std::string_view nombre);
bool lo_compila_el_workspace(const TandaDatos& datos, std::string_view ruta);

// ---- Steps every DT-2 finding shares.

// Number of parameters of a signature text.
uint64_t aridad(std::string_view firma);
// The code of every caller line with at least three ":", joined with "\n".
std::string evidencia_de(const std::vector<std::string>& callers);
// The caller paths, without repetitions, ascending by bytes.
std::vector<std::string> implicados_de(const std::vector<std::string>& callers);
Hallazgo atenuado_si_dueño(Hallazgo h, std::string_view clave, const TandaDatos& datos);
Hallazgo con_especificidad(Hallazgo h, const TandaDatos& datos, std::string_view nombre_de_consulta);
Hallazgo con_alambre(Hallazgo h, const TandaDatos& datos, bool alambre, const std::vector<std::string>& callers);
// Built-in serialisation marks of Rust code.
bool marca_de_alambre(std::string_view codigo);
// True when the code uses none of the keyed (self-describing) formats.
bool alambre_posicional_en(const std::vector<std::string>& marcas_con_clave, std::string_view codigo);
bool alambre_posicional(std::string_view codigo);

// ---- DT-2b members.

// Member name -> member text, split from a struct or enum signature.
std::map<std::string, std::string> miembros(TipoUnidad tipo, std::string_view firma);
// The caller lines that the member change from `antes` to `despues` touches.
std::vector<std::string> filtrar_por_forma(const TandaDatos& datos, const std::vector<std::string>& callers,
                                           const FormaUnidad& antes, const FormaUnidad& despues);

}  // namespace kerlo_f0::detectar::dt2
