#pragma once
// The Python front-end's own steps over signature texts and syntax-tree nodes,
// shared by its sources and reached by its tests.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kerlo_lengua/python.hpp>

namespace kerlo_lengua::python {

// Visibility of a Python name from its text alone.
VisibilidadSimbolo visibilidad_de(std::string_view nombre);

// Appends the symbols of one statement (top level or class body).
void item_de_nivel(TSNode nodo, std::string_view fuente, const std::optional<std::string>& contenedor,
                   std::vector<Simbolo>& lista);

// Name of one parameter node, when it has one.
std::optional<std::string> nombre_de_parametro(TSNode nodo, std::string_view fuente);

// Identifiers of an assignment pattern, except attribute and subscript parts.
std::vector<std::string> nombres_del_patron(TSNode patron, std::string_view fuente);

// A signature's parameters as (name, optional), split at top-level commas.
struct ParametroPython {
  std::string nombre;
  bool opcional = false;
  bool operator==(const ParametroPython&) const = default;
};
std::vector<ParametroPython> parametros(std::string_view firma);

}  // namespace kerlo_lengua::python
