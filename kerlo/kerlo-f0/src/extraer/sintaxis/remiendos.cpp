#include "extraer/sintaxis/remiendos.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include <texto/espacio.hpp>

#include "extraer/sintaxis/lexico.hpp"
#include "extraer/sintaxis/remiendo.hpp"

namespace kerlo_f0::extraer::sintaxis {

namespace remiendo {

using texto::es_espacio_ascii;

std::vector<Tok> tokens_ligeros(std::string_view s) {
  std::vector<Tok> out;
  out.reserve(s.size() / 4);
  auto palabra_en = [&](std::size_t i) -> std::size_t {
    std::size_t j = i;
    while (j < s.size() && es_ident_sigue(static_cast<unsigned char>(s[j]))) ++j;
    return j - i;
  };
  auto fin_cadena = [&](std::size_t i) {  // i at the opening quote
    ++i;
    while (i < s.size() && s[i] != '"') i += (s[i] == '\\') ? 2 : 1;
    return std::min(i + 1, s.size());
  };
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (es_espacio_ascii(static_cast<char>(c)) || s.compare(i, 2, "//") == 0 || s.compare(i, 2, "/*") == 0) {
      std::size_t j = saltar_blancos_y_comentarios(s, i);
      i = (j == i) ? i + 1 : j;
    } else if (c == '"') {
      std::size_t j = fin_cadena(i);
      out.push_back({Tok::Tipo::Literal, i, j - i});
      i = j;
    } else if (c == '\'') {
      // A char literal ('x', '\n', '\u{..}') or a lifetime ('a).
      std::size_t j = i + 1;
      if (j < s.size() && s[j] == '\\') {
        j += 2;
        while (j < s.size() && s[j] != '\'' && s[j] != '\n') ++j;
        j = std::min(j + 1, s.size());
        out.push_back({Tok::Tipo::Literal, i, j - i});
        i = j;
        continue;
      }
      if (j < s.size()) {
        unsigned char d = static_cast<unsigned char>(s[j]);
        j += d < 0x80 ? 1 : d < 0xE0 ? 2 : d < 0xF0 ? 3 : 4;
      }
      if (j < s.size() && s[j] == '\'') {
        out.push_back({Tok::Tipo::Literal, i, j + 1 - i});
        i = j + 1;
      } else {
        std::size_t n = palabra_en(i + 1);
        out.push_back({n == 0 ? Tok::Tipo::Punt : Tok::Tipo::Vida, i, 1 + n});
        i += 1 + n;
      }
    } else if (std::isdigit(c)) {
      std::size_t j = i;
      while (j < s.size() && (es_ident_sigue(static_cast<unsigned char>(s[j])) ||
                              (s[j] == '.' && j + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[j + 1]))))) {
        ++j;
      }
      out.push_back({Tok::Tipo::Literal, i, j - i});
      i = j;
    } else if (es_ident_inicio(c)) {
      std::size_t n = palabra_en(i);
      std::string_view w = s.substr(i, n);
      std::size_t j = i + n;
      if ((w == "r" || w == "br" || w == "cr") && j < s.size() && (s[j] == '"' || s[j] == '#')) {
        std::size_t k = j;
        while (k < s.size() && s[k] == '#') ++k;
        if (k < s.size() && s[k] == '"') {  // raw string
          std::string cierre = "\"" + std::string(k - j, '#');
          std::size_t fin = s.find(cierre, k + 1);
          fin = fin == std::string_view::npos ? s.size() : fin + cierre.size();
          out.push_back({Tok::Tipo::Literal, i, fin - i});
          i = fin;
          continue;
        }
        if (w == "r" && k == j + 1) {  // raw identifier r#name
          std::size_t m = palabra_en(k);
          out.push_back({Tok::Tipo::Palabra, i, 2 + m});
          i = k + m;
          continue;
        }
      }
      if ((w == "b" || w == "c") && j < s.size() && s[j] == '"') {
        std::size_t fin = fin_cadena(j);
        out.push_back({Tok::Tipo::Literal, i, fin - i});
        i = fin;
        continue;
      }
      if (w == "b" && j < s.size() && s[j] == '\'') {
        // A byte char literal: the quote is read next as a char literal.
        i = j;
        continue;
      }
      out.push_back({Tok::Tipo::Palabra, i, n});
      i = j;
    } else {
      out.push_back({Tok::Tipo::Punt, i, 1});
      ++i;
    }
  }
  return out;
}

std::optional<std::size_t> cierre_anidado(const Remiendo& r, std::size_t k) {
  std::string abiertos;
  for (; k < r.ts.size(); ++k) {
    if (r.ts[k].tipo != Tok::Tipo::Punt) continue;
    const char c = r.caracter(k);
    if (c == '(' || c == '[' || c == '{') abiertos.push_back(c);
    if (c == ')' || c == ']' || c == '}') {
      const char abre = c == ')' ? '(' : c == ']' ? '[' : '{';
      if (abiertos.empty() || abiertos.back() != abre) return std::nullopt;
      abiertos.pop_back();
      if (abiertos.empty()) return k;
    }
  }
  return std::nullopt;
}

}  // namespace remiendo

namespace {

using namespace remiendo;
using texto::es_espacio_ascii;

// Whether the `:` at a follows a field's name in braces that declare nothing
// (a struct literal's or a struct pattern's), not a type's `:`.
bool dos_puntos_de_campo(const Remiendo& r, std::size_t a) {
  return a >= 2 && r.punt(a, ":") && r.ts[a - 1].tipo == Tok::Tipo::Palabra &&
         (r.punt(a - 2, "{") || r.punt(a - 2, ",")) && !r.delimitadores.empty() && r.delimitadores.back() == '{' &&
         r.cuerpos.back() == 0;
}

// Whether the `>` at a closes a `=>` (written as one token).
bool cierra_flecha(const Remiendo& r, std::size_t a) {
  return a > 0 && r.punt(a - 1, "=") && r.ts[a - 1].inicio + 1 == r.ts[a].inicio;
}

// The `[` whose brackets the `]` at k closes; none when they do not open.
std::optional<std::size_t> corchete_que_abre(const Remiendo& r, std::size_t k) {
  int corchetes = 0;
  for (; k > 0; --k) {
    if (r.punt(k, "]")) ++corchetes;
    if (r.punt(k, "[") && --corchetes == 0) return k;
  }
  return std::nullopt;
}

// Whether the `]` at k closes an attribute (`#[…]`, `#![…]`).
bool cierra_un_atributo(const Remiendo& r, std::size_t k) {
  const auto abre = corchete_que_abre(r, k);
  if (!abre) return false;
  std::size_t p = *abre;
  if (p >= 1 && r.punt(p - 1, "!")) --p;
  return p >= 1 && r.punt(p - 1, "#");
}

// Whether an attribute may stand after the token before i: where an
// expression, a statement, an item, a parameter, a field, an arm or a where
// predicate begins (after a delimiter, a comma, an operator, another
// attribute or a word such as `return` or `where`), not after an operand, a
// `.`, a path's `::`, a label or a type's `:` (a `:` is a struct literal
// field's only after a name that follows a `{` or `,`). In a closure's
// parameters, only where a parameter or a struct pattern's field begins.
bool puede_seguir_un_atributo(const Remiendo& r, std::size_t i) {
  if (i == 0) return true;
  const std::size_t a = i - 1;
  const Tok& t = r.ts[a];
  const bool en_clausura = r.cierre_de_clausura != SIZE_MAX && r.cierre_de_clausura > i;
  if (en_clausura) {
    const bool propio = r.delimitadores.size() == r.nivel_de_clausura;
    if (!propio && (r.delimitadores.empty() || r.delimitadores.back() != '{')) return false;
    if (!(r.punt(a, ",") || r.punt(a, "]") || (propio ? r.punt(a, "|") : r.punt(a, "{")))) return false;
  }
  if (t.tipo == Tok::Tipo::Palabra) {
    static constexpr std::string_view ANTES_DE_UN_ATRIBUTO[] = {"return", "break", "in",    "if",   "match",
                                                                "while",  "mut",   "yield", "where"};
    return std::find(std::begin(ANTES_DE_UN_ATRIBUTO), std::end(ANTES_DE_UN_ATRIBUTO), r.texto(a)) !=
           std::end(ANTES_DE_UN_ATRIBUTO);
  }
  if (t.tipo != Tok::Tipo::Punt) return false;
  switch (r.caracter(a)) {
    case ')': case '.': case '?': case '#': case '@': case '$': return false;
    case '>': return cierra_flecha(r, a);
    case ':': return dos_puntos_de_campo(r, a);
    case ']': return cierra_un_atributo(r, a);  // only another attribute's
    default: return true;
  }
}

// Whether the attribute whose `[` is at a and whose `]` is at b holds a meta:
// a path, then nothing, one delimited group or `=` and a value.
bool meta_bien_formada(const Remiendo& r, std::size_t a, std::size_t b) {
  std::size_t k = a + 1;
  if (r.punt(k, ":") && r.punt(k + 1, ":")) k += 2;
  if (!(k < b && r.ts[k].tipo == Tok::Tipo::Palabra)) return false;
  ++k;
  while (k + 2 < b && r.punt(k, ":") && r.punt(k + 1, ":") && r.ts[k + 2].tipo == Tok::Tipo::Palabra) k += 3;
  if (k == b) return true;
  if (r.punt(k, "=")) return k + 1 < b;
  if (!(r.punt(k, "(") || r.punt(k, "[") || r.punt(k, "{"))) return false;
  const auto fin = cierre_anidado(r, k);
  return fin && *fin + 1 == b;
}

// An outer attribute anywhere below the file's top level, outside a macro's
// tokens: the grammar does not read one on a tuple element, an expression,
// a closure parameter, the fields of a struct pattern, nor more than one on
// a function parameter. Below the top level no form reads attributes, and no
// walk does either. An attribute followed by nothing it could apply to, or
// after what no attribute follows, or whose delimiters do not nest or that
// holds no meta, is left for the parser to reject.
bool atributo_anidado(Remiendo& r, std::size_t& i) {
  if (!(r.caracter(i) == '#' && r.punt(i + 1, "[") && !r.delimitadores.empty() && !r.en_macro())) return false;
  if (!puede_seguir_un_atributo(r, i)) return true;
  const auto cierre = cierre_anidado(r, i + 1);
  if (!cierre) return true;
  const std::size_t k = *cierre;
  if (k + 1 >= r.ts.size() || !meta_bien_formada(r, i + 1, k)) return true;
  // What follows must begin what the attribute applies to: not a closing
  // delimiter, a separator, a binary operator's own sign, a `.` (a range
  // takes no attribute), a `:` but for a path's `::`, nor the `|` that
  // closes a closure's parameters.
  static constexpr std::string_view NO_EMPIEZAN = ")]},;=?@+/%^>.";
  const char sigue = r.ts[k + 1].tipo == Tok::Tipo::Punt ? r.caracter(k + 1) : '\0';
  if ((sigue != '\0' && NO_EMPIEZAN.find(sigue) != std::string_view::npos) ||
      (sigue == ':' && !r.punt(k + 2, ":")) || k + 1 == r.cierre_de_clausura)
    return true;
  r.blanquear(r.ts[i].inicio, r.fin_de(k));
  i = k;
  return true;
}

// `~` among a macro's tokens.
bool tilde_en_macro(Remiendo& r, std::size_t& i) {
  if (r.caracter(i) != '~' || !r.en_macro()) return false;
  r.escribir(r.ts[i].inicio, "-");
  return true;
}

// A lone `$` token in macro rules.
bool dolar_suelto(Remiendo& r, std::size_t& i) {
  const std::size_t p = r.ts[i].inicio;
  if (!(r.caracter(i) == '$' && r.en_reglas() && p + 1 < r.s.size() &&
        !es_ident_inicio(static_cast<unsigned char>(r.s[p + 1])) && r.s[p + 1] != '('))
    return false;
  r.escribir(p, "#");
  return true;
}

// Prefix `..=x`: read as `.. x`.
bool rango_prefijo(Remiendo& r, std::size_t& i) {
  const Tok& t = r.ts[i];
  if (!(r.caracter(i) == '.' && r.punt(i + 1, ".") && r.punt(i + 2, "=") && r.ts[i + 1].inicio == t.inicio + 1 &&
        r.ts[i + 2].inicio == t.inicio + 2))
    return false;
  bool prefijo = i == 0;
  if (i > 0 && r.ts[i - 1].tipo == Tok::Tipo::Punt) {
    char p = r.caracter(i - 1);
    prefijo = p == '(' || p == '[' || p == '{' || p == ',' || p == ';' || p == '|' || p == '=' ||
              (p == '>' && i >= 2 && r.punt(i - 2, "="));
  }
  if (prefijo) r.escribir(r.ts[i + 2].inicio, " ");
  return true;
}

// Edition-2024 `unsafe extern {`: the qualifier blanked (foreign blocks give
// no unit and no use).
bool extern_inseguro(Remiendo& r, std::size_t& i) {
  if (!(r.palabra(i, "unsafe") && r.palabra(i + 1, "extern"))) return false;
  std::size_t k = i + 2;
  if (k < r.ts.size() && r.ts[k].tipo == Tok::Tipo::Literal) ++k;
  if (r.punt(k, "{")) r.blanquear(r.ts[i].inicio, r.fin_de(i));
  return true;
}

// The `safe` and `unsafe` item qualifiers of foreign items, `auto trait` and
// `default impl`: the qualifier blanked.
bool calificador(Remiendo& r, std::size_t& i) {
  if (!((r.palabra(i, "safe") && (r.palabra(i + 1, "fn") || r.palabra(i + 1, "static"))) ||
        (r.palabra(i, "unsafe") && r.palabra(i + 1, "static")) ||
        (r.palabra(i, "auto") && r.palabra(i + 1, "trait")) ||
        (r.palabra(i, "default") && r.palabra(i + 1, "impl"))))
    return false;
  r.blanquear(r.ts[i].inicio, r.fin_de(i));
  return true;
}

// The 2015 `try!` macro and `try::` paths: any identifier of the same length.
bool try_2015(Remiendo& r, std::size_t& i) {
  if (!r.palabra(i, "try") || r.punt(i + 1, "{")) return false;
  r.escribir(r.ts[i].inicio + 2, "_");
  return true;
}

// `raw` as an identifier (not `&raw const` / `&raw mut`).
bool raw_identificador(Remiendo& r, std::size_t& i) {
  if (!r.palabra(i, "raw") || r.palabra(i + 1, "const") || r.palabra(i + 1, "mut")) return false;
  r.escribir(r.ts[i].inicio + 2, "_");
  return true;
}

// `pub type X;` (a foreign type): the grammar only reads it without `pub`.
bool tipo_ajeno_publico(Remiendo& r, std::size_t& i) {
  if (!r.palabra(i, "pub")) return false;
  std::size_t k = i + 1;
  if (r.punt(k, "(")) {
    while (k < r.ts.size() && !r.punt(k, ")")) ++k;
    ++k;
  }
  if (r.palabra(k, "type")) {
    std::size_t m = k + 1;
    int profundidad = 0;
    while (m < r.ts.size()) {
      if (r.punt(m, "(") || r.punt(m, "[") || r.punt(m, "{")) ++profundidad;
      if (r.punt(m, ")") || r.punt(m, "]") || r.punt(m, "}")) --profundidad;
      if (profundidad <= 0 && (r.punt(m, ";") || r.punt(m, "=") || r.punt(m, "{"))) break;
      ++m;
    }
    if (r.punt(m, ";")) r.blanquear(r.ts[i].inicio, r.ts[k].inicio);
  }
  return true;
}

// Where the visibility written right before the token at k begins (`pub`,
// `pub(crate)`, `pub(in a::b)`); k itself when there is none.
std::size_t inicio_de_visibilidad(const Remiendo& r, std::size_t k) {
  if (k >= 1 && r.palabra(k - 1, "pub")) return k - 1;
  if (!(k >= 2 && r.punt(k - 1, ")"))) return k;
  std::size_t p = k - 2;
  while (p > 0 && !r.punt(p, "(") && !r.punt(p, ")")) --p;
  return r.punt(p, "(") && p >= 1 && r.palabra(p - 1, "pub") ? p - 1 : k;
}

// A trait alias `trait A<T> = B + C;` (no unit, the grammar cannot read it):
// turned into a comment of the same length, its visibility blanked.
bool alias_de_rasgo(Remiendo& r, std::size_t& i) {
  if (!(r.palabra(i, "trait") && i + 1 < r.ts.size() && r.ts[i + 1].tipo == Tok::Tipo::Palabra)) return false;
  const Tok& t = r.ts[i];
  std::size_t k = i + 2;
  int angulos = 0;
  while (k < r.ts.size()) {
    if (r.punt(k, "<")) ++angulos;
    if (r.punt(k, ">") && !r.punt(k - 1, "-")) --angulos;
    if (angulos <= 0 && (r.punt(k, "=") || r.punt(k, "{") || r.punt(k, ";") || r.punt(k, ":"))) break;
    ++k;
  }
  if (!r.punt(k, "=")) return true;
  // A `const` trait alias's `const` goes with its visibility.
  const std::size_t inicio = i >= 1 && r.palabra(i - 1, "const") ? i - 1 : i;
  std::size_t m = k + 1;
  int profundidad = 0;
  while (m < r.ts.size()) {
    if (r.punt(m, "(") || r.punt(m, "[") || r.punt(m, "{")) ++profundidad;
    if (r.punt(m, ")") || r.punt(m, "]") || r.punt(m, "}")) --profundidad;
    if (profundidad <= 0 && r.punt(m, ";")) break;
    ++m;
  }
  if (m < r.ts.size() && profundidad == 0) {
    r.blanquear(r.ts[inicio_de_visibilidad(r, inicio)].inicio, t.inicio);
    r.escribir(t.inicio, "/*");
    r.escribir(r.ts[m].inicio - 1, "*/");
    i = m;
  }
  return true;
}

// A unit struct with a where clause: the clause is blanked (it is part of no
// form, and its paths have no unit to go to).
bool where_de_struct_unidad(Remiendo& r, std::size_t& i) {
  if (!(r.palabra(i, "struct") && i + 1 < r.ts.size())) return false;
  std::size_t k = i + 2;
  if (r.punt(k, "<")) {
    int angulos = 0;
    for (; k < r.ts.size(); ++k) {
      if (r.punt(k, "<")) ++angulos;
      if (r.punt(k, ">") && !r.punt(k - 1, "-") && --angulos == 0) break;
    }
    ++k;
  }
  if (r.palabra(k, "where")) {
    std::size_t m = k + 1;
    int profundidad = 0;
    while (m < r.ts.size()) {
      if (r.punt(m, "(") || r.punt(m, "[")) ++profundidad;
      if (r.punt(m, ")") || r.punt(m, "]")) --profundidad;
      if (profundidad == 0 && (r.punt(m, ";") || r.punt(m, "{"))) break;
      ++m;
    }
    if (r.punt(m, ";")) r.blanquear(r.ts[k].inicio, r.ts[m].inicio);
  }
  return true;
}

// Whether a struct literal or a struct pattern may begin at i: after a
// delimiter, a separator, an `=` or `=>`, a `|`, a unary `!`, `-` or `*`, a
// struct field's `:`, `let`, `return` or `break`, or a `&` or `&mut` after
// one of these. Not where a type stands (after `->`, a type's `:`, `as`,
// `impl`, `for`, `dyn`, in angle brackets or a where clause), nor after `if`,
// `match`, `while` or `in`, whose `{` opens a block.
bool empieza_struct(const Remiendo& r, std::size_t i) {
  std::size_t a = i;
  while (a > 0 && (r.punt(a - 1, "&") || (r.palabra(a - 1, "mut") && a >= 2 && r.punt(a - 2, "&")))) --a;
  if (a == 0) return false;
  const bool prestado = a < i;
  --a;
  const Tok& t = r.ts[a];
  if (t.tipo == Tok::Tipo::Palabra) {
    const std::string_view w = r.texto(a);
    return w == "let" || w == "return" || w == "break";
  }
  if (t.tipo != Tok::Tipo::Punt) return false;
  switch (r.caracter(a)) {
    case '(': case '[': case '{': case ',': case ';': case '=': case '|': return true;
    case '!': case '-': case '*': return !prestado;
    case '>': return cierra_flecha(r, a);
    case ':': return !r.en_where && dos_puntos_de_campo(r, a);
    default: return false;
  }
}

// A macro named like a primitive type (`str!("x")`, `u8![1]`, `bool! {}`), a
// binding so named before `@` (`char @ ('(' | ')')`, `u8 @ 1..=5`; only a
// pattern holds `@`), or a struct so named in a literal or a pattern
// (`[u128 { hi: 0 }; 4]`, `let u8 { hi } = x`): the grammar reads the name as
// the type. Its last letter becomes `_`; the name is still read as written.
bool nombre_primitivo(Remiendo& r, std::size_t& i) {
  static constexpr std::string_view PRIMITIVOS[] = {"bool", "char", "str",  "u8",   "i8",    "u16",   "i16",
                                                    "u32",  "i32",  "u64",  "i64",  "u128",  "i128",  "usize",
                                                    "isize", "f32", "f64"};
  const std::string_view w = r.texto(i);
  if (w.size() > 5 || std::find(std::begin(PRIMITIVOS), std::end(PRIMITIVOS), w) == std::end(PRIMITIVOS)) return false;
  if (r.en_macro()) return true;
  if (r.punt(i + 1, "@") || (r.punt(i + 1, "{") && empieza_struct(r, i) && cierre_anidado(r, i + 1))) {
    r.escribir(r.fin_de(i) - 1, "_");
    return true;
  }
  if (!r.punt(i + 1, "!") || i + 2 >= r.ts.size()) return true;
  const char c = r.ts[i + 2].tipo == Tok::Tipo::Punt ? r.caracter(i + 2) : '\0';
  if (c == '(' || c == '[' || c == '{') r.escribir(r.fin_de(i) - 1, "_");
  return true;
}

// `macro_rules !` with blanks before the `!`: the keyword moved up to it.
bool macro_rules_separado(Remiendo& r, std::size_t& i) {
  if (!r.palabra(i, "macro_rules")) return false;
  if (r.en_macro() || !r.punt(i + 1, "!")) return true;
  const std::size_t fin = r.ts[i + 1].inicio + 1;
  for (std::size_t k = r.fin_de(i); k + 1 < fin; ++k)
    if (!es_espacio_ascii(r.s[k])) return true;
  if (fin - r.ts[i].inicio == r.ts[i].largo + 1) return true;
  r.blanquear(r.ts[i].inicio, fin);
  r.escribir(fin - 12, "macro_rules!");
  return true;
}

// Blanks that Rust reads as white space and the grammar does not: U+0085,
// U+200E, U+200F, U+2028 and U+2029 (the light lexer takes them for letters).
bool blanco_unicode(Remiendo& r, std::size_t& i) {
  const Tok& t = r.ts[i];
  bool alguno = false;
  for (std::size_t k = t.inicio; k < t.inicio + t.largo;) {
    const auto b = [&](std::size_t m) { return m < r.s.size() ? static_cast<unsigned char>(r.s[m]) : 0; };
    std::size_t n = 0;
    if (b(k) == 0xC2 && b(k + 1) == 0x85) n = 2;
    if (b(k) == 0xE2 && b(k + 1) == 0x80 && (b(k + 2) == 0x8E || b(k + 2) == 0x8F || b(k + 2) == 0xA8 || b(k + 2) == 0xA9))
      n = 3;
    if (n > 0) {
      r.escribir(k, std::string(n, ' '));
      alguno = true;
      k += n;
    } else {
      ++k;
    }
  }
  return alguno;
}

// A tuple field named by its index in braces (`E::V { 0: a, .. }`): the
// grammar reads indices there in a struct literal, not in a pattern. The
// digits become letters; the name is read as written, and no walk records
// a field's name.
bool campo_por_indice(Remiendo& r, std::size_t i) {
  const Tok& t = r.ts[i];
  if (t.tipo != Tok::Tipo::Literal || r.en_macro() || r.delimitadores.empty() || r.delimitadores.back() != '{' ||
      r.cuerpos.back() != 0)
    return false;
  if (!(i > 0 && (r.punt(i - 1, "{") || r.punt(i - 1, ",")) && r.punt(i + 1, ":") && !r.punt(i + 2, ":"))) return false;
  const std::string_view w = r.texto(i);
  if (!std::all_of(w.begin(), w.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
    return false;
  r.escribir(t.inicio, std::string(t.largo, 'x'));
  return true;
}

// A trailing comma in a closure's parameters (`|x: u8, y: u8,| x + y`):
// blanked. A `|` opens them where an expression begins; they close at the
// next `|` outside delimiters, before any `;` or `=>` (which a leading `|` of
// a match arm meets first). A comma right after the opening `|` or after
// another comma is left for the parser to reject.
bool coma_final_de_clausura(Remiendo& r, std::size_t& i) {
  if (r.caracter(i) != '|' || r.en_macro()) return false;
  if (i == r.cierre_de_clausura) return true;
  bool abre = i > 0 && i - 1 == r.cierre_de_clausura;  // a closure that is the body of another
  if (!abre && i > 0) {
    if (r.ts[i - 1].tipo == Tok::Tipo::Punt) {
      const char p = r.caracter(i - 1);
      abre = p == '(' || p == '[' || p == '{' || p == ',' || p == ';' || p == '=' || p == ':' || p == '&' ||
             (p == '>' && i >= 2 && r.punt(i - 2, "="));
    } else if (r.ts[i - 1].tipo == Tok::Tipo::Palabra) {
      const std::string_view w = r.texto(i - 1);
      abre = w == "move" || w == "async" || w == "static" || w == "return" || w == "mut";
    }
  }
  if (!abre) return true;
  int profundidad = 0;
  std::size_t k = i + 1;
  for (; k < r.ts.size(); ++k) {
    if (r.ts[k].tipo != Tok::Tipo::Punt) continue;
    const char c = r.caracter(k);
    if (c == '(' || c == '[' || c == '{') ++profundidad;
    if (c == ')' || c == ']' || c == '}') {
      if (profundidad == 0) return true;
      --profundidad;
    }
    if (profundidad > 0) continue;
    if (c == ';' || (c == '=' && r.punt(k + 1, ">"))) return true;
    if (c == '|') break;
  }
  if (k >= r.ts.size()) return true;
  r.cierre_de_clausura = k;
  r.nivel_de_clausura = r.delimitadores.size();
  if (k >= i + 3 && r.punt(k - 1, ",") && !r.punt(k - 2, ",")) r.blanquear(r.ts[k - 1].inicio, r.fin_de(k - 1));
  return true;
}

// The rest of a destructuring assignment (`S { a, .. } = s;`, also a struct
// literal's `..` with nothing after it): the grammar wants an expression
// after the `..`. Blanked, after a `{` or `,` of braces that follow a path,
// unless the braces close a pattern that the grammar reads as it is (of a
// `let`, a match arm, a `for`, a closure's or a function's parameters).
bool resto_sin_base(Remiendo& r, std::size_t& i) {
  if (!(r.caracter(i) == '.' && r.punt(i + 1, ".") && r.ts[i + 1].inicio == r.ts[i].inicio + 1 && r.punt(i + 2, "}") &&
        i > 0 && (r.punt(i - 1, ",") || r.punt(i - 1, "{")) && !r.en_macro() && !r.cuerpos.empty() &&
        r.cuerpos.back() == 0))
    return false;
  // Back to the braces' `{`, over the fields before the rest.
  std::size_t k = i - 1;
  int profundidad = 0;
  for (; k > 0 && !(profundidad == 0 && r.punt(k, "{")); --k) {
    if (r.ts[k].tipo != Tok::Tipo::Punt) continue;
    const char c = r.caracter(k);
    if (c == ')' || c == ']' || c == '}') ++profundidad;
    if (c == '(' || c == '[' || c == '{') --profundidad;
    if (profundidad < 0) return true;
  }
  static constexpr std::string_view NO_SON_RUTAS[] = {"match", "if", "while", "in", "else", "loop", "unsafe",
                                                      "async", "move", "const", "return", "break", "mut", "ref"};
  if (k == 0 || r.ts[k - 1].tipo != Tok::Tipo::Palabra ||
      std::find(std::begin(NO_SON_RUTAS), std::end(NO_SON_RUTAS), r.texto(k - 1)) != std::end(NO_SON_RUTAS))
    return true;
  std::size_t j = i + 3;
  while (r.punt(j, ")") || r.punt(j, "]")) ++j;
  if ((r.punt(j, "=") && r.punt(j + 1, ">")) || r.palabra(j, "if") || r.palabra(j, "in") || r.punt(j, "|") ||
      (r.punt(j, ":") && !r.punt(j + 1, ":")))
    return true;
  // A `let` pattern stands between the `let` and the first `=`.
  for (std::size_t m = k; m > 0 && !r.punt(m - 1, ";") && !r.punt(m - 1, "{") && !r.punt(m - 1, "}") &&
                          !r.punt(m - 1, "=");
       --m)
    if (r.palabra(m - 1, "let")) return true;
  r.blanquear(r.ts[i].inicio, r.fin_de(i + 1));
  i += 1;
  return true;
}

// A `macro` item (`pub macro m($i:item) {}`, `macro m { (…) => {…} }`),
// which the grammar does not know: blanked, with its visibility and outer
// attributes. It gives no unit, and its body is tokens. One that does not
// stand where an item begins, or whose shape or delimiters are wrong, is
// left for the parser to reject.
bool macro_declarativa(Remiendo& r, std::size_t& i) {
  if (!(r.palabra(i, "macro") && i + 2 < r.ts.size() && r.ts[i + 1].tipo == Tok::Tipo::Palabra && !r.en_macro()))
    return false;
  std::size_t k = i + 2;
  if (r.punt(k, "(")) {
    const auto reglas = cierre_anidado(r, k);
    if (!reglas) return true;
    k = *reglas + 1;
    if (!r.punt(k, "{")) return true;
  }
  if (!r.punt(k, "{")) return true;
  const auto fin = cierre_anidado(r, k);
  if (!fin) return true;
  std::size_t desde = inicio_de_visibilidad(r, i);
  // Outer attributes before it: `#[…]`, back to front.
  while (desde >= 3 && r.punt(desde - 1, "]")) {
    const auto p = corchete_que_abre(r, desde - 1);
    if (!(p && *p >= 1 && r.punt(*p - 1, "#"))) break;
    if (!(cierre_anidado(r, *p) == desde - 1 && meta_bien_formada(r, *p, desde - 1))) return true;
    desde = *p - 1;
  }
  if (desde > 0 && !(r.punt(desde - 1, ";") || r.punt(desde - 1, "{") || r.punt(desde - 1, "}"))) return true;
  r.blanquear(r.ts[desde].inicio, r.fin_de(*fin));
  i = *fin;
  return true;
}

// `const trait` (also before `unsafe` or `auto`) and `const impl`, where an
// item begins (an impl only when a path, or `!` and a path, follows its
// generics): the `const` is blanked, so the trait or the impl reads as its
// plain form (the `const` carries no unit). Anywhere else it is left for the
// parser to reject.
bool rasgo_const(Remiendo& r, std::size_t& i) {
  if (!(r.palabra(i, "const") && !r.en_macro())) return false;
  std::size_t k = i + 1;
  const bool impl_ = r.palabra(k, "impl");
  if (!impl_) {
    if (r.palabra(k, "unsafe")) ++k;
    if (r.palabra(k, "auto")) ++k;
    if (!r.palabra(k, "trait")) return false;
  }
  const std::size_t desde = inicio_de_visibilidad(r, i);
  if (desde > 0 && !(r.punt(desde - 1, ";") || r.punt(desde - 1, "{") || r.punt(desde - 1, "}") ||
                     (r.punt(desde - 1, "]") && cierra_un_atributo(r, desde - 1))))
    return true;
  if (impl_) {
    std::size_t ruta = k + 1;
    if (r.punt(ruta, "<")) {
      const std::size_t cierre = cierre_de_angulos(r, ruta);
      if (cierre == SIZE_MAX) return true;
      ruta = cierre + 1;
    }
    if (!sigue_ruta_de_impl(r, ruta)) return true;
  }
  r.blanquear(r.ts[i].inicio, r.fin_de(i));
  return true;
}

constexpr Mend MENDS_DE_PUNTUACION[] = {atributo_anidado,    turbofish_en_tipo, cota_vacia_en_where,
                                        cota_vacia_en_genericos, tilde_en_macro,  dolar_suelto,
                                        rango_prefijo,       genericos_vacios,  argumento_negativo,
                                        mas_final,           fn_con_dos_puntos, coma_final_de_clausura,
                                        resto_sin_base};
constexpr Mend MENDS_DE_PALABRA[] = {predicado_ilegible, blanco_unicode, nombre_primitivo, dyn_con_vida,
                                     macro_rules_separado, extern_inseguro,       calificador,
                                     try_2015,          raw_identificador,         tipo_ajeno_publico,
                                     alias_de_rasgo,    where_de_struct_unidad,   macro_declarativa,
                                     rasgo_const,       marca_const};

// What the brace at i opens: an enum's body, the fields of a declaration,
// or anything else (a block, a struct literal or pattern, ...).
char cuerpo_de_llave(const Remiendo& r, std::size_t i) {
  for (std::size_t k = i; k > 0; --k) {
    if (r.ts[k - 1].tipo == Tok::Tipo::Punt) {
      const char c = r.caracter(k - 1);
      if (c == ';' || c == '{' || c == '}') break;
    }
    if (r.palabra(k - 1, "enum")) return 'e';
    if (r.palabra(k - 1, "struct") || (r.palabra(k - 1, "union") && k < r.ts.size() && r.ts[k].tipo == Tok::Tipo::Palabra))
      return 'd';
  }
  return !r.cuerpos.empty() && r.cuerpos.back() == 'e' ? 'd' : 0;
}

// Punctuation: the delimiter stack, then the first mend that handles it.
void puntuacion(Remiendo& r, std::size_t& i) {
  const char c = r.caracter(i);
  if (c == '(' || c == '[' || c == '{') {
    bool macro = i >= 2 && r.punt(i - 1, "!") && r.ts[i - 2].tipo == Tok::Tipo::Palabra;
    bool reglas = i >= 3 && r.ts[i - 1].tipo == Tok::Tipo::Palabra && r.punt(i - 2, "!") &&
                  r.palabra(i - 3, "macro_rules");
    if (c == '{' && r.delimitadores.size() <= r.nivel_del_where) r.en_where = false;
    r.abiertos.push_back(macro || reglas);
    r.de_reglas.push_back(reglas);
    r.delimitadores.push_back(c);
    r.cuerpos.push_back(c == '{' ? cuerpo_de_llave(r, i) : 0);
    unidad_en_where(r, i);
    return;
  }
  if (c == ')' || c == ']' || c == '}') {
    if (!r.abiertos.empty()) r.abiertos.pop_back();
    if (!r.de_reglas.empty()) r.de_reglas.pop_back();
    if (!r.delimitadores.empty()) r.delimitadores.pop_back();
    if (!r.cuerpos.empty()) r.cuerpos.pop_back();
    return;
  }
  if (c == ';') {
    if (r.delimitadores.size() <= r.nivel_del_where) r.en_where = false;
    return;
  }
  for (Mend m : MENDS_DE_PUNTUACION)
    if (m(r, i)) return;
}

void palabra(Remiendo& r, std::size_t& i) {
  if (r.texto(i) == "where") {
    r.en_where = true;
    r.nivel_del_where = r.delimitadores.size();
  }
  for (Mend m : MENDS_DE_PALABRA)
    if (m(r, i)) return;
}

}  // namespace

std::optional<std::string> remendar(std::string_view s) {
  Remiendo r{.s = s, .ts = tokens_ligeros(s)};
  for (std::size_t i = 0; i < r.ts.size(); ++i) {
    if (r.ts[i].tipo == Tok::Tipo::Punt)
      puntuacion(r, i);
    else if (r.ts[i].tipo == Tok::Tipo::Palabra)
      palabra(r, i);
    else if (r.ts[i].tipo == Tok::Tipo::Literal)
      campo_por_indice(r, i);
  }
  return std::move(r.copia);
}

}  // namespace kerlo_f0::extraer::sintaxis
