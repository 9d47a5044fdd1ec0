#pragma once
// Symbol identity across moves. A symbol is known by its key, "archivo::simbolo";
// when one batch kills it in one file (mark "MUERE") and gives birth to it in
// another (mark "nace"), under the same name, the old key is linked to the
// new one. Following the links gives a symbol's latest key, every key it has
// had, and every batch that touched any of them. Values in memory only.
//
//     auto id = kerlo_store::Identidad::de(historial);
//     id.raiz("src/a.rs::f");                  // "src/c.rs::f" after two moves
//     kerlo_store::identidad::biografia(historial, id, "src/a.rs::f");
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kerlo_store/historial.hpp"

namespace kerlo_store::identidad {

struct Identidad {
  // Moved-from key -> moved-to key. Links only ever join the end of one
  // chain to the end of a different one, so no chain loops.
  std::unordered_map<std::string, std::string> movidos;
  uint64_t movimientos = 0;  // links recorded

  // Reads the moves out of the history's entries, in log order.
  static Identidad de(const Historial& historial);
  // The latest key: `clave` followed through `movidos`.
  std::string raiz(std::string clave) const;
  // Every key that leads to the same latest key, plus `clave` and that key,
  // in byte order.
  std::set<std::string> familia(std::string_view clave) const;
};

// The entries, in log order, that touched any key of `clave`'s family; each
// listed once.
std::vector<const Entrada*> biografia(const Historial& historial, const Identidad& identidad,
                                      std::string_view clave);

}  // namespace kerlo_store::identidad

namespace kerlo_store {
using identidad::Identidad;
}  // namespace kerlo_store
