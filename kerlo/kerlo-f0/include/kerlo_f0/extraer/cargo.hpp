#pragma once
// The lock-file check: does a revision of a Rust workspace build? The
// scratch worktree (extraer/arbol.hpp) is moved to the revision, given a lock
// file when its tree has none (the one first added in the history), and
// "cargo check" runs over the whole workspace; the names of the broken source
// files are read from cargo's messages. Artefacts go to the repository's own
// "target" directory, not to the scratch tree, so they survive its cleaning.
//
//   auto c = cargo::ChequeadorCargo::nuevo(raiz);   // "kerlo-f0-chequeo" in the scratch base
//   auto r = c->chequear(sha);                      // r->rotas, r->lock_rechazado
//
// cargo is started by its absolute path, in the scratch tree, with
// CARGO_TARGET_DIR for that child only, and may run for up to
// `proceso::LIMITE_CARGO_CHECK`.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kerlo_f0/extraer/arbol.hpp"

namespace kerlo_f0::extraer::cargo {

// The outcome of one check.
struct Chequeo {
  // Broken source files as cargo names them (relative to the tree, "." and
  // ".." pieces resolved), ascending byte order, no duplicates.
  std::vector<std::string> rotas;
  // The lock file was refused with "--locked": the list comes from the run
  // without it.
  bool lock_rechazado = false;
  bool operator==(const Chequeo&) const = default;
};

struct ChequeadorCargo {
  std::filesystem::path raiz;        // the repository
  std::filesystem::path directorio;  // the scratch tree
  arbol::ArbolScratch arbol;         // the worktree at `directorio`
  std::filesystem::path destino;     // raiz / "target", cargo's target directory

  // In the per-user scratch base (`arbol::base_scratch`), or in the given
  // base; either way the tree is "kerlo-f0-chequeo" in it. Errors: those of
  // the base and of `ArbolScratch::nuevo` (which removes what an earlier run
  // left at the path).
  static std::expected<ChequeadorCargo, std::string> nuevo(std::filesystem::path raiz);
  static std::expected<ChequeadorCargo, std::string> nuevo(std::filesystem::path raiz,
                                                           const std::filesystem::path& base);

  // Moves the tree to the revision, seeds the lock, checks with "--locked";
  // when cargo refuses the lock file the tree is moved again, re-seeded and
  // checked without it (flag true). Errors: those of each step.
  std::expected<Chequeo, std::string> chequear(std::string_view revision) const;

  // When the tree has no "Cargo.lock" (a link counts as one), writes the one
  // of the commit that first added it; nothing when there never was one or
  // git cannot show it. Errors: "git log Cargo.lock: {}", "git show
  // {}:Cargo.lock: {}" (git cannot start), "escribir Cargo.lock sembrado: {}".
  std::expected<void, std::string> sembrar_lock() const;

  // "cargo check --workspace --keep-going" and then the same with
  // "--examples" (alone, that one checks examples only), each with `extra`
  // when not empty; their broken files are merged. A refusal of the lock
  // file by either, when `extra` is given, is an empty list with the flag
  // true. A failed build that names no broken file is an error:
  // "cargo check: {}" with cargo's first "error" line (or how it ended);
  // "cargo check: {}" with the system's text when cargo cannot start.
  std::expected<Chequeo, std::string> cargo_check(std::string_view extra) const;

  // `ArbolScratch::limpiar` of the tree.
  std::expected<void, std::string> limpiar() const;
};

}  // namespace kerlo_f0::extraer::cargo
