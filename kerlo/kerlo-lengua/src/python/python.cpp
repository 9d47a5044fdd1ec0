#include <kerlo_lengua/python.hpp>
#include "python/python_interno.hpp"

#include <algorithm>
#include <array>

#include "nodos.hpp"

namespace kerlo_lengua::python {

namespace {

constexpr std::array<std::string_view, 2> EXTENSIONES{"py", "pyi"};

constexpr std::array<std::string_view, 19> MARCAS{
    "json.loads",     "json.dumps",  "json.load",      "json.dump",  "pickle.loads",
    "pickle.dumps",   "pickle.load", "pickle.dump",    "msgpack.",   "yaml.safe_load",
    "yaml.dump",      "tomllib.",    ".model_validate", ".model_dump", ".parse_obj",
    ".parse_raw",     ".from_dict",  ".to_dict",       ".schema()"};

constexpr std::array<std::string_view, 14> MARCAS_CON_CLAVES{
    "json.loads", "json.dumps",      "json.load",   "json.dump",  "yaml.safe_load",
    "yaml.dump",  "tomllib.",        ".model_validate", ".model_dump", ".parse_obj",
    ".parse_raw", ".from_dict",      ".to_dict",    ".schema()"};

constexpr std::array<std::string_view, 6> DECORADORES{"serde",     "attr.s",    "define",
                                                      "frozen",    "dataclass", "attrs.define"};

constexpr std::array<std::string_view, 5> BASES{"BaseModel", "TypedDict", "NamedTuple", "Struct",
                                                "Schema"};

bool decorador_serializa(std::string_view decorador) {
  while (decorador.starts_with('@')) decorador.remove_prefix(1);
  decorador = recortar(decorador);
  if (auto p = decorador.find('('); p != std::string_view::npos) decorador = decorador.substr(0, p);
  decorador = recortar(decorador);
  std::string_view ultimo = decorador;
  if (auto p = decorador.rfind('.'); p != std::string_view::npos) ultimo = decorador.substr(p + 1);
  for (auto d : DECORADORES)
    if (decorador == d || ultimo == d) return true;
  return false;
}

void item(TSNode nodo, std::string_view fuente, const std::optional<std::string>& contenedor,
          std::vector<Simbolo>& lista, std::optional<TSNode> decorado);

void clase(TSNode nodo, std::string_view fuente, std::vector<Simbolo>& lista,
           std::optional<TSNode> decorado) {
  auto nombre = campo(nodo, "name");
  if (!nombre) return;
  auto cuerpo = campo(nodo, "body");
  std::vector<std::string> miembros;
  if (cuerpo) {
    por_hijos(*cuerpo, [&](TSNode hijo) {
      if (es(hijo, "decorated_definition")) {
        if (auto d = campo(hijo, "definition")) hijo = *d;
      }
      if (es(hijo, "expression_statement")) {
        por_hijos(hijo, [&](TSNode a) {
          if (es(a, "assignment")) {
            auto izq = campo(a, "left");
            if (izq && es(*izq, "identifier")) miembros.push_back(txt(*izq, fuente));
          }
          return true;
        });
      } else if (es(hijo, "function_definition")) {
        if (auto n = campo(hijo, "name")) miembros.push_back(txt(*n, fuente));
      }
      return true;
    });
  }
  std::vector<std::string> orden = miembros;
  std::stable_sort(orden.begin(), orden.end());
  std::string firma;
  for (std::size_t i = 0; i < orden.size(); ++i) {
    if (i) firma += ',';
    firma += orden[i];
  }

  bool alambre = false;
  if (decorado) {
    por_hijos(*decorado, [&](TSNode d) {
      if (es(d, "decorator") && decorador_serializa(texto(d, fuente))) {
        alambre = true;
        return false;
      }
      return true;
    });
  }
  if (!alambre) {
    if (auto bases = campo(nodo, "superclasses")) {
      std::string_view t = texto(*bases, fuente);
      for (auto b : BASES)
        if (t.find(b) != std::string_view::npos) alambre = true;
    }
  }

  Simbolo s;
  s.nombre = txt(*nombre, fuente);
  s.firma = std::move(firma);
  s.miembros = std::move(miembros);
  s.alambre = alambre;
  s.visibilidad = visibilidad_de(s.nombre);
  s.tipo = TipoSimbolo::Estructura;
  const std::optional<std::string> propio = s.nombre;
  lista.push_back(std::move(s));

  if (cuerpo) {
    por_hijos(*cuerpo, [&](TSNode hijo) {
      item(hijo, fuente, propio, lista, std::nullopt);
      return true;
    });
  }
}

void funcion(TSNode nodo, std::string_view fuente, const std::optional<std::string>& contenedor,
             std::vector<Simbolo>& lista) {
  auto nombre = campo(nodo, "name");
  if (!nombre) return;
  std::string piezas;
  std::vector<std::string> nombres;
  if (auto params = campo(nodo, "parameters")) {
    por_hijos(*params, [&](TSNode p) {
      const std::string_view tipo = tipo_de(p);
      if (tipo == "(" || tipo == ")" || tipo == "," || tipo == "comment") return true;
      auto n = nombre_de_parametro(p, fuente);
      if (!n) return true;
      std::string pieza;
      if (tipo == "list_splat_pattern") pieza = "*";
      else if (tipo == "dictionary_splat_pattern") pieza = "**";
      pieza += *n;
      if (auto t = campo(p, "type")) pieza += ":" + colapsar(texto(*t, fuente));
      if (tipo == "default_parameter" || tipo == "typed_default_parameter") pieza += "=";
      if (!nombres.empty()) piezas += ',';
      piezas += pieza;
      nombres.push_back(*n);
      return true;
    });
  }
  Simbolo s;
  s.nombre = txt(*nombre, fuente);
  s.firma = "(" + piezas + ")";
  if (auto r = campo(nodo, "return_type")) s.firma += " -> " + colapsar(texto(*r, fuente));
  s.miembros = std::move(nombres);
  s.contenedor = contenedor;
  if (contenedor && s.nombre == "__init__") s.nombre_de_consulta = contenedor;
  s.visibilidad = visibilidad_de(s.nombre);
  s.tipo = contenedor ? TipoSimbolo::Metodo : TipoSimbolo::Funcion;
  lista.push_back(std::move(s));
}

void item(TSNode nodo, std::string_view fuente, const std::optional<std::string>& contenedor,
          std::vector<Simbolo>& lista, std::optional<TSNode> decorado) {
  const std::string_view tipo = tipo_de(nodo);
  if (tipo == "expression_statement") {
    por_hijos(nodo, [&](TSNode a) {
      if (!es(a, "assignment")) return true;
      auto izq = campo(a, "left");
      if (!izq || !es(*izq, "identifier")) return true;
      Simbolo s;
      s.nombre = txt(*izq, fuente);
      if (auto t = campo(a, "type")) s.firma = colapsar(texto(*t, fuente));
      s.contenedor = contenedor;
      s.visibilidad = visibilidad_de(s.nombre);
      s.tipo = TipoSimbolo::Variable;
      lista.push_back(std::move(s));
      return true;
    });
  } else if (tipo == "function_definition") {
    funcion(nodo, fuente, contenedor, lista);
  } else if (tipo == "class_definition") {
    clase(nodo, fuente, lista, decorado);
  } else if (tipo == "decorated_definition") {
    if (auto d = campo(nodo, "definition")) item(*d, fuente, contenedor, lista, nodo);
  }
}

// Identifiers of a subtree, leaving out those whose parent is an attribute or
// a subscript. Parents are carried on the stack: asking the tree for a
// node's parent costs a descent from the root.
void nombres_en(TSNode patron, std::string_view fuente, std::set<std::string>& salida) {
  struct Paso {
    TSNode nodo;
    bool padre_excluye;
  };
  std::vector<Paso> pila{{patron, false}};
  TSTreeCursor cursor = ts_tree_cursor_new(patron);
  while (!pila.empty()) {
    Paso p = pila.back();
    pila.pop_back();
    if (!p.padre_excluye && es(p.nodo, "identifier")) salida.insert(txt(p.nodo, fuente));
    const bool excluye = es(p.nodo, "attribute") || es(p.nodo, "subscript");
    por_hijos(cursor, p.nodo, [&](TSNode h) {
      pila.push_back({h, excluye});
      return true;
    });
  }
  ts_tree_cursor_delete(&cursor);
}

bool empieza_con_nombre_en_linea(std::string_view linea, std::string_view clave, std::string_view nombre) {
  if (!linea.starts_with(clave)) return false;
  return identificador_es(recortar_inicio(linea.substr(clave.size())), nombre);
}

// "from . import a, b as c" names modules of the package, one per imported
// name: ".a" and ".b" (the dots as written). Empty for a module with a name
// of its own ("from .x import y"), and for "from . import *".
std::vector<std::string> submodulos_de(TSNode desde, TSNode modulo, std::string_view fuente) {
  std::vector<std::string> out;
  const std::string puntos = txt(modulo, fuente);
  if (puntos.find_first_not_of('.') != std::string::npos) return out;
  por_hijos(desde, [&](TSNode h) {
    std::optional<TSNode> dotted;
    if (es(h, "dotted_name") && !ts_node_eq(h, modulo)) dotted = h;
    else if (es(h, "aliased_import")) dotted = campo(h, "name");
    if (dotted) out.push_back(puntos + txt(*dotted, fuente));
    return true;
  });
  return out;
}

// The names a "from m import ..." statement takes from m, with its lines.
ImportDeNombres import_de_nombres(TSTreeCursor& cursor, TSNode sentencia, TSNode modulo, std::string_view fuente) {
  ImportDeNombres out{.primera = ts_node_start_point(sentencia).row + 1,
                      .ultima = ts_node_end_point(sentencia).row + 1,
                      .modulo = txt(modulo, fuente),
                      .nombres = {}};
  por_hijos(cursor, sentencia, [&](TSNode h) {
    std::optional<TSNode> nombre;
    if (es(h, "dotted_name") && !ts_node_eq(h, modulo)) nombre = h;
    else if (es(h, "aliased_import")) nombre = campo(h, "name");
    if (nombre) out.nombres.push_back(txt(*nombre, fuente));
    return true;
  });
  return out;
}

}  // namespace

VisibilidadSimbolo visibilidad_de(std::string_view nombre) {
  if (nombre.starts_with("__") && !nombre.ends_with("__")) return VisibilidadSimbolo::Privada;
  if (nombre.starts_with("_") && !nombre.starts_with("__")) return VisibilidadSimbolo::Interna;
  return VisibilidadSimbolo::Publica;
}

void item_de_nivel(TSNode nodo, std::string_view fuente, const std::optional<std::string>& contenedor,
                   std::vector<Simbolo>& lista) {
  item(nodo, fuente, contenedor, lista, std::nullopt);
}

std::optional<std::string> nombre_de_parametro(TSNode nodo, std::string_view fuente) {
  const std::string_view tipo = tipo_de(nodo);
  if (tipo == "identifier") return txt(nodo, fuente);
  if (tipo == "default_parameter" || tipo == "typed_default_parameter") {
    if (auto n = campo(nodo, "name")) return txt(*n, fuente);
    return std::nullopt;
  }
  if (tipo == "typed_parameter" || tipo == "list_splat_pattern" || tipo == "dictionary_splat_pattern") {
    if (auto n = primer_hijo_de_tipo(nodo, "identifier")) return txt(*n, fuente);
    return std::nullopt;
  }
  return std::nullopt;
}

std::vector<std::string> nombres_del_patron(TSNode patron, std::string_view fuente) {
  std::set<std::string> nombres;
  nombres_en(patron, fuente, nombres);
  return {nombres.begin(), nombres.end()};
}

std::vector<ParametroPython> parametros(std::string_view firma) {
  std::string_view t = recortar(firma);
  if (auto p = t.find("->"); p != std::string_view::npos) t = t.substr(0, p);
  t = recortar(t);
  if (t.starts_with('(')) t.remove_prefix(1);
  if (t.ends_with(')')) t.remove_suffix(1);

  std::vector<ParametroPython> lista;
  auto empujar = [&](std::string_view pieza) {
    pieza = recortar(pieza);
    if (pieza.empty() || pieza == "*") return;
    const bool opcional = pieza.find('=') != std::string_view::npos || pieza.starts_with('*');
    std::string_view n = pieza.substr(0, pieza.find('='));
    n = n.substr(0, n.find(':'));
    n = recortar(n);
    while (n.starts_with('*')) n.remove_prefix(1);
    lista.push_back({std::string(n), opcional});
  };
  int profundidad = 0;
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '(' || c == '[' || c == '{') ++profundidad;
    else if (c == ')' || c == ']' || c == '}') --profundidad;
    else if (c == ',' && profundidad == 0) {
      empujar(t.substr(inicio, i - inicio));
      inicio = i + 1;
    }
  }
  empujar(t.substr(inicio));
  return lista;
}

std::string_view Python::nombre() const { return "Python"; }

std::span<const std::string_view> Python::extensiones() const { return EXTENSIONES; }

std::expected<std::vector<Simbolo>, SinArbol> Python::simbolos(std::string_view fuente) const {
  auto a = arbol(fuente, tree_sitter_python());
  if (!a) return std::unexpected(a.error());
  TSNode raiz = a->raiz();
  if (ts_node_has_error(raiz) && ts_node_child_count(raiz) == 0) return std::unexpected(SinArbol::Rechazado);
  std::vector<Simbolo> lista;
  por_hijos(raiz, [&](TSNode hijo) {
    item(hijo, fuente, std::nullopt, lista, std::nullopt);
    return true;
  });
  return lista;
}

std::expected<Referencias, SinArbol> Python::referencias(std::string_view fuente) const {
  auto a = arbol(fuente, tree_sitter_python());
  if (!a) return std::unexpected(a.error());
  Referencias r;
  std::vector<TSNode> multilinea;   // strings over several lines
  std::set<uint32_t> con_codigo;    // rows an interpolation reaches
  // Sets: the walk order plays no part, so a cursor walk serves.
  TSTreeCursor cursor = ts_tree_cursor_new(a->raiz());
  en_preorden(a->raiz(), [&](TSNode nodo) {
    const std::string_view tipo = tipo_de(nodo);
    if (tipo == "assignment" || tipo == "augmented_assignment" || tipo == "for_statement" ||
        tipo == "for_in_clause") {
      if (auto izq = campo(nodo, "left")) nombres_en(*izq, fuente, r.ligados);
    } else if (tipo == "as_pattern") {
      if (auto alias = campo(nodo, "alias")) nombres_en(*alias, fuente, r.ligados);
    } else if (tipo == "named_expression") {
      if (auto n = campo(nodo, "name")) r.ligados.insert(txt(*n, fuente));
    } else if (tipo == "parameters" || tipo == "lambda_parameters") {
      por_hijos(cursor, nodo, [&](TSNode p) {
        if (auto n = nombre_de_parametro(p, fuente)) r.ligados.insert(*n);
        return true;
      });
    } else if (tipo == "import_statement") {
      por_hijos(cursor, nodo, [&](TSNode h) {
        if (es(h, "dotted_name")) {
          r.importados.insert(txt(h, fuente));
        } else if (es(h, "aliased_import")) {
          if (auto n = campo(h, "name")) r.importados.insert(txt(*n, fuente));
        }
        return true;
      });
    } else if (tipo == "import_from_statement") {
      if (auto m = campo(nodo, "module_name")) {
        // A bare "from . import c" imports the module c, not the package.
        auto submodulos = submodulos_de(nodo, *m, fuente);
        if (submodulos.empty()) r.importados.insert(txt(*m, fuente));
        for (auto& s : submodulos) r.importados.insert(std::move(s));
        r.imports_de_nombres.push_back(import_de_nombres(cursor, nodo, *m, fuente));
      }
    } else if (tipo == "string" && ts_node_start_point(nodo).row < ts_node_end_point(nodo).row) {
      multilinea.push_back(nodo);
    } else if (tipo == "interpolation") {
      for (uint32_t f = ts_node_start_point(nodo).row; f <= ts_node_end_point(nodo).row; ++f) con_codigo.insert(f);
    }
  });
  ts_tree_cursor_delete(&cursor);
  // A line that an f-string's interpolation reaches holds code: it is read
  // as a line of its own.
  for (TSNode cadena : multilinea) {
    const TSPoint fin = ts_node_end_point(cadena);
    for (uint32_t f = ts_node_start_point(cadena).row + 1; f <= fin.row; ++f)
      if (!con_codigo.contains(f)) r.en_cadena[f + 1] = f == fin.row ? fin.column : UINT32_MAX;
  }
  return r;
}

std::set<std::string> Python::nombres_de_import(const std::filesystem::path& raiz,
                                                const std::filesystem::path& archivo) const {
  std::string escrito = ruta_como_texto(archivo);
  std::replace(escrito.begin(), escrito.end(), '\\', '/');
  std::string_view resto;
  const std::string normal = normalizar_ruta(escrito);
  resto = normal;
  if (resto.ends_with("/__init__.py")) resto.remove_suffix(std::string_view("/__init__.py").size());
  else if (resto.ends_with(".py")) resto.remove_suffix(3);
  else if (resto.ends_with(".pyi")) resto.remove_suffix(4);

  std::vector<std::string_view> seg;
  std::size_t i = 0;
  while (i <= resto.size()) {
    std::size_t fin = resto.find('/', i);
    if (fin == std::string_view::npos) fin = resto.size();
    if (fin > i) seg.push_back(resto.substr(i, fin - i));
    i = fin + 1;
  }
  auto unir = [&](std::size_t desde, std::size_t hasta) {
    std::string s;
    for (std::size_t k = desde; k < hasta; ++k) {
      if (k > desde) s += '.';
      s += seg[k];
    }
    return s;
  };
  std::set<std::string> nombres;
  const std::size_t n = seg.size();
  // The last segment alone names the module only where an absolute import
  // reaches it by that name: at the top level, or in a directory that is no
  // package (a "src/" layout, a scripts folder). Inside a package, "import
  // json" is the standard library, not "pkg/json/__init__.py".
  bool suelto = true;
  if (n > 1) {
    std::error_code ec;
    std::filesystem::path dir = raiz;
    for (std::size_t k = 0; k + 1 < n; ++k) dir /= std::string(seg[k]);
    suelto = !std::filesystem::exists(dir / "__init__.py", ec) && !std::filesystem::exists(dir / "__init__.pyi", ec);
  }
  for (std::size_t k = 1; k <= n; ++k) {
    nombres.insert(unir(0, k));
    if (k > 1 || suelto) nombres.insert(unir(n - k, n));
  }
  return nombres;
}

std::string Python::normalizar_import(std::string_view import, const std::filesystem::path& importador) const {
  if (!import.starts_with('.')) return std::string(import);
  std::size_t puntos = 0;
  while (puntos < import.size() && import[puntos] == '.') ++puntos;
  const std::string_view resto = import.substr(puntos);
  std::string dir = ruta_como_texto(importador.parent_path());
  std::replace(dir.begin(), dir.end(), '\\', '/');
  const std::string paquete = normalizar_ruta(dir);
  // One dot is the importing file's own package; each further dot one level up.
  std::vector<std::string_view> seg;
  std::size_t i = 0;
  while (i < paquete.size()) {
    std::size_t fin = paquete.find('/', i);
    if (fin == std::string::npos) fin = paquete.size();
    if (fin > i) seg.emplace_back(std::string_view(paquete).substr(i, fin - i));
    i = fin + 1;
  }
  if (puntos - 1 > seg.size()) return {};
  seg.resize(seg.size() - (puntos - 1));
  std::string nombre;
  for (auto s : seg) {
    if (!nombre.empty()) nombre += '.';
    nombre += s;
  }
  if (!resto.empty()) {
    if (!nombre.empty()) nombre += '.';
    nombre += resto;
  }
  return nombre;
}

MarcasDeAlambre Python::marcas_de_alambre() const { return {MARCAS, MARCAS_CON_CLAVES}; }

std::set<std::string> Python::tests_en(std::span<const std::string> lineas) const {
  std::set<std::string> nombres;
  for (const std::string& l : lineas) {
    std::string_view t = recortar(l);
    while (t.starts_with("async ")) t.remove_prefix(6);
    if (!t.starts_with("def ")) continue;
    t.remove_prefix(4);
    std::size_t i = 0;
    while (i < t.size()) {
      auto [c, n] = decodificar(t, i);
      if (!(es_alfanumerico(c) || c == U'_')) break;
      i += n;
    }
    std::string_view nombre = t.substr(0, i);
    if (nombre == "test" || nombre.starts_with("test_")) nombres.emplace(nombre);
  }
  return nombres;
}

bool Python::firma_aditiva(std::string_view antes, std::string_view despues) const {
  const auto a = parametros(antes);
  const auto d = parametros(despues);
  if (d.size() < a.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].nombre != d[i].nombre) return false;
  for (std::size_t i = a.size(); i < d.size(); ++i)
    if (!d[i].opcional) return false;
  return true;
}

bool Python::declara_item(std::string_view linea, std::string_view nombre) const {
  std::string_view t = recortar_inicio(linea);
  if (t.starts_with("async ")) t = recortar_inicio(t.substr(6));
  return empieza_con_nombre_en_linea(t, "def ", nombre) ||
         empieza_con_nombre_en_linea(t, "class ", nombre);
}

bool Python::declara_o_liga(std::string_view linea, std::string_view nombre) const {
  if (declara_item(linea, nombre)) return true;
  std::string_view t = recortar_inicio(linea);
  if (t.starts_with("for ") && identificador_es(recortar_inicio(t.substr(4)), nombre)) return true;
  // Indented assignments (inside a function or a block) bind as well.
  if (!identificador_es(t, nombre)) return false;
  std::string_view resto = recortar_inicio(t.substr(nombre.size()));
  if (resto.starts_with(':')) return resto.find('=') != std::string_view::npos;
  if (resto == "=") return true;
  return resto.starts_with('=') && !resto.starts_with("==");
}

std::expected<std::vector<Roto>, SinArbol> Python::roto_en(std::string_view fuente) const {
  return rotos(fuente, tree_sitter_python());
}

std::expected<std::set<std::string>, SinArbol> Python::reexportados(std::string_view fuente,
                                                                   const std::filesystem::path& archivo) const {
  std::set<std::string> nombres;
  const std::string nombre = ruta_como_texto(archivo.filename());
  if (nombre != "__init__.py" && nombre != "__init__.pyi") return nombres;
  auto a = arbol(fuente, tree_sitter_python());
  if (!a) return std::unexpected(a.error());
  // Only the package's own statements: imports inside functions re-export nothing.
  por_hijos(a->raiz(), [&](TSNode nodo) {
    if (!es(nodo, "import_from_statement")) return true;
    auto m = campo(nodo, "module_name");
    if (!m) return true;
    const std::string modulo = txt(*m, fuente);
    if (modulo.find_first_not_of('.') != std::string::npos) {
      if (auto n = normalizar_import(modulo, archivo); !n.empty()) nombres.insert(std::move(n));
      return true;
    }
    // "from . import helpers": the names are the package's submodules.
    for (const auto& sub : submodulos_de(nodo, *m, fuente))
      if (auto n = normalizar_import(sub, archivo); !n.empty()) nombres.insert(std::move(n));
    return true;
  });
  return nombres;
}

}  // namespace kerlo_lengua::python
