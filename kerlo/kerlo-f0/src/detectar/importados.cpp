#include "detectar/importados.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <string>

#include <kerlo_lengua/python.hpp>

#include "detectar/dt2_reglas.hpp"
#include "detectar/texto.hpp"

namespace kerlo_f0::detectar::dt2 {
namespace {

using texto::es_blanco_o_tab;
using texto::es_byte_ident;
using texto::recortar;
using texto::recortar_inicio;

// The tokens of a use tree: identifiers (raw ones included), "::", "{",
// "}", ",", "*"; anything else ends the tree.
std::vector<std::string_view> fichas_de_use(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (std::isspace(b)) {
      ++i;
    } else if (s.substr(i, 2) == "::") {
      out.push_back(s.substr(i, 2));
      i += 2;
    } else if (b == '{' || b == '}' || b == ',' || b == '*') {
      out.push_back(s.substr(i, 1));
      ++i;
    } else if (es_byte_ident(b) || b >= 0x80 || (b == 'r' && s.substr(i, 2) == "r#")) {
      size_t j = i + (s.substr(i, 2) == "r#" ? 2 : 0);
      while (j < s.size() && (es_byte_ident(static_cast<unsigned char>(s[j])) || static_cast<unsigned char>(s[j]) >= 0x80))
        ++j;
      out.push_back(s.substr(i, j - i));
      i = j;
    } else {
      break;
    }
  }
  return out;
}

bool es_palabra(std::string_view f) { return !f.empty() && f != "::" && f != "{" && f != "}" && f != "," && f != "*"; }

std::string unir_ruta(const std::vector<std::string_view>& segmentos) {
  std::string r;
  for (size_t k = 0; k < segmentos.size(); ++k) {
    if (k) r += "::";
    r += segmentos[k];
  }
  return r;
}

// One use tree from fichas[i], under the path `prefijo`.
void arbol_de_use(const std::vector<std::string_view>& fichas, size_t& i, std::vector<std::string_view> prefijo,
                  std::vector<std::pair<std::string, std::string>>& out) {
  while (i < fichas.size()) {
    const std::string_view f = fichas[i];
    if (f == "::") {
      ++i;
    } else if (f == "*") {
      ++i;
      return;
    } else if (f == "{") {
      ++i;
      while (i < fichas.size() && fichas[i] != "}") {
        arbol_de_use(fichas, i, prefijo, out);
        if (i < fichas.size() && fichas[i] == ",") ++i;
        else if (i < fichas.size() && fichas[i] != "}") return;  // not a use tree
      }
      if (i < fichas.size()) ++i;
      return;
    } else if (es_palabra(f)) {
      ++i;
      if (i < fichas.size() && fichas[i] == "::") {
        prefijo.push_back(f);
        continue;
      }
      if (f != "self") out.emplace_back(unir_ruta(prefijo), std::string(f));
      if (i + 1 < fichas.size() && fichas[i] == "as" && es_palabra(fichas[i + 1])) i += 2;
      return;
    } else {
      return;
    }
  }
}

// The use tree of a line that begins a use declaration ("use", "pub use",
// "pub(...) use"), or none.
std::optional<std::string_view> arbol_tras_use(std::string_view t) {
  t = recortar_inicio(t);
  if (t.starts_with("pub(")) {
    const size_t cierre = t.find(')');
    if (cierre == std::string_view::npos) return std::nullopt;
    t = recortar_inicio(t.substr(cierre + 1));
  } else if (t.starts_with("pub") && t.size() > 3 && es_blanco_o_tab(t[3])) {
    t = recortar_inicio(t.substr(3));
  }
  if (!t.starts_with("use") || t.size() == 3 || !es_blanco_o_tab(t[3])) return std::nullopt;
  t = t.substr(4);
  return t.substr(0, t.find(';'));
}

// A line without its "//" comment (a use tree holds no string).
std::string_view sin_comentario(std::string_view l) {
  const size_t p = l.find("//");
  return p == std::string_view::npos ? l : l.substr(0, p);
}

// The module path of a Rust file inside its crate ("src/a/b.rs" and
// "src/a/b/mod.rs" are a::b, "src/lib.rs" the root), with its crate; none
// for a file of no crate, outside "src/" or of a binary.
struct ModuloRust {
  std::string_view crate;
  std::vector<std::string_view> ruta;
  bool de_src = false;
};

std::optional<ModuloRust> modulo_rust(const TandaDatos& datos, std::string_view archivo) {
  const auto it = datos.crate_por_archivo.find(std::string(archivo));
  if (it == datos.crate_por_archivo.end()) return std::nullopt;
  ModuloRust m{.crate = it->second, .ruta = {}, .de_src = false};
  std::string_view rel = archivo;
  if (!m.crate.empty()) {
    if (!rel.starts_with(m.crate) || rel.size() <= m.crate.size() || rel[m.crate.size()] != '/') return std::nullopt;
    rel.remove_prefix(m.crate.size() + 1);
  }
  if (!rel.starts_with("src/") || !rel.ends_with(".rs")) return m;
  rel = rel.substr(4, rel.size() - 7);
  size_t i = 0;
  while (i <= rel.size()) {
    size_t fin = std::min(rel.find('/', i), rel.size());
    m.ruta.push_back(rel.substr(i, fin - i));
    i = fin + 1;
  }
  if (m.ruta.front() == "bin") return m;
  if (m.ruta.back() == "mod") m.ruta.pop_back();
  if (m.ruta.size() == 1 && (m.ruta[0] == "lib" || m.ruta[0] == "main")) m.ruta.clear();
  m.de_src = true;
  return m;
}

// Whether a use path written in `llamador` names the module `declarante` is.
bool nombra_el_modulo_rust(const TandaDatos& datos, std::string_view ruta, std::string_view llamador,
                           std::string_view declarante) {
  const auto d = modulo_rust(datos, declarante);
  const auto p = modulo_rust(datos, llamador);
  if (!d || !d->de_src || !p) return false;
  std::vector<std::string_view> segmentos;
  for (size_t i = 0; i <= ruta.size();) {
    const size_t fin = std::min(ruta.find("::", i), ruta.size());
    if (fin > i) segmentos.push_back(ruta.substr(i, fin - i));
    i = fin + 2;
  }
  const bool mismo_crate = d->crate == p->crate;
  std::vector<std::string_view> absoluta;
  const std::string_view primero = segmentos.empty() ? std::string_view{} : segmentos.front();
  if (primero == "crate" || primero == "self" || primero == "super") {
    if (!mismo_crate || !p->de_src) return false;
    size_t k = 1;
    if (primero == "crate") {
      absoluta.clear();
    } else {
      absoluta = p->ruta;
      if (primero == "super") {
        if (absoluta.empty()) return false;
        absoluta.pop_back();
        for (; k < segmentos.size() && segmentos[k] == "super"; ++k) {
          if (absoluta.empty()) return false;
          absoluta.pop_back();
        }
      }
    }
    absoluta.insert(absoluta.end(), segmentos.begin() + static_cast<std::ptrdiff_t>(k), segmentos.end());
  } else if (mismo_crate && p->de_src) {
    // Inside the crate a bare path starts at the module that writes it.
    absoluta = p->ruta;
    absoluta.insert(absoluta.end(), segmentos.begin(), segmentos.end());
  } else {
    // Elsewhere it starts with the name of a crate the caller depends on;
    // that the caller reaches the declaring crate is told by `alcanza`.
    if (segmentos.empty()) return false;
    absoluta.assign(segmentos.begin() + 1, segmentos.end());
  }
  return absoluta == d->ruta;
}

// A Python line that is a whole "from m import a, b" on its own.
std::optional<ImportDeCaller> from_de_linea(std::string_view codigo, std::string_view ruta) {
  static const kerlo_lengua::python::Python PYTHON;
  std::string_view t = recortar(codigo.substr(0, codigo.find('#')));
  if (!t.starts_with("from") || t.size() < 5 || !es_blanco_o_tab(t[4])) return std::nullopt;
  t = recortar_inicio(t.substr(5));
  size_t fin = 0;
  while (fin < t.size() && !es_blanco_o_tab(t[fin])) ++fin;
  const std::string_view modulo = t.substr(0, fin);
  t = recortar_inicio(t.substr(fin));
  if (!t.starts_with("import") || t.size() < 7 || !es_blanco_o_tab(t[6])) return std::nullopt;
  t = recortar(t.substr(7));
  if (t.starts_with('(')) t.remove_prefix(1);
  if (t.ends_with(')')) t.remove_suffix(1);
  ImportDeCaller out;
  const std::string normal = PYTHON.normalizar_import(modulo, std::filesystem::path(std::string(ruta)));
  for (size_t i = 0; i <= t.size();) {
    const size_t coma = std::min(t.find(',', i), t.size());
    const std::string_view pieza = recortar(t.substr(i, coma - i));
    size_t n = 0;
    while (n < pieza.size() && es_byte_ident(static_cast<unsigned char>(pieza[n]))) ++n;
    if (n > 0) out.nombres.emplace_back(normal, std::string(pieza.substr(0, n)));
    i = coma + 1;
  }
  return out;
}

}  // namespace

std::optional<uint64_t> numero_de(std::string_view linea) {
  size_t a = linea.find(':');
  if (a == std::string_view::npos) return std::nullopt;
  a = linea.find(':', a + 1);
  if (a == std::string_view::npos) return std::nullopt;
  const size_t b = linea.find(':', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  uint64_t n = 0;
  const auto r = std::from_chars(linea.data() + a + 1, linea.data() + b, n);
  if (r.ec != std::errc{} || r.ptr != linea.data() + b) return std::nullopt;
  return n;
}

std::vector<std::pair<std::string, std::string>> nombres_de_use(std::string_view arbol) {
  std::vector<std::pair<std::string, std::string>> out;
  const auto fichas = fichas_de_use(arbol);
  size_t i = 0;
  arbol_de_use(fichas, i, {}, out);
  return out;
}

std::vector<ImportDeCaller> usos_de_rust(std::string_view texto) {
  std::vector<ImportDeCaller> out;
  std::string arbol;
  uint64_t numero = 0, primera = 0;
  bool dentro = false;
  for (size_t ini = 0; ini < texto.size();) {
    size_t fin = texto.find('\n', ini);
    if (fin == std::string_view::npos) fin = texto.size();
    std::string_view l = sin_comentario(texto.substr(ini, fin - ini));
    ini = fin + 1;
    ++numero;
    if (!dentro) {
      const auto tras = arbol_tras_use(l);
      if (!tras) continue;
      dentro = true;
      primera = numero;
      arbol.clear();
      l = l.substr(static_cast<size_t>(tras->data() - l.data()));
    }
    const size_t pyc = l.find(';');
    arbol.append(l.substr(0, pyc));
    arbol.push_back(' ');
    if (pyc != std::string_view::npos) {
      out.push_back({.primera = primera, .ultima = numero, .nombres = nombres_de_use(arbol)});
      dentro = false;
    }
  }
  return out;
}

bool rompe_sus_imports(const TandaDatos& datos, const FormaUnidad& forma, std::string_view clave) {
  if (forma.nombre_de_consulta) return false;
  const std::string_view archivo = ruta_de_clave(clave);
  for (const auto& despues : datos.formas_despues)
    if (despues.archivo == archivo)
      for (const auto& f : despues.formas)
        if (f.nombre == forma.nombre) return false;
  return true;
}

bool importa_del_declarante(const TandaDatos& datos, std::string_view declarante, std::string_view linea,
                            std::string_view nombre) {
  const std::string_view p = ruta_de(linea);
  const Sintaxis sintaxis = sintaxis_de(p);
  if (sintaxis == Sintaxis::Dart) return false;
  const std::string_view c = codigo_de(linea);
  const auto numero = numero_de(linea);
  if (!numero) return false;
  // A file read gives its statements whole; another is read by this line.
  std::vector<ImportDeCaller> sola;
  const std::vector<ImportDeCaller>* sentencias = &sola;
  const auto leido = datos.imports_de_nombres.find(std::string(p));
  if (leido != datos.imports_de_nombres.end()) {
    sentencias = &leido->second;
  } else if (sintaxis == Sintaxis::Python) {
    if (auto s = from_de_linea(c, p)) {
      s->primera = s->ultima = *numero;
      sola.push_back(std::move(*s));
    }
  } else if (const auto arbol = arbol_tras_use(c)) {
    sola.push_back({.primera = *numero, .ultima = *numero, .nombres = nombres_de_use(*arbol)});
  }
  const auto modulos = datos.importado_como.find(std::string(declarante));
  for (const auto& s : *sentencias) {
    if (*numero < s.primera || *numero > s.ultima) continue;
    for (const auto& [modulo, n] : s.nombres) {
      if (n != nombre) continue;
      const bool del_declarante =
          sintaxis == Sintaxis::Python
              ? modulos != datos.importado_como.end() && modulos->second.contains(modulo)
              : nombra_el_modulo_rust(datos, modulo, p, declarante);
      // The name on this line itself, not in a comment or a string of it.
      if (del_declarante) return texto::aparece(sin_cadenas(c, sintaxis), nombre);
    }
  }
  return false;
}

std::string_view codigo_fuera_de_cadenas(const TandaDatos& datos, std::string_view linea) {
  const std::string_view c = codigo_de(linea);
  const auto archivo = datos.en_cadena_por_archivo.find(std::string(ruta_de(linea)));
  if (archivo == datos.en_cadena_por_archivo.end()) return c;
  const auto numero = numero_de(linea);
  if (!numero) return c;
  const auto en = archivo->second.find(*numero);
  if (en == archivo->second.end()) return c;
  return c.substr(static_cast<size_t>(std::min<uint64_t>(en->second, c.size())));
}

}  // namespace kerlo_f0::detectar::dt2
