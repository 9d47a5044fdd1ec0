#pragma once
// Everything the detectors of one batch may look at. The detectors never call
// git, read files or run a front-end: what they need is a field here.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::detectar {

// The added and removed lines of one changed file (no line numbers).
struct DiffLineas {
  std::vector<std::string> agregadas;  // without the leading "+", not trimmed, not blank
  std::vector<std::string> quitadas;  // without the leading "-", not trimmed, not blank
  std::set<std::string> unicas_despues;  // filled by the extraction
  std::set<std::string> tests_quitados;  // filled by the extraction
  std::set<std::string> tests_agregados;  // filled by the extraction
  bool operator==(const DiffLineas&) const = default;
};

// Caller lines of front-end files that declare, or declare or bind, a queried name.
struct Declaraciones {
  std::set<std::string> archivos_vistos;
  std::unordered_map<std::string, std::set<std::string>> declaran;
  std::unordered_map<std::string, std::set<std::string>> declaran_o_ligan;
  bool operator==(const Declaraciones&) const = default;
};

// One statement of a caller file that takes names from a module: a Python
// "from m import a, b" or a Rust "use m::{a, b};".
struct ImportDeCaller {
  uint64_t primera = 0;  // the lines it spans, 1-based
  uint64_t ultima = 0;
  // Each name it takes, after the module it takes it from: normalised as
  // in `imports_por_archivo` (Python), or the use path before the name as
  // written (Rust, "crate::a").
  std::vector<std::pair<std::string, std::string>> nombres;  // (module, name)
  bool operator==(const ImportDeCaller&) const = default;
};

struct TandaDatos {
  TandaEvento evento;  // the commit: sha, parent, author, message, changed files, time
  std::vector<FormasPorArchivo> formas_antes;  // unit forms of the changed files at the parent
  std::vector<FormasPorArchivo> formas_despues;  // unit forms of the changed files at the commit
  // query name -> caller lines at the reading revision
  std::unordered_map<std::string, std::vector<std::string>> callers_por_nombre;
  // changed path -> its added and removed lines
  std::unordered_map<std::string, DiffLineas> diff_por_archivo;
  // changed path -> last author before the commit
  std::unordered_map<std::string, std::string> ultimo_autor_por_archivo;
  std::vector<std::string> extensiones_fuente;  // extensions of the files read as source
  std::vector<std::string> marcas_alambre;  // code marks of serialised (wire) types
  std::vector<std::string> marcas_alambre_con_clave;  // the marks of keyed, self-describing formats
  // front-end caller file -> the modules it imports
  std::unordered_map<std::string, std::set<std::string>> imports_por_archivo;
  // changed file -> the import names that reach it
  std::unordered_map<std::string, std::set<std::string>> importado_como;
  std::set<std::string> claves_aditivas;  // unit keys whose signature change only adds
  std::map<std::string, uint64_t> agujeros;  // changed path -> new spots the reader could not read
  std::map<std::string, std::string> sin_leer;  // path left unread -> why (texto_de_sin_leer words it)
  Declaraciones declaraciones;  // front-end caller lines that declare or bind a name
  Supresiones supresiones;  // the suppression register
  std::unordered_map<std::string, std::string> crate_por_archivo;  // Rust file -> its crate key
  // crate -> itself and every crate using it
  std::unordered_map<std::string, std::set<std::string>> consumidores_por_crate;
  // crate of a Rust file -> crate it reaches by name (itself included) -> the
  // names its code gives that crate in paths
  std::unordered_map<std::string, std::map<std::string, std::set<std::string>>> nombres_de_crates;
  // caller file read at the reading revision -> names it binds: by patterns,
  // and by imports of those names from modules other than the declaring one
  std::unordered_map<std::string, std::set<std::string>> ligaduras_por_archivo;
  // caller file read at the reading revision -> its statements that take
  // names from a module, in file order
  std::unordered_map<std::string, std::vector<ImportDeCaller>> imports_de_nombres;
  // caller file read at the reading revision -> line -> the bytes at the
  // line's start inside a string opened on an earlier line (UINT64_MAX: all)
  std::unordered_map<std::string, std::map<uint64_t, uint64_t>> en_cadena_por_archivo;
  std::set<std::string> miembros_workspace;  // workspace member entries (globs as written)
  std::unordered_map<std::string, std::string> renombres;  // new path -> old path of a renamed file
  std::set<std::string> borrados;  // paths the commit deletes
  bool operator==(const TandaDatos&) const = default;
};

// A caller line is "revision:path:line:text" (only the first three ":"
// separate), exactly as git grep printed it.

// Text between the first and second ":" (after the only ":", or "" with none).
std::string_view ruta_de(std::string_view linea);
// Everything after the third ":", or "" with fewer than three.
std::string_view codigo_de(std::string_view linea);

}  // namespace kerlo_f0::detectar
