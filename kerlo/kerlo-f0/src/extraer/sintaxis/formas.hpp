#pragma once
// Builders of the unit forms' texts, each over one parsed part of an item.
#include <string>
#include <vector>

#include "extraer/sintaxis/lector.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace kerlo_f0::extraer::sintaxis {

std::string firma_fn(const Arbol& a, const Firma& firma);
std::vector<std::string> firma_struct(const Arbol& a, const CamposDe& campos);
std::vector<std::string> orden_struct(const Arbol& a, const CamposDe& campos);
std::string firma_enum(const Arbol& a, const Variante& variante);
std::vector<std::string> recoger_items(const Arbol& a, const std::vector<Variante>& variantes);
std::optional<std::string> firma_trait(const Arbol& a, const ItemTrait& item);
std::string visibilidad(const Arbol& a, const Visibilidad& v);
bool deriva_serializacion(const Arbol& a, const std::vector<TSNode>& atributos);

// The unit forms of a file, gathered from its top-level items as a walk
// meets them: the walk that reads the uses feeds it the same children, so
// one walk of the tree gives both.
class FormasEnCurso {
 public:
  FormasEnCurso(std::string archivo, const Arbol& a);
  // Every direct child of the file, in order (comments and tokens included).
  void item(TSNode n);
  FormasPorArchivo terminar() &&;

 private:
  const Arbol& a_;
  FormasPorArchivo out_;
  // Outer attributes are the attribute items right before an item.
  std::vector<TSNode> atributos_;
};

// The unit forms of an already parsed file.
FormasPorArchivo formas_del_arbol(std::string archivo, const Arbol& a);

}  // namespace kerlo_f0::extraer::sintaxis
