#pragma once
// What the mends of a Rust text share: the light lexer's tokens and the pass
// over them that makes the mended copy.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <texto/espacio.hpp>

namespace kerlo_f0::extraer::sintaxis::remiendo {

// Tokens of a light lexer: enough to step over comments, literals and
// lifetimes so that only real words and punctuation are mended.
struct Tok {
  enum class Tipo : uint8_t { Palabra, Vida, Literal, Punt } tipo;
  std::size_t inicio, largo;
};

// The tokens of a text, comments and blanks left out.
std::vector<Tok> tokens_ligeros(std::string_view s);

// One pass over the tokens: the text, its tokens, the copy being mended
// (made on the first change) and what the pass knows of where it stands.
struct Remiendo {
  std::string_view s;
  std::vector<Tok> ts{};
  std::optional<std::string> copia{};
  // Delimiters open at each point: whether each opened a macro's tokens, and
  // whether it opened a macro_rules body.
  std::vector<bool> abiertos{}, de_reglas{};
  std::vector<char> delimitadores{};
  // Per open delimiter: 'e' for an enum's body, 'd' for the fields of a
  // struct, union or variant being declared, 0 otherwise.
  std::vector<char> cuerpos{};
  // Where the generic arguments of each `::<` met so far close, innermost last.
  std::vector<std::size_t> turbofish{};
  // Per token, where the angle brackets that a `<` there opens close
  // (SIZE_MAX: they do not); found in one pass when first asked for, so that
  // a turbofish nested deep is not walked to its end once per level.
  std::vector<std::size_t> cierres_de_angulos{};
  // The `|` that closes the last closure's parameters met, and how many
  // delimiters were open at its opening `|`.
  std::size_t cierre_de_clausura = SIZE_MAX;
  std::size_t nivel_de_clausura = 0;
  // The last comma a negative literal followed, and the `<` of the generic
  // arguments it stands in (none: it stands in none), so that a long list
  // of negative numbers is walked once.
  std::size_t ultima_coma = SIZE_MAX;
  std::optional<std::size_t> angulo_de_la_coma{};
  // Inside a where clause, and how many delimiters were open at its `where`:
  // only a `{` or `;` at that depth ends it (not the `;` of `[(); N]`).
  bool en_where = false;
  std::size_t nivel_del_where = 0;

  void escribir(std::size_t desde, std::string_view nuevo) {
    if (!copia) copia.emplace(s);
    copia->replace(desde, nuevo.size(), nuevo);
  }
  void blanquear(std::size_t desde, std::size_t hasta) {
    if (!copia) copia.emplace(s);
    for (std::size_t k = desde; k < hasta; ++k) {
      if (!texto::es_espacio_ascii((*copia)[k])) (*copia)[k] = ' ';
    }
  }
  std::string_view texto(std::size_t k) const {
    return k < ts.size() ? s.substr(ts[k].inicio, ts[k].largo) : std::string_view();
  }
  bool es(std::size_t k, Tok::Tipo t, std::string_view w) const {
    return k < ts.size() && ts[k].tipo == t && texto(k) == w;
  }
  bool palabra(std::size_t k, std::string_view w) const { return es(k, Tok::Tipo::Palabra, w); }
  bool punt(std::size_t k, std::string_view w) const { return es(k, Tok::Tipo::Punt, w); }
  std::size_t fin_de(std::size_t k) const { return ts[k].inicio + ts[k].largo; }
  bool en_macro() const { return std::find(abiertos.begin(), abiertos.end(), true) != abiertos.end(); }
  bool en_reglas() const { return std::find(de_reglas.begin(), de_reglas.end(), true) != de_reglas.end(); }
  char caracter(std::size_t k) const { return s[ts[k].inicio]; }
};

// The token that closes the delimiter opened at k, when every delimiter
// between them nests; nothing when one closes what it did not open.
std::optional<std::size_t> cierre_anidado(const Remiendo& r, std::size_t k);

// Each mend below looks at the token at i; it returns whether the token is
// the one it handles (whether or not it then changed anything) and may move
// i past what it consumed.
using Mend = bool (*)(Remiendo&, std::size_t&);

// Where the angle brackets opened at k close, before any brace; SIZE_MAX
// when they do not.
std::size_t cierre_de_angulos(Remiendo& r, std::size_t k);

// Whether a path begins at k: a leading `::`, or a word that is no keyword
// but one a path may begin with (`crate`, `self`, `super`, `Self`).
bool empieza_ruta(const Remiendo& r, std::size_t k);

// Whether what an impl's header names begins at k: a path, or `!` and a
// path (a negative impl's trait).
bool sigue_ruta_de_impl(const Remiendo& r, std::size_t k);

// The mends of types, bounds and where clauses (remiendos_de_tipo.cpp).
bool unidad_en_where(Remiendo& r, std::size_t& i);
bool cota_vacia_en_where(Remiendo& r, std::size_t& i);
bool predicado_ilegible(Remiendo& r, std::size_t& i);
bool cota_vacia_en_genericos(Remiendo& r, std::size_t& i);
bool mas_final(Remiendo& r, std::size_t& i);
bool genericos_vacios(Remiendo& r, std::size_t& i);
bool turbofish_en_tipo(Remiendo& r, std::size_t& i);
bool fn_con_dos_puntos(Remiendo& r, std::size_t& i);
bool argumento_negativo(Remiendo& r, std::size_t& i);
bool dyn_con_vida(Remiendo& r, std::size_t& i);
bool marca_const(Remiendo& r, std::size_t& i);

}  // namespace kerlo_f0::extraer::sintaxis::remiendo
