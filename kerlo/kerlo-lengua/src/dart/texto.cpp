// Dart operations over plain text and references: wire marks, imports,
// tests, additive signatures and the line tests.
#include <kerlo_lengua/dart.hpp>
#include "dart/dart_interno.hpp"
#include <kerlo_lengua/archivo.hpp>

#include <algorithm>
#include <array>

#include "nodos.hpp"

namespace kerlo_lengua::dart {

namespace {

constexpr std::array<std::string_view, 1> EXTENSIONES{"dart"};

constexpr std::array<std::string_view, 11> MARCAS{
    "jsonDecode",    "jsonEncode", "json.decode", "json.encode", ".fromJson",  ".toJson",
    "Hive.",         ".box<",      "writeToBuffer", "fromBuffer", "utf8.decode"};

// The keyed formats are the first six marks.
constexpr std::span<const std::string_view> MARCAS_CON_CLAVES{MARCAS.data(), 6};

bool es_palabra(char32_t c) { return es_alfanumerico(c) || c == U'_'; }

bool es_ascii_de_palabra(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// First word of a text (up to a space or tab) and the rest, start trimmed.
std::pair<std::string_view, std::string_view> palabra(std::string_view t) {
  const std::size_t fin = t.find_first_of(" \t");
  if (fin == std::string_view::npos) return {t, {}};
  return {t.substr(0, fin), recortar_inicio(t.substr(fin))};
}

bool es_identificador_simple(std::string_view t) {
  if (t.empty()) return false;
  std::size_t i = 0;
  while (i < t.size()) {
    auto [c, n] = decodificar(t, i);
    if (!(es_palabra(c) || c == U'$')) return false;
    i += n;
  }
  return true;
}

bool es_de_identificador(char32_t c) { return es_palabra(c) || c == U'$'; }

// Where the run of identifier characters that ends the text begins (the
// text's size when it ends with none).
std::size_t inicio_de_la_ultima_palabra(std::string_view t) {
  // Back over the bytes a word may hold, then forward over that stretch
  // alone, so a long line costs no more than its last word.
  std::size_t desde = t.size();
  while (desde > 0 && (es_ascii_de_palabra(t[desde - 1]) || t[desde - 1] == '$' ||
                       static_cast<unsigned char>(t[desde - 1]) >= 0x80))
    --desde;
  std::size_t inicio = desde;
  for (std::size_t i = desde; i < t.size();) {
    const auto [c, n] = decodificar(t, i);
    i += n;
    if (!es_de_identificador(c)) inicio = i;
  }
  return inicio;
}

std::string_view ultima_palabra(std::string_view t) { return t.substr(inicio_de_la_ultima_palabra(t)); }

// Words after which a name begins an expression, not a declaration.
constexpr std::array<std::string_view, 11> PALABRAS_DE_EXPRESION{"return", "await", "new", "throw", "yield", "else",
                                                                 "in",     "is",    "as",  "case",  "do"};

// A ">" that ends the text closes a type when its "<" is matched, holds only
// what type arguments hold, and follows a type name with no blank between:
// "Map<String, List<int>>". "a > b", "a >> b" and "=>" have no such "<".
bool cierra_un_generico(std::string_view t) {
  int profundidad = 0;
  for (std::size_t i = t.size(); i-- > 0;) {
    const char c = t[i];
    if (c == '>') {
      ++profundidad;
    } else if (c == '<') {
      if (--profundidad == 0) return !ultima_palabra(t.substr(0, i)).empty();
    } else if (!(es_ascii_de_palabra(c) || static_cast<unsigned char>(c) >= 0x80 ||
                 std::string_view(" \t,?.()$").find(c) != std::string_view::npos)) {
      return false;
    }
  }
  return false;
}

// A ")" that ends the text closes a type when its group is a function type's
// parameters ("void Function(int)") or a record type that opens the
// declaration ("(int, int)", after modifiers or an annotation); "if (c)" and
// other groups close a condition or a call.
bool cierra_un_tipo_entre_parentesis(std::string_view t) {
  int profundidad = 0;
  for (std::size_t i = t.size(); i-- > 0;) {
    if (t[i] == ')') {
      ++profundidad;
    } else if (t[i] == '(' && --profundidad == 0) {
      const std::string_view previo = recortar_fin(t.substr(0, i));
      if (previo.empty()) return true;
      const std::string_view p = ultima_palabra(previo);
      if (p == "Function" || p == "static" || p == "external" || p == "final" || p == "late" || p == "const")
        return true;
      const std::size_t blanco = previo.find_last_of(" \t");
      return previo.substr(blanco == std::string_view::npos ? 0 : blanco + 1).starts_with('@');
    }
  }
  return false;
}

// Whether the "const" that ends the text begins an expression (a constant
// constructor call, "return const Foo()", "[const Foo()]") rather than
// modifying a declaration ("const Foo(this.x);", "static const x = 1;",
// "@a const Foo();"): it follows an operator, a bracket or an expression
// keyword.
bool const_de_expresion(std::string_view t) {
  const std::string_view previo = recortar_fin(t.substr(0, t.size() - 5));
  if (previo.empty() || previo.back() == ')') return false;
  const std::string_view p = ultima_palabra(previo);
  if (p.empty()) return true;
  return std::find(PALABRAS_DE_EXPRESION.begin(), PALABRAS_DE_EXPRESION.end(), p) != PALABRAS_DE_EXPRESION.end();
}

// The text before a name ends with a type, so the name is being declared:
// an identifier ("int", "static int", "@override void"), a generic type
// closed by ">", a nullable type closed by "?", a function or record type
// closed by ")". An operator, an opening bracket, "=>", a keyword that
// begins an expression or a "const" in an expression puts the name in an
// expression instead.
bool termina_en_tipo(std::string_view antes) {
  std::string_view t = recortar_fin(antes);
  if (t.ends_with('?')) {
    t.remove_suffix(1);
    // A nullable type's "?" sits right after the type; "c ? f()" is a
    // conditional and "a ?? f()" a null test.
    const auto previo = ultimo_caracter(t);
    if (!previo || *previo == U'?' || es_espacio(*previo)) return false;
  }
  if (t.empty()) return false;
  if (t.back() == '>') return cierra_un_generico(t);
  if (t.back() == ')') return cierra_un_tipo_entre_parentesis(t);
  const std::string_view p = ultima_palabra(t);
  if (p.empty() || (p.front() >= '0' && p.front() <= '9')) return false;
  if (p == "const") return !const_de_expresion(t);
  return std::find(PALABRAS_DE_EXPRESION.begin(), PALABRAS_DE_EXPRESION.end(), p) == PALABRAS_DE_EXPRESION.end();
}

}  // namespace

std::string_view sin_comillas(std::string_view t) {
  while (!t.empty() && (t.front() == '\'' || t.front() == '"')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == '\'' || t.back() == '"')) t.remove_suffix(1);
  return t;
}

std::vector<Aparicion> apariciones(std::string_view t, std::string_view nombre) {
  std::vector<Aparicion> lista;
  // An empty name is no identifier: it occurs nowhere (and a search for it
  // would never move).
  if (nombre.empty()) return lista;
  std::size_t desde = 0;
  while (desde <= t.size()) {
    const std::size_t pos = t.find(nombre, desde);
    if (pos == std::string_view::npos) break;
    const std::string_view antes = t.substr(0, pos);
    const std::string_view despues = t.substr(pos + nombre.size());
    const auto previo = ultimo_caracter(antes);
    const bool borde_antes = !previo || !es_palabra(*previo);
    const bool borde_despues = despues.empty() || !es_palabra(decodificar(despues, 0).first);
    if (borde_antes && borde_despues) lista.emplace_back(antes, despues);
    // Matches never overlap; every step moves forward.
    desde = pos + std::max<std::size_t>(nombre.size(), 1);
  }
  return lista;
}

std::optional<std::size_t> tras_argumentos_de_tipo(std::string_view t, std::size_t i) {
  if (i >= t.size() || t[i] != '<') return std::nullopt;
  std::size_t profundidad = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '<') {
      ++profundidad;
    } else if (c == '>') {
      if (--profundidad == 0) return i + 1;
    } else if (!(es_ascii_de_palabra(c) || static_cast<unsigned char>(c) >= 0x80 ||
                 std::string_view(" \t,.?$").find(c) != std::string_view::npos)) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool cierra_una_llamada(std::string_view antes) {
  if (antes.empty()) return false;
  if (std::string_view("(,!.:=?").find(antes.back()) != std::string_view::npos) return true;
  return antes.ends_with("return") || antes.ends_with("await") || antes.ends_with("new");
}

Parametros partir_parametros(std::string_view texto_) {
  std::string_view t = recortar(texto_);
  if (t.starts_with('(')) t.remove_prefix(1);
  if (t.ends_with(')')) t.remove_suffix(1);

  Parametros salida;
  bool corchetes = false;
  bool llaves = false;
  auto cerrar = [&](std::string_view pieza) {
    pieza = recortar(pieza);
    if (pieza.empty()) return;
    Parametro p;
    // Signature form ("!name:type", or a bare name) is recognised by an
    // identifier before the first ":"; its type may hold blanks and commas
    // ("m:Map<String, int>"). Everything else is source form.
    std::string_view sin_marca = pieza;
    while (sin_marca.starts_with('!')) sin_marca.remove_prefix(1);
    const std::size_t dos_puntos = sin_marca.find(':');
    const bool forma_de_firma =
        (dos_puntos != std::string_view::npos && es_identificador_simple(sin_marca.substr(0, dos_puntos))) ||
        (pieza.find(' ') == std::string_view::npos && pieza.find('=') == std::string_view::npos);
    if (forma_de_firma) {
      p.requerido = pieza.starts_with('!');
      if (dos_puntos == std::string_view::npos) {
        p.nombre = std::string(sin_marca);
      } else {
        p.nombre = std::string(sin_marca.substr(0, dos_puntos));
        p.tipo = std::string(sin_marca.substr(dos_puntos + 1));
      }
      // Outside the groups a parameter is positional and required; in "[...]"
      // positional and optional; in "{...}" named, optional unless marked.
      p.opcional = llaves ? !p.requerido : corchetes;
      (llaves ? salida.nombrados : salida.posicionales).push_back(std::move(p));
      return;
    }
    if (pieza.starts_with("required ")) {
      p.requerido = true;
      pieza.remove_prefix(9);
    }
    bool con_defecto = false;
    if (auto igual = pieza.find('='); igual != std::string_view::npos) {
      con_defecto = true;
      pieza = pieza.substr(0, igual);
    }
    std::vector<std::string_view> palabras;
    std::size_t i = 0;
    while (i < pieza.size()) {
      while (i < pieza.size() && es_espacio(decodificar(pieza, i).first)) i += decodificar(pieza, i).second;
      std::size_t inicio = i;
      while (i < pieza.size() && !es_espacio(decodificar(pieza, i).first)) i += decodificar(pieza, i).second;
      if (i > inicio) palabras.push_back(pieza.substr(inicio, i - inicio));
    }
    if (!palabras.empty()) {
      std::string_view nombre = palabras.back();
      while (nombre.starts_with("this.")) nombre.remove_prefix(5);
      while (nombre.starts_with("super.")) nombre.remove_prefix(6);
      p.nombre = std::string(nombre);
      for (std::size_t k = 0; k + 1 < palabras.size(); ++k) {
        if (k) p.tipo += ' ';
        p.tipo += palabras[k];
      }
    }
    p.opcional = corchetes || con_defecto;
    (llaves ? salida.nombrados : salida.posicionales).push_back(std::move(p));
  };

  // Split at top-level commas. "(", "<" and nested "[" "{" raise the depth;
  // only a "[" or "{" at depth 0 opens the optional or named group, so a
  // default such as "const [1, 2]" inside a group stays whole.
  int profundidad = 0;
  int grupo = 0;  // depth-0 group brackets still open
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '(' || c == '<') {
      ++profundidad;
    } else if (c == ')' || c == '>') {
      --profundidad;
    } else if (profundidad == 0 && (c == '[' || c == '{') && grupo == 0 && !corchetes && !llaves) {
      cerrar(t.substr(inicio, i - inicio));
      inicio = i + 1;
      (c == '[' ? corchetes : llaves) = true;
      grupo = 1;
    } else if (profundidad == 0 && (c == ']' || c == '}') && grupo == 1) {
      cerrar(t.substr(inicio, i - inicio));
      inicio = i + 1;
      grupo = 0;
    } else if (c == '[' || c == '{') {
      ++profundidad;
    } else if (c == ']' || c == '}') {
      --profundidad;
    } else if (c == ',' && profundidad == 0) {
      cerrar(t.substr(inicio, i - inicio));
      inicio = i + 1;
    }
  }
  cerrar(t.substr(inicio));
  return salida;
}

std::string_view Dart::nombre() const { return "Dart"; }

std::span<const std::string_view> Dart::extensiones() const { return EXTENSIONES; }

MarcasDeAlambre Dart::marcas_de_alambre() const { return {MARCAS, MARCAS_CON_CLAVES}; }

std::expected<std::vector<Roto>, SinArbol> Dart::roto_en(std::string_view fuente) const {
  return rotos(fuente, tree_sitter_dart_zazurav());
}

std::expected<Referencias, SinArbol> Dart::referencias(std::string_view fuente) const {
  auto a = arbol(fuente, tree_sitter_dart_zazurav());
  if (!a) return std::unexpected(a.error());
  Referencias r;
  // Sets: the walk order plays no part, so a cursor walk serves.
  TSTreeCursor cursor = ts_tree_cursor_new(a->raiz());
  en_preorden(a->raiz(), [&](TSNode nodo) {
    const std::string_view tipo = tipo_de(nodo);
    if (tipo == "formal_parameter") {
      if (auto n = nombre_de(nodo, fuente)) r.ligados.insert(std::move(*n));
    } else if (tipo == "initialized_variable_definition") {
      if (auto n = campo(nodo, "name")) r.ligados.emplace(texto(*n, fuente));
    } else if (tipo == "import_specification") {
      por_hijos(cursor, nodo, [&](TSNode h) {
        const std::string_view t = tipo_de(h);
        if (t.find("uri") == std::string_view::npos && t != "string_literal") return true;
        // A conditional import's text also holds its configurations; the
        // path is its own "uri" child.
        TSNode camino = h;
        if (t == "configurable_uri") {
          if (auto u = primer_hijo_de_tipo(h, "uri")) camino = *u;
        }
        r.importados.emplace(sin_comillas(recortar(texto(camino, fuente))));
        return true;
      });
    }
  });
  ts_tree_cursor_delete(&cursor);

  std::size_t i = 0;
  while (i <= fuente.size()) {
    std::size_t fin = fuente.find('\n', i);
    if (fin == std::string_view::npos) fin = fuente.size();
    std::string_view l = recortar(fuente.substr(i, fin - i));
    i = fin + 1;
    std::string_view resto;
    if (l.starts_with("part of ")) resto = l.substr(8);
    else if (l.starts_with("part ")) resto = l.substr(5);
    else continue;
    while (resto.ends_with(';')) resto.remove_suffix(1);
    resto = sin_comillas(recortar(resto));
    if (resto.ends_with(".dart")) r.importados.emplace(resto);
  }
  return r;
}

std::optional<std::string> Dart::paquete(const std::filesystem::path& raiz) const {
  auto leido = ::kerlo_lengua::archivo::leer_bajo(raiz, raiz / "pubspec.yaml");
  if (!leido) return std::nullopt;
  const std::string todo = std::move(*leido);
  // A file that is not UTF-8 text is as unreadable as a missing one.
  if (!utf8_valido(todo)) return std::nullopt;
  std::string_view t = todo;
  std::size_t i = 0;
  while (i < t.size()) {
    std::size_t fin = t.find('\n', i);
    if (fin == std::string_view::npos) fin = t.size();
    std::string_view l = t.substr(i, fin - i);
    i = fin + 1;
    if (l.ends_with('\r')) l.remove_suffix(1);
    if (!l.starts_with("name:")) continue;
    std::string_view nombre = sin_comillas(recortar(l.substr(5)));
    if (!nombre.empty()) return std::string(nombre);
  }
  return std::nullopt;
}

std::set<std::string> Dart::nombres_de_import(const std::filesystem::path& raiz,
                                              const std::filesystem::path& archivo) const {
  std::string escrito = ruta_como_texto(archivo);
  std::replace(escrito.begin(), escrito.end(), '\\', '/');
  std::set<std::string> nombres{normalizar_ruta(escrito)};
  if (std::string_view(escrito).starts_with("lib/")) {
    if (auto p = paquete(raiz)) nombres.insert("package:" + *p + "/" + escrito.substr(4));
  }
  return nombres;
}

std::string Dart::normalizar_import(std::string_view import, const std::filesystem::path& importador) const {
  if (import.starts_with("package:") || import.starts_with("dart:")) return std::string(import);
  const std::string dir = ruta_como_texto(importador.parent_path());
  return normalizar_ruta(dir + "/" + std::string(import));
}

std::expected<std::set<std::string>, SinArbol> Dart::reexportados(std::string_view fuente,
                                                                 const std::filesystem::path& archivo) const {
  std::set<std::string> nombres;
  auto a = arbol(fuente, tree_sitter_dart_zazurav());
  if (!a) return std::unexpected(a.error());
  // Directives sit at the top level, each one wrapped in "import_or_export".
  por_hijos(a->raiz(), [&](TSNode nodo) {
    if (!es(nodo, "import_or_export")) return true;
    auto exportacion = primer_hijo_de_tipo(nodo, "library_export");
    if (!exportacion) return true;
    auto uri = primer_hijo_de_tipo(*exportacion, "configurable_uri");
    if (!uri) return true;
    TSNode camino = *uri;
    if (auto u = primer_hijo_de_tipo(*uri, "uri")) camino = *u;
    const std::string_view escrito = sin_comillas(recortar(texto(camino, fuente)));
    if (!escrito.empty()) nombres.insert(normalizar_import(escrito, archivo));
    return true;
  });
  return nombres;
}

std::set<std::string> Dart::tests_en(std::span<const std::string> lineas) const {
  static constexpr std::string_view CABEZAS[] = {"test(", "testWidgets(", "blocTest("};
  std::set<std::string> nombres;
  for (const std::string& crudo : lineas) {
    const std::string_view l = recortar(crudo);
    for (auto cabeza : CABEZAS) {
      const std::size_t pos = l.find(cabeza);
      if (pos == std::string_view::npos) continue;
      if (pos > 0 && es_ascii_de_palabra(l[pos - 1])) continue;
      const std::size_t tras = pos + cabeza.size();
      if (tras >= l.size() || (l[tras] != '\'' && l[tras] != '"')) continue;
      const char comilla = l[tras];
      std::string_view nombre = l.substr(tras + 1);
      nombre = nombre.substr(0, nombre.find(comilla));
      if (!nombre.empty()) nombres.emplace(nombre);
      break;
    }
  }
  return nombres;
}

bool Dart::firma_aditiva(std::string_view antes, std::string_view despues) const {
  auto partes = [](std::string_view f) {
    const std::size_t flecha = f.find("->");
    if (flecha == std::string_view::npos) return std::pair{recortar(f), std::string_view{}};
    return std::pair{recortar(f.substr(0, flecha)), recortar(f.substr(flecha + 2))};
  };
  const auto [param_a, ret_a] = partes(antes);
  const auto [param_d, ret_d] = partes(despues);
  if (ret_a != ret_d) return false;
  const Parametros a = partir_parametros(param_a);
  const Parametros d = partir_parametros(param_d);

  if (d.posicionales.size() < a.posicionales.size()) return false;
  // An optional positional parameter made required breaks the calls that
  // leave it out.
  for (std::size_t i = 0; i < a.posicionales.size(); ++i)
    if (a.posicionales[i].tipo != d.posicionales[i].tipo ||
        (a.posicionales[i].opcional && !d.posicionales[i].opcional))
      return false;
  for (std::size_t i = a.posicionales.size(); i < d.posicionales.size(); ++i)
    if (!d.posicionales[i].opcional) return false;

  for (const Parametro& pa : a.nombrados) {
    auto it = std::find_if(d.nombrados.begin(), d.nombrados.end(),
                           [&](const Parametro& pd) { return pd.nombre == pa.nombre; });
    if (it == d.nombrados.end()) return false;
    if (it->tipo != pa.tipo) return false;
    if (it->requerido && !pa.requerido) return false;
  }
  for (const Parametro& pd : d.nombrados) {
    if (!pd.requerido) continue;
    const bool estaba = std::any_of(a.nombrados.begin(), a.nombrados.end(),
                                    [&](const Parametro& pa) { return pa.nombre == pd.nombre; });
    if (!estaba) return false;
  }
  return true;
}

bool Dart::declara_item(std::string_view linea, std::string_view nombre) const {
  std::string_view t = recortar_inicio(linea);
  while (!t.empty()) {
    auto [p, resto] = palabra(t);
    if (p == "abstract" || p == "sealed" || p == "final" || p == "base" || p == "interface" ||
        (p == "mixin" && resto.starts_with("class"))) {
      t = resto;
      continue;
    }
    if (p == "class" || p == "mixin" || p == "enum" || p == "extension" || p == "typedef") {
      if (identificador_es(resto, nombre) && !nombre.empty()) return true;
    }
    break;
  }
  for (auto [antes_crudo, despues] : apariciones(recortar(linea), nombre)) {
    const std::string_view antes = recortar_fin(antes_crudo);
    if (antes.ends_with(" get") || antes == "get") return true;
    // "NAME(" declares only after a type: after an operator, a bracket, "=>"
    // or a keyword it is a call, whatever follows it. A generic function
    // writes its type parameters between ("T primero<T>(").
    const auto tras_tipos = tras_argumentos_de_tipo(despues, 0);
    if (despues.substr(tras_tipos.value_or(0)).starts_with('(') && termina_en_tipo(antes)) {
      if (despues.find("=>") != std::string_view::npos || despues.find('{') != std::string_view::npos ||
          despues.find(" async") != std::string_view::npos ||
          despues.find(" sync") != std::string_view::npos || recortar_fin(despues).ends_with(';'))
        return true;
    }
  }
  return false;
}

bool Dart::declara_o_liga(std::string_view linea, std::string_view nombre) const {
  if (declara_item(linea, nombre)) return true;
  const std::string_view l = recortar(linea);
  for (auto [antes_crudo, despues] : apariciones(l, nombre)) {
    const std::string_view antes = recortar_fin(antes_crudo);
    const std::string_view tras = recortar_inicio(despues);
    const bool asigna = despues.starts_with(';') || (tras.starts_with('=') && !tras.starts_with("=="));
    if (!asigna) continue;
    if (termina_en_tipo(antes)) return true;
    // An import's prefix is a name the file binds.
    if (l.starts_with("import ") && despues.starts_with(';') && ultima_palabra(antes) == "as") return true;
  }
  return false;
}

}  // namespace kerlo_lengua::dart
