#pragma once
// The language interface that every source-language front-end implements, the
// records front-ends return, and the syntax-tree helpers they share.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <texto/espacio.hpp>
#include <texto/utf8.hpp>
#include <tree_sitter/api.h>

namespace kerlo_lengua {

enum class TipoSimbolo : uint8_t {
  Funcion = 0,
  Metodo = 1,
  Estructura = 2,
  Enumeracion = 3,
  Rasgo = 4,
  AliasDeTipo = 5,
  Variable = 6,
};

enum class VisibilidadSimbolo : uint8_t {
  Publica = 0,
  Privada = 1,
  Interna = 2,
};

// One symbol a text declares.
struct Simbolo {
  std::string nombre;
  std::string firma;
  std::vector<std::string> miembros;
  std::optional<std::string> contenedor;
  std::optional<std::string> nombre_de_consulta;
  bool alambre = false;
  VisibilidadSimbolo visibilidad = VisibilidadSimbolo::Publica;
  TipoSimbolo tipo = TipoSimbolo::Funcion;

  // "contenedor::nombre", or the bare name at top level.
  std::string clave() const;

  bool operator==(const Simbolo&) const = default;
};

// One statement that takes names from a module ("from m import a, b as c"):
// the lines it spans, the module as written and the names it takes (a, b).
struct ImportDeNombres {
  uint32_t primera = 0;  // 1-based
  uint32_t ultima = 0;
  std::string modulo;
  std::vector<std::string> nombres;

  bool operator==(const ImportDeNombres&) const = default;
};

// Names a text binds and the imports it writes.
struct Referencias {
  std::set<std::string> ligados;
  std::set<std::string> importados;
  std::vector<ImportDeNombres> imports_de_nombres;
  // Lines (1-based) that begin inside a string opened on an earlier line,
  // each with the bytes at its start that still belong to the string
  // (UINT32_MAX when the string goes on past the line). A line read alone
  // cannot tell that it is text.
  std::map<uint32_t, uint32_t> en_cadena;

  bool operator==(const Referencias&) const = default;
};

// One broken spot of a parse.
struct Roto {
  uint32_t linea = 0;       // 1-based
  std::string extracto;     // first 90 scalar values of the collapsed node text
  std::string tipo_de_nodo; // "ERROR", or the kind of the missing symbol
  bool falta = false;       // a missing node inserted by error recovery

  bool operator==(const Roto&) const = default;
};

// Why a text gives no syntax tree, and so nothing its parse would give.
enum class SinArbol : uint8_t {
  Rechazado = 0,    // the runtime refuses the grammar or the text, or nothing of the text reads
  Presupuesto = 1,  // the parse took longer than its budget (PRESUPUESTO_BASE and the rest)
};

// All wire marks, then the keyed (self-describing) subset.
using MarcasDeAlambre =
    std::pair<std::span<const std::string_view>, std::span<const std::string_view>>;

// A source-language front-end. Implementations hold no state: every operation
// parses what it needs and frees it before returning.
class Lengua {
 public:
  virtual ~Lengua() = default;

  virtual std::string_view nombre() const = 0;
  virtual std::span<const std::string_view> extensiones() const = 0;
  // The operations that parse (simbolos, referencias, roto_en, reexportados)
  // give nothing for a text without a syntax tree, and say why.
  virtual std::expected<std::vector<Simbolo>, SinArbol> simbolos(std::string_view texto) const = 0;
  virtual std::expected<Referencias, SinArbol> referencias(std::string_view texto) const = 0;
  virtual std::set<std::string> nombres_de_import(const std::filesystem::path& raiz,
                                                  const std::filesystem::path& archivo) const = 0;
  virtual MarcasDeAlambre marcas_de_alambre() const = 0;
  virtual std::set<std::string> tests_en(std::span<const std::string> lineas) const = 0;
  virtual bool firma_aditiva(std::string_view antes, std::string_view despues) const = 0;
  virtual bool declara_item(std::string_view linea, std::string_view nombre) const = 0;
  virtual bool declara_o_liga(std::string_view linea, std::string_view nombre) const = 0;
  virtual std::expected<std::vector<Roto>, SinArbol> roto_en(std::string_view texto) const = 0;
  // By default an import as written is already comparable across files.
  virtual std::string normalizar_import(std::string_view import,
                                        const std::filesystem::path& importador) const;
  // The normalised import names of the modules a file re-exports to its own
  // importers (a barrel library, a package's __init__); by default none.
  virtual std::expected<std::set<std::string>, SinArbol> reexportados(std::string_view texto,
                                                                      const std::filesystem::path& archivo) const;
};

// ---- syntax-tree helpers ----

// Owns one tree-sitter tree.
class Arbol {
 public:
  explicit Arbol(TSTree* arbol) : arbol_(arbol) {}
  Arbol(Arbol&&) noexcept = default;
  Arbol& operator=(Arbol&&) noexcept = default;
  TSNode raiz() const { return ts_tree_root_node(arbol_.get()); }

 private:
  struct Borrar {
    void operator()(TSTree* t) const { ts_tree_delete(t); }
  };
  std::unique_ptr<TSTree, Borrar> arbol_;
};

// The processor time a parse may take: a base, a share per byte of its text
// and a share per hundred steps of the parser (the runtime reports progress
// that often), for at most ten steps a byte, so that the whole stays
// proportional to the text's size. A text the grammar reads in time linear
// in its size stays far inside it, however deeply it nests: real Dart and
// Python libraries take at most a fifteenth of it, a hundred thousand nested
// brackets at most a ninth. Where the grammar is ambiguous, a step can
// cost more the further the parse goes (in a generic call nested 2,000 deep
// in Dart every step compares whole subtrees: seconds; 10,000 deep,
// minutes), or the steps grow faster than the text: such a parse is cut off.
inline constexpr std::chrono::milliseconds PRESUPUESTO_BASE{50};
inline constexpr std::chrono::microseconds PRESUPUESTO_POR_BYTE{2};
inline constexpr std::chrono::microseconds PRESUPUESTO_POR_CIEN_PASOS{500};
inline constexpr int64_t PASOS_CON_PRESUPUESTO_POR_BYTE = 10;

// Parses the whole text with the grammar, within its budget; none when the
// grammar or the text is refused, or the parse runs over the budget.
std::expected<Arbol, SinArbol> arbol(std::string_view texto, const TSLanguage* gramatica);

// Broken spots of the text, by line (stable); none without a tree.
std::expected<std::vector<Roto>, SinArbol> rotos(std::string_view texto, const TSLanguage* gramatica);

// The node's bytes in the source; empty when they are not valid UTF-8.
std::string_view texto(TSNode nodo, std::string_view fuente);

// Drops "", "." and climbs ".." without ever going above the start.
std::string normalizar_ruta(std::string_view ruta);

// The text begins with the name as a whole identifier.
bool identificador_es(std::string_view texto, std::string_view nombre);

// Every node of the subtree, each before its descendants, last sibling first.
void recorrer(TSNode nodo, const std::function<void(TSNode)>& visitante);

// Direct children (named and anonymous) in document order, read with a tree cursor.
std::vector<TSNode> hijos(TSNode nodo);

// ---- text helpers shared by the front-ends ----

// UTF-8 and white space come from the ground-floor text library.
using texto::colapsar;
using texto::con_reemplazo;
using texto::decodificar;
using texto::es_espacio;
using texto::primeros_caracteres;
using texto::recortar;
using texto::recortar_fin;
using texto::recortar_inicio;
using texto::ultimo_caracter;
using texto::utf8_valido;

// Unicode letter or number (not only ASCII).
bool es_alfanumerico(char32_t c);
// A path as text with invalid sequences replaced by U+FFFD.
std::string ruta_como_texto(const std::filesystem::path& ruta);

}  // namespace kerlo_lengua
