#include <kerlo_lengua/lengua.hpp>

#include <algorithm>
#include <array>
#include <ctime>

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

}  // namespace

bool es_alfanumerico(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  auto it = std::upper_bound(std::begin(ALFANUMERICOS), std::end(ALFANUMERICOS), c,
                             [](char32_t v, const Rango& r) { return v < r.desde; });
  if (it == std::begin(ALFANUMERICOS)) return false;
  --it;
  return c <= it->hasta;
}

std::string ruta_como_texto(const std::filesystem::path& ruta) { return con_reemplazo(ruta.native()); }

std::string Simbolo::clave() const {
  if (contenedor) return *contenedor + "::" + nombre;
  return nombre;
}

std::string Lengua::normalizar_import(std::string_view import, const std::filesystem::path&) const {
  return std::string(import);
}

std::expected<std::set<std::string>, SinArbol> Lengua::reexportados(std::string_view,
                                                                    const std::filesystem::path&) const {
  return std::set<std::string>{};
}

namespace {

std::chrono::nanoseconds tiempo_del_hilo() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The budget of one parse, in the thread's processor time: what other work
// on the machine takes does not count against it. Reading that time is a
// system call, the wall clock is not; a thread never runs longer than the
// wall clock moves, so its own time is only read once the wall clock has
// moved by what was left of the budget.
struct Vigia {
  std::string_view texto;
  std::chrono::nanoseconds tope = PRESUPUESTO_BASE + PRESUPUESTO_POR_BYTE * static_cast<int64_t>(texto.size());
  // Progress reports that still add to the budget.
  int64_t vueltas = static_cast<int64_t>(texto.size()) * PASOS_CON_PRESUPUESTO_POR_BYTE / 100;
  std::chrono::nanoseconds inicio = tiempo_del_hilo();
  std::chrono::steady_clock::time_point mirar = std::chrono::steady_clock::now() + tope;
  bool agotado = false;
};

const char* leer_trozo(void* payload, uint32_t desde, TSPoint, uint32_t* leidos) {
  const std::string_view t = static_cast<Vigia*>(payload)->texto;
  if (desde >= t.size()) {
    *leidos = 0;
    return "";
  }
  *leidos = static_cast<uint32_t>(t.size() - desde);
  return t.data() + desde;
}

bool parar_si_agotado(TSParseState* estado) {
  auto& v = *static_cast<Vigia*>(estado->payload);
  if (v.vueltas > 0) {
    --v.vueltas;
    v.tope += PRESUPUESTO_POR_CIEN_PASOS;
  }
  const auto ahora = std::chrono::steady_clock::now();
  if (ahora < v.mirar) return false;
  const auto usado = tiempo_del_hilo() - v.inicio;
  if (usado >= v.tope) return v.agotado = true;
  v.mirar = ahora + (v.tope - usado);
  return false;
}

}  // namespace

std::expected<Arbol, SinArbol> arbol(std::string_view texto, const TSLanguage* gramatica) {
  // The runtime addresses bytes with 32 bits; a longer text cannot be parsed whole.
  if (texto.size() > UINT32_MAX) return std::unexpected(SinArbol::Rechazado);
  TSParser* parser = ts_parser_new();
  if (!ts_parser_set_language(parser, gramatica)) {
    ts_parser_delete(parser);
    return std::unexpected(SinArbol::Rechazado);
  }
  Vigia vigia{.texto = texto};
  TSTree* t = ts_parser_parse_with_options(parser, nullptr, TSInput{&vigia, leer_trozo, TSInputEncodingUTF8, nullptr},
                                           TSParseOptions{&vigia, parar_si_agotado});
  ts_parser_delete(parser);
  if (t == nullptr) return std::unexpected(vigia.agotado ? SinArbol::Presupuesto : SinArbol::Rechazado);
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

std::expected<std::vector<Roto>, SinArbol> rotos(std::string_view fuente, const TSLanguage* gramatica) {
  std::vector<Roto> lista;
  auto a = arbol(fuente, gramatica);
  if (!a) return std::unexpected(a.error());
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
