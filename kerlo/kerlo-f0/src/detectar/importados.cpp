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

// One name a use tree takes: the path before it as written, the name, and
// the name it is bound to (empty for "_").
struct Tomado {
  std::string modulo, nombre, local;
};

// The names of one use tree, read in one pass. The path so far is one text
// that each "{" marks and each "," or "}" cuts back to its mark, so a tree
// nested thousands deep costs its length, not its depth squared, and no
// stack frame per level.
std::vector<Tomado> tomados_de_use(std::string_view arbol) {
  const std::vector<std::string_view> fichas = fichas_de_use(arbol);
  const size_t n = fichas.size();
  std::vector<Tomado> out;
  std::string ruta;
  std::vector<size_t> grupos;  // the length of `ruta` at each open "{"
  size_t i = 0;
  // After one tree: on to the next one of its group (true), or done.
  auto tras_un_arbol = [&] {
    while (!grupos.empty() && i < n) {
      if (fichas[i] == ",") {
        ++i;
        ruta.resize(grupos.back());
        if (i < n && fichas[i] == "}") continue;  // a trailing comma
        return true;
      }
      if (fichas[i] != "}") return false;  // not a use tree
      ++i;
      ruta.resize(grupos.back());
      grupos.pop_back();
    }
    return false;
  };
  while (i < n) {
    const std::string_view f = fichas[i];
    if (f == "::") {
      ++i;
    } else if (f == "{") {
      grupos.push_back(ruta.size());
      ++i;
    } else if (f == "}") {  // an empty group
      if (!tras_un_arbol()) break;
    } else if (f == "*") {
      ++i;
      if (!tras_un_arbol()) break;
    } else if (es_palabra(f)) {
      ++i;
      if (i < n && fichas[i] == "::") {
        if (!ruta.empty()) ruta += "::";
        ruta += f;
        continue;
      }
      std::string local(f);
      if (i + 1 < n && fichas[i] == "as" && es_palabra(fichas[i + 1])) {
        local = fichas[i + 1] == "_" ? std::string() : std::string(fichas[i + 1]);
        i += 2;
      }
      if (f != "self") out.push_back({ruta, std::string(f), std::move(local)});
      if (!tras_un_arbol()) break;
    } else {
      break;
    }
  }
  return out;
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

ImportLeido leido_de(uint64_t primera, uint64_t ultima, std::vector<Tomado> tomados) {
  ImportLeido s{.sentencia = {.primera = primera, .ultima = ultima, .nombres = {}}, .locales = {}};
  s.sentencia.nombres.reserve(tomados.size());
  s.locales.reserve(tomados.size());
  for (auto& t : tomados) {
    s.sentencia.nombres.emplace_back(std::move(t.modulo), std::move(t.nombre));
    s.locales.push_back(std::move(t.local));
  }
  return s;
}

// The non-empty segments of a path between its separators ("::" in Rust).
std::vector<std::string_view> segmentos_de(std::string_view ruta, std::string_view separador = "::") {
  std::vector<std::string_view> segmentos;
  for (size_t i = 0; i <= ruta.size();) {
    const size_t fin = std::min(ruta.find(separador, i), ruta.size());
    if (fin > i) segmentos.push_back(ruta.substr(i, fin - i));
    i = fin + separador.size();
  }
  return segmentos;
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

// Whether code of crate `desde` writes `nombre` for crate `hacia`. A crate
// whose manifests were not read is not judged: any name may be its.
bool nombra_al_crate(const TandaDatos& datos, std::string_view desde, std::string_view hacia, std::string_view nombre) {
  const auto de = datos.nombres_de_crates.find(std::string(desde));
  if (de == datos.nombres_de_crates.end()) return true;
  const auto a = de->second.find(std::string(hacia));
  return a != de->second.end() && a->second.contains(std::string(nombre));
}

// Whether a use path written in `llamador` names the module `declarante` is.
bool nombra_el_modulo_rust(const TandaDatos& datos, std::string_view ruta, std::string_view llamador,
                           std::string_view declarante) {
  const auto d = modulo_rust(datos, declarante);
  const auto p = modulo_rust(datos, llamador);
  if (!d || !d->de_src || !p) return false;
  const std::vector<std::string_view> segmentos = segmentos_de(ruta);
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
    // Elsewhere it starts with the declaring crate's name as the caller's
    // crate knows it; that the caller reaches that crate is told by `alcanza`.
    if (segmentos.empty() || !nombra_al_crate(datos, p->crate, d->crate, primero)) return false;
    absoluta.assign(segmentos.begin() + 1, segmentos.end());
  }
  return absoluta == d->ruta;
}

// Whether a Rust use path written in `llamador` may lead to an item of the
// declaring crate through re-exports (a crate root's `pub use m::*` names no
// item), which no path's text rules out: it starts in the declaring crate,
// in a crate that depends on it, or in a module of the caller's crate when
// that crate does. Only a path into another crate (the standard library's
// included) is known to name something else.
bool puede_reexportarla(const TandaDatos& datos, std::string_view ruta, std::string_view llamador,
                        std::string_view declarante) {
  const auto d = modulo_rust(datos, declarante);
  const auto p = modulo_rust(datos, llamador);
  if (!d || !p) return true;
  auto la_alcanza = [&](std::string_view crate) {
    if (crate == d->crate) return true;
    const auto consumidores = datos.consumidores_por_crate.find(std::string(d->crate));
    return consumidores == datos.consumidores_por_crate.end() || consumidores->second.contains(std::string(crate));
  };
  const std::vector<std::string_view> segmentos = segmentos_de(ruta);
  if (segmentos.empty()) return true;
  const std::string_view primero = segmentos.front();
  if (primero == "std" || primero == "core" || primero == "alloc") return false;
  if (primero != "crate" && primero != "self" && primero != "super") {
    const auto conocidos = datos.nombres_de_crates.find(std::string(p->crate));
    if (conocidos == datos.nombres_de_crates.end()) return true;
    for (const auto& [crate, nombres] : conocidos->second)
      if (nombres.contains(std::string(primero))) return la_alcanza(crate);
  }
  // A path inside the caller's own crate.
  return la_alcanza(p->crate);
}

// The folders of a Python module's path, the file's own name last without
// its extension ("pkg/a/__init__.py" is pkg, a).
std::vector<std::string_view> segmentos_python(std::string_view archivo) {
  for (std::string_view fin : {"/__init__.py", "/__init__.pyi", ".py", ".pyi"})
    if (archivo.ends_with(fin)) {
      archivo.remove_suffix(fin.size());
      break;
    }
  return segmentos_de(archivo, "/");
}

// Whether the dotted `modulo` is the file's own module from some folder
// above it on ("pkg.a" and "src.pkg.a" for "src/pkg/a.py"), never a package
// that holds it.
bool es_su_modulo(std::string_view modulo, std::string_view archivo) {
  const std::vector<std::string_view> propios = segmentos_python(archivo);
  std::vector<std::string_view> escritos;
  for (size_t i = 0; i <= modulo.size();) {
    const size_t fin = std::min(modulo.find('.', i), modulo.size());
    escritos.push_back(modulo.substr(i, fin - i));
    i = fin + 1;
  }
  return !modulo.empty() && escritos.size() <= propios.size() &&
         std::equal(escritos.rbegin(), escritos.rend(), propios.rbegin());
}

// Whether the dotted `modulo` names the declaring module itself, under one
// of the names it is imported by.
bool nombra_el_modulo_python(const TandaDatos& datos, std::string_view modulo, std::string_view declarante) {
  const auto como = datos.importado_como.find(std::string(declarante));
  if (como == datos.importado_como.end() || !como->second.contains(std::string(modulo))) return false;
  if (es_su_modulo(modulo, declarante)) return true;
  // Callers at the parent name a moved file by its old path.
  const auto vieja = datos.renombres.find(std::string(declarante));
  return vieja != datos.renombres.end() && es_su_modulo(modulo, vieja->second);
}

// Whether the dotted `modulo` is a package or module of the tree whose own
// statements take `nombre` from the declaring module (by name, or with a
// star for a public name), directly or through further such modules. Its
// file is looked for under each folder above the declaring file, among the
// files read; each module is looked at once, so a cycle ends.
bool lo_reexporta(const TandaDatos& datos, std::string_view modulo, std::string_view nombre,
                  std::string_view declarante) {
  std::vector<std::string> pendientes{std::string(modulo)};
  std::set<std::string> vistos{std::string(modulo)};
  while (!pendientes.empty()) {
    std::string camino = std::move(pendientes.back());
    pendientes.pop_back();
    if (camino.empty()) continue;
    std::replace(camino.begin(), camino.end(), '.', '/');
    for (size_t raiz = 0;; ++raiz) {
      const std::string_view base = declarante.substr(0, raiz);
      for (std::string_view fin : {"/__init__.py", ".py", "/__init__.pyi", ".pyi"}) {
        const std::string archivo = std::string(base) + camino + std::string(fin);
        if (archivo == declarante) continue;
        const auto leido = datos.imports_de_nombres.find(archivo);
        if (leido == datos.imports_de_nombres.end()) continue;
        for (const auto& s : leido->second)
          for (const auto& [de, n] : s.nombres) {
            if (n != nombre && (n != "*" || nombre.starts_with('_'))) continue;
            if (nombra_el_modulo_python(datos, de, declarante)) return true;
            if (vistos.insert(de).second) pendientes.push_back(de);
          }
      }
      raiz = declarante.find('/', raiz);
      if (raiz == std::string_view::npos) break;
    }
  }
  return false;
}

// A Python "from m import a, b" statement's text: its module as written
// and what it binds.
struct FromLeido {
  std::string modulo;
  std::vector<std::pair<std::string, std::string>> locales;
};

std::optional<FromLeido> leer_from(std::string_view sentencia) {
  // Comments and line breaks (with their backslashes) out, one line left.
  std::string plano;
  plano.reserve(sentencia.size());
  for (size_t ini = 0; ini < sentencia.size();) {
    size_t fin = std::min(sentencia.find('\n', ini), sentencia.size());
    std::string_view l = sentencia.substr(ini, fin - ini);
    l = l.substr(0, l.find('#'));
    l = recortar(l);
    if (l.ends_with('\\')) l.remove_suffix(1);
    plano.append(l);
    plano.push_back(' ');
    ini = fin + 1;
  }
  std::string_view t = recortar(std::string_view(plano));
  if (!t.starts_with("from") || t.size() < 5 || !es_blanco_o_tab(t[4])) return std::nullopt;
  t = recortar_inicio(t.substr(5));
  size_t fin = 0;
  while (fin < t.size() && !es_blanco_o_tab(t[fin])) ++fin;
  FromLeido out{.modulo = std::string(t.substr(0, fin)), .locales = {}};
  t = recortar_inicio(t.substr(fin));
  if (!t.starts_with("import") || t.size() < 7 || !es_blanco_o_tab(t[6])) return std::nullopt;
  t = recortar(t.substr(7, t.find(';') == std::string_view::npos ? std::string_view::npos : t.find(';') - 7));
  if (t.starts_with('(')) t.remove_prefix(1);
  if (t.ends_with(')')) t.remove_suffix(1);
  auto palabra = [](std::string_view& x) {
    x = recortar_inicio(x);
    size_t n = 0;
    while (n < x.size() && es_byte_ident(static_cast<unsigned char>(x[n]))) ++n;
    const std::string_view w = x.substr(0, n);
    x.remove_prefix(n);
    return w;
  };
  for (size_t i = 0; i <= t.size();) {
    const size_t coma = std::min(t.find(',', i), t.size());
    std::string_view pieza = recortar(t.substr(i, coma - i));
    i = coma + 1;
    if (pieza == "*") {
      out.locales.emplace_back("*", "");
      continue;
    }
    const std::string_view nombre = palabra(pieza);
    if (nombre.empty()) continue;
    std::string_view local = nombre;
    if (palabra(pieza) == "as") local = palabra(pieza);
    out.locales.emplace_back(std::string(nombre), std::string(local));
  }
  return out;
}

// A Python line that is a whole "from m import a, b" on its own.
std::optional<ImportDeCaller> from_de_linea(std::string_view codigo, std::string_view ruta) {
  static const kerlo_lengua::python::Python PYTHON;
  auto leido = leer_from(codigo);
  if (!leido) return std::nullopt;
  ImportDeCaller out;
  const std::string normal = PYTHON.normalizar_import(leido->modulo, std::filesystem::path(std::string(ruta)));
  for (auto& [nombre, local] : leido->locales) out.nombres.emplace_back(normal, std::move(nombre));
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
  for (auto& t : tomados_de_use(arbol)) out.emplace_back(std::move(t.modulo), std::move(t.nombre));
  return out;
}

std::vector<ImportLeido> usos_leidos_de_rust(std::string_view texto) {
  std::vector<ImportLeido> out;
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
      out.push_back(leido_de(primera, numero, tomados_de_use(arbol)));
      dentro = false;
    }
  }
  return out;
}

std::vector<ImportDeCaller> usos_de_rust(std::string_view texto) {
  std::vector<ImportDeCaller> out;
  for (auto& u : usos_leidos_de_rust(texto)) out.push_back(std::move(u.sentencia));
  return out;
}

std::optional<std::vector<std::pair<std::string, std::string>>> locales_de_from(std::string_view sentencia) {
  auto leido = leer_from(sentencia);
  if (!leido) return std::nullopt;
  return std::move(leido->locales);
}

bool es_item_de_modulo(const TandaDatos& datos, const FormaUnidad& forma, std::string_view clave) {
  if (forma.nombre_de_consulta) return false;
  const std::string_view archivo = ruta_de_clave(clave);
  bool en_impl = false;
  for (const auto& antes : datos.formas_antes) {
    if (antes.archivo != archivo) continue;
    for (size_t k = 0; k < antes.formas.size(); ++k) {
      if (antes.formas[k].nombre != forma.nombre) continue;
      if (!std::binary_search(antes.en_impl.begin(), antes.en_impl.end(), k)) return true;
      en_impl = true;
    }
  }
  return !en_impl;
}

bool rompe_sus_imports(const TandaDatos& datos, const FormaUnidad& forma, std::string_view clave) {
  if (!es_item_de_modulo(datos, forma, clave)) return false;
  const std::string_view archivo = ruta_de_clave(clave);
  for (const auto& despues : datos.formas_despues)
    if (despues.archivo == archivo)
      for (const auto& f : despues.formas)
        if (f.nombre == forma.nombre) return false;
  return true;
}

bool toma_del_declarante(const TandaDatos& datos, std::string_view archivo, std::string_view modulo,
                         std::string_view nombre, std::string_view declarante) {
  switch (sintaxis_de(archivo)) {
    case Sintaxis::Python:
      return nombra_el_modulo_python(datos, modulo, declarante) || lo_reexporta(datos, modulo, nombre, declarante);
    case Sintaxis::Rust:
      return nombra_el_modulo_rust(datos, modulo, archivo, declarante);
    case Sintaxis::Dart:
      break;
  }
  return false;
}

bool importa_del_declarante(const TandaDatos& datos, std::string_view declarante, std::string_view linea,
                            std::string_view nombre) {
  const std::string_view p = ruta_de(linea);
  const Sintaxis sintaxis = sintaxis_de(p);
  if (sintaxis == Sintaxis::Dart) return false;
  const std::string_view c = codigo_de(linea);
  const auto numero = numero_de(linea);
  if (!numero) return false;
  // A file read gives its statements whole, in file order: the line's own
  // is found by its number. Another file is read by this line alone.
  std::optional<ImportDeCaller> sola;
  const ImportDeCaller* sentencia = nullptr;
  const auto leido = datos.imports_de_nombres.find(std::string(p));
  if (leido != datos.imports_de_nombres.end()) {
    const auto& todas = leido->second;
    const auto tras = std::upper_bound(todas.begin(), todas.end(), *numero,
                                       [](uint64_t n, const ImportDeCaller& s) { return n < s.primera; });
    if (tras != todas.begin() && *numero <= std::prev(tras)->ultima) sentencia = &*std::prev(tras);
  } else if (sintaxis == Sintaxis::Python) {
    sola = from_de_linea(c, p);
  } else if (const auto arbol = arbol_tras_use(c)) {
    sola = ImportDeCaller{.primera = *numero, .ultima = *numero, .nombres = nombres_de_use(*arbol)};
  }
  if (sola) sentencia = &*sola;
  if (!sentencia) return false;
  for (const auto& [modulo, n] : sentencia->nombres) {
    if (n != nombre || !toma_del_declarante(datos, p, modulo, nombre, declarante)) continue;
    // The name on this line itself, not in a comment or a string of it.
    return texto::aparece(sin_cadenas(c, sintaxis), nombre);
  }
  return false;
}

UnidadesPorNombre unidades_por_nombre(const TandaDatos& datos,
                                      std::span<const std::pair<std::string, const FormaUnidad*>> unidades) {
  UnidadesPorNombre out;
  for (const auto& [clave, forma] : unidades) {
    const std::string& nombre = forma->nombre_de_consulta ? *forma->nombre_de_consulta : forma->nombre;
    out[nombre].push_back({.declarante = std::string(ruta_de_clave(clave)),
                           .de_modulo = es_item_de_modulo(datos, *forma, clave)});
  }
  return out;
}

std::set<std::string> ligados_por_imports(const TandaDatos& datos, std::string_view archivo,
                                          const std::vector<ImportLeido>& imports, const UnidadesPorNombre& unidades) {
  std::set<std::string> ajenos, propios;
  const bool rust = sintaxis_de(archivo) == Sintaxis::Rust;
  for (const auto& imp : imports)
    for (size_t k = 0; k < imp.sentencia.nombres.size() && k < imp.locales.size(); ++k) {
      const std::string& local = imp.locales[k];
      const auto del_nombre = unidades.find(local);
      if (local.empty() || del_nombre == unidades.end()) continue;
      const auto& [modulo, nombre] = imp.sentencia.nombres[k];
      const bool la_toma =
          std::any_of(del_nombre->second.begin(), del_nombre->second.end(), [&](const UnidadJuzgada& u) {
            if (rust && puede_reexportarla(datos, modulo, archivo, u.declarante)) return true;
            return nombre == local && u.de_modulo && toma_del_declarante(datos, archivo, modulo, nombre, u.declarante);
          });
      (la_toma ? propios : ajenos).insert(local);
    }
  for (const auto& n : propios) ajenos.erase(n);
  return ajenos;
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
