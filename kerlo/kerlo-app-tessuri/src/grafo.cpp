/*
 * Turns a verdict and its cones into the graph that the viewer draws. construir_grafo ranks each
 * symbol once, numbers the nodes in key order, then adds edges, marks, text lines, positions and
 * the top bar's texts. A node's id is its index in g.nodos and later steps index by it, so all
 * nodes must exist before edges, marks and layout are added.
 */
#include "kerlo_app_tessuri/grafo.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

#include <fmt/format.h>
#include <texto/espacio.hpp>
#include <texto/utf8.hpp>

#include "panico/panico.hpp"

namespace kerlo_app_tessuri {

namespace {

using kerlo_f0::extraer::veredicto::ConoIncremental;

std::map<ClaveSimbolo, Rango> rangos(const ConoIncremental& conos) {
  std::map<ClaveSimbolo, Rango> r;
  // The first assignment wins, seeds first.
  for (const auto& s : conos.por_semilla) r[s.semilla] = Rango::Semilla;
  // Each rank needs its own pass over all the seeds. A key in the first seed's cone but direct for
  // the second must come out Directo, and a single pass would already have fixed it as Cono.
  for (const auto& s : conos.por_semilla)
    for (const auto& k : s.directos) r.try_emplace(k, Rango::Directo);
  for (const auto& s : conos.por_semilla)
    for (const auto& k : s.cono) r.try_emplace(k, Rango::Cono);
  return r;
}

// Expects a key that rangos has ranked, which covers seeds and cone members alike; a miss means
// the node list and the edges disagree, so it panics instead of inventing an id.
uint32_t id_de(const std::map<ClaveSimbolo, uint32_t>& ids, const ClaveSimbolo& k) {
  auto it = ids.find(k);
  if (it == ids.end()) panico::panic("grafo: clave sin nodo");
  return it->second;
}

std::string encabezado(const kerlo_f0::Veredicto& v, const ConoIncremental& conos) {
  const std::string& mensaje = v.evento_tanda.mensaje;
  // Without a line break find gives npos, and substr then keeps the whole message.
  const std::string_view primera = std::string_view(mensaje).substr(0, mensaje.find('\n'));
  return fmt::format("V · {} · {} · «{}» · completo={} · {} ms · universo {} .rs ({} nodos, {} aristas)",
                     texto::primeros_caracteres(v.evento_tanda.sha, 10), v.evento_tanda.autor,
                     texto::primeros_caracteres(texto::recortar(primera), 60), v.completo ? "sí" : "no", v.ms,
                     conos.archivos.size(), conos.nodos, conos.aristas);
}

}  // namespace

// Splits at the last "::", so "src/a.rs::T::f" gives the file "src/a.rs::T" and the symbol "f". No
// separator, or an empty half, gives nullopt, and the finding then marks no node.
std::optional<ClaveSimbolo> clave_de_unidad(std::string_view unidad) {
  const auto corte = unidad.rfind("::");
  if (corte == std::string_view::npos) return std::nullopt;
  std::string_view archivo = unidad.substr(0, corte);
  std::string_view simbolo = unidad.substr(corte + 2);
  if (archivo.empty() || simbolo.empty()) return std::nullopt;
  return ClaveSimbolo{std::string(archivo), std::string(simbolo)};
}

// Drops the directories but keeps the symbol: "src/a.rs::f" becomes "a.rs::f". Text without a
// separator is taken as a path, and "src/a.rs::" shows as "a.rs".
std::string nombre_visible(std::string_view unidad) {
  const auto corte = unidad.rfind("::");
  std::string_view archivo = corte == std::string_view::npos ? unidad : unidad.substr(0, corte);
  std::string_view simbolo = corte == std::string_view::npos ? std::string_view{} : unidad.substr(corte + 2);
  // Searched after the split, so a slash inside the symbol cannot cut the name.
  if (const auto barra = archivo.rfind('/'); barra != std::string_view::npos) archivo = archivo.substr(barra + 1);
  if (simbolo.empty()) return std::string(archivo);
  return fmt::format("{}::{}", archivo, simbolo);
}

std::vector<PosicionNodo> layout_cono(std::span<const std::pair<uint32_t, Rango>> nodos, const ConstantesLayout& c) {
  std::vector<uint32_t> ids, rangos;
  ids.reserve(nodos.size());
  rangos.reserve(nodos.size());
  for (const auto& [id, r] : nodos) {
    ids.push_back(id);
    rangos.push_back(static_cast<uint8_t>(r));
  }
  // The rank's numeric value is passed as the layer, so changing the values of Rango changes the
  // layout. The steps are cell plus gap, measured from one cell's start to the next.
  return tessuri_widget_nodegraph::colocar_en_capas(ids, rangos, c.celda_ancho + c.hueco_x, c.celda_alto + c.hueco_y,
                                                    c.margen);
}

std::vector<tessuri_widget_nodegraph::NodeSpec> GrafoVista::nodos_a_specs(std::span<const PosicionNodo> movidos) const {
  // One pass over the overrides, so every node asks in constant time.
  std::unordered_map<uint32_t, std::pair<float, float>> primeros;
  // try_emplace keeps the first entry for an id, the same choice posicion_efectiva makes.
  for (const PosicionNodo& q : movidos) primeros.try_emplace(q.id, q.x, q.y);
  std::vector<tessuri_widget_nodegraph::NodeSpec> r;
  r.reserve(nodos.size());
  for (const NodoVista& n : nodos) {
    auto it = primeros.find(n.id);
    const auto [x, y] = it != primeros.end() ? it->second : std::pair{n.x, n.y};
    r.push_back({n.clave.simbolo, {}, {}, n.id, x, y});
  }
  return r;
}

GrafoVista construir_grafo(const kerlo_f0::Veredicto& veredicto, const ConoIncremental& conos) {
  GrafoVista g;
  std::map<ClaveSimbolo, uint32_t> ids;
  std::vector<std::pair<uint32_t, Rango>> por_rango;
  for (auto& [clave, rango] : rangos(conos)) {
    // Taken before the push, so it is the index the new node is about to get.
    const auto id = static_cast<uint32_t>(g.nodos.size());
    ids.emplace(clave, id);
    por_rango.emplace_back(id, rango);
    g.nodos.push_back(NodoVista{clave, {}, id, 0, 0, rango});
  }

  for (const auto& s : conos.por_semilla) {
    const uint32_t desde = id_de(ids, s.semilla);
    // The engine sorts `directos`; a list that is not sorted is searched whole.
    const bool ordenados = std::is_sorted(s.directos.begin(), s.directos.end());
    // Edges come from the cone alone; `directos` only decides the flag. A key reached from two
    // seeds gets one edge from each.
    for (const auto& k : s.cono) {
      const bool directa = ordenados ? std::binary_search(s.directos.begin(), s.directos.end(), k)
                                     : std::find(s.directos.begin(), s.directos.end(), k) != s.directos.end();
      g.aristas.push_back({desde, id_de(ids, k), directa});
    }
  }

  // Keys are unique among the nodes, so the key map finds the one node a
  // scan would.
  for (const auto& h : veredicto.hallazgos) {
    // A finding whose unit has no node still gets its line in the list below; only the mark is
    // skipped.
    if (auto k = clave_de_unidad(h.unidad))
      if (auto it = ids.find(*k); it != ids.end()) g.nodos[it->second].marcas.emplace_back(h.detector, h.tono);
    g.hallazgos.push_back(fmt::format("{} {} — {}", kerlo_f0::texto(h.detector), kerlo_f0::texto(h.tono),
                                      nombre_visible(h.unidad)));
  }

  // Holes and unread files share one list, holes first, so the panel's count covers both.
  for (const auto& [ruta, nuevos] : veredicto.agujeros) g.agujeros.push_back(kerlo_f0::texto_de_agujero(ruta, nuevos));
  for (const auto& [ruta, motivo] : veredicto.sin_leer) g.agujeros.push_back(kerlo_f0::texto_de_sin_leer(ruta, motivo));

  // Ids are positions in the node list.
  for (const PosicionNodo& p : layout_cono(por_rango)) {
    g.nodos[p.id].x = p.x;
    g.nodos[p.id].y = p.y;
  }

  g.encabezado = encabezado(veredicto, conos);
  g.sugerencia = kerlo_f0::extraer::veredicto::sugerencia(veredicto, conos);
  return g;
}

}  // namespace kerlo_app_tessuri
