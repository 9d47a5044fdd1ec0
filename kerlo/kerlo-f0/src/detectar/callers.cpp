// Which grep hits of a queried name are uses that a change can break.
#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <set>
#include <span>

#include <kerlo_lengua/dart.hpp>
#include <kerlo_lengua/python.hpp>

#include "detectar/texto.hpp"
#include "detectar/dt2_reglas.hpp"
#include "detectar/importados.hpp"
#include "kerlo_f0/detectar/miembros.hpp"

namespace kerlo_f0::detectar::dt2 {
namespace {

using texto::es_blanco_o_tab;
using texto::es_byte_ident;
using texto::recortar_inicio;

const std::string& nombre_de_consulta(const FormaUnidad& f) {
  return f.nombre_de_consulta ? *f.nombre_de_consulta : f.nombre;
}

bool es_restringida(std::string_view v) { return v.size() > 3 && v.starts_with("pub("); }

// `t` begins with `n` followed by its end or by a byte that is not an identifier byte.
bool empieza_con_nombre(std::string_view t, std::string_view n) {
  if (!t.starts_with(n)) return false;
  return t.size() == n.size() || !es_byte_ident(static_cast<unsigned char>(t[n.size()]));
}

// One past the end of the block comment that opens at byte `i` of `s`; none
// when it goes on past `s`. Rust's and Dart's block comments nest:
// "/* a /* b */ c */" is one.
std::optional<size_t> fin_de_comentario_de_bloque(std::string_view s, size_t i) {
  size_t abiertos = 0;
  while (i < s.size()) {
    if (s.substr(i, 2) == "/*") {
      ++abiertos;
      i += 2;
    } else if (s.substr(i, 2) == "*/") {
      i += 2;
      if (--abiertos == 0) return i;
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

// The code of a Rust or Dart line after the closed block comments that open
// it ("/* x */ f();" is code), without leading white space; none when one of
// them goes on past the line, which then lies inside the comment.
std::optional<std::string_view> tras_comentarios_de_bloque(std::string_view c, Sintaxis sintaxis) {
  std::string_view t = recortar_inicio(c);
  if (sintaxis == Sintaxis::Python) return t;
  while (t.starts_with("/*")) {
    const auto fin = fin_de_comentario_de_bloque(t, 0);
    if (!fin) return std::nullopt;
    t = recortar_inicio(t.substr(*fin));
  }
  return t;
}

bool es_comentario(std::string_view t, Sintaxis sintaxis) {
  if (t.size() >= 2 && (t.starts_with("//") || t.starts_with("/*") || t.starts_with("*"))) return true;
  if (t.size() >= 5 && t.starts_with("#[doc")) return true;
  // In Python "#" opens a comment; in Rust it opens an attribute, which is code.
  if (sintaxis == Sintaxis::Python && t.starts_with('#')) return true;
  return t == "*";
}

// A Rust line that declares an item `n`.
bool declara_rust(std::string_view t, std::string_view n) {
  static constexpr std::array<std::string_view, 5> PREFIJOS{"", "pub ", "pub(crate) ", "pub(super) ", "pub(self) "};
  static constexpr std::array<std::string_view, 7> CLAVES{"struct", "enum", "trait", "type", "fn", "union", "mod"};
  for (auto prefijo : PREFIJOS) {
    if (!t.starts_with(prefijo)) continue;
    const std::string_view tras_prefijo = t.substr(prefijo.size());
    for (auto clave : CLAVES) {
      if (!tras_prefijo.starts_with(clave)) continue;
      const std::string_view tras_clave = tras_prefijo.substr(clave.size());
      if (!tras_clave.starts_with(' ')) continue;
      if (empieza_con_nombre(recortar_inicio(tras_clave.substr(1)), n)) return true;
    }
  }
  return false;
}

// A Rust line that binds `n` with "let" or "let mut".
bool liga_rust(std::string_view t, std::string_view n) {
  for (std::string_view let : {"let mut ", "let "})
    if (t.starts_with(let) && empieza_con_nombre(recortar_inicio(t.substr(let.size())), n)) return true;
  return false;
}

// Where the qualifying path that reaches the occurrence at `p` begins
// ("crate::a::", "super::", "::a::" in Rust; "a.", "a.b." in Python and
// Dart), or `p` when none does. In Rust "o.n" reads a field, never a
// function, so only "::" qualifies there.
size_t inicio_de_ruta(std::string_view s, size_t p, Sintaxis sintaxis) {
  const std::string_view separador = sintaxis == Sintaxis::Rust ? "::" : ".";
  auto de_identificador = [&](size_t k) {
    const auto b = static_cast<unsigned char>(s[k]);
    return es_byte_ident(b) || b >= 0x80;
  };
  size_t inicio = p;
  while (inicio >= separador.size() && s.substr(inicio - separador.size(), separador.size()) == separador) {
    const size_t fin = inicio - separador.size();
    size_t k = fin;
    while (k > 0 && de_identificador(k - 1)) --k;
    if (k == fin) {
      // A Rust path may open with "::"; a "." after no name is no module.
      if (sintaxis == Sintaxis::Rust) inicio = fin;
      break;
    }
    inicio = k;
  }
  return inicio;
}

// The dotted path `ruta` ("a", "pkg.a") is one of `modulos` (a module's
// import names) or the tail of one: "from pkg import a" then "a.f".
bool nombra_el_modulo(std::string_view ruta, const std::set<std::string>& modulos) {
  return std::any_of(modulos.begin(), modulos.end(), [&](std::string_view m) {
    return m == ruta || (m.size() > ruta.size() && m.ends_with(ruta) && m[m.size() - ruta.size() - 1] == '.');
  });
}

// The occurrence of `n` at `p` in `s` is called or passed as an argument
// (a qualified one as well: "map(crate::a::n)", "map(a.n, xs)"). With
// `modulo`, the import names of a Python module whose own function `n` is,
// a value "x.n" is that function only where x names the module:
// "isinstance(request.stream, T)" reads an attribute.
bool llamada_o_valor_en(std::string_view s, std::string_view n, size_t p, Sintaxis sintaxis,
                        const std::set<std::string>* modulo) {
  size_t i = p + n.size();
  auto saltar_blancos = [&] {
    while (i < s.size() && es_blanco_o_tab(s[i])) ++i;
  };
  saltar_blancos();
  if (s.size() - i >= 3 && s.substr(i, 3) == "::<") {
    const size_t cierre = s.find('>', i);
    if (cierre != std::string_view::npos) {
      i = cierre + 1;
      saltar_blancos();
    }
  } else if (sintaxis == Sintaxis::Dart) {
    // A generic call: "primero<int>(xs)".
    if (const auto tras = kerlo_lengua::dart::tras_argumentos_de_tipo(s, i)) {
      i = *tras;
      saltar_blancos();
    }
  }
  if (i >= s.size()) return false;
  const char siguiente = s[i];
  if (siguiente == '(') return true;
  const size_t inicio = inicio_de_ruta(s, p, sintaxis);
  if (modulo && sintaxis == Sintaxis::Python && inicio < p &&
      !nombra_el_modulo(s.substr(inicio, p - 1 - inicio), *modulo))
    return false;
  size_t j = inicio;
  while (j > 0 && es_blanco_o_tab(s[j - 1])) --j;
  return j > 0 && (s[j - 1] == '(' || s[j - 1] == ',') && (siguiente == ',' || siguiente == ')') &&
         s.substr(0, p).find('(') != std::string_view::npos;
}

// Some whole-word occurrence of `n` in `s` is called or passed as an argument.
bool usada_como_llamada_o_valor(std::string_view s, std::string_view n, Sintaxis sintaxis,
                                const std::set<std::string>* modulo) {
  const auto ps = texto::ocurrencias(s, n);
  return std::any_of(ps.begin(), ps.end(), [&](size_t p) { return llamada_o_valor_en(s, n, p, sintaxis, modulo); });
}

// The occurrence at `p` is reached through a receiver or a path ("o.n",
// "o?.n", Dart's cascade "o..n", "Tipo::n"), where no local variable can
// stand. Rust's ".." opens a range and Dart's "..." a spread: both take a
// bare value.
bool por_receptor_o_ruta(std::string_view s, size_t p, Sintaxis sintaxis) {
  size_t j = p;
  while (j > 0 && es_blanco_o_tab(s[j - 1])) --j;
  if (j >= 2 && s.substr(j - 2, 2) == "::") return true;
  size_t puntos = 0;
  while (puntos < j && s[j - 1 - puntos] == '.') ++puntos;
  return puntos == 1 || (puntos == 2 && sintaxis == Sintaxis::Dart);
}

// Some occurrence of `n` in `s` reached through a receiver or a path is a
// use (for a function: a call or an argument there). A local binding of `n`
// shadows only the bare name.
bool usada_por_receptor_o_ruta(std::string_view s, std::string_view n, Sintaxis sintaxis, bool es_fn,
                               const std::set<std::string>* modulo) {
  const auto ps = texto::ocurrencias(s, n);
  return std::any_of(ps.begin(), ps.end(), [&](size_t p) {
    return por_receptor_o_ruta(s, p, sintaxis) && (!es_fn || llamada_o_valor_en(s, n, p, sintaxis, modulo));
  });
}

// One code point of a text: where it starts and how many bytes it takes.
struct Car {
  size_t inicio;
  size_t largo;
  unsigned char primero;
};

std::vector<Car> caracteres(std::string_view s) {
  std::vector<Car> cs;
  cs.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = 1;
    if (b >= 0xf0 && b < 0xf8) n = 4;
    else if (b >= 0xe0) n = b < 0xf0 ? 3 : 1;
    else if (b >= 0xc0) n = 2;
    // A broken sequence counts byte by byte.
    if (n > 1) {
      if (i + n > s.size()) n = 1;
      else
        for (size_t k = 1; k < n; ++k)
          if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) {
            n = 1;
            break;
          }
    }
    cs.push_back({i, n, b});
    i += n;
  }
  return cs;
}

std::string sin_cadenas_rust(std::string_view c) {
  const std::vector<Car> cs = caracteres(c);
  const size_t n = cs.size();
  auto es = [&](size_t i, char x) { return i < n && cs[i].largo == 1 && cs[i].primero == static_cast<unsigned char>(x); };
  auto es_ident_ascii = [&](size_t i) { return cs[i].largo == 1 && es_byte_ident(cs[i].primero); };
  std::string r;
  r.reserve(c.size());
  auto copiar = [&](size_t i) { r.append(c.substr(cs[i].inicio, cs[i].largo)); };
  auto blanquear = [&](size_t desde, size_t hasta) { r.append(hasta - desde, ' '); };

  size_t i = 0;
  while (i < n) {
    if (i == 0 || !es_ident_ascii(i - 1)) {
      size_t j = i;
      if (es(j, 'b')) ++j;
      if (es(j, 'r')) {
        ++j;
        size_t k = 0;
        while (es(j, '#')) ++k, ++j;
        if (es(j, '"')) {
          size_t fin = n;
          for (size_t q = j + 1; q < n; ++q) {
            if (!es(q, '"')) continue;
            size_t h = 0;
            while (h < k && es(q + 1 + h, '#')) ++h;
            if (h == k) {
              fin = q + 1 + k;
              break;
            }
          }
          blanquear(i, fin);
          i = fin;
          continue;
        }
      }
    }
    if (es(i, '"')) {
      if (i > 0 && es(i - 1, '\'') && es(i + 1, '\'')) {
        copiar(i);
        ++i;
        continue;
      }
      size_t j = i + 1;
      while (j < n) {
        if (es(j, '\\')) {
          j += 2;
        } else if (es(j, '"')) {
          ++j;
          break;
        } else {
          ++j;
        }
      }
      j = std::min(j, n);
      blanquear(i, j);
      i = j;
      continue;
    }
    copiar(i);
    ++i;
  }
  return r;
}

// One line of Python or Dart with its strings and comments blanked and the
// expressions its strings interpolate kept. A line is read alone: what a
// string opened on an earlier line holds is cut off before it comes here
// (codigo_fuera_de_cadenas).
class SinCadenasInterpoladas {
 public:
  SinCadenasInterpoladas(std::string_view c, Sintaxis sintaxis)
      : c_(c), cs_(caracteres(c)), n_(cs_.size()), python_(sintaxis == Sintaxis::Python) {
    r_.reserve(c.size());
  }

  static constexpr size_t MAX_ANIDADAS = 16;

  std::string blanqueada() && {
    codigo(0, false);
    return std::move(r_);
  }

 private:
  // Where a string literal opens: its quote, and how its body reads.
  struct Apertura {
    size_t comilla;
    bool crudo;
    bool interpola;
  };

  bool es(size_t i, char x) const {
    return i < n_ && cs_[i].largo == 1 && cs_[i].primero == static_cast<unsigned char>(x);
  }
  bool es_ident(size_t i) const { return i < n_ && cs_[i].largo == 1 && es_byte_ident(cs_[i].primero); }
  bool es_comilla(size_t i) const { return es(i, '\'') || es(i, '"'); }
  void copiar(size_t i) { r_.append(c_.substr(cs_[i].inicio, cs_[i].largo)); }
  void blanquear(size_t desde, size_t hasta) {
    hasta = std::min(hasta, n_);
    if (hasta > desde) r_.append(hasta - desde, ' ');
  }

  // Code from `i` to the end of the line or, inside an interpolation, to the
  // "}" that closes it at depth 0 (its position is returned, nothing written).
  size_t codigo(size_t i, bool en_interpolacion) {
    size_t profundidad = 0;
    while (i < n_) {
      if (en_interpolacion && profundidad == 0 && es(i, '}')) return i;
      if (!en_interpolacion && (python_ ? es(i, '#') : es(i, '/') && es(i + 1, '/'))) {
        blanquear(i, n_);
        return n_;
      }
      if (!python_ && es(i, '/') && es(i + 1, '*')) {
        const size_t fin = fin_de_comentario(i);
        blanquear(i, fin);
        i = fin;
        continue;
      }
      if (const auto a = apertura(i)) {
        i = cadena(i, *a);
        continue;
      }
      if (es(i, '(') || es(i, '[') || es(i, '{')) ++profundidad;
      else if ((es(i, ')') || es(i, ']') || es(i, '}')) && profundidad > 0) --profundidad;
      copiar(i);
      ++i;
    }
    return n_;
  }

  // The character one past the end of the block comment that opens at `i`,
  // or the end of the line.
  size_t fin_de_comentario(size_t i) const {
    const size_t fin = fin_de_comentario_de_bloque(c_, cs_[i].inicio).value_or(c_.size());
    return static_cast<size_t>(
        std::partition_point(cs_.begin(), cs_.end(), [&](const Car& car) { return car.inicio < fin; }) - cs_.begin());
  }

  // A quote at `i`, or a string prefix that starts a word at `i` and is
  // followed by a quote.
  std::optional<Apertura> apertura(size_t i) const {
    if (es_comilla(i)) return Apertura{i, false, !python_};
    if (i > 0 && es_ident(i - 1)) return std::nullopt;
    std::string prefijo;
    size_t j = i;
    while (j < n_ && j - i < 2 && cs_[j].largo == 1 && std::isalpha(cs_[j].primero))
      prefijo.push_back(static_cast<char>(std::tolower(cs_[j++].primero)));
    if (prefijo.empty() || !es_comilla(j)) return std::nullopt;
    static constexpr std::array<std::string_view, 11> PREFIJOS_PYTHON{"r",  "u",  "b",  "f",  "t", "br",
                                                                      "rb", "fr", "rf", "tr", "rt"};
    const bool vale = python_ ? std::find(PREFIJOS_PYTHON.begin(), PREFIJOS_PYTHON.end(), prefijo) !=
                                    PREFIJOS_PYTHON.end()
                              : prefijo == "r";
    if (!vale) return std::nullopt;
    const bool crudo = prefijo.find('r') != std::string::npos;
    const bool interpola = python_ ? prefijo.find_first_of("ft") != std::string::npos : !crudo;
    return Apertura{j, crudo, interpola};
  }

  // The string from `i` (prefix included), blanked up to its closing quotes
  // or the end of the line; returns the position after it.
  size_t cadena(size_t i, Apertura a) {
    const char q = static_cast<char>(cs_[a.comilla].primero);
    const size_t largo = es(a.comilla + 1, q) && es(a.comilla + 2, q) ? 3 : 1;
    size_t j = a.comilla + largo;
    blanquear(i, j);
    // A Python raw string still cannot end at a quote after a backslash.
    const bool escapa = python_ || !a.crudo;
    // Strings nested deeper than real code nests them read as text, so that
    // a hostile line cannot exhaust the stack.
    if (anidadas_ >= MAX_ANIDADAS) a.interpola = false;
    while (j < n_) {
      if (escapa && es(j, '\\')) {
        blanquear(j, j + 2);
        j += 2;
        continue;
      }
      if (es(j, q) && (largo == 1 || (es(j + 1, q) && es(j + 2, q)))) {
        blanquear(j, j + largo);
        return j + largo;
      }
      if (a.interpola && python_) {
        if ((es(j, '{') && es(j + 1, '{')) || (es(j, '}') && es(j + 1, '}'))) {  // a literal brace
          blanquear(j, j + 2);
          j += 2;
          continue;
        }
        if (es(j, '{')) {
          j = interpolacion(j, 1);
          continue;
        }
      }
      if (a.interpola && !python_ && es(j, '$')) {
        if (es(j + 1, '{')) {
          j = interpolacion(j, 2);
          continue;
        }
        if (es_ident(j + 1) && !std::isdigit(cs_[j + 1].primero)) {  // `$name`
          blanquear(j, j + 1);
          ++j;
          while (es_ident(j)) copiar(j++);
          continue;
        }
      }
      blanquear(j, j + 1);
      ++j;
    }
    return n_;
  }

  // An interpolation whose opening takes `apertura` characters from `i`: its
  // delimiters blanked, its expression kept as code.
  size_t interpolacion(size_t i, size_t apertura) {
    blanquear(i, i + apertura);
    ++anidadas_;
    const size_t cierre = codigo(i + apertura, true);
    --anidadas_;
    blanquear(cierre, cierre + 1);
    return std::min(cierre + 1, n_);
  }

  std::string_view c_;
  std::vector<Car> cs_;
  size_t n_;
  bool python_;
  std::string r_;
  size_t anidadas_ = 0;  // interpolations open around the current position
};

// `ruta` ends in "." and the extension `e` (given without its dot).
bool con_extension(std::string_view ruta, std::string_view e) {
  return ruta.size() > e.size() && ruta.ends_with(e) && ruta[ruta.size() - e.size() - 1] == '.';
}

bool tiene_extension(std::span<const std::string_view> extensiones, std::string_view ruta) {
  return std::any_of(extensiones.begin(), extensiones.end(), [&](std::string_view e) { return con_extension(ruta, e); });
}

}  // namespace

Sintaxis sintaxis_de(std::string_view ruta) {
  static const kerlo_lengua::python::Python PYTHON;
  static const kerlo_lengua::dart::Dart DART;
  if (tiene_extension(PYTHON.extensiones(), ruta)) return Sintaxis::Python;
  if (tiene_extension(DART.extensiones(), ruta)) return Sintaxis::Dart;
  return Sintaxis::Rust;
}

bool es_fuente(const std::vector<std::string>& extensiones, std::string_view ruta) {
  if (extensiones.empty()) return ruta.ends_with(".rs");
  return std::any_of(extensiones.begin(), extensiones.end(),
                     [&](const std::string& e) { return con_extension(ruta, e); });
}

std::string sin_cadenas(std::string_view c, Sintaxis sintaxis) {
  if (sintaxis == Sintaxis::Rust) return sin_cadenas_rust(c);
  return SinCadenasInterpoladas(c, sintaxis).blanqueada();
}

std::string_view raiz_crate(std::string_view ruta) {
  for (std::string_view marca : {"/src/", "/tests/", "/examples/", "/benches/"}) {
    // At the start of the path the marker names the root crate's own folder.
    if (ruta.starts_with(marca.substr(1))) return {};
    const size_t p = ruta.find(marca);
    if (p != std::string_view::npos) return ruta.substr(0, p);
  }
  const size_t barra = ruta.rfind('/');
  return barra == std::string_view::npos ? std::string_view{} : ruta.substr(0, barra);
}

bool alcanza(const TandaDatos& datos, std::string_view declarante, std::string_view llamador,
             std::string_view visibilidad) {
  if (!datos.crate_por_archivo.empty()) {
    const auto d = datos.crate_por_archivo.find(std::string(declarante));
    const auto p = datos.crate_por_archivo.find(std::string(llamador));
    if (d != datos.crate_por_archivo.end() && p != datos.crate_por_archivo.end()) {
      if (d->second == p->second) return true;
      if (es_restringida(visibilidad)) return false;
      if (datos.consumidores_por_crate.empty()) return true;
      const auto c = datos.consumidores_por_crate.find(d->second);
      if (c == datos.consumidores_por_crate.end()) return true;
      return c->second.contains(p->second);
    }
  }
  if (!visibilidad.starts_with("pub(") || visibilidad.size() <= 3) return true;
  return raiz_crate(llamador) == raiz_crate(declarante);
}

bool importa_el_modulo(const TandaDatos& datos, std::string_view declarante, std::string_view llamador) {
  const auto d = datos.importado_como.find(std::string(declarante));
  if (d == datos.importado_como.end()) return true;
  const auto p = datos.imports_por_archivo.find(std::string(llamador));
  if (p == datos.imports_por_archivo.end()) return true;
  if (d->second.empty()) return true;
  return std::any_of(p->second.begin(), p->second.end(), [&](const std::string& m) { return d->second.contains(m); });
}

bool liga_el_nombre(const TandaDatos& datos, std::string_view llamador, std::string_view nombre) {
  const auto it = datos.ligaduras_por_archivo.find(std::string(llamador));
  return it != datos.ligaduras_por_archivo.end() && it->second.contains(std::string(nombre));
}

bool lo_compila_el_workspace(const TandaDatos& datos, std::string_view ruta) {
  const auto it = datos.crate_por_archivo.find(std::string(ruta));
  // Member entries may be glob patterns ("crates/*"), so membership is
  // matched, not looked up.
  return it != datos.crate_por_archivo.end() &&
         es_miembro_del_workspace(datos.miembros_workspace, it->second);
}

std::vector<std::string> callers_que_el_compilador_no_ve(const TandaDatos& datos,
                                                         const std::vector<std::string>& lineas) {
  std::vector<std::string> r;
  for (const auto& l : lineas)
    if (!lo_compila_el_workspace(datos, ruta_de(l))) r.push_back(l);
  return r;
}

namespace {

// The line declares or binds `n` and uses it nowhere through a receiver or
// a path: `let flag = o.flag();` binds one flag and calls another, and
// `fn flag(&self) -> bool { self.i.flag() }` declares one and calls
// another. The declared or bound occurrence itself is always bare (after a
// keyword, a type or the line's start), so only the others are weighed. `c`
// is the line's code as the rules read it, `sintaxis` its file's.
bool declara_o_liga_sin_uso(const TandaDatos& datos, const std::string& linea, std::string_view c, Sintaxis sintaxis,
                            std::string_view n, bool es_fn, const std::set<std::string>* modulo) {
  if (datos.declaraciones.archivos_vistos.contains(std::string(ruta_de(linea)))) {
    const auto liga = datos.declaraciones.declaran_o_ligan.find(std::string(n));
    if (liga == datos.declaraciones.declaran_o_ligan.end() || !liga->second.contains(linea)) return false;
  } else {
    const std::string_view t = recortar_inicio(c);
    // An impl header names the types it implements for, never a use here.
    if (t.starts_with("impl")) return true;
    if (!declara_rust(t, n) && !liga_rust(t, n)) return false;
  }
  return !usada_por_receptor_o_ruta(sin_cadenas(c, sintaxis), n, sintaxis, es_fn, modulo);
}

// The import names of the Python module whose own function the unit is;
// none for a method, for another language or when unknown.
const std::set<std::string>* modulo_python(const TandaDatos& datos, const FormaUnidad& forma,
                                           std::string_view declarante) {
  if (forma.nombre_de_consulta || sintaxis_de(declarante) != Sintaxis::Python) return nullptr;
  const auto it = datos.importado_como.find(std::string(declarante));
  return it == datos.importado_como.end() || it->second.empty() ? nullptr : &it->second;
}

}  // namespace

std::vector<std::string> callers_externos(const TandaDatos& datos, const FormaUnidad& forma, std::string_view clave) {
  std::vector<std::string> r;
  const std::string& n = nombre_de_consulta(forma);
  const auto entrada = datos.callers_por_nombre.find(n);
  if (entrada == datos.callers_por_nombre.end()) return r;
  const std::string_view declarante = ruta_de_clave(clave);
  const bool rompe_imports = rompe_sus_imports(datos, forma, clave);
  const bool es_fn = forma.tipo == TipoUnidad::Fn;
  const std::set<std::string>* modulo = modulo_python(datos, forma, declarante);

  for (const std::string& linea : entrada->second) {
    const std::string_view p = ruta_de(linea);
    if (!es_fuente(datos.extensiones_fuente, p)) continue;
    if (std::find(datos.evento.archivos.begin(), datos.evento.archivos.end(), p) != datos.evento.archivos.end()) continue;
    if (std::any_of(datos.renombres.begin(), datos.renombres.end(),
                    [&](const auto& par) { return par.second == p; }))
      continue;
    const Sintaxis sintaxis = sintaxis_de(p);
    const auto codigo = tras_comentarios_de_bloque(codigo_fuera_de_cadenas(datos, linea), sintaxis);
    if (!codigo || es_comentario(*codigo, sintaxis)) continue;
    const std::string_view c = *codigo;
    // An import of the unit breaks with it, whatever else the rules say of its line.
    if (rompe_imports && importa_del_declarante(datos, declarante, linea, n)) {
      if (alcanza(datos, declarante, p, forma.visibilidad)) r.push_back(linea);
      continue;
    }
    if (declara_o_liga_sin_uso(datos, linea, c, sintaxis, n, es_fn, modulo)) continue;
    const std::string s = sin_cadenas(c, sintaxis);
    if (!texto::aparece(s, n)) continue;
    if (es_fn && !usada_como_llamada_o_valor(s, n, sintaxis, modulo)) continue;
    if (!alcanza(datos, declarante, p, forma.visibilidad)) continue;
    if (!importa_el_modulo(datos, declarante, p)) continue;
    if (liga_el_nombre(datos, p, n) && !usada_por_receptor_o_ruta(s, n, sintaxis, es_fn, modulo)) continue;
    r.push_back(linea);
  }
  return r;
}

bool declara_item_de(const TandaDatos& datos, std::string_view nombre, std::string_view linea) {
  const std::string p(ruta_de(linea));
  if (datos.declaraciones.archivos_vistos.contains(p)) {
    const auto it = datos.declaraciones.declaran.find(std::string(nombre));
    return it != datos.declaraciones.declaran.end() && it->second.contains(std::string(linea));
  }
  std::string_view t = recortar_inicio(codigo_de(linea));
  if (t.starts_with("pub")) {
    if (t == "pub") return false;
    size_t tras = 3;
    if (t[3] == '(') {
      const size_t cierre = t.find(')', 3);
      if (cierre == std::string_view::npos || cierre + 1 >= t.size()) return false;
      tras = cierre + 1;
    }
    if (!es_blanco_o_tab(t[tras])) return false;
    t = recortar_inicio(t.substr(tras));
  }
  static constexpr std::array<std::string_view, 4> SALTADAS{"async", "unsafe", "extern", "default"};
  static constexpr std::array<std::string_view, 8> CLAVES{"fn",    "mod",   "enum",   "type",
                                                          "trait", "union", "struct", "static"};
  for (;;) {
    size_t fin = 0;
    while (fin < t.size() && !es_blanco_o_tab(t[fin])) ++fin;
    const std::string_view palabra = t.substr(0, fin);
    const std::string_view resto = recortar_inicio(t.substr(fin));
    if (std::find(SALTADAS.begin(), SALTADAS.end(), palabra) != SALTADAS.end()) {
      t = resto;
      continue;
    }
    if (palabra == "const") {
      t = resto;
      if (resto.starts_with("fn")) continue;
      break;
    }
    if (!palabra.empty() && std::find(CLAVES.begin(), CLAVES.end(), palabra) != CLAVES.end()) {
      t = resto;
      break;
    }
    return false;
  }
  return empieza_con_nombre(t, nombre);
}

uint64_t df_del_nombre(const TandaDatos& datos, std::string_view nombre) {
  const auto it = datos.callers_por_nombre.find(std::string(nombre));
  if (it == datos.callers_por_nombre.end()) return 0;
  std::set<std::string_view> rutas;
  for (const auto& l : it->second) {
    const std::string_view p = ruta_de(l);
    if (es_fuente(datos.extensiones_fuente, p) && declara_item_de(datos, nombre, l)) rutas.insert(p);
  }
  return rutas.size();
}

}  // namespace kerlo_f0::detectar::dt2
