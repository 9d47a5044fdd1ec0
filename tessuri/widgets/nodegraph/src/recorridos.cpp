#include "tessuri_widget_nodegraph/recorridos.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace tessuri_widget_nodegraph {

namespace {

constexpr uint32_t NINGUNO = std::numeric_limits<uint32_t>::max();

// Ids up to this bound are numbered by themselves in a flat table; beyond
// it a hash map numbers them densely. Either way every later step works on
// flat arrays.
bool cabe_plano(uint64_t max_id, size_t elementos) { return max_id < 4 * uint64_t(elementos) + 1024; }

// Dense numbering of the ids a walk meets.
struct Numeracion {
  bool plana = true;
  std::unordered_map<uint32_t, uint32_t> mapa;
  std::vector<uint32_t> ids;  // dense index → id, only when not plana
  uint32_t total = 0;

  uint32_t numerar(uint32_t id) {
    if (plana) return id;
    auto [it, nuevo] = mapa.try_emplace(id, uint32_t(ids.size()));
    if (nuevo) ids.push_back(id);
    return it->second;
  }
  uint32_t id_de(uint32_t i) const { return plana ? i : ids[i]; }
};

// Successor lists in one flat array: the neighbours of i are
// vecinos[inicio[i] .. inicio[i + 1]), in edge order.
struct Adyacencia {
  std::vector<uint32_t> inicio;
  std::vector<uint32_t> vecinos;
};

// `arista(k)` gives edge k as (from, to), or from = NINGUNO to leave it out;
// `entrantes`, when given, gets one more for the target of every edge kept.
template <class Arista>
Adyacencia adyacencia(uint32_t n, size_t m, Arista&& arista, std::vector<uint32_t>* entrantes = nullptr) {
  Adyacencia g;
  g.inicio.assign(size_t(n) + 1, 0);
  size_t total = 0;
  for (size_t k = 0; k < m; ++k) {
    auto [u, v] = arista(k);
    if (u == NINGUNO) continue;
    ++g.inicio[u];
    if (entrantes) ++(*entrantes)[v];
    ++total;
  }
  // Running ends, then filled backwards: each list keeps the edge order and
  // inicio[i] ends at the start of list i.
  for (size_t i = 1; i <= n; ++i) g.inicio[i] += g.inicio[i - 1];
  g.vecinos.resize(total);
  for (size_t k = m; k-- > 0;) {
    auto [u, v] = arista(k);
    if (u == NINGUNO) continue;
    g.vecinos[--g.inicio[u]] = v;
  }
  return g;
}

// The ids reachable from `start` over edges read forwards (desde → hasta)
// or backwards.
std::vector<uint32_t> cono(std::span<const Edge> edges, uint32_t start, bool hacia_adelante) {
  uint64_t max_id = start;
  for (const Edge& e : edges) max_id = std::max<uint64_t>(max_id, std::max(e.desde, e.hasta));
  Numeracion num;
  num.plana = cabe_plano(max_id, 2 * edges.size() + 1);
  if (!num.plana) {
    num.mapa.reserve(2 * edges.size() + 1);
    num.ids.reserve(2 * edges.size() + 1);
  }
  const uint32_t s = num.numerar(start);
  auto par = [hacia_adelante](uint32_t u, uint32_t v) {
    return hacia_adelante ? std::pair{u, v} : std::pair{v, u};
  };
  Adyacencia g;
  uint32_t n = 0;
  if (num.plana) {
    n = uint32_t(max_id + 1);
    g = adyacencia(n, edges.size(), [&](size_t k) { return par(edges[k].desde, edges[k].hasta); });
  } else {
    std::vector<std::pair<uint32_t, uint32_t>> numeradas(edges.size());
    for (size_t k = 0; k < edges.size(); ++k)
      numeradas[k] = par(num.numerar(edges[k].desde), num.numerar(edges[k].hasta));
    n = uint32_t(num.ids.size());
    g = adyacencia(n, edges.size(), [&](size_t k) { return numeradas[k]; });
  }

  std::vector<uint8_t> visto(n, 0);
  std::vector<uint32_t> pila{s};
  visto[s] = 1;
  size_t total = 1;
  while (!pila.empty()) {
    uint32_t u = pila.back();
    pila.pop_back();
    for (uint32_t j = g.inicio[u]; j < g.inicio[u + 1]; ++j) {
      uint32_t v = g.vecinos[j];
      if (!visto[v]) {
        visto[v] = 1;
        ++total;
        pila.push_back(v);
      }
    }
  }

  std::vector<uint32_t> fuera;
  fuera.reserve(total);
  for (uint32_t i = 0; i < n; ++i)
    if (visto[i]) fuera.push_back(num.id_de(i));
  if (!num.plana) std::sort(fuera.begin(), fuera.end());
  return fuera;
}

// `colocar_en_capas` with the largest rank known, on two buffers of the
// caller's that it reuses.
std::vector<LayoutPos> colocar(std::span<const uint32_t> ids, std::span<const uint32_t> rangos, uint32_t mayor,
                               float paso_capa, float paso_dentro, float margen, bool vertical,
                               std::vector<uint32_t> por_capa, std::vector<uint32_t> vistos) {
  por_capa.assign(size_t(mayor) + 1, 0);
  for (uint32_t r : rangos) ++por_capa[r];
  uint32_t m = 1;
  for (uint32_t c : por_capa) m = std::max(m, c);

  vistos.assign(por_capa.size(), 0);
  std::vector<LayoutPos> fuera;
  fuera.reserve(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    const uint32_t r = rangos[i];
    uint32_t k = vistos[r]++;
    float a_lo_largo = margen + float(r) * paso_capa;
    float a_traves = margen + float(m - por_capa[r]) * paso_dentro * 0.5f + float(k) * paso_dentro;
    if (vertical) fuera.push_back({ids[i], a_traves, a_lo_largo});
    else fuera.push_back({ids[i], a_lo_largo, a_traves});
  }
  return fuera;
}

}  // namespace

std::vector<uint32_t> cono_ascendente(std::span<const Edge> edges, uint32_t start) {
  return cono(edges, start, false);
}

std::vector<uint32_t> cono_descendente(std::span<const Edge> edges, uint32_t start) {
  return cono(edges, start, true);
}

std::vector<LayoutPos> layout_por_rango(std::span<const uint32_t> ids, std::span<const Edge> edges,
                                        const NodegraphMetrics& metrics, const LayoutParams& params) {
  const size_t n = ids.size();
  if (n == 0) return {};

  // Id → position in the list; a later duplicate overwrites the earlier.
  uint64_t max_id = 0;
  for (uint32_t id : ids) max_id = std::max<uint64_t>(max_id, id);
  const bool plana = cabe_plano(max_id, n);
  std::vector<uint32_t> tabla;
  std::unordered_map<uint32_t, uint32_t> mapa;
  if (plana) {
    tabla.assign(size_t(max_id) + 1, NINGUNO);
    for (size_t i = 0; i < n; ++i) tabla[ids[i]] = uint32_t(i);
  } else {
    mapa.reserve(n);
    for (size_t i = 0; i < n; ++i) mapa.insert_or_assign(ids[i], uint32_t(i));
  }
  auto posicion = [&](uint32_t id) -> uint32_t {
    if (plana) return id <= max_id ? tabla[id] : NINGUNO;
    auto it = mapa.find(id);
    return it == mapa.end() ? NINGUNO : it->second;
  };

  // Successor lists by position (edge order kept) and incoming counts,
  // leaving out the edges with an end outside the list.
  std::vector<uint32_t> entrantes(n, 0);
  Adyacencia g = adyacencia(
      uint32_t(n), edges.size(),
      [&](size_t k) {
        const uint32_t u = posicion(edges[k].desde), v = posicion(edges[k].hasta);
        return v == NINGUNO ? std::pair{NINGUNO, NINGUNO} : std::pair{u, v};
      },
      &entrantes);

  // The buffers are handed on as each step ends, so one call touches little
  // more memory than its graph: fresh pages cost more than the walk itself.
  // Kahn's order; a node on or fed by a cycle never enters the queue and
  // keeps what its processed predecessors gave it.
  std::vector<uint32_t> rango = std::move(tabla);
  rango.assign(n, 0);
  mapa = {};
  uint32_t mayor = 0;
  std::vector<uint32_t> cola;
  cola.reserve(n);
  for (uint32_t i = 0; i < n; ++i)
    if (entrantes[i] == 0) cola.push_back(i);
  for (size_t frente = 0; frente < cola.size(); ++frente) {
    uint32_t u = cola[frente];
    for (uint32_t j = g.inicio[u]; j < g.inicio[u + 1]; ++j) {
      uint32_t v = g.vecinos[j];
      rango[v] = std::max(rango[v], rango[u] + 1);
      mayor = std::max(mayor, rango[v]);
      if (--entrantes[v] == 0) cola.push_back(v);
    }
  }
  g = {};

  const float ancho = metrics.node_width;
  const float alto = metrics.node_height(1, 1);
  const float paso_capa = params.vertical ? alto + params.gap_y : ancho + params.gap_x;
  const float paso_dentro = params.vertical ? ancho + params.gap_x : alto + params.gap_y;
  return colocar(ids, rango, mayor, paso_capa, paso_dentro, params.margin, params.vertical, std::move(entrantes),
                 std::move(cola));
}

std::vector<LayoutPos> colocar_en_capas(std::span<const uint32_t> ids, std::span<const uint32_t> ranks,
                                        float layer_step, float node_step, float margin, bool vertical) {
  uint32_t mayor = 0;
  for (uint32_t r : ranks) mayor = std::max(mayor, r);
  return colocar(ids, ranks, mayor, layer_step, node_step, margin, vertical, {}, {});
}

}  // namespace tessuri_widget_nodegraph
