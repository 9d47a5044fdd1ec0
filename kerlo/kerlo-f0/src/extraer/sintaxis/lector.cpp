#include "extraer/sintaxis/lector.hpp"

#include "extraer/sintaxis/lexico.hpp"
#include "extraer/sintaxis/remiendos.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <texto/espacio.hpp>

extern "C" const TSLanguage* tree_sitter_rust();

namespace kerlo_f0::extraer::sintaxis {

namespace {

struct Tablas {
  std::vector<Clase> por_simbolo;
  Campos campos;

  Tablas() {
    const TSLanguage* l = tree_sitter_rust();
    struct Par {
      const char* nombre;
      Clase clase;
    };
    static constexpr Par nombres[] = {
        {"source_file", Clase::SourceFile},
        {"function_item", Clase::FunctionItem},
        {"function_signature_item", Clase::FunctionSignatureItem},
        {"struct_item", Clase::StructItem},
        {"enum_item", Clase::EnumItem},
        {"trait_item", Clase::TraitItem},
        {"type_item", Clase::TypeItem},
        {"impl_item", Clase::ImplItem},
        {"mod_item", Clase::ModItem},
        {"const_item", Clase::ConstItem},
        {"static_item", Clase::StaticItem},
        {"union_item", Clase::UnionItem},
        {"use_declaration", Clase::UseDeclaration},
        {"extern_crate_declaration", Clase::ExternCrateDeclaration},
        {"foreign_mod_item", Clase::ForeignModItem},
        {"macro_invocation", Clase::MacroInvocation},
        {"macro_definition", Clase::MacroDefinition},
        {"attribute_item", Clase::AttributeItem},
        {"inner_attribute_item", Clase::InnerAttributeItem},
        {"attribute", Clase::Attribute},
        {"declaration_list", Clase::DeclarationList},
        {"associated_type", Clase::AssociatedType},
        {"let_declaration", Clase::LetDeclaration},
        {"visibility_modifier", Clase::VisibilityModifier},
        {"crate", Clase::Crate},
        {"self", Clase::Self},
        {"super", Clase::Super},
        {"metavariable", Clase::Metavariable},
        {"parameters", Clase::Parameters},
        {"self_parameter", Clase::SelfParameter},
        {"parameter", Clase::Parameter},
        {"variadic_parameter", Clase::VariadicParameter},
        {"type_parameter", Clase::TypeParameter},
        {"const_parameter", Clase::ConstParameter},
        {"field_declaration_list", Clase::FieldDeclarationList},
        {"field_declaration", Clase::FieldDeclaration},
        {"ordered_field_declaration_list", Clase::OrderedFieldDeclarationList},
        {"enum_variant_list", Clase::EnumVariantList},
        {"enum_variant", Clase::EnumVariant},
        {"identifier", Clase::Identifier},
        {"type_identifier", Clase::TypeIdentifier},
        {"field_identifier", Clase::FieldIdentifier},
        {"primitive_type", Clase::PrimitiveType},
        {"shorthand_field_identifier", Clase::ShorthandFieldIdentifier},
        {"lifetime", Clase::Lifetime},
        {"label", Clase::Label},
        {"token_tree", Clase::TokenTree},
        {"line_comment", Clase::LineComment},
        {"block_comment", Clase::BlockComment},
        {"string_literal", Clase::StringLiteral},
        {"raw_string_literal", Clase::RawStringLiteral},
        {"char_literal", Clase::CharLiteral},
        {"scoped_identifier", Clase::ScopedIdentifier},
        {"scoped_type_identifier", Clase::ScopedTypeIdentifier},
        {"generic_type", Clase::GenericType},
        {"generic_type_with_turbofish", Clase::GenericTypeWithTurbofish},
        {"generic_function", Clase::GenericFunction},
        {"generic_pattern", Clase::GenericPattern},
        {"type_arguments", Clase::TypeArguments},
        {"function_type", Clase::FunctionType},
        {"use_bounds", Clase::UseBounds},
        {"type_binding", Clase::TypeBinding},
        {"struct_expression", Clase::StructExpression},
        {"field_expression", Clase::FieldExpression},
        {"qualified_type", Clase::QualifiedType},
        {"closure_parameters", Clase::ClosureParameters},
        {"tuple_pattern", Clase::TuplePattern},
        {"slice_pattern", Clase::SlicePattern},
        {"or_pattern", Clase::OrPattern},
        {"ref_pattern", Clase::RefPattern},
        {"mut_pattern", Clase::MutPattern},
        {"reference_pattern", Clase::ReferencePattern},
        {"captured_pattern", Clase::CapturedPattern},
        {"match_pattern", Clase::MatchPattern},
        {"tuple_struct_pattern", Clase::TupleStructPattern},
        {"for_expression", Clase::ForExpression},
        {"let_condition", Clase::LetCondition},
        {"field_pattern", Clase::FieldPattern},
    };
    uint32_t total = ts_language_symbol_count(l);
    por_simbolo.assign(total, Clase::Otro);
    for (uint32_t s = 0; s < total; ++s) {
      if (ts_language_symbol_type(l, static_cast<TSSymbol>(s)) != TSSymbolTypeRegular) continue;
      const char* nombre = ts_language_symbol_name(l, static_cast<TSSymbol>(s));
      for (const auto& p : nombres) {
        if (std::strcmp(p.nombre, nombre) == 0) {
          por_simbolo[s] = p.clase;
          break;
        }
      }
    }
    auto id = [l](const char* nombre) {
      return ts_language_field_id_for_name(l, nombre, static_cast<uint32_t>(std::strlen(nombre)));
    };
    campos.name = id("name");
    campos.body = id("body");
    campos.type = id("type");
    campos.parameters = id("parameters");
    campos.return_type = id("return_type");
    campos.pattern = id("pattern");
    campos.value = id("value");
    campos.trait = id("trait");
    campos.type_arguments = id("type_arguments");
    campos.function = id("function");
    campos.alias = id("alias");
    campos.arguments = id("arguments");
    campos.condition = id("condition");
    campos.type_parameters = id("type_parameters");
  }
};

const Tablas& tablas() {
  static const Tablas t;
  return t;
}


}  // namespace

const TSLanguage* lenguaje_rust() { return tree_sitter_rust(); }

Clase clase_de(TSNode n) {
  const auto& t = tablas().por_simbolo;
  TSSymbol s = ts_node_symbol(n);
  return s < t.size() ? t[s] : Clase::Otro;
}

const Campos& campos() { return tablas().campos; }

// ---- Arbol ----------------------------------------------------------------

Arbol& Arbol::operator=(Arbol&& o) noexcept {
  if (this != &o) {
    if (arbol_ != nullptr) ts_tree_delete(arbol_);
    fuente_ = o.fuente_;
    arbol_ = std::exchange(o.arbol_, nullptr);
  }
  return *this;
}

Arbol::~Arbol() {
  if (arbol_ != nullptr) ts_tree_delete(arbol_);
}

// ---- Lector ---------------------------------------------------------------

Lector::Lector() : parser_(ts_parser_new()) { ts_parser_set_language(parser_, tree_sitter_rust()); }

Lector::~Lector() { ts_parser_delete(parser_); }

Lector& lector_del_hilo() {
  thread_local Lector lector;
  return lector;
}

std::string_view sin_prefijo(std::string_view texto) {
  if (texto.starts_with("\xEF\xBB\xBF")) texto.remove_prefix(3);
  if (texto.starts_with("#!")) {
    std::size_t i = saltar_blancos_y_comentarios(texto, 2);
    if (i >= texto.size() || texto[i] != '[') {
      std::size_t fin = texto.find('\n');
      texto.remove_prefix(fin == std::string_view::npos ? texto.size() : fin);
    }
  }
  return texto;
}

namespace {

// What a halted parse needs to know about the parse in progress: whether the
// lexer has reached the end of the text (from then on a version may already
// have been accepted without error, so the parse is never halted) and whether
// every stack version has gone into error.
struct Vigia {
  std::string_view texto;
  TSParser* parser;
  bool fin_leido = false;
  // "resume version" is logged only when the best version is paused, which
  // happens only once no version is free of errors; every later version
  // descends from those, so the tree will hold an ERROR or MISSING node.
  bool todas_en_error = false;
  bool siempre = false;
  bool registrando = false;
  int lentas_seguidas = 0;
  int vueltas_registrando = 0;
  std::chrono::steady_clock::time_point ultima_vuelta = std::chrono::steady_clock::now();
  // Where the lexer stood at the last step (none yet: the first step only
  // sets it).
  std::optional<uint32_t> byte_previo{};
};

const char* leer_trozo(void* payload, uint32_t desde, TSPoint, uint32_t* leidos) {
  auto* v = static_cast<Vigia*>(payload);
  if (desde >= v->texto.size()) {
    v->fin_leido = true;
    *leidos = 0;
    return "";
  }
  *leidos = static_cast<uint32_t>(v->texto.size() - desde);
  return v->texto.data() + desde;
}

void anotar(void* payload, TSLogType tipo, const char* mensaje) {
  if (tipo == TSLogTypeParse && std::strncmp(mensaje, "resume version", 14) == 0)
    static_cast<Vigia*>(payload)->todas_en_error = true;
}

// The logger formats every lexed character, which doubles the cost of a
// parse, so it is only switched on while the parse crawls: error recovery
// spends far longer per step than reading valid Rust does. When it is on
// makes no difference to the result, only to how soon a doomed parse stops.
// A crawl is slow step after step; one slow step alone is the thread losing
// its core to another, which on a busy machine happens all the time.
constexpr auto kVueltaLenta = std::chrono::microseconds(200);
constexpr int kLentasSeguidas = 2;
constexpr int kVueltasRegistrando = 8;
// Error recovery also spends its steps on few bytes, whatever the machine:
// a step that moves the lexer less than this on is watched too. Valid Rust
// moves that little in well under one step in a hundred, so the logger's
// cost stays out of its parse; a text with errors all through it is then
// stopped near its first one, and not only when the machine is slow.
constexpr int64_t kPocoAvance = 32;

// Stops a parse whose tree can only come out with an ERROR or MISSING node:
// such a text is rejected whatever the recovery finds.
bool parar_en_error(TSParseState* estado) {
  auto& v = *static_cast<Vigia*>(estado->payload);
  if (v.fin_leido) return false;
  if (estado->has_error || v.todas_en_error) return true;
  auto ahora = std::chrono::steady_clock::now();
  v.lentas_seguidas = ahora - v.ultima_vuelta > kVueltaLenta ? v.lentas_seguidas + 1 : 0;
  v.ultima_vuelta = ahora;
  const bool poco_avance =
      v.byte_previo && int64_t{estado->current_byte_offset} - int64_t{*v.byte_previo} < kPocoAvance;
  v.byte_previo = estado->current_byte_offset;
  if (!v.registrando && (v.lentas_seguidas >= kLentasSeguidas || poco_avance)) {
    ts_parser_set_logger(v.parser, TSLogger{&v, anotar});
    v.registrando = true;
    v.vueltas_registrando = 0;
  } else if (v.registrando && !v.siempre && ++v.vueltas_registrando >= kVueltasRegistrando) {
    ts_parser_set_logger(v.parser, TSLogger{nullptr, nullptr});
    v.registrando = false;
  }
  return false;
}

}  // namespace

TSTree* Lector::analizar(std::string_view f, Vigilancia v, const TSTree* previo) {
  Vigia vigia{f, parser_};
  if (v == Vigilancia::DesdeElPrincipio) {
    vigia.siempre = vigia.registrando = true;
    ts_parser_set_logger(parser_, TSLogger{&vigia, anotar});
  }
  TSInput entrada{&vigia, leer_trozo, TSInputEncodingUTF8, nullptr};
  TSTree* arbol = ts_parser_parse_with_options(parser_, previo, entrada, TSParseOptions{&vigia, parar_en_error});
  ts_parser_set_logger(parser_, TSLogger{nullptr, nullptr});
  // A halted parse would otherwise be resumed by the next call.
  if (arbol == nullptr) ts_parser_reset(parser_);
  return arbol;
}

namespace {

// Tells the tree of `antes` where `despues` (of the same length) differs, so
// that parsing `despues` with it reuses every part that did not change.
void editar(TSTree* arbol, std::string_view antes, std::string_view despues) {
  // Row and column of each offset in the text as it stands after the edits
  // made so far: `despues` before the current edit, `antes` after it.
  TSPoint punto{0, 0};
  std::size_t hecho = 0;
  auto avanzar = [](TSPoint p, std::string_view trozo) {
    for (char c : trozo) {
      if (c == '\n') {
        ++p.row;
        p.column = 0;
      } else {
        ++p.column;
      }
    }
    return p;
  };
  std::size_t i = 0;
  const std::size_t n = antes.size();
  while (i < n) {
    if (antes[i] == despues[i]) {
      ++i;
      continue;
    }
    // One edit per run of changes, runs closer than a few bytes joined.
    std::size_t fin = i + 1, igual = 0;
    for (std::size_t k = fin; k < n && igual < 16; ++k) {
      if (antes[k] != despues[k]) {
        fin = k + 1;
        igual = 0;
      } else {
        ++igual;
      }
    }
    punto = avanzar(punto, despues.substr(hecho, i - hecho));
    TSInputEdit e{};
    e.start_byte = static_cast<uint32_t>(i);
    e.old_end_byte = e.new_end_byte = static_cast<uint32_t>(fin);
    e.start_point = punto;
    e.old_end_point = avanzar(punto, antes.substr(i, fin - i));
    e.new_end_point = avanzar(punto, despues.substr(i, fin - i));
    ts_tree_edit(arbol, &e);
    punto = e.new_end_point;
    hecho = fin;
    i = fin;
  }
}

}  // namespace

std::expected<Arbol, std::string> Lector::leer(std::string_view texto, Vigilancia v) {
  std::string_view fuente = sin_prefijo(texto);
  if (fuente.size() > UINT32_MAX) return std::unexpected(std::string("sintaxis: texto demasiado largo"));
  TSTree* arbol = analizar(fuente, v);
  if (arbol != nullptr && !ts_node_has_error(ts_tree_root_node(arbol))) {
    return Arbol(fuente, arbol);
  }
  // Valid Rust the grammar cannot read: parse a mended copy with the same
  // byte offsets, and read node texts from the text as written. A first
  // parse that ran to the end lends the second every part the mends left.
  auto arreglado = remendar(fuente);
  if (arreglado && arbol != nullptr) editar(arbol, fuente, *arreglado);
  TSTree* segundo = arreglado ? analizar(*arreglado, v, arbol) : nullptr;
  if (arbol != nullptr) ts_tree_delete(arbol);
  if (segundo != nullptr && !ts_node_has_error(ts_tree_root_node(segundo))) return Arbol(fuente, segundo);
  if (segundo != nullptr) ts_tree_delete(segundo);
  return std::unexpected(std::string("sintaxis: no es un archivo rust válido"));
}

// ---- children -------------------------------------------------------------

TSTreeCursor& cursor_del_hilo(UsoDeCursor uso, TSNode n) {
  struct Cursores {
    std::array<TSTreeCursor, 3> c{};
    std::array<bool, 3> creado{};
    ~Cursores() {
      for (std::size_t i = 0; i < c.size(); ++i)
        if (creado[i]) ts_tree_cursor_delete(&c[i]);
    }
  };
  thread_local Cursores cursores;
  const auto i = static_cast<std::size_t>(uso);
  if (!cursores.creado[i]) {
    cursores.c[i] = ts_tree_cursor_new(n);
    cursores.creado[i] = true;
  } else {
    ts_tree_cursor_reset(&cursores.c[i], n);
  }
  return cursores.c[i];
}

std::vector<Hijo> hijos(TSNode n) {
  std::vector<Hijo> out;
  out.reserve(ts_node_child_count(n));
  TSTreeCursor& c = cursor_del_hilo(UsoDeCursor::Hijos, n);
  if (ts_tree_cursor_goto_first_child(&c)) {
    do {
      out.push_back({ts_tree_cursor_current_node(&c), ts_tree_cursor_current_field_id(&c)});
    } while (ts_tree_cursor_goto_next_sibling(&c));
  }
  return out;
}

std::optional<TSNode> campo(TSNode n, TSFieldId id) {
  if (id == 0) return std::nullopt;
  TSNode h = ts_node_child_by_field_id(n, id);
  if (ts_node_is_null(h)) return std::nullopt;
  return h;
}

// ---- item parts -----------------------------------------------------------

ClaseItem clase_item(TSNode item) {
  switch (clase_de(item)) {
    case Clase::FunctionItem: return ClaseItem::Funcion;
    case Clase::StructItem: return ClaseItem::Struct;
    case Clase::EnumItem: return ClaseItem::Enum;
    case Clase::TraitItem: return ClaseItem::Trait;
    case Clase::TypeItem: return ClaseItem::AliasTipo;
    case Clase::ImplItem: return ClaseItem::Impl;
    case Clase::ModItem: return ClaseItem::Modulo;
    case Clase::ConstItem: return ClaseItem::Const;
    case Clase::StaticItem: return ClaseItem::Static;
    case Clase::UnionItem: return ClaseItem::Union;
    case Clase::UseDeclaration: return ClaseItem::Use;
    case Clase::ExternCrateDeclaration: return ClaseItem::ExternCrate;
    case Clase::ForeignModItem: return ClaseItem::BloqueForaneo;
    case Clase::MacroInvocation:
    case Clase::MacroDefinition: return ClaseItem::Macro;
    default: return ClaseItem::SinLeer;
  }
}

Visibilidad visibilidad_de(TSNode item) {
  Visibilidad v;
  std::optional<TSNode> mod;
  uint32_t total = ts_node_named_child_count(item);
  for (uint32_t i = 0; i < total; ++i) {
    TSNode h = ts_node_named_child(item, i);
    Clase k = clase_de(h);
    if (k == Clase::VisibilityModifier) {
      mod = h;
      break;
    }
    // The modifier, when written, comes before the item's keyword and name.
    if (k == Clase::Identifier || k == Clase::TypeIdentifier || k == Clase::Parameters) break;
  }
  if (!mod) return v;
  bool pub = false;
  for (const Hijo& h : hijos(*mod)) {
    if (!ts_node_is_named(h.nodo)) {
      std::string_view tipo = ts_node_type(h.nodo);
      if (tipo == "pub") pub = true;
      if (tipo == "in") v.con_in = true;
      continue;
    }
    Clase k = clase_de(h.nodo);
    if (k == Clase::LineComment || k == Clase::BlockComment) continue;
    v.ruta = h.nodo;
  }
  if (pub && !v.ruta) {
    v.tipo = Visibilidad::Tipo::Publica;
  } else {
    // `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`, and the old
    // bare `crate` modifier.
    v.tipo = Visibilidad::Tipo::Restringida;
  }
  return v;
}

Firma firma_de(TSNode funcion) {
  const Campos& f = campos();
  Firma out;
  out.nombre = campo(funcion, f.name);
  out.retorno = campo(funcion, f.return_type);
  auto params = campo(funcion, f.parameters);
  if (!params) return out;
  for (const Hijo& h : hijos(*params)) {
    if (!ts_node_is_named(h.nodo)) continue;
    switch (clase_de(h.nodo)) {
      case Clase::AttributeItem:
      case Clase::LineComment:
      case Clase::BlockComment:
      case Clase::VariadicParameter:
        break;
      case Clase::SelfParameter:
        out.entradas.push_back({true, h.nodo, std::nullopt, std::nullopt});
        break;
      case Clase::Parameter: {
        auto patron = campo(h.nodo, f.pattern);
        auto tipo = campo(h.nodo, f.type);
        bool es_self = patron && clase_de(*patron) == Clase::Self;
        out.entradas.push_back({es_self, h.nodo, patron, tipo});
        break;
      }
      default:
        // An input written as a bare type (anonymous parameter).
        out.entradas.push_back({false, h.nodo, std::nullopt, h.nodo});
        break;
    }
  }
  return out;
}

CamposDe campos_de(TSNode nodo) {
  const Campos& f = campos();
  CamposDe out;
  auto cuerpo = campo(nodo, f.body);
  if (!cuerpo) return out;
  Clase k = clase_de(*cuerpo);
  if (k == Clase::FieldDeclarationList) {
    out.forma = CamposDe::Forma::Nombrados;
    for (const Hijo& h : hijos(*cuerpo)) {
      if (clase_de(h.nodo) != Clase::FieldDeclaration) continue;
      auto nombre = campo(h.nodo, f.name);
      auto tipo = campo(h.nodo, f.type);
      if (tipo) out.campos.push_back({nombre, *tipo});
    }
  } else if (k == Clase::OrderedFieldDeclarationList) {
    out.forma = CamposDe::Forma::Tupla;
    for (const Hijo& h : hijos(*cuerpo)) {
      if (h.campo == f.type) out.campos.push_back({std::nullopt, h.nodo});
    }
  }
  return out;
}

std::vector<Variante> variantes_de(TSNode enum_item) {
  const Campos& f = campos();
  std::vector<Variante> out;
  auto cuerpo = campo(enum_item, f.body);
  if (!cuerpo) return out;
  for (const Hijo& h : hijos(*cuerpo)) {
    if (clase_de(h.nodo) != Clase::EnumVariant) continue;
    auto nombre = campo(h.nodo, f.name);
    if (!nombre) continue;
    out.push_back({*nombre, campos_de(h.nodo)});
  }
  return out;
}

std::vector<ItemTrait> items_de_trait(TSNode trait_item) {
  const Campos& f = campos();
  std::vector<ItemTrait> out;
  auto cuerpo = campo(trait_item, f.body);
  if (!cuerpo) return out;
  for (const Hijo& h : hijos(*cuerpo)) {
    if (!ts_node_is_named(h.nodo)) continue;
    switch (clase_de(h.nodo)) {
      case Clase::FunctionItem:
      case Clase::FunctionSignatureItem:
        out.push_back({ItemTrait::Tipo::Funcion, campo(h.nodo, f.name)});
        break;
      case Clase::ConstItem: out.push_back({ItemTrait::Tipo::Constante, std::nullopt}); break;
      case Clase::AssociatedType: out.push_back({ItemTrait::Tipo::Tipo, std::nullopt}); break;
      case Clase::MacroInvocation: out.push_back({ItemTrait::Tipo::Macro, std::nullopt}); break;
      case Clase::AttributeItem:
      case Clase::InnerAttributeItem:
      case Clase::LineComment:
      case Clase::BlockComment:
        break;
      default: out.push_back({ItemTrait::Tipo::SinLeer, std::nullopt}); break;
    }
  }
  return out;
}

Impl impl_de(TSNode impl_item) {
  const Campos& f = campos();
  Impl out;
  out.trait_ = campo(impl_item, f.trait);
  if (auto t = campo(impl_item, f.type)) out.tipo = *t;
  auto cuerpo = campo(impl_item, f.body);
  if (!cuerpo) return out;
  for (const Hijo& h : hijos(*cuerpo)) {
    if (clase_de(h.nodo) == Clase::FunctionItem) out.funciones.push_back(h.nodo);
  }
  return out;
}

std::optional<Meta> meta_de(TSNode attribute_item) {
  uint32_t total = ts_node_named_child_count(attribute_item);
  for (uint32_t i = 0; i < total; ++i) {
    TSNode attr = ts_node_named_child(attribute_item, i);
    if (clase_de(attr) != Clase::Attribute) continue;
    if (ts_node_named_child_count(attr) == 0) return std::nullopt;
    TSNode ruta = ts_node_named_child(attr, 0);
    return Meta{ruta, clase_de(ruta) == Clase::Identifier, attr};
  }
  return std::nullopt;
}

// ---- token text -----------------------------------------------------------

std::string tokens(const Arbol& a, TSNode n) {
  std::string out;
  bool tras_apertura = false;  // the last token was a "(" or "[" delimiter
  auto poner = [&](std::string_view palabra, bool es_delimitador) {
    if (palabra.empty()) return;
    bool cierre = es_delimitador && (palabra == ")" || palabra == "]");
    if (!out.empty() && !tras_apertura && !cierre) out.push_back(' ');
    out.append(palabra);
    tras_apertura = es_delimitador && (palabra == "(" || palabra == "[");
  };
  // Iterative, so that deeply nested fragments cannot exhaust the stack.
  TSTreeCursor& c = cursor_del_hilo(UsoDeCursor::Tokens, n);
  uint32_t profundidad = 0;
  while (true) {
    TSNode actual = ts_tree_cursor_current_node(&c);
    bool bajar = false;
    switch (clase_de(actual)) {
      case Clase::LineComment:
      case Clase::BlockComment:
        break;
      case Clase::Lifetime:
      case Clase::Label: {
        // One word, whatever separates the quote from the name.
        uint32_t k = ts_node_named_child_count(actual);
        std::string palabra = "'";
        if (k > 0) palabra.append(a.texto(ts_node_named_child(actual, k - 1)));
        poner(palabra, false);
        break;
      }
      case Clase::StringLiteral:
      case Clase::RawStringLiteral:
      case Clase::CharLiteral:
        poner(a.texto(actual), false);
        break;
      default:
        if (ts_node_child_count(actual) == 0) {
          poner(a.texto(actual), !ts_node_is_named(actual));
        } else {
          bajar = true;
        }
        break;
    }
    if (bajar && ts_tree_cursor_goto_first_child(&c)) {
      ++profundidad;
      continue;
    }
    bool siguio = false;
    while (profundidad > 0) {
      if (ts_tree_cursor_goto_next_sibling(&c)) {
        siguio = true;
        break;
      }
      ts_tree_cursor_goto_parent(&c);
      --profundidad;
    }
    if (!siguio) break;
  }
  return out;
}

}  // namespace kerlo_f0::extraer::sintaxis
