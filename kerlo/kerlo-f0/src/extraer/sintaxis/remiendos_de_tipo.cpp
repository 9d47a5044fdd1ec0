// The mends of types, bounds and where clauses: shapes of a type that the
// grammar reads in fewer places than Rust does, and the const-trait markers
// of bounds and impl headers.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "extraer/sintaxis/remiendo.hpp"

namespace kerlo_f0::extraer::sintaxis::remiendo {

// `(): Bound` in a where clause: read as a primitive type of the same length
// (a name that no walk records: it is not an identifier).
bool unidad_en_where(Remiendo& r, std::size_t& i) {
  const Tok& t = r.ts[i];
  if (r.caracter(i) == '(' && r.en_where && r.punt(i + 1, ")") && r.ts[i + 1].inicio == t.inicio + 1 &&
      r.punt(i + 2, ":") && !r.punt(i + 3, ":") && i > 0 && (r.palabra(i - 1, "where") || r.punt(i - 1, ","))) {
    r.escribir(t.inicio, "u8");
    return true;
  }
  return false;
}

// An empty bound list in a where clause (`where C: ,`): the whole predicate
// is blanked, with its comma. A where clause is part of no form, and a
// predicate without bounds names only its own type.
bool cota_vacia_en_where(Remiendo& r, std::size_t& i) {
  if (!(r.caracter(i) == ':' && r.en_where && !r.en_macro() && !r.punt(i + 1, ":") && i > 0 && !r.punt(i - 1, ":")))
    return false;
  const bool vacia = i + 1 >= r.ts.size() || r.punt(i + 1, ",") || r.punt(i + 1, "{") || r.punt(i + 1, ";");
  if (!vacia) return true;
  // Back to the start of the predicate: past the `where` or the comma that
  // ends the one before, at the same depth.
  std::size_t desde = i;
  int profundidad = 0;
  while (desde > 0) {
    const std::size_t k = desde - 1;
    if (r.ts[k].tipo == Tok::Tipo::Punt) {
      const char c = r.caracter(k);
      if ((c == '>' && !(k > 0 && (r.punt(k - 1, "-") || r.punt(k - 1, "=")))) || c == ')' || c == ']') ++profundidad;
      if (c == '<' || c == '(' || c == '[') {
        if (profundidad == 0) return true;
        --profundidad;
      }
      if (c == ',' && profundidad == 0) break;
      // A `;` inside brackets is an array type's (`[(); N]: ,`).
      if (c == '{' || c == '}' || (c == ';' && profundidad == 0)) return true;
    } else if (profundidad == 0 && r.palabra(k, "where")) {
      break;
    }
    desde = k;
  }
  if (desde == i) return true;
  std::size_t hasta = r.fin_de(i);
  if (r.punt(i + 1, ",")) hasta = r.fin_de(i + 1);
  r.blanquear(r.ts[desde].inicio, hasta);
  return true;
}

// A where predicate whose type the grammar does not read there (`fn(T): Tr`,
// `dyn Tr: Otro`): the whole predicate is blanked, with its comma, as an empty
// bound list is.
bool predicado_ilegible(Remiendo& r, std::size_t& i) {
  if (!(r.en_where && !r.en_macro() && i >= 1 && (r.palabra(i - 1, "where") || r.punt(i - 1, ",")) &&
        (r.palabra(i, "fn") || r.palabra(i, "dyn") || r.palabra(i, "unsafe") || r.palabra(i, "extern"))))
    return false;
  std::size_t m = i;
  int profundidad = 0;
  for (; m < r.ts.size(); ++m) {
    if (r.punt(m, "(") || r.punt(m, "[") || r.punt(m, "<")) ++profundidad;
    if (r.punt(m, ")") || r.punt(m, "]") || (r.punt(m, ">") && !r.punt(m - 1, "-"))) --profundidad;
    if (profundidad == 0 && (r.punt(m, ",") || r.punt(m, "{") || r.punt(m, ";"))) break;
    if (profundidad < 0) return true;
  }
  if (m >= r.ts.size()) return true;
  r.blanquear(r.ts[i].inicio, r.punt(m, ",") ? r.fin_de(m) : r.ts[m].inicio);
  i = r.punt(m, ",") ? m : m - 1;
  return true;
}

namespace {

bool cierra_angulos(const Remiendo& r, std::size_t k) {
  return r.punt(k, ">") && !(k > 0 && (r.punt(k - 1, "-") || r.punt(k - 1, "=")));
}

// Whether the `<` or `,` at k stands in angle brackets that also close: back
// to their `<` and on to their `>`, outside other delimiters (not in a
// parameter list, a call or braces).
bool en_angulos(const Remiendo& r, std::size_t k) {
  int profundidad = 0;
  std::size_t m = k + 1;
  for (; m > 0; --m) {
    const std::size_t j = m - 1;
    if (r.ts[j].tipo != Tok::Tipo::Punt) continue;
    const char c = r.caracter(j);
    if (cierra_angulos(r, j) || c == ')' || c == ']' || c == '}') ++profundidad;
    if (c == '<' || c == '(' || c == '[' || c == '{') {
      if (profundidad == 0) {
        if (c != '<') return false;
        break;
      }
      --profundidad;
    }
    if (c == ';' && profundidad == 0) return false;
  }
  if (m == 0) return false;
  profundidad = 0;
  for (m = k + 1; m < r.ts.size(); ++m) {
    if (r.ts[m].tipo != Tok::Tipo::Punt) continue;
    const char c = r.caracter(m);
    if (c == '<' || c == '(' || c == '[' || c == '{') ++profundidad;
    if (cierra_angulos(r, m) || c == ')' || c == ']' || c == '}') {
      if (profundidad == 0) return c == '>';
      --profundidad;
    }
    if (c == ';' && profundidad == 0) return false;
  }
  return false;
}

}  // namespace

// An empty bound list of a generic parameter (`<T:>`, `<T: , U>`, `<'a:>`,
// `Iterator<Item: >`): the `:` is blanked. Outside a where clause nothing
// else puts a `:` between a name after `<` or `,` and a `>` or `,` in angle
// brackets.
bool cota_vacia_en_genericos(Remiendo& r, std::size_t& i) {
  if (!(r.caracter(i) == ':' && !r.en_macro() && i >= 2 && !r.punt(i + 1, ":") && !r.punt(i - 1, ":") &&
        (r.punt(i + 1, ">") || r.punt(i + 1, ",")) &&
        (r.ts[i - 1].tipo == Tok::Tipo::Palabra || r.ts[i - 1].tipo == Tok::Tipo::Vida) &&
        (r.punt(i - 2, "<") || r.punt(i - 2, ","))))
    return false;
  if (en_angulos(r, i - 2)) r.blanquear(r.ts[i].inicio, r.fin_de(i));
  return true;
}

// Empty generics `X<>`, `f::<>`, `for<>`: blanked, with the `::` or the
// `for` before them.
bool genericos_vacios(Remiendo& r, std::size_t& i) {
  if (!(r.caracter(i) == '<' && r.punt(i + 1, ">") && i > 0 &&
        (r.ts[i - 1].tipo == Tok::Tipo::Palabra || r.punt(i - 1, ":"))))
    return false;
  std::size_t desde = r.ts[i].inicio;
  if (i >= 2 && r.punt(i - 1, ":") && r.punt(i - 2, ":")) desde = r.ts[i - 2].inicio;
  if (r.palabra(i - 1, "for")) desde = r.ts[i - 1].inicio;  // an empty binder `for<> fn()`
  r.blanquear(desde, r.fin_de(i + 1));
  return true;
}

namespace {

// Whether the `:` at i annotates a type: in braces that declare nothing
// (a block, an impl's body, a struct literal) only in a `let`, `const` or
// `static`; a struct literal's field is followed by its value.
bool anota_un_tipo(const Remiendo& r, std::size_t i) {
  if (r.delimitadores.empty() || r.delimitadores.back() != '{' || r.cuerpos.back() != 0) return true;
  for (std::size_t k = i; k > 0; --k) {
    if (r.ts[k - 1].tipo == Tok::Tipo::Punt) {
      const char c = r.caracter(k - 1);
      if (c == ';' || c == '{' || c == '}') return false;
    }
    if (r.palabra(k - 1, "let") || r.palabra(k - 1, "const") || r.palabra(k - 1, "static")) return true;
  }
  return false;
}

// The index of the `<` that opens the angle brackets closed by the `>` at k,
// or nothing.
std::optional<std::size_t> apertura_de_angulos(const Remiendo& r, std::size_t k) {
  int angulos = 0;
  for (std::size_t m = k + 1; m > 0; --m) {
    const std::size_t j = m - 1;
    if (r.punt(j, ">") && !(j > 0 && (r.punt(j - 1, "-") || r.punt(j - 1, "=")))) ++angulos;
    if (r.punt(j, "<") && --angulos == 0) return j;
    if (r.punt(j, ";") || r.punt(j, "{") || r.punt(j, "}")) return std::nullopt;
  }
  return std::nullopt;
}

// Whether the word at k (an `impl`, a `for`) stands in an impl's header:
// `impl` at the start of an item, or a `for` after one.
bool en_cabecera_de_impl(const Remiendo& r, std::size_t k) {
  if (r.palabra(k, "impl")) {
    if (k == 0) return true;
    if (r.ts[k - 1].tipo == Tok::Tipo::Punt) {
      const char c = r.caracter(k - 1);
      return c == ';' || c == '{' || c == '}' || c == ']';
    }
    return r.palabra(k - 1, "unsafe") || r.palabra(k - 1, "default");
  }
  for (std::size_t m = k; m > 0; --m) {
    if (r.palabra(m - 1, "impl")) return en_cabecera_de_impl(r, m - 1);
    if (r.punt(m - 1, ";") || r.punt(m - 1, "{") || r.punt(m - 1, "}")) return false;
  }
  return false;
}

// Whether a type stands at the path that starts at k, and whether a `{`
// after it can begin a struct literal.
enum class Contexto { Ninguno, Tipo, TipoAntesDeUnCuerpo };

Contexto contexto_de_tipo(const Remiendo& r, std::size_t k) {
  if (k == 0) return Contexto::Ninguno;
  const std::size_t a = k - 1;
  // A bound in a where clause (the body follows it), a generic parameter's
  // first bound, a type annotation.
  if (r.punt(a, ":") && !(a > 0 && r.punt(a - 1, ":"))) {
    if (r.en_where) return Contexto::TipoAntesDeUnCuerpo;
    if (a >= 2 && r.ts[a - 1].tipo == Tok::Tipo::Palabra && r.punt(a - 2, "<")) return Contexto::Tipo;
    return anota_un_tipo(r, a) ? Contexto::Tipo : Contexto::Ninguno;
  }
  if (r.punt(a, ">") && a > 0 && r.punt(a - 1, "-")) return Contexto::TipoAntesDeUnCuerpo;
  if (r.palabra(a, "as")) return Contexto::TipoAntesDeUnCuerpo;
  // An impl's trait or self type: `impl Tr::<u8> for S`, `for Vec::<u8> {`.
  if (r.palabra(a, "impl") && en_cabecera_de_impl(r, a)) return Contexto::TipoAntesDeUnCuerpo;
  if (r.palabra(a, "for") && en_cabecera_de_impl(r, a)) return Contexto::TipoAntesDeUnCuerpo;
  if (r.punt(a, ">")) {
    const auto abre = apertura_de_angulos(r, a);
    if (abre && *abre > 0 && r.palabra(*abre - 1, "impl") && en_cabecera_de_impl(r, *abre - 1))
      return Contexto::TipoAntesDeUnCuerpo;
  }
  // A qualified path's self type: `<Vec::<u8>>::new()`, `<T::<u8> as Tr>`;
  // after an operand the `<` compares, and then a turbofish is followed by
  // a call, a path or a literal, which keep theirs.
  if (r.punt(a, "<") && !(a > 0 && (r.punt(a - 1, ")") || r.punt(a - 1, "]")))) return Contexto::Tipo;
  if (r.punt(a, "=") && a >= 1) {
    // `type A<T> = …`: the alias's type.
    std::size_t j = a - 1;
    if (r.punt(j, ">")) {
      const auto abre = apertura_de_angulos(r, j);
      if (!abre || *abre == 0) return Contexto::Ninguno;
      j = *abre - 1;
    }
    if (r.ts[j].tipo == Tok::Tipo::Palabra && j >= 1 && r.palabra(j - 1, "type")) return Contexto::Tipo;
    // `Item = …` in generic arguments, `U = …` as a parameter's default.
    if (j == a - 1 && r.ts[j].tipo == Tok::Tipo::Palabra && j >= 1 && (r.punt(j - 1, "<") || r.punt(j - 1, ",")))
      return Contexto::Tipo;
  }
  return Contexto::Ninguno;
}

// Whether the braces that open at k close a struct pattern: what follows
// them (past the `)` and `]` of patterns around) can follow only a pattern,
// never a struct literal: a `=` (in `let`), `=>`, `in`, `if` (a guard), `:`
// (a parameter's type) or `|` (a closure's parameters; a struct literal
// there, or-ed with something, reads as well with its turbofish blanked).
bool es_patron_de_struct(const Remiendo& r, std::size_t k) {
  int llaves = 0;
  for (; k < r.ts.size(); ++k) {
    if (r.punt(k, "{")) ++llaves;
    if (r.punt(k, "}") && --llaves == 0) break;
  }
  if (k >= r.ts.size()) return false;
  ++k;
  while (r.punt(k, ")") || r.punt(k, "]")) ++k;
  if (r.punt(k, "=")) return !r.punt(k + 1, "=") || r.ts[k + 1].inicio != r.ts[k].inicio + 1;
  if (r.punt(k, ":")) return !r.punt(k + 1, ":");
  return r.palabra(k, "in") || r.palabra(k, "if") || r.punt(k, "|");
}

// Whether the `+` at i follows bounds: back over paths, lifetimes, `?`,
// const markers, generic arguments, `Fn(…) -> …` and other `+`s to a bound
// list's `:` or to `dyn` or `impl`.
bool sigue_a_cotas(const Remiendo& r, std::size_t i) {
  std::size_t k = i;
  while (k > 0) {
    const std::size_t j = k - 1;
    const Tok& t = r.ts[j];
    if (t.tipo == Tok::Tipo::Vida) {
      k = j;
    } else if (t.tipo == Tok::Tipo::Palabra) {
      if (r.texto(j) == "dyn" || r.texto(j) == "impl") return true;
      k = j;
    } else if (t.tipo != Tok::Tipo::Punt) {
      return false;
    } else if (r.punt(j, ":")) {
      if (!(j > 0 && r.punt(j - 1, ":"))) return true;
      k = j - 1;
    } else if (r.punt(j, ">") && j > 0 && r.punt(j - 1, "-")) {
      k = j - 1;
    } else if (r.punt(j, ">")) {
      const auto abre = apertura_de_angulos(r, j);
      if (!abre) return false;
      k = *abre;
    } else if (r.punt(j, ")")) {
      int parentesis = 0;
      std::size_t m = j + 1;
      for (; m > 0; --m) {
        if (r.punt(m - 1, ")")) ++parentesis;
        if (r.punt(m - 1, "(") && --parentesis == 0) break;
      }
      if (m == 0) return false;
      k = m - 1;
    } else if (r.punt(j, "?") || r.punt(j, "+") || (r.punt(j, "~") && r.palabra(j + 1, "const"))) {
      k = j;
    } else if (r.punt(j, "]") && j >= 2 && r.palabra(j - 1, "const") && r.punt(j - 2, "[")) {
      k = j - 2;  // a `[const]` marker
    } else {
      return false;
    }
  }
  return false;
}

}  // namespace

// A `+` that ends a list of bounds (`T: Copy + >`, `dyn Tr + ,`,
// `-> impl Tr + {`), which the grammar does not read: blanked. After bounds,
// a `>`, `,`, `)` or `;` can only close them; a `{` only in a where clause
// or after `->`.
bool mas_final(Remiendo& r, std::size_t& i) {
  if (!(r.caracter(i) == '+' && i + 1 < r.ts.size() && !r.en_macro() && r.ts[i + 1].tipo == Tok::Tipo::Punt))
    return false;
  const char sigue = r.caracter(i + 1);
  bool final_ = sigue == '>' || sigue == ',' || sigue == ')' || sigue == ';';
  if (sigue == '{') {
    final_ = r.en_where;
    for (std::size_t k = i; !final_ && k > 0; --k) {
      if (r.punt(k - 1, ";") || r.punt(k - 1, "{") || r.punt(k - 1, "}") || r.punt(k - 1, "=")) break;
      if (r.punt(k - 1, ">") && k >= 2 && r.punt(k - 2, "-")) final_ = true;
    }
  }
  if (final_ && sigue_a_cotas(r, i)) r.blanquear(r.ts[i].inicio, r.fin_de(i));
  return true;
}

// All are matched in one pass, the first time one is asked for.
std::size_t cierre_de_angulos(Remiendo& r, std::size_t k) {
  if (r.cierres_de_angulos.empty()) {
    r.cierres_de_angulos.assign(r.ts.size(), SIZE_MAX);
    std::vector<std::size_t> abiertos;
    for (std::size_t m = 0; m < r.ts.size(); ++m) {
      if (r.ts[m].tipo != Tok::Tipo::Punt) continue;
      const char c = r.caracter(m);
      if (c == '<') {
        abiertos.push_back(m);
      } else if (cierra_angulos(r, m) && !abiertos.empty()) {
        r.cierres_de_angulos[abiertos.back()] = m;
        abiertos.pop_back();
      } else if (c == '{' || c == '}') {
        abiertos.clear();
      }
    }
  }
  return r.cierres_de_angulos[k];
}

namespace {

// Whether the `:` at a opens the bounds of a trait's supertraits or of an
// associated type: `trait A:`, `type B<'a>:`.
bool cotas_de_declaracion(const Remiendo& r, std::size_t a) {
  if (a == 0) return false;
  std::size_t j = a - 1;
  if (r.punt(j, ">")) {
    const auto abre = apertura_de_angulos(r, j);
    if (!(abre && *abre >= 1)) return false;
    j = *abre - 1;
  }
  return j >= 1 && r.ts[j].tipo == Tok::Tipo::Palabra && (r.palabra(j - 1, "trait") || r.palabra(j - 1, "type"));
}

// Whether a bound begins at k because of what it follows: `dyn`, `impl`, a
// `for<…>` binder after one of those, a bound's `:` (in a where clause, in
// angle brackets, after a trait's or an associated type's name), a `+`
// after bounds, or the `(` of a parenthesised bound where one begins.
bool empieza_cota(const Remiendo& r, std::size_t k) {
  while (k >= 1) {
    const std::size_t a = k - 1;
    if (r.palabra(a, "dyn") || r.palabra(a, "impl")) return true;
    if (r.punt(a, "(")) {
      // Not the parameters of `Fn(`, nor those of a path's call.
      if (a >= 1 && r.ts[a - 1].tipo == Tok::Tipo::Palabra && empieza_ruta(r, a - 1)) return false;
      k = a;
      continue;
    }
    if (r.punt(a, "+")) return sigue_a_cotas(r, a);
    if (r.punt(a, ":") && !(a > 0 && r.punt(a - 1, ":"))) {
      if (r.en_where || cotas_de_declaracion(r, a)) return true;
      return a >= 2 && (r.ts[a - 1].tipo == Tok::Tipo::Palabra) && (r.punt(a - 2, "<") || r.punt(a - 2, ",")) &&
             en_angulos(r, a - 2);
    }
    if (!r.punt(a, ">")) return false;
    const auto abre = apertura_de_angulos(r, a);
    if (!(abre && *abre >= 1 && r.palabra(*abre - 1, "for"))) return false;
    k = *abre - 1;
  }
  return false;
}

// Where a const marker (`[const]`, `~const`, `const`) that ends right before
// k begins; k when none does.
std::size_t inicio_de_marca(const Remiendo& r, std::size_t k) {
  if (k >= 3 && r.punt(k - 1, "]") && r.palabra(k - 2, "const") && r.punt(k - 3, "[")) return k - 3;
  if (k >= 2 && r.palabra(k - 1, "const") && r.punt(k - 2, "~")) return k - 2;
  if (k >= 1 && r.palabra(k - 1, "const")) return k - 1;
  return k;
}

// Whether a type stands at the path that starts at k because a bound begins
// there, or at the const marker before it.
bool tras_prefijo_de_cota(const Remiendo& r, std::size_t k) { return empieza_cota(r, inicio_de_marca(r, k)); }

}  // namespace

// A parenthesised path with `::` (`Box<dyn Fn::(i32) -> ()>`, `F: FnMut::(u8)`),
// which the grammar reads only without it: the `::` is blanked where a bound
// stands (in an expression `Fn::(1)` is no call).
bool fn_con_dos_puntos(Remiendo& r, std::size_t& i) {
  if (!(r.caracter(i) == ':' && r.punt(i + 1, ":") && r.punt(i + 2, "(") && r.ts[i + 1].inicio == r.ts[i].inicio + 1 &&
        i > 0 && r.ts[i - 1].tipo == Tok::Tipo::Palabra && !r.en_macro()))
    return false;
  std::size_t k = i - 1;
  while (k >= 3 && r.punt(k - 1, ":") && r.punt(k - 2, ":") && r.ts[k - 3].tipo == Tok::Tipo::Palabra) k -= 3;
  if (tras_prefijo_de_cota(r, k)) r.blanquear(r.ts[i].inicio, r.fin_de(i + 1));
  i += 1;
  return true;
}

// A turbofish inside a type (`MaybeUninit::<[MaybeUninit::<W>; 4]>`,
// `x: Vec::<u8>`, `type A = Vec::<u8>`), which the grammar reads only in
// expressions: the `::` is blanked, as the type is written without it. A
// type stands there when the `::<` is inside the arguments of another one, or
// when its path (after a `&`, `[`, `(`, ... that a type may begin with)
// stands where `contexto_de_tipo` finds a type; and the arguments are not
// followed by a call's `(`, a further `::`, a `.` or (where a struct literal
// may stand) a `{`. In a struct pattern (`let S::<u8> { a } = s`), where the
// grammar reads no generic arguments at all, the whole turbofish is blanked.
bool turbofish_en_tipo(Remiendo& r, std::size_t& i) {
  if (!(r.caracter(i) == ':' && r.punt(i + 1, ":") && r.punt(i + 2, "<") && r.ts[i + 1].inicio == r.ts[i].inicio + 1 &&
        i > 0 && r.ts[i - 1].tipo == Tok::Tipo::Palabra && !r.en_macro()))
    return false;
  // The `>` that closes these arguments.
  const std::size_t cierre = cierre_de_angulos(r, i + 2);
  if (cierre == SIZE_MAX) return true;
  while (!r.turbofish.empty() && r.turbofish.back() < i) r.turbofish.pop_back();
  Contexto contexto = r.turbofish.empty() ? Contexto::Ninguno : Contexto::Tipo;
  r.turbofish.push_back(cierre);
  if (contexto == Contexto::Ninguno) {
    // Back over the path `a::b::c` to what stands before it.
    std::size_t k = i - 1;
    while (k >= 3 && r.punt(k - 1, ":") && r.punt(k - 2, ":") && r.ts[k - 3].tipo == Tok::Tipo::Palabra) k -= 3;
    // And back over what a type may begin with: `&'a mut [`, `*const (`,
    // `dyn`; an `Fn(` there makes it a type.
    bool pasa_por_fn = false;
    while (k >= 1 && (r.punt(k - 1, "&") || r.punt(k - 1, "[") || r.punt(k - 1, "(") || r.punt(k - 1, "*") ||
                      r.ts[k - 1].tipo == Tok::Tipo::Vida || r.palabra(k - 1, "mut") || r.palabra(k - 1, "const") ||
                      r.palabra(k - 1, "dyn") || (r.palabra(k - 1, "impl") && !en_cabecera_de_impl(r, k - 1)))) {
      if (r.punt(k - 1, "(") && k >= 2 &&
          (r.palabra(k - 2, "Fn") || r.palabra(k - 2, "FnMut") || r.palabra(k - 2, "FnOnce")))
        pasa_por_fn = true;
      --k;
    }
    contexto = pasa_por_fn ? Contexto::Tipo : contexto_de_tipo(r, k);
  }
  if (r.punt(cierre + 1, "{") && es_patron_de_struct(r, cierre + 1)) {
    r.blanquear(r.ts[i].inicio, r.fin_de(cierre));
    i = cierre;
    return true;
  }
  const bool sigue_valor = r.punt(cierre + 1, "(") || (r.punt(cierre + 1, ":") && r.punt(cierre + 2, ":")) ||
                           (r.punt(cierre + 1, "{") && contexto != Contexto::TipoAntesDeUnCuerpo) ||
                           r.punt(cierre + 1, ".");
  if (contexto != Contexto::Ninguno && !sigue_valor) r.blanquear(r.ts[i].inicio, r.fin_de(i + 1));
  i += 1;
  return true;
}

// A negative literal as a const generic argument (`S<-1>`, `f::<2, -3>()`),
// which the grammar does not read: the `-` becomes `_`, so the argument
// reads as a type of the same text.
bool argumento_negativo(Remiendo& r, std::size_t& i) {
  if (!(r.caracter(i) == '-' && i >= 2 && i + 2 < r.ts.size() && !r.en_macro())) return false;
  const Tok& lit = r.ts[i + 1];
  if (!(lit.tipo == Tok::Tipo::Literal && lit.inicio == r.ts[i].inicio + 1 &&
        std::isdigit(static_cast<unsigned char>(r.s[lit.inicio])) && (r.punt(i + 2, ">") || r.punt(i + 2, ","))))
    return true;
  // The arguments' `<`, after the path it belongs to.
  std::optional<std::size_t> angulo;
  if (r.punt(i - 1, "<")) {
    angulo = i - 1;
  } else if (r.punt(i - 1, ",")) {
    int profundidad = 0;
    for (std::size_t k = i - 1; k > 0;) {
      --k;
      if (profundidad == 0 && k == r.ultima_coma) {
        angulo = r.angulo_de_la_coma;
        break;
      }
      if (r.punt(k, ")") || r.punt(k, "]") || (r.punt(k, ">") && !r.punt(k - 1, "-"))) ++profundidad;
      if ((r.punt(k, "(") || r.punt(k, "[")) && profundidad-- == 0) break;
      if (r.punt(k, "<") && profundidad-- == 0) {
        angulo = k;
        break;
      }
      if (r.punt(k, ";") || r.punt(k, "{") || r.punt(k, "}")) break;
    }
    r.ultima_coma = i - 1;
    r.angulo_de_la_coma = angulo;
  }
  const std::size_t k = angulo.value_or(0);
  if (angulo && k >= 1 && (r.ts[k - 1].tipo == Tok::Tipo::Palabra || r.punt(k - 1, ":")))
    r.escribir(r.ts[i].inicio, "_");
  return true;
}

// A `dyn` type whose first bound is a lifetime (`dyn 'a + Rasgo`): the
// lifetime's quote becomes `_`, so it reads as a type of the same text.
bool dyn_con_vida(Remiendo& r, std::size_t& i) {
  if (!r.palabra(i, "dyn")) return false;
  if (i + 1 < r.ts.size() && r.ts[i + 1].tipo == Tok::Tipo::Vida && !r.en_macro()) r.escribir(r.ts[i + 1].inicio, "_");
  return true;
}

bool empieza_ruta(const Remiendo& r, std::size_t k) {
  if (r.punt(k, ":") && r.punt(k + 1, ":")) return true;
  if (!(k < r.ts.size() && r.ts[k].tipo == Tok::Tipo::Palabra)) return false;
  static constexpr std::string_view RESERVADAS[] = {
      "as",  "async", "await", "break", "const",  "continue", "dyn",   "else",   "enum",  "extern",
      "false", "fn",  "for",   "if",    "impl",   "in",       "let",   "loop",   "match", "mod",
      "move", "mut",  "pub",   "ref",   "return", "static",   "struct", "trait", "true",  "type",
      "unsafe", "use", "where", "while", "yield"};
  return std::find(std::begin(RESERVADAS), std::end(RESERVADAS), r.texto(k)) == std::end(RESERVADAS);
}

bool sigue_ruta_de_impl(const Remiendo& r, std::size_t k) {
  return empieza_ruta(r, k) || (r.punt(k, "!") && empieza_ruta(r, k + 1));
}

// Const-trait markers that the grammar does not read: a bound's (`T: [const]
// Fn()`, `~const Clone`, `const Copy`, also after `dyn`, `impl`, a `+` or a
// `for<…>` binder, on supertraits and associated types) and the `const` of an
// impl's header (`impl const Tr for X`, `impl<T> const Tr<T> for X`, also an
// inherent `impl const S`): blanked, so the bound or the impl reads as its
// plain form (the marker carries no unit). Only before a path, where a bound
// begins or right after an impl's `impl` or generics; anywhere else a marker
// is left for the parser to reject.
bool marca_const(Remiendo& r, std::size_t& i) {
  if (!(r.palabra(i, "const") && !r.en_macro())) return false;
  std::size_t desde = i, hasta = i;
  if (i >= 1 && r.punt(i - 1, "[") && r.punt(i + 1, "]")) {
    desde = i - 1;
    hasta = i + 1;
  } else if (i >= 1 && r.punt(i - 1, "~")) {
    desde = i - 1;
  }
  const bool ruta = empieza_ruta(r, hasta + 1) || r.palabra(hasta + 1, "async");
  if (!ruta && !sigue_ruta_de_impl(r, hasta + 1)) return false;
  // An impl's header: `impl const`, `impl<…> const`, before a trait's path
  // (negative too) or the self type's.
  std::optional<std::size_t> impl_;
  if (desde >= 1 && r.palabra(desde - 1, "impl")) impl_ = desde - 1;
  if (desde >= 1 && r.punt(desde - 1, ">")) {
    const auto abre = apertura_de_angulos(r, desde - 1);
    if (abre && *abre >= 1 && r.palabra(*abre - 1, "impl")) impl_ = *abre - 1;
  }
  if (impl_ && en_cabecera_de_impl(r, *impl_)) {
    if (desde == i && sigue_ruta_de_impl(r, i + 1)) r.blanquear(r.ts[i].inicio, r.fin_de(i));
    return true;
  }
  if (ruta && empieza_cota(r, desde)) r.blanquear(r.ts[desde].inicio, r.fin_de(hasta));
  return true;
}

}  // namespace kerlo_f0::extraer::sintaxis::remiendo
