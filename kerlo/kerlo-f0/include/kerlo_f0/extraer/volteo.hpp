#pragma once
// Toolchain checks for Dart and Python repositories: the language's own
// checker runs on the tree before and after a batch in a scratch worktree
// (extraer/arbol.hpp, "kerlo-f0-toolchain"), and the sets of files with
// errors are compared. For Dart an analyser error is a real breakage; for
// Python the linter's findings are only a suspicion. Rust has its own path
// (extraer/cargo.hpp).
//
//   if (auto v = toolchain::volteo(raiz, sha); v && *v) puts((*v)->linea().c_str());
//
// Checkers and git are started by their absolute paths (toolchain.hpp's
// `buscar_programa`), never found through the checked-out tree.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kerlo_f0/extraer/toolchain.hpp"

namespace kerlo_f0::extraer::toolchain {

enum class Herramienta : uint8_t { Dart, Python };

// "dart analyze" / "ruff check --select F", used in messages.
std::string_view etiqueta(Herramienta h);
// The command line: dart analyze --format=machine / ruff check --select F
// --output-format concise.
std::vector<std::string> comando(Herramienta h);

// "pubspec.yaml" at the root: Dart when "dart" answers, else none (a Dart
// root is not tried as Python); "pyproject.toml" or "setup.py": Python when
// "ruff" answers; otherwise none.
std::optional<Herramienta> detectar(const std::filesystem::path& raiz);

// One line describing the checker of the root, or why there is none.
std::string linea(const std::filesystem::path& raiz);

// The checker run in dir: files with errors, ascending, no duplicates. A
// status that says the checker itself failed (ruff 2, dart above 3, a signal)
// is "{label}: {}" with its trimmed standard error (how it ended when that is
// empty); "{label}: {}" with the system's text when it cannot start.
std::expected<std::vector<std::string>, std::string> rotas(Herramienta h,
                                                           const std::filesystem::path& dir);

// ruff's concise lines "path:row:col: CODE msg": a line counts when the text
// before its first ":" is not blank and holds a ".", and a number and ":"
// follow that ":" (so "Found 3 errors." and the fix hint give nothing).
std::vector<std::string> rotas_de_conciso(std::string_view salida, const std::filesystem::path& raiz);
// dart's machine lines "SEVERITY|TYPE|CODE|FILE|...": ERROR lines, FILE.
std::vector<std::string> rotas_de_maquina(std::string_view salida, const std::filesystem::path& raiz);

// p without the root and the "/" after it when it begins with the root's
// text; p unchanged otherwise.
std::string relativa(std::string_view p, const std::filesystem::path& raiz);

// "git rev-parse --verify --end-of-options rev" in the root: the commit id.
// Error: "git rev-parse {}: {}" with rev and the system's text or git's
// trimmed standard error.
std::expected<std::string, std::string> resolver(const std::filesystem::path& raiz,
                                                 std::string_view revision);

struct Volteo {
  std::vector<std::string> nuevas_rotas;  // broken after and not before, in the order of after
  uint64_t rotas_antes = 0;
  uint64_t rotas_despues = 0;
  Herramienta herramienta = Herramienta::Dart;

  // "{label}: {} rotas antes → {} después — {verdict}{ · nuevas: a, b}".
  std::string linea() const;
  bool operator==(const Volteo&) const = default;
};

// The checker over the first parent and over the revision; nothing when the
// root has no checker (and no worktree is made). The tree is
// "kerlo-f0-toolchain" in the per-user scratch base, or in the given base;
// it is removed at the end (left in place on an error, for the next call to
// remove). Errors: those of the base, the worktree, `resolver` and `rotas`.
std::expected<std::optional<Volteo>, std::string> volteo(const std::filesystem::path& raiz,
                                                         std::string_view revision);
std::expected<std::optional<Volteo>, std::string> volteo(const std::filesystem::path& raiz,
                                                         std::string_view revision,
                                                         const std::filesystem::path& base);

}  // namespace kerlo_f0::extraer::toolchain
