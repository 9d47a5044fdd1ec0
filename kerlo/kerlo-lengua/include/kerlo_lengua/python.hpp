#pragma once
// Python front-end over the tree-sitter Python grammar.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kerlo_lengua/lengua.hpp>

extern "C" const TSLanguage* tree_sitter_python(void);

namespace kerlo_lengua::python {

class Python final : public Lengua {
 public:
  std::string_view nombre() const override;
  std::span<const std::string_view> extensiones() const override;
  std::expected<std::vector<Simbolo>, SinArbol> simbolos(std::string_view texto) const override;
  std::expected<Referencias, SinArbol> referencias(std::string_view texto) const override;
  std::set<std::string> nombres_de_import(const std::filesystem::path& raiz,
                                          const std::filesystem::path& archivo) const override;
  MarcasDeAlambre marcas_de_alambre() const override;
  std::set<std::string> tests_en(std::span<const std::string> lineas) const override;
  bool firma_aditiva(std::string_view antes, std::string_view despues) const override;
  bool declara_item(std::string_view linea, std::string_view nombre) const override;
  bool declara_o_liga(std::string_view linea, std::string_view nombre) const override;
  std::expected<std::vector<Roto>, SinArbol> roto_en(std::string_view texto) const override;
  // A relative import ("from .x import y") resolved against the importing
  // file's package into the dotted name an absolute import would write; an
  // absolute one unchanged; empty when the dots climb above the root.
  std::string normalizar_import(std::string_view import,
                                const std::filesystem::path& importador) const override;
  // In a package's __init__, the modules its "from ... import" lines name.
  std::expected<std::set<std::string>, SinArbol> reexportados(std::string_view texto,
                                                              const std::filesystem::path& archivo) const override;
};

}  // namespace kerlo_lengua::python
