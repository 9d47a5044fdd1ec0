#pragma once
// Walks of a whole syntax tree: the identifiers each function mentions (and,
// in the same walk, the file's unit forms) and the names bound by patterns.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "extraer/sintaxis/lector.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"

namespace kerlo_f0::extraer::sintaxis {

// A function unit still being walked: its identifiers are views into the
// source, every mention kept, sorted and copied once when the unit closes.
struct UnidadEnCurso {
  std::string nombre;
  std::vector<std::string_view> usos;
};

// Walk state of the uses: open units and finished ones.
struct RecolectorUsos {
  std::vector<UnidadEnCurso> pila;
  std::vector<UsosUnidad> hechas;
};

// Walk state of the bound names, views into the source until the walk ends.
struct RecolectorLigaduras {
  std::vector<std::string_view> nombres;
};

UsosPorArchivo usos_del_arbol(std::string archivo, const Arbol& a);
std::set<std::string> ligaduras_del_arbol(const Arbol& a);

}  // namespace kerlo_f0::extraer::sintaxis
