#pragma once
// The last authors of many files at one revision from a single walk of the
// history, each exactly as GitCliente::ultimo_autor_de ("git log -1 REV --
// path", one process per file) gives it.
//
// That lookup follows git's default history simplification for its one
// path: from the revision, a commit holding the path's content of one of its
// parents (TREESAME) is passed over for the first such parent, its other
// parents dropped; the first commit that differs from every parent is the
// answer, and a root commit answers when it holds the path. Asked for all
// paths at once, git would simplify for their union, which at a merge can
// follow another parent. So here git lists the history once (a plain "git
// log", newest first), one "git diff-tree --stdin" child tells which of the
// paths each commit changes against each of its parents, and every path
// follows its own chain.
//
//   auto r = autores_en_un_recorrido(git, padre, rutas);
//   // r[i]: what the walk settled for rutas[i] (an author, or none), or
//   // Suelto when it could not: then ask ultimo_autor_de for that path.
//
// Left unsettled: every path when the revision is not a full commit id (the
// empty revision answers none for all, as the lookup does without git), a
// path git would not take as itself (pattern characters, magic, parts it
// normalises), paths still walking after TOPE_COMMITS_RECORRIDO commits, and
// whatever the walk meets that it cannot read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kerlo_f0/extraer/git.hpp"

namespace kerlo_f0::extraer::git {

// Commits compared at most: a path last changed further back is left to its
// own lookup, which git may answer faster from its commit-graph filters.
inline constexpr size_t TOPE_COMMITS_RECORRIDO = 4096;

// What the walk learnt of one path.
struct AutorDelRecorrido {
  enum class Estado : uint8_t {
    Suelto,    // not settled: its own lookup answers it
    SinAutor,  // settled, with no author (no commit holds the path, or its author is empty)
    ConAutor,  // settled: `autor`
  };
  Estado estado = Estado::Suelto;
  std::string autor;  // only for ConAutor

  // The lookup's answer for a settled path.
  std::optional<std::string> respuesta() const {
    if (estado == Estado::ConAutor) return autor;
    return std::nullopt;
  }
  bool operator==(const AutorDelRecorrido&) const = default;
};

std::vector<AutorDelRecorrido> autores_en_un_recorrido(const GitCliente& git, std::string_view revision,
                                                       std::span<const std::string> rutas);

}  // namespace kerlo_f0::extraer::git
