#pragma once
// The reader's view of a Rust syntax tree (tree-sitter-rust): parsing with the
// file-level policy, the node kinds and fields it tells apart, item parts
// (visibility, signature, fields, variants, trait and impl items, attribute
// meta) and printing a fragment back to token text.
#include <tree_sitter/api.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kerlo_f0::extraer::sintaxis {

// Node kinds the reader distinguishes; everything else is Otro.
enum class Clase : uint8_t {
  Otro,
  // file and items
  SourceFile, FunctionItem, FunctionSignatureItem, StructItem, EnumItem, TraitItem, TypeItem,
  ImplItem, ModItem, ConstItem, StaticItem, UnionItem, UseDeclaration, ExternCrateDeclaration,
  ForeignModItem, MacroInvocation, MacroDefinition, AttributeItem, InnerAttributeItem, Attribute,
  DeclarationList, AssociatedType, LetDeclaration,
  // visibility and path roots
  VisibilityModifier, Crate, Self, Super, Metavariable,
  // signatures and generics
  Parameters, SelfParameter, Parameter, VariadicParameter, TypeParameter, ConstParameter,
  // fields and variants
  FieldDeclarationList, FieldDeclaration, OrderedFieldDeclarationList, EnumVariantList, EnumVariant,
  // leaves
  Identifier, TypeIdentifier, FieldIdentifier, PrimitiveType, ShorthandFieldIdentifier, Lifetime,
  Label, TokenTree, LineComment, BlockComment, StringLiteral, RawStringLiteral, CharLiteral,
  // paths and types
  ScopedIdentifier, ScopedTypeIdentifier, GenericType, GenericTypeWithTurbofish, GenericFunction,
  GenericPattern, TypeArguments, FunctionType, UseBounds, TypeBinding, StructExpression,
  FieldExpression, QualifiedType,
  // places that hold patterns
  ClosureParameters, TuplePattern, SlicePattern, OrPattern, RefPattern, MutPattern,
  ReferencePattern, CapturedPattern, MatchPattern, TupleStructPattern, ForExpression,
  LetCondition, FieldPattern,
};

// Field ids of the grammar the reader asks for (0 when absent).
struct Campos {
  TSFieldId name = 0, body = 0, type = 0, parameters = 0, return_type = 0, pattern = 0,
            value = 0, trait = 0, type_arguments = 0, function = 0, alias = 0, arguments = 0,
            condition = 0, type_parameters = 0;
};

const TSLanguage* lenguaje_rust();
Clase clase_de(TSNode n);
const Campos& campos();

// A parsed file: the tree and the text its nodes point into. When the text
// had to be mended before parsing, the mended copy kept every byte offset,
// so node texts are always read from the text as written.
class Arbol {
 public:
  Arbol(std::string_view fuente, TSTree* arbol) : fuente_(fuente), arbol_(arbol) {}
  Arbol(Arbol&& o) noexcept : fuente_(o.fuente_), arbol_(std::exchange(o.arbol_, nullptr)) {}
  Arbol& operator=(Arbol&& o) noexcept;
  Arbol(const Arbol&) = delete;
  Arbol& operator=(const Arbol&) = delete;
  ~Arbol();

  TSNode raiz() const { return ts_tree_root_node(arbol_); }
  std::string_view texto(TSNode n) const {
    return fuente_.substr(ts_node_start_byte(n), ts_node_end_byte(n) - ts_node_start_byte(n));
  }

 private:
  std::string_view fuente_;
  TSTree* arbol_ = nullptr;
};

// One tree-sitter parser; not shared between threads.
class Lector {
 public:
  Lector();
  ~Lector();
  Lector(const Lector&) = delete;
  Lector& operator=(const Lector&) = delete;

  // A text that is not a valid Rust file (any ERROR or MISSING node) is an
  // error. A leading byte-order mark and an interpreter line are skipped.
  // The tree borrows `texto`: keep it alive while the tree is used.
  // A text that will be rejected stops being parsed once every parse
  // version is in error; `Vigilancia` says from when that is watched for
  // (tests watch from the first step, the earliest a stop can come).
  enum class Vigilancia : uint8_t { AlRalentizarse, DesdeElPrincipio };
  std::expected<Arbol, std::string> leer(std::string_view texto, Vigilancia v = Vigilancia::AlRalentizarse);

 private:
  // Null for a text with a syntax error (the parse stops at the first one).
  // `previo`, already edited to match `fuente`, lends its unchanged parts.
  TSTree* analizar(std::string_view fuente, Vigilancia v, const TSTree* previo = nullptr);

  TSParser* parser_ = nullptr;
};

// The calling thread's own parser.
Lector& lector_del_hilo();

// The text with a leading byte-order mark and a "#!" interpreter line (not
// "#![") removed.
std::string_view sin_prefijo(std::string_view texto);

// remendar (extraer/sintaxis/remiendos.hpp) mends what the grammar cannot read.

// ---- children and fields ------------------------------------------------

// A tree cursor of the calling thread set on `n`. Its stack keeps the
// capacity it grew to, so walking file after file on one worker allocates
// nothing. One per use, since a walk calls the others while its own cursor
// is in use; none of them is entered again while in use.
enum class UsoDeCursor : uint8_t { Recorrido, Hijos, Tokens };
TSTreeCursor& cursor_del_hilo(UsoDeCursor uso, TSNode n);

struct Hijo {
  TSNode nodo;
  TSFieldId campo;
};
// Direct children of a node, comments included, in order.
std::vector<Hijo> hijos(TSNode n);
std::optional<TSNode> campo(TSNode n, TSFieldId id);

// ---- item parts ---------------------------------------------------------

enum class ClaseItem : uint8_t {
  Funcion, Struct, Enum, Trait, AliasTipo, Impl, Modulo, Const, Static, Union, Use,
  ExternCrate, BloqueForaneo, AliasTrait, Macro, SinLeer,
};
ClaseItem clase_item(TSNode item);

struct Visibilidad {
  enum class Tipo : uint8_t { Publica, Restringida, Heredada } tipo = Tipo::Heredada;
  bool con_in = false;          // `pub(in path)`
  std::optional<TSNode> ruta;   // the restriction's path (crate, self, super or a path)
};
Visibilidad visibilidad_de(TSNode item);

struct Entrada {
  bool es_self = false;          // a self parameter (`&self`, `mut self`, `self: Box<Self>`)
  TSNode nodo{};                 // the whole input
  std::optional<TSNode> patron;  // typed input: its pattern
  std::optional<TSNode> tipo;    // typed input: its type
};
struct Firma {
  std::optional<TSNode> nombre;
  std::vector<Entrada> entradas;   // self parameter and typed inputs, in order
  std::optional<TSNode> retorno;   // written return type
};
Firma firma_de(TSNode funcion);

struct Campo {
  std::optional<TSNode> nombre;
  TSNode tipo{};
};
struct CamposDe {
  enum class Forma : uint8_t { Nombrados, Tupla, Unidad } forma = Forma::Unidad;
  std::vector<Campo> campos;
};
// Fields of a struct item or an enum variant.
CamposDe campos_de(TSNode struct_o_variante);

struct Variante {
  TSNode nombre{};
  CamposDe campos;
};
std::vector<Variante> variantes_de(TSNode enum_item);

struct ItemTrait {
  enum class Tipo : uint8_t { Funcion, Constante, Tipo, Macro, SinLeer } tipo = Tipo::SinLeer;
  std::optional<TSNode> nombre;  // for functions
};
std::vector<ItemTrait> items_de_trait(TSNode trait_item);

struct Impl {
  std::optional<TSNode> trait_;
  TSNode tipo{};
  std::vector<TSNode> funciones;  // function items of the block, in order
};
Impl impl_de(TSNode impl_item);

struct Meta {
  TSNode ruta{};
  bool plano = false;  // the path is one plain identifier
  TSNode meta{};       // the whole meta (path and arguments)
};
std::optional<Meta> meta_de(TSNode attribute_item);

// ---- token text ---------------------------------------------------------

// The fragment's tokens separated by one space; comments skipped; lifetimes,
// labels and literals one word each; "(" and "[" hug their inner text.
std::string tokens(const Arbol& a, TSNode n);

}  // namespace kerlo_f0::extraer::sintaxis
