#pragma once
// Extraction of one batch: from a commit id to everything the detectors look
// at (unit forms before and after, callers at the reading revision, the diff
// and its test names, owners, suppressions, crate scopes, bindings and imports
// of caller files, additive signatures, unreadable spots, declarations).
//
// One sequential pipeline on the caller's thread; only the Rust reader fans
// out over its own scoped workers. Git failures of the metadata, changed
// files, blob pairs, grep and diff steps end the extraction with git's error
// text; everything else degrades to missing data, with a "kerlo: " notice on
// standard error where something was capped or could not be read.
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/tanda_ext.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::extraer {

// git's empty tree: the reading revision of a root commit.
inline constexpr std::string_view ARBOL_VACIO = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";
// At most this many same-crate Rust caller files are read for their bindings.
inline constexpr std::size_t TOPE_MISMO_CRATE = 60;
// At most this many other caller files (front-end ones, Rust ones of other
// crates) are read for their imports and bindings.
inline constexpr std::size_t TOPE_IMPORTS = 200;

// The whole extraction of one commit. The commit text goes to git unchanged
// and is the result's sha. Every object it reads comes through one reader.
std::expected<TandaExt, std::string> extraer_tanda(const git::GitCliente& git, std::string_view commit);
// Called once, as soon as the forms of both sides are all read (they do not
// change after), with the extraction so far and the changed files; it may
// take `leidos_rust`, whose texts nothing later in the extraction reads. A
// verdict starts its cone there, while the extraction waits on git.
using AlTenerFormas = std::function<void(TandaExt& hasta_aqui, std::span<const std::string> archivos)>;
// Called once, as soon as the changed files are known (before their texts
// are read), with their paths. A verdict starts reading its cone there.
using AlTenerArchivos = std::function<void(std::span<const std::string> archivos)>;
// The same through the caller's reader, left open (the caller closes it).
std::expected<TandaExt, std::string> extraer_tanda_con_lector(const git::GitCliente& git, std::string_view commit,
                                                              git::LectorObjetos& lector,
                                                              const AlTenerFormas& al_tener_formas = {},
                                                              const AlTenerArchivos& al_tener_archivos = {});

// Names whose callers the extraction asks git for: those of
// detectar::unidades_a_consultar, less the empty name (which would match
// every line of the tree).
std::vector<std::string> nombres_a_consultar(const std::vector<FormasPorArchivo>& antes,
                                             const std::vector<FormasPorArchivo>& despues);

}  // namespace kerlo_f0::extraer
