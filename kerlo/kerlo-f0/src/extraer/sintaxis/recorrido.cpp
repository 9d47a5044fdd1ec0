#include "extraer/sintaxis/recorrido.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extraer/sintaxis/formas.hpp"

namespace kerlo_f0::extraer::sintaxis {

namespace {

enum class Modo : uint8_t { Usos, Ligaduras };

enum : uint8_t {
  EMPUJA = 1,      // this function pushed a unit
  CON_TRAIT = 2,   // `Fn(A) -> B` sugar: its arguments belong to the path
  FN_TIPO = 4,     // parameters of a function pointer type: names, not patterns
  METODO = 8,      // turbofish of a method call: its arguments are walked
};

struct Marco {
  Clase clase = Clase::Otro;
  uint8_t flags = 0;
};

// One depth-first walk over a tree cursor, with an explicit stack of frames,
// so that nesting depth costs heap and never the thread's stack.
class Recorrido {
 public:
  // With `formas`, the walk also hands it every direct child of the file.
  Recorrido(const Arbol& a, Modo modo, FormasEnCurso* formas = nullptr)
      : a_(a), modo_(modo), f_(campos()), formas_(formas) {}

  void correr() {
    TSTreeCursor& c = cursor_del_hilo(UsoDeCursor::Recorrido, a_.raiz());
    marcos_.push_back({Clase::SourceFile, 0});
    bool hay = ts_tree_cursor_goto_first_child(&c);
    while (hay) {
      TSNode n = ts_tree_cursor_current_node(&c);
      bool bajar = visitar(n, ts_tree_cursor_current_field_id(&c));
      if (bajar) {
        if (ts_tree_cursor_goto_first_child(&c)) continue;
        salir();
      }
      while (true) {
        if (ts_tree_cursor_goto_next_sibling(&c)) break;
        if (marcos_.size() == 1) {
          hay = false;
          break;
        }
        ts_tree_cursor_goto_parent(&c);
        salir();
      }
    }
  }

  RecolectorUsos usos;
  RecolectorLigaduras ligaduras;

 private:
  bool usos_modo() const { return modo_ == Modo::Usos; }

  const Marco& padre() const { return marcos_.back(); }
  const Marco* abuelo() const { return marcos_.size() >= 2 ? &marcos_[marcos_.size() - 2] : nullptr; }

  void anotar(TSNode n) {
    if (usos.pila.empty()) return;
    std::string_view t = a_.texto(n);
    if (t == "self" || t == "Self" || t == "super" || t == "crate") return;
    // Only identifiers are uses (a mended spot may stand for other tokens).
    if (t.empty() || !(t[0] == '_' || std::isalpha(static_cast<unsigned char>(t[0])) ||
                       static_cast<unsigned char>(t[0]) >= 0x80)) {
      return;
    }
    usos.pila.back().usos.push_back(t);
  }

  void ligar(TSNode n) { ligaduras.nombres.push_back(a_.texto(n)); }

  // Whether a direct child with field f of a node of kind pc is a pattern.
  bool es_patron(Clase pc, TSFieldId f) const {
    switch (pc) {
      case Clase::ClosureParameters:
      case Clase::TuplePattern:
      case Clase::SlicePattern:
      case Clase::OrPattern:
      case Clase::RefPattern:
      case Clase::MutPattern:
      case Clase::ReferencePattern:
      case Clase::CapturedPattern:
        return true;
      case Clase::MatchPattern: return f != f_.condition;
      case Clase::TupleStructPattern: return f != f_.type;
      case Clase::LetDeclaration:
      case Clase::Parameter:
      case Clase::VariadicParameter:
      case Clase::ForExpression:
      case Clase::LetCondition:
      case Clase::FieldPattern:
        return f != 0 && f == f_.pattern;
      default: return false;
    }
  }

  bool es_nombre(Clase pc, TSFieldId f) const {
    return f != 0 && f == f_.name && pc != Clase::ScopedIdentifier && pc != Clase::ScopedTypeIdentifier &&
           pc != Clase::StructExpression;
  }

  void identificador(TSNode n, TSFieldId f) {
    Clase pc = padre().clase;
    if (es_nombre(pc, f)) return;
    if (es_patron(pc, f)) {
      if (modo_ == Modo::Ligaduras) {
        const Marco* ab = abuelo();
        bool en_tipo_fn = pc == Clase::Parameter && ab != nullptr && (ab->flags & FN_TIPO) != 0;
        if (!en_tipo_fn) ligar(n);
      }
      return;
    }
    if (usos_modo()) anotar(n);
  }

  // Decides what to do at a node; true when the walk goes into it (its frame
  // is then pushed).
  bool visitar(TSNode n, TSFieldId f) {
    if (formas_ != nullptr && marcos_.size() == 1) formas_->item(n);
    if (!ts_node_is_named(n)) return false;
    const Marco& p = padre();
    const bool u = usos_modo();
    // The parenthesised arguments of `Fn(A) -> B` are generic arguments of
    // the path's last segment: not walked.
    if (u && p.clase == Clase::FunctionType && (p.flags & CON_TRAIT) != 0 && f != 0 &&
        (f == f_.parameters || f == f_.return_type)) {
      return false;
    }
    Clase k = clase_de(n);
    uint8_t flags = 0;
    switch (k) {
      case Clase::LineComment:
      case Clase::BlockComment:
      case Clase::TokenTree:  // macro bodies are unparsed tokens
      case Clase::Lifetime:
      case Clase::Label:
      case Clase::UseDeclaration:
      case Clase::ExternCrateDeclaration:
      case Clase::UseBounds:
      case Clase::StringLiteral:
      case Clase::RawStringLiteral:
      case Clase::CharLiteral:
      case Clase::Metavariable:
      case Clase::Crate:
      case Clase::Self:
      case Clase::Super:
      case Clase::FieldIdentifier:
        return false;
      case Clase::MacroDefinition:
        // Its path is `macro_rules`; its rules are unparsed tokens.
        if (u && !usos.pila.empty()) usos.pila.back().usos.push_back("macro_rules");
        return false;
      case Clase::AttributeItem:
      case Clase::InnerAttributeItem:
      case Clase::ModItem:
        if (u) return false;
        break;
      case Clase::ImplItem:
        if (u && campo(n, f_.trait)) return false;
        break;
      case Clase::Identifier:
        identificador(n, f);
        return false;
      case Clase::TypeIdentifier:
        if (u && !es_nombre(p.clase, f)) anotar(n);
        return false;
      case Clase::PrimitiveType:
        if (u) anotar(n);
        return false;
      case Clase::ShorthandFieldIdentifier:
        if (!u) ligar(n);
        return false;
      case Clase::TypeArguments:
        if (u && (p.clase == Clase::GenericType || p.clase == Clase::GenericTypeWithTurbofish ||
                  p.clase == Clase::GenericPattern ||
                  (p.clase == Clase::GenericFunction && (p.flags & METODO) == 0))) {
          return false;
        }
        break;
      case Clase::FunctionType:
        if (campo(n, f_.trait)) flags |= CON_TRAIT;
        break;
      case Clase::GenericFunction:
        if (auto fn = campo(n, f_.function); fn && clase_de(*fn) == Clase::FieldExpression) flags |= METODO;
        break;
      case Clase::Parameters:
        if (p.clase == Clase::FunctionType) flags |= FN_TIPO;
        break;
      case Clase::FunctionItem:
        if (u) {
          const Marco* ab = abuelo();
          bool de_trait = p.clase == Clase::DeclarationList && ab != nullptr && ab->clase == Clase::TraitItem;
          if (!de_trait) {
            UnidadEnCurso unidad;
            if (auto nombre = campo(n, f_.name)) unidad.nombre = std::string(a_.texto(*nombre));
            usos.pila.push_back(std::move(unidad));
            flags |= EMPUJA;
          }
        }
        break;
      default:
        break;
    }
    marcos_.push_back({k, flags});
    return true;
  }

  void salir() {
    Marco m = marcos_.back();
    marcos_.pop_back();
    if ((m.flags & EMPUJA) != 0) {
      UnidadEnCurso& u = usos.pila.back();
      usos.hechas.push_back({std::move(u.nombre), en_conjunto(u.usos)});
      usos.pila.pop_back();
    }
  }

  // The distinct views as the set of texts the results carry, built from
  // sorted input so that each insertion lands at the end.
  static std::set<std::string> en_conjunto(std::vector<std::string_view>& vistas) {
    std::sort(vistas.begin(), vistas.end());
    std::set<std::string> out;
    for (std::size_t i = 0; i < vistas.size(); ++i)
      if (i == 0 || vistas[i] != vistas[i - 1]) out.emplace_hint(out.end(), vistas[i]);
    return out;
  }

 public:
  std::set<std::string> nombres_ligados() { return en_conjunto(ligaduras.nombres); }

 private:
  const Arbol& a_;
  Modo modo_;
  const Campos& f_;
  FormasEnCurso* formas_;
  std::vector<Marco> marcos_;
};

}  // namespace

UsosPorArchivo usos_del_arbol(std::string archivo, const Arbol& a) {
  Recorrido r(a, Modo::Usos);
  r.correr();
  return UsosPorArchivo{std::move(archivo), std::move(r.usos.hechas)};
}

std::set<std::string> ligaduras_del_arbol(const Arbol& a) {
  Recorrido r(a, Modo::Ligaduras);
  r.correr();
  return r.nombres_ligados();
}

std::expected<UsosPorArchivo, std::string> usos_de(std::string archivo, std::string_view texto) {
  auto arbol = lector_del_hilo().leer(texto);
  if (!arbol) return std::unexpected(std::move(arbol.error()));
  return usos_del_arbol(std::move(archivo), *arbol);
}

std::expected<FormasYUsos, std::string> formas_y_usos_de(std::string archivo, std::string_view texto) {
  auto arbol = lector_del_hilo().leer(texto);
  if (!arbol) return std::unexpected(std::move(arbol.error()));
  // One walk: the forms are read from the file's items as the uses walk
  // passes them.
  FormasEnCurso formas(archivo, *arbol);
  Recorrido r(*arbol, Modo::Usos, &formas);
  r.correr();
  FormasYUsos out;
  out.formas = std::move(formas).terminar();
  out.usos = UsosPorArchivo{std::move(archivo), std::move(r.usos.hechas)};
  return out;
}

std::set<std::string> nombres_ligados(std::string_view texto) {
  auto arbol = lector_del_hilo().leer(texto);
  if (!arbol) return {};
  return ligaduras_del_arbol(*arbol);
}

}  // namespace kerlo_f0::extraer::sintaxis
