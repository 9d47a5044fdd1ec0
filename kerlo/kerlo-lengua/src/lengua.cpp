#include <kerlo_lengua/lengua.hpp>

#include <algorithm>
#include <array>

#include "nodos.hpp"

namespace kerlo_lengua {

namespace {

struct Rango {
  char32_t desde;
  char32_t hasta;
};

constexpr Rango ALFANUMERICOS[] = {
#include "unicode_tabla.inc"
};

// Length of a valid UTF-8 sequence at `pos`, or the length of the maximal
// invalid subpart there (at least 1) as a negative number.
int largo_de_secuencia(std::string_view t, std::size_t pos, char32_t& valor) {
  const auto b0 = static_cast<unsigned char>(t[pos]);
  if (b0 < 0x80) {
    valor = b0;
    return 1;
  }
  int largo;
  char32_t cp;
  unsigned char min2 = 0x80, max2 = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    largo = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    largo = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) min2 = 0xA0;
    if (b0 == 0xED) max2 = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    largo = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) min2 = 0x90;
    if (b0 == 0xF4) max2 = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i < largo; ++i) {
    if (pos + i >= t.size()) return -i;
    const auto b = static_cast<unsigned char>(t[pos + i]);
    const unsigned char lo = i == 1 ? min2 : 0x80;
    const unsigned char hi = i == 1 ? max2 : 0xBF;
    if (b < lo || b > hi) return -i;
    cp = (cp << 6) | (b & 0x3F);
  }
  valor = cp;
  return largo;
}

}  // namespace

bool utf8_valido(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size()) {
    if (static_cast<unsigned char>(t[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    const int n = largo_de_secuencia(t, i, c);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::pair<char32_t, std::size_t> decodificar(std::string_view texto, std::size_t pos) {
  char32_t c = 0;
  const int n = largo_de_secuencia(texto, pos, c);
  if (n < 0) return {U'\uFFFD', static_cast<std::size_t>(-n)};
  return {c, static_cast<std::size_t>(n)};
}

bool es_alfanumerico(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  auto it = std::upper_bound(std::begin(ALFANUMERICOS), std::end(ALFANUMERICOS), c,
                             [](char32_t v, const Rango& r) { return v < r.desde; });
  if (it == std::begin(ALFANUMERICOS)) return false;
  --it;
  return c <= it->hasta;
}

bool es_espacio(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view recortar_inicio(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size()) {
    auto [c, n] = decodificar(t, i);
    if (!es_espacio(c)) break;
    i += n;
  }
  return t.substr(i);
}

std::optional<char32_t> ultimo_caracter(std::string_view t) {
  if (t.empty()) return std::nullopt;
  std::size_t i = t.size() - 1;
  // Step back over continuation bytes, at most three.
  while (i > 0 && t.size() - i < 4 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
  auto [c, n] = decodificar(t, i);
  if (i + n != t.size()) return U'\uFFFD';
  return c;
}

std::string_view recortar_fin(std::string_view t) {
  while (!t.empty()) {
    std::size_t i = t.size() - 1;
    while (i > 0 && t.size() - i < 4 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
    auto [c, n] = decodificar(t, i);
    if (i + n != t.size() || !es_espacio(c)) break;
    t.remove_suffix(n);
  }
  return t;
}

std::string_view recortar(std::string_view t) { return recortar_fin(recortar_inicio(t)); }

std::string_view primeros_caracteres(std::string_view t, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < t.size(); ++k) i += decodificar(t, i).second;
  return t.substr(0, i);
}

std::string con_reemplazo(std::string_view crudo) {
  std::string salida;
  salida.reserve(crudo.size());
  std::size_t i = 0;
  while (i < crudo.size()) {
    char32_t c;
    const int n = largo_de_secuencia(crudo, i, c);
    if (n > 0) {
      salida.append(crudo.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      salida += "\xEF\xBF\xBD";
      i += static_cast<std::size_t>(-n);
    }
  }
  return salida;
}

std::string ruta_como_texto(const std::filesystem::path& ruta) { return con_reemplazo(ruta.native()); }

std::string Simbolo::clave() const {
  if (contenedor) return *contenedor + "::" + nombre;
  return nombre;
}

std::string Lengua::normalizar_import(std::string_view import, const std::filesystem::path&) const {
  return std::string(import);
}

std::set<std::string> Lengua::reexportados(std::string_view, const std::filesystem::path&) const { return {}; }

std::optional<Arbol> arbol(std::string_view texto, const TSLanguage* gramatica) {
  // The runtime addresses bytes with 32 bits; a longer text cannot be parsed whole.
  if (texto.size() > UINT32_MAX) return std::nullopt;
  TSParser* parser = ts_parser_new();
  if (!ts_parser_set_language(parser, gramatica)) {
    ts_parser_delete(parser);
    return std::nullopt;
  }
  TSTree* t = ts_parser_parse_string_encoding(parser, nullptr, texto.data(),
                                              static_cast<uint32_t>(texto.size()), TSInputEncodingUTF8);
  ts_parser_delete(parser);
  if (t == nullptr) return std::nullopt;
  return Arbol(t);
}

std::string_view texto(TSNode nodo, std::string_view fuente) {
  const uint32_t desde = ts_node_start_byte(nodo);
  const uint32_t hasta = ts_node_end_byte(nodo);
  if (desde > hasta || hasta > fuente.size()) return {};
  std::string_view t = fuente.substr(desde, hasta - desde);
  if (!utf8_valido(t)) return {};
  return t;
}

std::string colapsar(std::string_view t) {
  std::string salida;
  salida.reserve(t.size());
  bool hueco = false;
  std::size_t i = 0;
  while (i < t.size()) {
    auto [c, n] = decodificar(t, i);
    if (es_espacio(c)) {
      hueco = true;
    } else {
      if (hueco && !salida.empty()) salida += ' ';
      hueco = false;
      salida.append(t, i, n);
    }
    i += n;
  }
  return salida;
}

std::string normalizar_ruta(std::string_view ruta) {
  std::vector<std::string_view> piezas;
  std::size_t i = 0;
  while (i <= ruta.size()) {
    std::size_t fin = ruta.find('/', i);
    if (fin == std::string_view::npos) fin = ruta.size();
    std::string_view pieza = ruta.substr(i, fin - i);
    if (pieza.empty() || pieza == ".") {
    } else if (pieza == "..") {
      if (!piezas.empty()) piezas.pop_back();
    } else {
      piezas.push_back(pieza);
    }
    i = fin + 1;
  }
  std::string salida;
  for (std::size_t k = 0; k < piezas.size(); ++k) {
    if (k) salida += '/';
    salida += piezas[k];
  }
  return salida;
}

bool identificador_es(std::string_view t, std::string_view nombre) {
  if (!t.starts_with(nombre)) return false;
  if (t.size() == nombre.size()) return true;
  auto [c, n] = decodificar(t, nombre.size());
  (void)n;
  return !(es_alfanumerico(c) || c == U'_');
}

void recorrer(TSNode nodo, const std::function<void(TSNode)>& visitante) {
  std::vector<TSNode> pila{nodo};
  TSTreeCursor cursor = ts_tree_cursor_new(nodo);
  while (!pila.empty()) {
    TSNode actual = pila.back();
    pila.pop_back();
    visitante(actual);
    por_hijos(cursor, actual, [&](TSNode h) {
      pila.push_back(h);
      return true;
    });
  }
  ts_tree_cursor_delete(&cursor);
}

std::vector<TSNode> hijos(TSNode nodo) {
  std::vector<TSNode> lista;
  por_hijos(nodo, [&](TSNode h) {
    lista.push_back(h);
    return true;
  });
  return lista;
}

std::vector<Roto> rotos(std::string_view fuente, const TSLanguage* gramatica) {
  std::vector<Roto> lista;
  auto a = arbol(fuente, gramatica);
  if (!a) return lista;
  TSNode raiz = a->raiz();
  if (!ts_node_has_error(raiz)) return lista;
  std::vector<TSNode> pila{raiz};
  TSTreeCursor cursor = ts_tree_cursor_new(raiz);
  while (!pila.empty()) {
    TSNode nodo = pila.back();
    pila.pop_back();
    const bool falta = ts_node_is_missing(nodo);
    if (ts_node_is_error(nodo) || falta) {
      Roto r;
      r.linea = ts_node_start_point(nodo).row + 1;
      r.extracto = std::string(primeros_caracteres(colapsar(texto(nodo, fuente)), 90));
      r.tipo_de_nodo = ts_node_type(nodo);
      r.falta = falta;
      lista.push_back(std::move(r));
    } else if (ts_node_has_error(nodo)) {
      por_hijos(cursor, nodo, [&](TSNode h) {
        pila.push_back(h);
        return true;
      });
    }
  }
  ts_tree_cursor_delete(&cursor);
  std::stable_sort(lista.begin(), lista.end(),
                   [](const Roto& x, const Roto& y) { return x.linea < y.linea; });
  return lista;
}

}  // namespace kerlo_lengua
