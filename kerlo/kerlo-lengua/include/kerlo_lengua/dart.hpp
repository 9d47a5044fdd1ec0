#pragma once
// Dart front-end over the tree-sitter Dart grammar.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <kerlo_lengua/lengua.hpp>

extern "C" const TSLanguage* tree_sitter_dart_zazurav(void);

namespace kerlo_lengua::dart {

class Dart final : public Lengua {
 public:
  std::string_view nombre() const override;
  std::span<const std::string_view> extensiones() const override;
  std::optional<std::vector<Simbolo>> simbolos(std::string_view texto) const override;
  std::optional<Referencias> referencias(std::string_view texto) const override;
  std::set<std::string> nombres_de_import(const std::filesystem::path& raiz,
                                          const std::filesystem::path& archivo) const override;
  MarcasDeAlambre marcas_de_alambre() const override;
  std::set<std::string> tests_en(std::span<const std::string> lineas) const override;
  bool firma_aditiva(std::string_view antes, std::string_view despues) const override;
  bool declara_item(std::string_view linea, std::string_view nombre) const override;
  bool declara_o_liga(std::string_view linea, std::string_view nombre) const override;
  std::vector<Roto> roto_en(std::string_view texto) const override;
  std::string normalizar_import(std::string_view import,
                                const std::filesystem::path& importador) const override;
  // The libraries the file's "export" directives name.
  std::set<std::string> reexportados(std::string_view texto,
                                     const std::filesystem::path& archivo) const override;

  // Package name from the "name:" line of the root's pubspec.yaml.
  std::optional<std::string> paquete(const std::filesystem::path& raiz) const;
};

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
