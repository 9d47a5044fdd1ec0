#pragma once
// Dart front-end over the tree-sitter Dart grammar.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kerlo_lengua/lengua.hpp>

extern "C" const TSLanguage* tree_sitter_dart_zazurav(void);

namespace kerlo_lengua::dart {

class Dart final : public Lengua {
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
  std::string normalizar_import(std::string_view import,
                                const std::filesystem::path& importador) const override;
  // The libraries the file's "export" directives name.
  std::expected<std::set<std::string>, SinArbol> reexportados(std::string_view texto,
                                                              const std::filesystem::path& archivo) const override;

  // Package name from the "name:" line of the root's pubspec.yaml.
  std::optional<std::string> paquete(const std::filesystem::path& raiz) const;
};

// Where the type arguments (or type parameters) that the "<" at `i` of `t`
// opens end: one past their closing ">" ("primero<int>(", "read<Map<String,
// int>>()", "f<T extends Object>("). None when only what type arguments hold
// cannot close it there ("a < b || c > (d)").
std::optional<std::size_t> tras_argumentos_de_tipo(std::string_view t, std::size_t i);

}  // namespace kerlo_lengua::dart
