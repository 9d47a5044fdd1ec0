#pragma once
// The git client: everything the engine knows about the repository and the
// change it judges comes from git run as a child process (argument vectors,
// never a shell; see kerlo_f0/proceso.hpp for the bounds on every wait).
//
// Output bytes become text with invalid UTF-8 replaced by U+FFFD, except
// paths: file lists, patch names and grep names are read unquoted (NUL-
// separated output where git offers it) and kept byte for byte, so a path
// names the same file in every answer. Source files are always read as text
// (.gitattributes cannot turn them binary). Every command runs as
//   git -C <raiz_repo> -c core.quotePath=false -c grep.column=false
//       -c i18n.logOutputEncoding=UTF-8 <arguments>
//       -c advice.graftFileDeprecated=false -c core.warnAmbiguousRefs=false
// so the user's own settings cannot change what is parsed, nor advice
// reach standard error.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kerlo_f0/detectar/tanda_datos.hpp"  // DiffLineas
#include "kerlo_f0/extraer/lector_objetos.hpp"
#include "kerlo_f0/proceso.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::extraer::git {

using DiffLineas = ::kerlo_f0::detectar::DiffLineas;
using MapaDiff = std::unordered_map<std::string, DiffLineas>;
// Caller lines per name, each line exactly as git grep printed it.
using MapaCallers = std::unordered_map<std::string, std::vector<std::string>>;
// New path -> old path of a renamed source file.
using MapaRenombres = std::unordered_map<std::string, std::string>;

struct Metadatos {
  std::string padre;    // first parent, "" for a root commit
  std::string autor;    // "name <mail>"
  uint64_t ts = 0;      // commit time, seconds since the epoch (0 when unreadable)
  std::string mensaje;  // whole message less its trailing line feeds
  bool operator==(const Metadatos&) const = default;
};

struct ArchivosFuente {
  // In git's order; a rename under its new path, or under its old path when
  // it moves to a path that is not read (then it counts as deleted).
  std::vector<std::string> archivos;
  MapaRenombres renombres;  // renames read on both sides (both paths match)
  std::set<std::string> borrados;
  bool operator==(const ArchivosFuente&) const = default;
};

// The added and removed lines per file of a patch as diff_lineas reads it,
// for the files matching `extensiones`.
MapaDiff diff_de_parche(std::string_view parche, std::span<const std::string> extensiones);

// The texts of the changed files as the extraction reads them: one
// BlobAntesDespues per path, and the sides whose object was over its limit,
// left unread (absent in their pair).
struct ParejasLeidas {
  std::vector<BlobAntesDespues> pares;
  std::unordered_set<std::string> grandes_antes, grandes_despues;  // paths
};

// How many last-author lookups run at once.
inline constexpr size_t AUTORES_A_LA_VEZ = 8;

// The error of a bare repository, of a commit whose parent a shallow clone
// leaves out ({} is the commit as asked), and of an object reader that
// stopped in a partial clone ({} is the reader's own error): the engine
// fetches nothing, so an object the clone never fetched cannot be read.
inline constexpr std::string_view ERROR_BARE =
    "raíz del repositorio: es un repositorio bare, sin árbol de trabajo, y el veredicto lee de él los lenguajes y "
    "el cono (git worktree add DIR da uno)";
inline constexpr std::string_view ERROR_SUPERFICIAL =
    "metadatos de {}: su padre no está en este clon superficial (lo trae git fetch --deepen=1)";
inline constexpr std::string_view ERROR_PARCIAL =
    "lector de objetos: este clon parcial no tiene un objeto que el veredicto lee, y el veredicto no trae nada "
    "por la red (un clon sin --filter lo tiene): {}";
// The error of a repository git refuses because another user owns it: {} is
// git's own text, with its hint (the safe.directory setting that trusts it).
inline constexpr std::string_view ERROR_AJENO = "raíz del repositorio: {}";

// Names up to which GitCliente::callers hands git grep each name: every
// further "-e" costs git one more pass over every file.
inline constexpr size_t NOMBRES_EN_GIT_GREP = 32;

// The handle on one repository. Holds only its root; calls are independent
// and may run from several threads at once.
struct GitCliente {
  std::string raiz_repo;  // the top-level directory as git printed it

  // "git rev-parse --show-toplevel" in the process's working directory; the
  // root is its output less the final line feed.
  // Error: git's standard error as written, "git rev-parse: {}" when git
  // cannot start, "git rev-parse: stdout no es utf8", and for a bare
  // repository (no working tree to read the languages and the cone from)
  // the text of ERROR_BARE, and for a repository another user owns the
  // text of ERROR_AJENO.
  static std::expected<GitCliente, std::string> detectar();

  // Full id of the commit a revision names (":/text" included): resolved,
  // then peeled to its commit, by one rev-parse where "^{commit}" after the
  // revision peels all of it. Ranges, options and revisions naming no
  // commit are refused with git's own error, naming the step that failed.
  std::expected<std::string, std::string> resolve(std::string_view revision) const;
  // The same id, asked of the reader where one process would answer it; a
  // revision the reader does not answer is asked as above, with the same
  // errors.
  std::expected<std::string, std::string> resolve(std::string_view revision, LectorObjetos& lector) const;

  // A commit that shows no parent because a shallow clone stops at it (its
  // object names one) fails with the text of ERROR_SUPERFICIAL: judged as a
  // root commit, every file would read as new. A true root commit has an
  // empty `padre`.
  std::expected<Metadatos, std::string> metadatos(std::string_view commit) const;

  // Changed files whose path ends in "." + one of `extensiones` (given
  // without dots). A merge is compared with its first parent.
  std::expected<ArchivosFuente, std::string> archivos_fuente(
      std::string_view commit, std::span<const std::string> extensiones) const;

  // One BlobAntesDespues per path, in order: "before" at commit^ (under the
  // old path when renamed), "after" at commit. One cat-file child for all.
  std::expected<std::vector<BlobAntesDespues>, std::string> blobs_pareja(
      std::string_view commit, std::span<const std::string> rutas,
      const MapaRenombres& renombres) const;
  // The same through the reader's child (LectorObjetos::leer_textos): a
  // text whose tree names an object git cannot read is an error
  // (ERROR_ILEGIBLE), and a text over the path's entry of `topes` (one per
  // path, or empty for none) is left unread.
  std::expected<ParejasLeidas, std::string> blobs_pareja(std::string_view commit, std::span<const std::string> rutas,
                                                          const MapaRenombres& renombres, LectorObjetos& lector,
                                                          std::span<const uint64_t> topes = {}) const;

  // One "git cat-file --batch" child for all requests, one at a time; an
  // absent answer is a missing object (with `solo_blobs`, also an object
  // that is not a blob, as "cat-file blob" would have it).
  std::expected<std::vector<std::optional<std::string>>, std::string> cat_file_batch(
      std::span<const std::string> pedidos, bool solo_blobs = false) const;

  // Added and removed lines per changed file matching `extensiones`; a merge
  // is compared with its first parent. The paths of `fuera` are left out of
  // the patch git makes (git cannot diff a file over 1 GiB, and a file the
  // reader skips need not be diffed): they have no entry.
  std::expected<MapaDiff, std::string> diff_lineas(std::string_view commit, std::span<const std::string> extensiones,
                                                   const std::unordered_set<std::string>& fuera = {}) const;

  // Lines of the tree at `revision` that mention each name as a whole
  // identifier, as "rev:path:line:text". No names: empty map, no git run. A
  // path holding ":" cannot be carried in that form: its lines are left out
  // with one "kerlo: " notice per path. git grep is given each name, or past
  // NOMBRES_EN_GIT_GREP names asked for every line; either way the names are
  // matched in one pass over each line. A file git says it could not read
  // fails the search with git's text, as a failed git grep does; git's
  // advice ("hint:" lines) does not. With `extensiones`, only the files whose
  // path matches them are searched (no other file is ever read).
  std::expected<MapaCallers, std::string> callers(std::string_view revision, std::span<const std::string> nombres,
                                                  std::span<const std::string> extensiones = {}) const;

  // "name <mail>" of the last commit touching the path; absent on any failure.
  // A user's log.follow cannot make it follow renames.
  std::optional<std::string> ultimo_autor_de(std::string_view revision,
                                             std::string_view ruta) const;
  // ultimo_autor_de of each path, in the order given, from one walk of the
  // history for all of them (autores_git.hpp); a path the walk cannot settle
  // is looked up on its own, at most `a_la_vez` such lookups running at once.
  std::vector<std::optional<std::string>> ultimos_autores_de(std::string_view revision,
                                                             std::span<const std::string> rutas,
                                                             size_t a_la_vez = AUTORES_A_LA_VEZ) const;

  // Commit ids, oldest first.
  std::expected<std::vector<std::string>, std::string> revs_desde(uint32_t dias) const;
  std::expected<std::vector<std::string>, std::string> revs_en(std::string_view rango) const;

  std::expected<bool, std::string> es_ancestro(std::string_view a, std::string_view b) const;

  // Text of one object; absent when it does not exist.
  std::expected<std::optional<std::string>, std::string> blob_de(std::string_view objeto) const;

  // Runs git with these arguments, standard input empty, both outputs
  // captured. Error: "git: {}" when git cannot start or outlives its limit.
  std::expected<proceso::Terminado, std::string> git(const std::vector<std::string>& args) const;
  // Standard output as text on success, else "git {}: {}" with the argument
  // list and the trimmed standard error.
  std::expected<std::string, std::string> git_ok(const std::vector<std::string>& args) const;
  // A long-lived child with these arguments, started as the commands above
  // are: piped standard input and output, standard error discarded.
  // Error: "git: {}" when it cannot start.
  std::expected<proceso::Hijo, std::string> hijo(const std::vector<std::string>& args) const;
};

// True when `nombre` occurs in `texto` with no identifier byte (ASCII letter,
// digit, "_") directly before or after it.
bool contiene_simbolo(std::string_view texto, std::string_view nombre);

}  // namespace kerlo_f0::extraer::git
