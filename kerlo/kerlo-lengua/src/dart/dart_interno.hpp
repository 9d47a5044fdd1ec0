#pragma once
// The Dart front-end's own steps over signature texts and syntax-tree nodes,
// shared by its sources and reached by its tests.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <kerlo_lengua/dart.hpp>

namespace kerlo_lengua::dart {

// One parameter read back from a signature text.
struct Parametro {
  std::string nombre;
  std::string tipo;
  bool opcional = false;
  bool requerido = false;
  bool operator==(const Parametro&) const = default;
};

struct Parametros {
  std::vector<Parametro> posicionales;
  std::vector<Parametro> nombrados;
  bool operator==(const Parametros&) const = default;
};

// Splits a signature's parameter part at top-level commas.
Parametros partir_parametros(std::string_view texto);

// An occurrence of a name: (text before it, text after it).
using Aparicion = std::pair<std::string_view, std::string_view>;
// Occurrences of the name as a whole identifier, in text order.
std::vector<Aparicion> apariciones(std::string_view texto, std::string_view nombre);
// The text before a name puts it in a call or expression, not a declaration.
bool cierra_una_llamada(std::string_view antes);
// The text without its leading and trailing quote characters.
std::string_view sin_comillas(std::string_view texto);

VisibilidadSimbolo alcance_de(std::string_view nombre);

// Declaration side, over syntax-tree nodes.
void item_de_nivel(TSNode nodo, std::string_view fuente, std::vector<Simbolo>& lista);
std::optional<std::string> nombre_de(TSNode nodo, std::string_view fuente);
std::optional<Simbolo> funcion(TSNode nodo, std::string_view fuente,
                               const std::optional<std::string>& contenedor);
// Parameter text and parameter names of an optional formal_parameter_list.
std::pair<std::string, std::vector<std::string>> firma_de_parametros(std::optional<TSNode> lista,
                                                                      std::string_view fuente);
std::optional<std::string> nombre_de_constructor(TSNode nodo, std::string_view fuente);
bool viaja_por_alambre(TSNode nodo, std::string_view fuente);

}  // namespace kerlo_lengua::dart
