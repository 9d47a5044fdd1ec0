#pragma once
// One step of looking a path up in a git tree object, read from its raw
// bytes ("<octal mode> <name>\0<20-byte id>" per entry), exactly as git
// walks a tree for "rev:path": entries in the tree's own order, an entry
// longer than the name or sorting before it skipped, the search stopped at
// the first entry sorting after it.
//
//   auto paso = paso_en_arbol(arbol, "src/lib.rs");
//   // Bajar: id of "src", resto "lib.rs"; Hallado: id of the entry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kerlo_f0::extraer::git {

struct PasoArbol {
  enum class Tipo : uint8_t { Ausente, Hallado, Bajar };
  Tipo tipo = Tipo::Ausente;
  std::string id;          // 40 hex digits: the entry found, or the subtree to go into
  std::string_view resto;  // for Bajar: the rest of the name, to look up in that subtree
  // For Hallado: the entry is a submodule's, whose id names a commit of
  // another repository (not an object of this one).
  bool submodulo = false;
  bool operator==(const PasoArbol&) const = default;
};

// The entry `nombre` names in the tree (a trailing "/" after a subtree's
// name names the subtree). Absent optional: the tree's bytes are not a
// well-formed tree.
std::optional<PasoArbol> paso_en_arbol(std::string_view arbol, std::string_view nombre);

}  // namespace kerlo_f0::extraer::git
