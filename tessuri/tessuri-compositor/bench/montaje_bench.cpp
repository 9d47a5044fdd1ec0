// Mounting 10,000 views (a root, 99 rows of 100 cells, text on every third
// view in preorder) against a baseline that moves the same fields into a
// reserved MountedNode vector and makes one engine leaf per view. Goal: the
// mount within 3× the baseline. Views are built, and old results dropped,
// with the timer paused.
#include <benchmark/benchmark.h>

#include <vector>

#include "render/mover.hpp"
#include "vistas_banco.hpp"
#include "tessuri_compositor/render/montaje.hpp"

namespace {

using namespace tessuri_compositor;
using namespace tessuri_compositor::render::montaje;
using tessuri_layout::LayoutTree;

using namespace banco;

void BM_mover_campos(benchmark::State& st) {
  LayoutTree t;
  std::vector<MountedNode> nodos;
  nodos.reserve(TOTAL);
  for (auto _ : st) {
    st.PauseTiming();
    nodos.clear();
    t.clear();
    std::vector<AnyView> vistas = plano();
    st.ResumeTiming();
    for (AnyView& v : vistas) {
      MountedNode& n = nodos.emplace_back();
      mover_campos(n, v);
      n.layout_node = *t.leaf(std::move(v.style));
      n.subtree_end = nodos.size();
    }
    benchmark::DoNotOptimize(nodos.data());
    st.PauseTiming();
    vistas.clear();
    st.ResumeTiming();
  }
  st.SetItemsProcessed(int64_t(st.iterations() * TOTAL));
}
BENCHMARK(BM_mover_campos)->Unit(benchmark::kMicrosecond);

void BM_mount(benchmark::State& st) {
  LayoutTree t;
  for (auto _ : st) {
    st.PauseTiming();
    t.clear();
    AnyView v = arbol();
    st.ResumeTiming();
    Mounted m = mount(t, std::move(v));
    benchmark::DoNotOptimize(m.nodes.data());
    st.PauseTiming();
    { Mounted fuera = std::move(m); }
    st.ResumeTiming();
  }
  st.SetItemsProcessed(int64_t(st.iterations() * TOTAL));
}
BENCHMARK(BM_mount)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
