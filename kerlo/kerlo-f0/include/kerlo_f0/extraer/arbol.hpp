#pragma once
// Scratch worktrees: a linked git worktree of the repository, kept outside
// it and moved from revision to revision, so the batch checks that compile or
// analyse a tree never touch the user's working tree.
//
//   auto base = arbol::base_scratch();                       // ~/.local/state/kerlo/scratch
//   auto a = arbol::ArbolScratch::nuevo(raiz, *base / arbol::NOMBRE_CHEQUEO);
//   a->en("HEAD~1");  ...  a->en("HEAD");  ...  a->limpiar();
//
// The trees live in a private base directory (0700, ours, nothing above it
// writable by anyone else), never in a shared one such as /tmp, where whatever
// another user planted at the path would be checked out, cleaned and removed
// through, and where cargo would read a planted ".cargo/config.toml". The
// scratch path itself is examined without following links: a link there is
// removed as a link, and a directory is reused only when it is a worktree of
// this repository; anything else there is removed first.
//
// Every git runs by its absolute path (see extraer/programa.hpp); the ones
// that run inside the scratch tree get GIT_CEILING_DIRECTORIES at the base,
// so they never find a repository above it.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kerlo_f0::extraer::arbol {

// The scratch trees of the lock-file check and of the toolchain checks.
inline constexpr std::string_view NOMBRE_CHEQUEO = "kerlo-f0-chequeo";
inline constexpr std::string_view NOMBRE_TOOLCHAIN = "kerlo-f0-toolchain";

// "scratch" in the per-user state directory of "kerlo", created 0700 when
// missing, then checked by `comprobar_base`.
// Errors: "scratch: no hay directorio de estado del usuario",
// "scratch: no pude crear {}: {}" (path, system text), and those of
// `comprobar_base`.
std::expected<std::filesystem::path, std::string> base_scratch();

// A base is usable when it is a directory of ours (not a link) that neither
// group nor others may write, and every directory above it belongs to us or
// to root and is writable by nobody else.
// Errors: "scratch: {}: {}" (path, system text), "scratch: {} no es un
// directorio", "scratch: {} no es del usuario", "scratch: {} se deja escribir
// por otros".
std::expected<void, std::string> comprobar_base(const std::filesystem::path& base);

struct ArbolScratch {
  std::filesystem::path raiz;        // the repository whose worktree this is
  std::filesystem::path directorio;  // the scratch worktree

  // Checks the directory's parent with `comprobar_base`, then runs `limpiar`
  // once, so whatever an earlier run left at the path is gone. Either error
  // is returned and no handle is made.
  static std::expected<ArbolScratch, std::string> nuevo(std::filesystem::path raiz,
                                                        std::filesystem::path directorio);

  // After success the directory holds a detached checkout of the revision
  // with no untracked or ignored files: a new worktree ("git worktree add"),
  // or the reused one moved by a forced checkout ("git checkout en árbol")
  // and wiped ("git clean en árbol"). A revision beginning with "-" is
  // refused: "árbol scratch: revisión no válida: {}".
  std::expected<void, std::string> en(std::string_view revision) const;

  // Removes the worktree (success when there is none), after pruning the
  // repository's worktree registrations. Error: "git worktree remove: {}"
  // when git cannot be started; a worktree git cannot remove is deleted.
  std::expected<void, std::string> limpiar() const;

  // "git -C dir args...", output discarded. Errors: "{}: {}" (label, system
  // text) when git cannot be started; "{} {}: {}" (label, argument list,
  // git's trimmed standard error) when it fails.
  static std::expected<void, std::string> git(const std::filesystem::path& dir,
                                              const std::vector<std::string>& args,
                                              std::string_view etiqueta);
};

}  // namespace kerlo_f0::extraer::arbol
