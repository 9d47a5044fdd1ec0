// Dart declarations: symbols, signature texts and the wire flag.
#include <kerlo_lengua/dart.hpp>
#include "dart/dart_interno.hpp"

#include <algorithm>

#include "nodos.hpp"

namespace kerlo_lengua::dart {

namespace {

bool es_de_nivel(std::string_view tipo) {
  return tipo == "class_definition" || tipo == "extension_type_declaration" ||
         tipo == "mixin_declaration" || tipo == "enum_declaration" || tipo == "type_alias" ||
         tipo == "function_signature" || tipo == "static_final_declaration_list" ||
         tipo == "initialized_variable_definition";
}

// Concatenated texts of the direct children before the first "identifier"
// child; none when there is no such child.
std::string antes_del_identificador(TSNode nodo, std::string_view fuente) {
  std::string antes;
  bool hallado = false;
  por_hijos(nodo, [&](TSNode h) {
    if (es(h, "identifier")) {
      hallado = true;
      return false;
    }
    antes += texto(h, fuente);
    return true;
  });
  return hallado ? antes : std::string();
}

std::string unir(const std::vector<std::string>& piezas, char sep) {
  std::string s;
  for (std::size_t i = 0; i < piezas.size(); ++i) {
    if (i) s += sep;
    s += piezas[i];
  }
  return s;
}

void clase(TSNode nodo, std::string_view fuente, std::vector<Simbolo>& lista) {
  auto nombre = nombre_de(nodo, fuente);
  if (!nombre) return;
  auto cuerpo = campo(nodo, "body");
  Simbolo s;
  s.nombre = *nombre;
  const std::optional<std::string> contenedor = s.nombre;
  std::vector<Simbolo> miembros;
  if (cuerpo) {
    // One walk of the body gathers both the member names and the member
    // symbols, each in the reversed walk order of a visitor, that is, in
    // post-order: members in source order, a nested one before its host.
    en_postorden(*cuerpo, [&](TSNode n) {
      const std::string_view tipo = tipo_de(n);
      if (tipo == "function_signature") {
        if (auto m = nombre_de(n, fuente)) s.miembros.push_back(std::move(*m));
        if (auto f = funcion(n, fuente, contenedor)) miembros.push_back(std::move(*f));
      } else if (tipo == "getter_signature" || tipo == "setter_signature" ||
                 tipo == "initialized_identifier" || tipo == "static_final_declaration") {
        if (auto m = nombre_de(n, fuente)) s.miembros.push_back(std::move(*m));
      } else if (tipo == "constructor_signature" || tipo == "factory_constructor_signature" ||
                 tipo == "constant_constructor_signature") {
        auto [piezas, nombres] = firma_de_parametros(primer_hijo_de_tipo(n, "formal_parameter_list"), fuente);
        auto propio = nombre_de_constructor(n, fuente);
        Simbolo m;
        m.nombre = propio ? "nuevo." + *propio : "nuevo";
        m.firma = "(" + piezas + ")";
        m.miembros = std::move(nombres);
        m.contenedor = contenedor;
        m.nombre_de_consulta = propio ? *contenedor + "." + *propio : *contenedor;
        m.visibilidad = alcance_de(propio ? *propio : *contenedor);
        m.tipo = TipoSimbolo::Metodo;
        miembros.push_back(std::move(m));
      }
    });
    std::vector<std::string> orden = s.miembros;
    std::sort(orden.begin(), orden.end());
    orden.erase(std::unique(orden.begin(), orden.end()), orden.end());
    s.firma = unir(orden, ',');
  }
  s.alambre = viaja_por_alambre(nodo, fuente);
  s.visibilidad = alcance_de(s.nombre);
  s.tipo = es(nodo, "mixin_declaration") ? TipoSimbolo::Rasgo : TipoSimbolo::Estructura;
  lista.push_back(std::move(s));
  for (auto& m : miembros) lista.push_back(std::move(m));
}

void enumeracion(TSNode nodo, std::string_view fuente, std::vector<Simbolo>& lista) {
  auto nombre = nombre_de(nodo, fuente);
  if (!nombre) return;
  Simbolo s;
  s.nombre = *nombre;
  if (auto cuerpo = campo(nodo, "body")) {
    por_hijos(*cuerpo, [&](TSNode h) {
      if (es(h, "enum_constant")) {
        if (auto n = campo(h, "name")) s.miembros.push_back(txt(*n, fuente));
      }
      return true;
    });
  }
  std::vector<std::string> orden = s.miembros;
  std::sort(orden.begin(), orden.end());
  s.firma = unir(orden, ';');
  s.alambre = viaja_por_alambre(nodo, fuente);
  s.visibilidad = alcance_de(s.nombre);
  s.tipo = TipoSimbolo::Enumeracion;
  lista.push_back(std::move(s));
}

// The name of a type alias. The old function form ("typedef bool
// Predicado(Object key);") may write its return type first, so its name is the
// last type identifier before the type parameters or parameters; the form
// with "=" begins with its name.
std::optional<TSNode> nombre_de_alias(TSNode nodo) {
  if (!primer_hijo_de_tipo(nodo, "formal_parameter_list")) return primer_hijo_de_tipo(nodo, "type_identifier");
  std::optional<TSNode> ultimo;
  por_hijos(nodo, [&](TSNode h) {
    if (es(h, "type_parameters") || es(h, "formal_parameter_list")) return false;
    if (es(h, "type_identifier")) ultimo = h;
    return true;
  });
  return ultimo;
}

void variable(TSNode nodo, std::string_view fuente, std::vector<Simbolo>& lista) {
  std::optional<std::string> nombre;
  por_hijos(nodo, [&](TSNode h) {
    if (auto n = nombre_de(h, fuente)) {
      nombre = std::move(n);
      return false;
    }
    if (es(h, "identifier")) {
      nombre = txt(h, fuente);
      return false;
    }
    return true;
  });
  if (!nombre) nombre = nombre_de(nodo, fuente);
  if (!nombre) return;
  Simbolo s;
  s.nombre = *nombre;
  s.visibilidad = alcance_de(s.nombre);
  s.tipo = TipoSimbolo::Variable;
  lista.push_back(std::move(s));
}

}  // namespace

VisibilidadSimbolo alcance_de(std::string_view nombre) {
  return !nombre.empty() && nombre.front() == '_' ? VisibilidadSimbolo::Privada
                                                  : VisibilidadSimbolo::Publica;
}

std::optional<std::string> nombre_de(TSNode nodo, std::string_view fuente) {
  if (auto n = campo(nodo, "name")) return txt(*n, fuente);
  if (auto n = primer_hijo_de_tipo(nodo, "identifier")) return txt(*n, fuente);
  return std::nullopt;
}

void item_de_nivel(TSNode nodo, std::string_view fuente, std::vector<Simbolo>& lista) {
  const std::string_view tipo = tipo_de(nodo);
  if (tipo == "class_definition" || tipo == "extension_type_declaration" ||
      tipo == "mixin_declaration") {
    clase(nodo, fuente, lista);
  } else if (tipo == "enum_declaration") {
    enumeracion(nodo, fuente, lista);
  } else if (tipo == "type_alias") {
    auto n = nombre_de_alias(nodo);
    if (!n) return;
    Simbolo s;
    s.nombre = txt(*n, fuente);
    s.firma = colapsar(texto(nodo, fuente));
    s.visibilidad = alcance_de(s.nombre);
    s.tipo = TipoSimbolo::AliasDeTipo;
    lista.push_back(std::move(s));
  } else if (tipo == "function_signature") {
    if (auto f = funcion(nodo, fuente, std::nullopt)) lista.push_back(std::move(*f));
  } else if (tipo == "static_final_declaration_list" || tipo == "initialized_variable_definition") {
    variable(nodo, fuente, lista);
  } else {
    // A declaration the parser wrapped in another node (an error node, say)
    // is still found one level down.
    por_hijos(nodo, [&](TSNode h) {
      if (es_de_nivel(tipo_de(h))) item_de_nivel(h, fuente, lista);
      return true;
    });
  }
}

std::optional<Simbolo> funcion(TSNode nodo, std::string_view fuente,
                               const std::optional<std::string>& contenedor) {
  auto nombre = nombre_de(nodo, fuente);
  if (!nombre) return std::nullopt;
  auto [piezas, nombres] = firma_de_parametros(primer_hijo_de_tipo(nodo, "formal_parameter_list"), fuente);
  Simbolo s;
  s.nombre = std::move(*nombre);
  s.firma = "(" + piezas + ")";
  const std::string retorno = antes_del_identificador(nodo, fuente);
  if (!recortar(retorno).empty()) s.firma += " -> " + colapsar(retorno);
  s.miembros = std::move(nombres);
  s.contenedor = contenedor;
  s.visibilidad = alcance_de(s.nombre);
  s.tipo = contenedor ? TipoSimbolo::Metodo : TipoSimbolo::Funcion;
  return s;
}

namespace {

// Parameter pieces and names of one subtree of a parameter list, in source
// order (nested parameters before their host).
void parametros_en(TSNode raiz, std::optional<TSNode> anterior_de_raiz, std::string_view fuente,
                   TSTreeCursor& cursor, std::vector<std::string>& piezas, std::vector<std::string>& nombres) {
  // The same walk as recorrer, carrying each node's previous sibling: the
  // "required" keyword sits just before its parameter, and asking the tree
  // for a sibling costs a descent from the root.
  struct Paso {
    TSNode nodo;
    std::optional<TSNode> anterior;
  };
  std::vector<std::string> p_piezas, p_nombres;
  std::vector<Paso> pila{{raiz, anterior_de_raiz}};
  while (!pila.empty()) {
    Paso p = pila.back();
    pila.pop_back();
    if (es(p.nodo, "formal_parameter")) {
      auto nombre = nombre_de(p.nodo, fuente);
      if (!nombre) {
        por_hijos(p.nodo, [&](TSNode h) {
          if (!es(h, "super_formal_parameter") && !es(h, "constructor_param")) return true;
          std::optional<std::string> ultimo;
          por_hijos(h, [&](TSNode i) {
            if (es(i, "identifier")) ultimo = txt(i, fuente);
            return true;
          });
          if (ultimo) {
            nombre = std::move(ultimo);
            return false;
          }
          return true;
        });
      }
      if (nombre) {
        std::string pieza;
        if (p.anterior && recortar(texto(*p.anterior, fuente)) == "required") pieza = "!";
        pieza += *nombre;
        const std::string tipo = antes_del_identificador(p.nodo, fuente);
        if (!recortar(tipo).empty()) pieza += ":" + colapsar(tipo);
        p_piezas.push_back(std::move(pieza));
        p_nombres.push_back(std::move(*nombre));
      }
    }
    std::optional<TSNode> anterior;
    por_hijos(cursor, p.nodo, [&](TSNode h) {
      pila.push_back({h, anterior});
      anterior = h;
      return true;
    });
  }
  piezas.insert(piezas.end(), p_piezas.rbegin(), p_piezas.rend());
  nombres.insert(nombres.end(), p_nombres.rbegin(), p_nombres.rend());
}

}  // namespace

std::pair<std::string, std::vector<std::string>> firma_de_parametros(std::optional<TSNode> lista,
                                                                      std::string_view fuente) {
  if (!lista) return {};
  std::vector<std::string> piezas;
  std::vector<std::string> nombres;
  TSTreeCursor cursor = ts_tree_cursor_new(*lista);
  // The optional "[...]" and named "{...}" groups keep their brackets, so the
  // text tells a required positional parameter from an optional or named one.
  std::vector<std::pair<TSNode, std::optional<TSNode>>> hijos_de_lista;
  {
    std::optional<TSNode> anterior;
    por_hijos(*lista, [&](TSNode h) {
      hijos_de_lista.emplace_back(h, anterior);
      anterior = h;
      return true;
    });
  }
  for (const auto& [h, anterior] : hijos_de_lista) {
    if (!es(h, "optional_formal_parameters")) {
      parametros_en(h, anterior, fuente, cursor, piezas, nombres);
      continue;
    }
    std::vector<std::string> del_grupo;
    parametros_en(h, anterior, fuente, cursor, del_grupo, nombres);
    if (del_grupo.empty()) continue;
    const bool nombrados = recortar(texto(h, fuente)).starts_with('{');
    piezas.push_back((nombrados ? "{" : "[") + unir(del_grupo, ',') + (nombrados ? "}" : "]"));
  }
  ts_tree_cursor_delete(&cursor);
  return {unir(piezas, ','), std::move(nombres)};
}

std::optional<std::string> nombre_de_constructor(TSNode nodo, std::string_view fuente) {
  std::vector<std::string> ids;
  por_hijos(nodo, [&](TSNode h) {
    if (es(h, "formal_parameter_list")) return false;
    if (es(h, "identifier")) ids.push_back(txt(h, fuente));
    return true;
  });
  if (ids.size() < 2) return std::nullopt;
  return ids.back();
}

bool viaja_por_alambre(TSNode nodo, std::string_view fuente) {
  static constexpr std::string_view ANOTACIONES[] = {"JsonSerializable", "freezed", "HiveType",
                                                     "JsonEnum", "HiveField", "ProtoField",
                                                     "CopyWith"};
  bool si = false;
  por_hijos(nodo, [&](TSNode h) {
    if (!es(h, "annotation")) return true;
    std::string_view t = texto(h, fuente);
    for (auto a : ANOTACIONES)
      if (t.find(a) != std::string_view::npos) si = true;
    return !si;
  });
  if (si) return true;
  if (auto cuerpo = campo(nodo, "body")) {
    std::string_view t = texto(*cuerpo, fuente);
    return t.find("fromJson") != std::string_view::npos || t.find("toJson") != std::string_view::npos;
  }
  return false;
}

std::expected<std::vector<Simbolo>, SinArbol> Dart::simbolos(std::string_view fuente) const {
  auto a = arbol(fuente, tree_sitter_dart_zazurav());
  if (!a) return std::unexpected(a.error());
  std::vector<Simbolo> lista;
  por_hijos(a->raiz(), [&](TSNode h) {
    item_de_nivel(h, fuente, lista);
    return true;
  });
  return lista;
}

}  // namespace kerlo_lengua::dart
