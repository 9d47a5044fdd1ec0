#pragma once
// The Rust workspace around a repository root, as it is on disk now: which
// directories are crates, who depends on whom through path dependencies, the
// consumers of a crate, the workspace members, the crate of a file and the
// Rust sources of a set of crates. Manifests are read as TOML: path
// dependencies come from every dependency table, an inherited one
// (`workspace = true`) from its workspace root's [workspace.dependencies];
// a manifest cargo would refuse declares none. A manifest the engine cannot
// use is named with why (manifiestos_sin_leer): one it cannot read (a link
// out of the tree, over the reading limit, nested too deep to parse), one
// that inherits with no workspace root in the tree, and one that names a
// file as a dependency's folder.
//
// Crate keys are root-relative directories joined with '/', no leading or
// trailing '/'; the root itself is the empty key. A path dependency outside the
// root is keyed by its absolute path text.
//
// Nothing here fails: filesystem trouble is absorbed and the answer is built
// from what could be read. The adjacency and the member set are computed once
// per root path and process and then served from a cache that is never
// refreshed (an edited manifest is not seen by later calls).
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerlo_f0::extraer::universo {

// dependency key -> crate keys of the manifests that declare a path
// dependency on it, in the order found (once per declaration).
using Adyacencia = std::map<std::string, std::vector<std::string>>;

// Crate adjacency of the workspace under `raiz` (cached per root path).
Adyacencia adyacencia(const std::filesystem::path& raiz);

// The manifests of the tree that the adjacency could not take whole, by
// root-relative path with '/', each with why (as the verdict words a file
// left unread). Read in the walk of the adjacency, and cached with it.
std::map<std::string, std::string> manifiestos_sin_leer(const std::filesystem::path& raiz);

// crate key -> crate key it reaches by name -> the names its code gives that
// crate in paths: a path dependency by its key in the manifest (so a
// `package =` rename by the new name; one under the package's own name also
// by its library's name), the crate itself by its library's name (what its
// tests, examples, benches and binaries write); '-' is read as '_'. Read in
// the same walk as the adjacency, and cached with it.
using NombresDeCrates = std::map<std::string, std::map<std::string, std::set<std::string>>>;
NombresDeCrates nombres_de_crates(const std::filesystem::path& raiz);

// Key of the nearest directory above `archivo` ('/'-separated, relative to
// `raiz`) that holds a "Cargo.toml"; the root (key "") counts only when its
// manifest has a [package] table (cached per root path, like the members),
// and then only for the paths that package compiles: "src/", "tests/",
// "examples/", "benches/" and "build.rs".
std::optional<std::string> dir_del_crate(const std::filesystem::path& raiz, std::string_view archivo);

// Sorted, deduplicated ".rs" files under the given crates, root-relative with
// '/', skipping "target" directories. The root crate ("") holds only its own
// files: directories with a "Cargo.toml" of their own are not entered.
std::vector<std::string> archivos_rs_de(const std::filesystem::path& raiz,
                                        std::span<const std::string> crates);

// The given crates and all their consumers, sorted.
std::vector<std::string> crates_consumidoras(const std::filesystem::path& raiz,
                                             std::span<const std::string> crates);

// The seeds and all their consumers over `ady` (breadth first).
std::set<std::string> bfs_consumidores(const Adyacencia& ady, std::span<const std::string> semillas);

// Per given crate: that crate and all its consumers.
std::map<std::string, std::set<std::string>> consumidores_por_semilla(
    const std::filesystem::path& raiz, std::span<const std::string> crates);

// Entries of the string array `arreglo` ("members" or "exclude") of the
// workspace table, in order, as TOML reads them (any layout, inline tables,
// dotted keys, every string form); elements that are not strings are passed
// over. A text that is not TOML gives none.
std::vector<std::string> lista_del_workspace(std::string_view contenido, std::string_view arreglo);

// Member entries of the root manifest, minus those equal to an exclusion or
// lying under one (cached per root path). Plain entries stay as written; a
// glob entry stands for the crate directories it matches on disk now (real
// directories holding a "Cargo.toml", never entering "target" or ".git"),
// each narrowed by the exclusions the same way. A root manifest with a
// [package] table makes the root ("") a member of its own workspace.
std::set<std::string> miembros_del_workspace(const std::filesystem::path& raiz);

}  // namespace kerlo_f0::extraer::universo
