/*
 * Turns a parsed Rust file into a list of shapes: name, signature text, visibility, members and
 * whether it derives serialization. formas_de parses the text and formas_del_arbol feeds the
 * root's children, in source order, to FormasEnCurso, which gathers attributes until the item they
 * belong to arrives. The signature builders take token text from the tree and pass it through
 * collapse, so that spellings treated as equal give equal strings. Struct fields, enum variants
 * and trait functions are sorted in the signature, while miembros keeps the declaration order of
 * fields and variants.
 */
#include "extraer/sintaxis/formas.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kerlo_f0/extraer/sintaxis.hpp"

namespace kerlo_f0::extraer::sintaxis {

namespace {

// Byte length of the Unicode white-space character starting at s[i], or 0.
std::size_t blanco_unicode(std::string_view s, std::size_t i) {
  // Bytes are compared as unsigned because a plain char may be signed, and then 0xC2 and the other
  // lead bytes would never match.
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && i + 1 < s.size() && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) return 2;
  // The remaining cases are three bytes long; this check keeps b(i + 2) inside the text when it is
  // cut short.
  if (i + 2 >= s.size()) return 0;
  unsigned char d = b(i + 1), e = b(i + 2);
  if (c == 0xE1 && d == 0x9A && e == 0x80) return 3;                 // U+1680
  if (c == 0xE2 && d == 0x80 && ((e >= 0x80 && e <= 0x8A) || e == 0xA8 || e == 0xA9 || e == 0xAF))
    return 3;                                                         // U+2000..200A, 2028, 2029, 202F
  if (c == 0xE2 && d == 0x81 && e == 0x9F) return 3;                 // U+205F
  if (c == 0xE3 && d == 0x80 && e == 0x80) return 3;                 // U+3000
  return 0;
}

// Splits on white space without empty words, so leading, trailing and repeated blanks vanish. The
// words are views into s, which must outlive them.
std::vector<std::string_view> palabras(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0, inicio = 0;
  while (i < s.size()) {
    std::size_t n = blanco_unicode(s, i);
    if (n == 0) {
      // Stepping a single byte is fine inside a longer UTF-8 character: its continuation bytes are
      // 80 to BF and match none of the first-byte tests above.
      ++i;
      continue;
    }
    if (i > inicio) out.push_back(s.substr(inicio, i - inicio));
    i += n;
    inicio = i;
  }
  if (i > inicio) out.push_back(s.substr(inicio, i - inicio));
  return out;
}

std::string unir(const std::vector<std::string>& partes, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    if (i > 0) out.append(sep);
    out.append(partes[i]);
  }
  return out;
}

// Takes the parts by value so that sorting leaves the caller's list alone. Sorting makes the
// joined text independent of declaration order.
std::string unir_ordenado(std::vector<std::string> partes, std::string_view sep) {
  std::stable_sort(partes.begin(), partes.end());
  return unir(partes, sep);
}

std::string texto_firma_struct(const Arbol& a, const CamposDe& campos) {
  if (campos.forma == CamposDe::Forma::Unidad) return std::string();
  return collapse(unir_ordenado(firma_struct(a, campos), ","));
}

// Variants are sorted but the fields inside one are not: variants B(u8) and A give "A;B(u8)".
std::string texto_firma_enum(const Arbol& a, const std::vector<Variante>& variantes) {
  std::vector<std::string> textos;
  textos.reserve(variantes.size());
  for (const Variante& v : variantes) textos.push_back(firma_enum(a, v));
  return collapse(unir_ordenado(std::move(textos), ";"));
}

std::string texto_firma_trait(const Arbol& a, const std::vector<ItemTrait>& items) {
  std::vector<std::string> nombres;
  for (const ItemTrait& it : items) {
    if (auto n = firma_trait(a, it)) nombres.push_back(std::move(*n));
  }
  return collapse(unir_ordenado(std::move(nombres), ";"));
}

// Fills in neither miembros nor alambre, and a function without a name keeps an empty one. Free
// functions and the methods of an impl both come through here.
FormaUnidad forma_fn(const Arbol& a, TSNode funcion) {
  Firma firma = firma_de(funcion);
  FormaUnidad f;
  if (firma.nombre) f.nombre = std::string(a.texto(*firma.nombre));
  f.firma = firma_fn(a, firma);
  f.visibilidad = visibilidad(a, visibilidad_de(funcion));
  f.tipo = TipoUnidad::Fn;
  return f;
}

std::string nombre_de(const Arbol& a, TSNode item) {
  auto n = campo(item, campos().name);
  return n ? std::string(a.texto(*n)) : std::string();
}

}  // namespace

// Normalizes token text in two passes over its words and joins them with single blanks. The words
// must already be separated by white space: "std::fmt" as one word is left as it is, while "std ::
// fmt" is rewritten.
std::string collapse(std::string_view texto) {
  std::vector<std::string_view> ws = palabras(texto);
  std::vector<std::string_view> nueva;
  nueva.reserve(ws.size());
  static constexpr std::string_view RAIZ = "«raíz»";
  for (std::size_t i = 0; i < ws.size(); ++i) {
    std::string_view w = ws[i];
    if (w == "'_") {
      // The comma after a dropped '_ goes with it, so "Foo < '_ , T >" becomes "Foo < T >".
      if (i + 1 < ws.size() && ws[i + 1] == ",") ++i;
      continue;
    }
    // std, core and alloc become one marker, so "core :: fmt :: Result" and "std :: fmt :: Result"
    // compare equal. This holds only at the start of a path: in "a :: core :: b" the word follows
    // "::" and stays.
    if ((w == "std" || w == "core" || w == "alloc") && i + 1 < ws.size() && ws[i + 1] == "::" &&
        (nueva.empty() || nueva.back() != "::")) {
      nueva.push_back(RAIZ);
      continue;
    }
    nueva.push_back(w);
  }
  std::vector<std::string_view> final_;
  final_.reserve(nueva.size());
  for (std::string_view w : nueva) {
    // Needs its own pass because the empty brackets can arise from the first one: "Foo < '_ >" is
    // "Foo < >" after it and "Foo" here.
    if (w == ">" && !final_.empty() && final_.back() == "<") {
      final_.pop_back();
      continue;
    }
    final_.push_back(w);
  }
  std::string out;
  for (std::size_t i = 0; i < final_.size(); ++i) {
    if (i > 0) out.push_back(' ');
    out.append(final_[i]);
  }
  return out;
}

// Uses the types of the inputs and not their names, so renaming a parameter leaves the signature
// unchanged. Inputs keep their order, unlike struct fields, because swapping them changes how the
// function is called. Without a declared return type no arrow is added.
std::string firma_fn(const Arbol& a, const Firma& firma) {
  std::vector<std::string> partes;
  for (std::size_t i = 0; i < firma.entradas.size(); ++i) {
    const Entrada& e = firma.entradas[i];
    if (e.es_self) {
      // Only a first input can be the self parameter.
      if (i == 0) partes.push_back(tokens(a, e.nodo));
      continue;
    }
    if (e.tipo) partes.push_back(tokens(a, *e.tipo));
  }
  std::string texto = unir(partes, ", ");
  if (firma.retorno) {
    texto.append(" -> ");
    texto.append(tokens(a, *firma.retorno));
  }
  return collapse(texto);
}

// Returns the fields in declaration order; sorting is left to texto_firma_struct. A named field
// reads "name:type", others just their type.
std::vector<std::string> firma_struct(const Arbol& a, const CamposDe& campos) {
  std::vector<std::string> out;
  out.reserve(campos.campos.size());
  for (const Campo& c : campos.campos) {
    if (campos.forma == CamposDe::Forma::Nombrados && c.nombre) {
      out.push_back(std::string(a.texto(*c.nombre)) + ":" + tokens(a, c.tipo));
    } else {
      out.push_back(tokens(a, c.tipo));
    }
  }
  return out;
}

// The counterpart of the sorted signature: swapping two named fields changes this list but not
// firma. Fields without names are listed by position, as "0", "1" and so on.
std::vector<std::string> orden_struct(const Arbol& a, const CamposDe& campos) {
  std::vector<std::string> out;
  out.reserve(campos.campos.size());
  for (std::size_t i = 0; i < campos.campos.size(); ++i) {
    const Campo& c = campos.campos[i];
    if (campos.forma == CamposDe::Forma::Nombrados) {
      if (c.nombre) out.push_back(std::string(a.texto(*c.nombre)));
    } else {
      out.push_back(std::to_string(i));
    }
  }
  return out;
}

// The brackets tell the forms apart: a unit variant gives "V", a tuple one "V(u8,u16)", a named
// one "V{x:u8}". Not collapsed here, since texto_firma_enum does that once for the joined text.
std::string firma_enum(const Arbol& a, const Variante& v) {
  std::string out(a.texto(v.nombre));
  if (v.campos.forma == CamposDe::Forma::Unidad) return out;
  std::vector<std::string> partes;
  for (const Campo& c : v.campos.campos) {
    if (v.campos.forma == CamposDe::Forma::Nombrados && c.nombre) {
      partes.push_back(std::string(a.texto(*c.nombre)) + ":" + tokens(a, c.tipo));
    } else {
      partes.push_back(tokens(a, c.tipo));
    }
  }
  bool tupla = v.campos.forma == CamposDe::Forma::Tupla;
  out.append(tupla ? "(" : "{");
  out.append(unir(partes, ","));
  out.append(tupla ? ")" : "}");
  return out;
}

std::vector<std::string> recoger_items(const Arbol& a, const std::vector<Variante>& variantes) {
  std::vector<std::string> out;
  out.reserve(variantes.size());
  for (const Variante& v : variantes) out.push_back(std::string(a.texto(v.nombre)));
  return out;
}

// Only functions count, and only by name, so a change to a trait function's parameters or return
// type does not alter the trait's signature.
std::optional<std::string> firma_trait(const Arbol& a, const ItemTrait& item) {
  if (item.tipo != ItemTrait::Tipo::Funcion || !item.nombre) return std::nullopt;
  return std::string(a.texto(*item.nombre));
}

std::string visibilidad(const Arbol& a, const Visibilidad& v) {
  switch (v.tipo) {
    case Visibilidad::Tipo::Publica: return "pub";
    case Visibilidad::Tipo::Heredada: return std::string();
    case Visibilidad::Tipo::Restringida: break;
  }
  // Only the restricted form gets here. Without a path it gives "pub(crate)"; with con_in, "in "
  // is put before the path.
  std::string ruta = v.ruta ? tokens(a, *v.ruta) : std::string("crate");
  if (v.con_in) ruta = "in " + ruta;
  return collapse("pub(" + ruta + ")");
}

bool deriva_serializacion(const Arbol& a, const std::vector<TSNode>& atributos) {
  for (TSNode at : atributos) {
    auto meta = meta_de(at);
    if (!meta || !meta->plano || a.texto(meta->ruta) != "derive") continue;
    std::string texto = tokens(a, meta->meta);
    // Both tests are needed: "Deserialize" has a small s and does not contain "Serialize". As a
    // substring search it also finds the names behind a path, but equally any longer name that
    // contains them.
    if (texto.find("Serialize") != std::string::npos) return true;
    if (texto.find("Deserialize") != std::string::npos) return true;
  }
  return false;
}

FormasEnCurso::FormasEnCurso(std::string archivo, const Arbol& a) : a_(a) { out_.archivo = std::move(archivo); }

// Must be called in source order, since an attribute is an item of its own that comes before the
// one it applies to.
void FormasEnCurso::item(TSNode item) {
  Clase k = clase_de(item);
  if (k == Clase::AttributeItem) {
    atributos_.push_back(item);
    return;
  }
  // Returns without clearing atributos_, so a comment between a derive and its struct does not
  // separate them.
  if (k == Clase::LineComment || k == Clase::BlockComment) return;
  switch (clase_item(item)) {
    case ClaseItem::Funcion:
      out_.formas.push_back(forma_fn(a_, item));
      break;
    case ClaseItem::Struct: {
      CamposDe cs = campos_de(item);
      FormaUnidad f;
      f.nombre = nombre_de(a_, item);
      f.firma = texto_firma_struct(a_, cs);
      f.visibilidad = visibilidad(a_, visibilidad_de(item));
      f.miembros = orden_struct(a_, cs);
      f.alambre = deriva_serializacion(a_, atributos_);
      f.tipo = TipoUnidad::Struct;
      out_.formas.push_back(std::move(f));
      break;
    }
    case ClaseItem::Enum: {
      std::vector<Variante> vs = variantes_de(item);
      FormaUnidad f;
      f.nombre = nombre_de(a_, item);
      f.firma = texto_firma_enum(a_, vs);
      f.visibilidad = visibilidad(a_, visibilidad_de(item));
      f.miembros = recoger_items(a_, vs);
      f.alambre = deriva_serializacion(a_, atributos_);
      f.tipo = TipoUnidad::Enum;
      out_.formas.push_back(std::move(f));
      break;
    }
    case ClaseItem::Trait: {
      FormaUnidad f;
      f.nombre = nombre_de(a_, item);
      f.firma = texto_firma_trait(a_, items_de_trait(item));
      f.visibilidad = visibilidad(a_, visibilidad_de(item));
      f.tipo = TipoUnidad::Trait;
      out_.formas.push_back(std::move(f));
      break;
    }
    case ClaseItem::AliasTipo: {
      FormaUnidad f;
      f.nombre = nombre_de(a_, item);
      // A fixed text: changing the type behind an alias does not show in its shape.
      f.firma = "type alias";
      f.visibilidad = visibilidad(a_, visibilidad_de(item));
      f.tipo = TipoUnidad::Type;
      out_.formas.push_back(std::move(f));
      break;
    }
    case ClaseItem::Impl: {
      Impl im = impl_de(item);
      // Functions of a trait's impl give no shapes; only inherent methods do. The break still
      // reaches the clear at the end.
      if (im.trait_) break;
      for (TSNode fn : im.funciones) {
        // The index is taken before the push, so it is the position the method is about to get:
        // with two shapes present, 2 is recorded. Swapping the two lines would point one past it.
        out_.en_impl.push_back(static_cast<uint32_t>(out_.formas.size()));
        out_.formas.push_back(forma_fn(a_, fn));
      }
      break;
    }
    default:
      break;
  }
  // Reached by every item that is not an attribute or comment, even one that gives no shape;
  // otherwise its derive would be credited to the next struct or enum.
  atributos_.clear();
}

// Moves the result out, so it needs an rvalue and the object is spent afterwards.
FormasPorArchivo FormasEnCurso::terminar() && { return std::move(out_); }

FormasPorArchivo formas_del_arbol(std::string archivo, const Arbol& a) {
  FormasEnCurso f(std::move(archivo), a);
  // Only direct children of the root are fed in; functions inside an impl are reached through
  // impl_de.
  for (const Hijo& h : hijos(a.raiz())) f.item(h.nodo);
  return std::move(f).terminar();
}

std::expected<FormasPorArchivo, std::string> formas_de(std::string archivo, std::string_view texto) {
  auto arbol = lector_del_hilo().leer(texto);
  // The parse error is passed on unchanged; the serial run in corredor.cpp only counts it as a
  // failed text.
  if (!arbol) return std::unexpected(std::move(arbol.error()));
  return formas_del_arbol(std::move(archivo), *arbol);
}

}  // namespace kerlo_f0::extraer::sintaxis
