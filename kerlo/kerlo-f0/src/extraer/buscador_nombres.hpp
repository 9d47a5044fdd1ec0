#pragma once
// Which of many names a line mentions as whole identifiers, in one pass over
// the line whatever the number of names: for every name the answer of
// contiene_simbolo (git.hpp), the caller search's rule, without trying each
// name on each line.
//
//   BuscadorNombres b(nombres);
//   for (const std::string& linea : lineas)
//     for (size_t i : b.mencionados(linea)) ... nombres[i] is mentioned ...
//
// The names go into one Aho-Corasick automaton, which reports every
// occurrence of every name as the line is read. contiene_simbolo examines
// the occurrences of one name left to right as non-overlapping matches, so
// an occurrence that overlaps the previous examined one of the same name is
// skipped here too: for a name that mixes identifier and other bytes ("a.a"
// in "ba.a.a") that decides the answer.
//
// Building costs the total length of the names; each line costs its length
// plus the occurrences found in it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kerlo_f0::extraer::git {

class BuscadorNombres {
 public:
  explicit BuscadorNombres(std::span<const std::string> nombres);

  // Ascending indices into the names given of those `texto` mentions, each
  // index of a repeated name included. Valid until the next call; not for
  // two threads at once.
  const std::vector<size_t>& mencionados(std::string_view texto);

 private:
  // One state of the automaton: the trie node of a prefix of some names.
  struct Estado {
    std::vector<std::pair<unsigned char, uint32_t>> hijos;
    uint32_t fallo = 0;       // state of the longest proper suffix that is a prefix of a name
    int32_t patron = -1;      // the distinct name ending here, if any
    int32_t siguiente = -1;   // nearest state on the failure chain where a name ends
  };
  // One distinct name and where contiene_simbolo stands on it in this line.
  struct Patron {
    size_t largo = 0;
    std::vector<size_t> indices;  // into the names given, ascending
    uint32_t linea = 0;           // the line `desde` and `hallado` belong to
    size_t desde = 0;             // occurrences starting before this are skipped
    bool hallado = false;
  };

  uint32_t hijo(uint32_t estado, unsigned char byte) const;  // 0 when none (the root is nobody's child)
  void examinar(Patron& p, std::string_view texto, size_t fin);

  std::vector<Estado> estados_;
  uint32_t raiz_[256] = {};  // the root's children by byte: most bytes of a line fall back to the root
  std::vector<Patron> patrones_;
  std::vector<size_t> vacio_;  // indices of the empty name, matched on its own
  uint32_t linea_ = 0;
  std::vector<size_t> out_;
};

}  // namespace kerlo_f0::extraer::git
