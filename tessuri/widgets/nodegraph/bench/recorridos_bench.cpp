// The walks and the layered layout on generated graphs of 10^3, 10^4 and
// 10^5 nodes with 3 edges per node (acyclic but for a few back edges),
// each beside a bare walk over the same edges in the same run: successor
// lists in flat arrays with a plain Kahn queue, and a breadth-first walk
// over an adjacency built in the same call. Goal: each at most 2× its bare
// walk at every size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tessuri_widget_nodegraph/recorridos.hpp"

namespace {

using namespace tessuri_widget_nodegraph;

// Ids run from 0 to n - 1 in order, so the bare walks use an id directly as an array index.
struct Grafo {
  std::vector<uint32_t> ids;
  std::vector<Edge> edges;
};

// Graphs are kept by size, so every benchmark of one size walks the same edges and generation
// stays out of the timed loops. The reference lasts until another size is added, which may move
// the stored graphs; each benchmark therefore asks once, before its loop.
const Grafo& grafo(size_t n) {
  static std::vector<std::pair<size_t, Grafo>> hechos;
  for (auto& [k, g] : hechos)
    if (k == n) return g;
  Grafo g;
  std::mt19937 rng{uint32_t(n)};
  for (uint32_t i = 0; i < n; ++i) g.ids.push_back(i);
  // Each edge goes 1 to 64 ids up, clamped to the last node, so this part has no cycles. With n =
  // 1000, node 990 and a jump of 40 give 999. Near the end the same edge can appear more than
  // once.
  for (uint32_t i = 0; i + 1 < n; ++i)
    for (int k = 0; k < 3; ++k) {
      uint32_t salto = 1 + rng() % 64;
      g.edges.push_back({i, uint32_t(std::min<size_t>(n - 1, i + salto))});
    }
  // A few cycles.
  for (int c = 0; c < 5; ++c) {
    uint32_t a = rng() % uint32_t(n), b = rng() % uint32_t(n);
    // After the swap a <= b, so the edge b to a points backwards, or to itself when both are
    // equal.
    if (a > b) std::swap(a, b);
    g.edges.push_back({b, a});
  }
  hechos.emplace_back(n, std::move(g));
  return hechos.back().second;
}

// Successor lists in flat arrays, built in the call.
struct Plano {
  std::vector<uint32_t> inicio, vecinos;
};
Plano plano(size_t n, const std::vector<Edge>& edges, bool adelante) {
  Plano p;
  // Degrees are counted one place to the right, so that the running sum turns them into starts:
  // degrees 2, 0, 1 become 0, 2, 2, 3, and the neighbours of u lie in [inicio[u], inicio[u + 1]).
  p.inicio.assign(n + 1, 0);
  for (const Edge& e : edges) ++p.inicio[(adelante ? e.desde : e.hasta) + 1];
  for (size_t i = 0; i < n; ++i) p.inicio[i + 1] += p.inicio[i];
  p.vecinos.resize(edges.size());
  // Write cursors, one per node; a copy, because filling advances them and inicio must keep the
  // starts.
  std::vector<uint32_t> c(p.inicio.begin(), p.inicio.end() - 1);
  for (const Edge& e : edges) p.vecinos[c[adelante ? e.desde : e.hasta]++] = adelante ? e.hasta : e.desde;
  return p;
}

void BM_kahn_desnudo(benchmark::State& st) {
  const Grafo& g = grafo(size_t(st.range(0)));
  const size_t n = g.ids.size();
  for (auto _ : st) {
    Plano p = plano(n, g.edges, true);
    std::vector<uint32_t> entrantes(n, 0);
    for (const Edge& e : g.edges) ++entrantes[e.hasta];
    std::vector<int32_t> rango(n, 0);
    std::vector<uint32_t> cola;
    cola.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
      if (!entrantes[i]) cola.push_back(i);
    // The queue is never popped, only read by index. A node enters when its last incoming edge is
    // used up, so at most once; nodes on a cycle or behind one never enter, and the walk still
    // ends.
    for (size_t f = 0; f < cola.size(); ++f) {
      uint32_t u = cola[f];
      for (uint32_t j = p.inicio[u]; j < p.inicio[u + 1]; ++j) {
        uint32_t v = p.vecinos[j];
        // The longest path wins: a node reached from ranks 1 and 4 ends at 5.
        rango[v] = std::max(rango[v], rango[u] + 1);
        if (--entrantes[v] == 0) cola.push_back(v);
      }
    }
    benchmark::DoNotOptimize(rango.data());
  }
}

void BM_layout_por_rango(benchmark::State& st) {
  const Grafo& g = grafo(size_t(st.range(0)));
  NodegraphMetrics m;
  LayoutParams p{48, 96, 40, false};
  for (auto _ : st) {
    auto r = layout_por_rango(g.ids, g.edges, m, p);
    benchmark::DoNotOptimize(r.data());
  }
}

void bfs_desnudo(benchmark::State& st, bool adelante) {
  const Grafo& g = grafo(size_t(st.range(0)));
  const size_t n = g.ids.size();
  // The same starts as the cone benchmarks. Every node but the last has an edge upwards, so the
  // backward walk from n - 1 reaches the whole graph.
  const uint32_t inicio = adelante ? 0 : uint32_t(n - 1);
  for (auto _ : st) {
    Plano p = plano(n, g.edges, adelante);
    std::vector<uint8_t> visto(n, 0);
    std::vector<uint32_t> cola{inicio};
    visto[inicio] = 1;
    for (size_t f = 0; f < cola.size(); ++f) {
      uint32_t u = cola[f];
      for (uint32_t j = p.inicio[u]; j < p.inicio[u + 1]; ++j)
        if (!visto[p.vecinos[j]]) {
          // Marked on entering the queue, not on leaving it, or a node with several incoming edges
          // could be queued repeatedly.
          visto[p.vecinos[j]] = 1;
          cola.push_back(p.vecinos[j]);
        }
    }
    benchmark::DoNotOptimize(cola.data());
  }
}
void BM_bfs_desnudo_adelante(benchmark::State& st) { bfs_desnudo(st, true); }
void BM_bfs_desnudo_atras(benchmark::State& st) { bfs_desnudo(st, false); }

void BM_cono_descendente(benchmark::State& st) {
  const Grafo& g = grafo(size_t(st.range(0)));
  for (auto _ : st) {
    auto r = cono_descendente(g.edges, 0);
    benchmark::DoNotOptimize(r.data());
  }
}
void BM_cono_ascendente(benchmark::State& st) {
  const Grafo& g = grafo(size_t(st.range(0)));
  for (auto _ : st) {
    auto r = cono_ascendente(g.edges, uint32_t(g.ids.size() - 1));
    benchmark::DoNotOptimize(r.data());
  }
}

// Begins with an arrow so that it chains onto the registration before it.
#define TAMANOS ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_kahn_desnudo) TAMANOS;
BENCHMARK(BM_layout_por_rango) TAMANOS;
BENCHMARK(BM_bfs_desnudo_adelante) TAMANOS;
BENCHMARK(BM_cono_descendente) TAMANOS;
BENCHMARK(BM_bfs_desnudo_atras) TAMANOS;
BENCHMARK(BM_cono_ascendente) TAMANOS;

}  // namespace

BENCHMARK_MAIN();
