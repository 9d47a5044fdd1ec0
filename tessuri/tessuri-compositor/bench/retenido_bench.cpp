// A same-shape retained mount of 10,000 views (a root, 99 rows of 100
// cells, text on every third view) against its floor: moving the same
// fields into a reserved MountedNode vector. Goal: within 2× the floor,
// creating no layout node and growing no buffer after the first frame (the
// counters "nodos_creados" and "crecimientos" must read 0). Views are built
// with the timer paused. A second floor also restyles each recycled layout
// node (the engine compares the style and marks a changed one dirty), what
// a retained mount exists to do. The ratios, from medians of CPU time, are
// printed after the table:
//   taskset -c 5 tessuri_compositor_bench_retenido_bench --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "medianas.hpp"
#include "render/mover.hpp"
#include "vistas_banco.hpp"
#include "tessuri_compositor/render/retenido.hpp"

namespace {

using namespace tessuri_compositor;
using namespace tessuri_compositor::render;
using tessuri_layout::LayoutTree;

using namespace banco;

void BM_mover_campos(benchmark::State& st) {
  std::vector<montaje::MountedNode> nodos;
  nodos.reserve(TOTAL);
  for (auto _ : st) {
    st.PauseTiming();
    nodos.clear();
    std::vector<AnyView> vistas = plano();
    st.ResumeTiming();
    for (AnyView& v : vistas) {
      montaje::MountedNode& n = nodos.emplace_back();
      mover_campos(n, v);
      n.layout_node = nodos.size() - 1;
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

void BM_mover_y_reestilar(benchmark::State& st) {
  LayoutTree t;
  auto r = retenido::mount_incremental_reciclando(t, arbol(), std::nullopt, std::nullopt);
  const std::vector<tessuri_layout::NodeId> ids = r.retained.node_ids;
  std::vector<montaje::MountedNode> nodos;
  nodos.reserve(TOTAL);
  for (auto _ : st) {
    st.PauseTiming();
    nodos.clear();
    std::vector<AnyView> vistas = plano();
    st.ResumeTiming();
    for (size_t j = 0; j < vistas.size(); ++j) {
      montaje::MountedNode& n = nodos.emplace_back();
      mover_campos(n, vistas[j]);
      t.arbol().fijar_estilo(ids[j], vistas[j].style);
      n.layout_node = ids[j];
      n.subtree_end = nodos.size();
    }
    benchmark::DoNotOptimize(nodos.data());
    st.PauseTiming();
    vistas.clear();
    st.ResumeTiming();
  }
  st.SetItemsProcessed(int64_t(st.iterations() * TOTAL));
}
BENCHMARK(BM_mover_y_reestilar)->Unit(benchmark::kMicrosecond);

void BM_retenido_misma_forma(benchmark::State& st) {
  LayoutTree t;
  auto r = retenido::mount_incremental_reciclando(t, arbol(), std::nullopt, std::nullopt);
  std::optional<retenido::RetainedLayout> ret = std::move(r.retained);
  std::optional<montaje::Mounted> prev = std::move(r.mounted);
  // One same-shape frame first: from then on nothing should grow.
  r = retenido::mount_incremental_reciclando(t, arbol(), std::move(ret), std::move(prev));
  ret = std::move(r.retained);
  prev = std::move(r.mounted);
  const size_t en_arbol = t.arbol().len();
  size_t crecimientos = 0, creados = 0;
  for (auto _ : st) {
    st.PauseTiming();
    AnyView v = arbol();
    const auto* datos = prev->nodes.data();
    const size_t cubetas = prev->text_measures.bucket_count();
    const size_t c1 = ret->spare_child_counts.capacity(), c2 = ret->spare_measure_sigs.capacity();
    st.ResumeTiming();
    auto x = retenido::mount_incremental_reciclando(t, std::move(v), std::move(ret), std::move(prev));
    benchmark::DoNotOptimize(x.mounted.nodes.data());
    st.PauseTiming();
    crecimientos += x.mounted.nodes.data() != datos || x.mounted.text_measures.bucket_count() != cubetas ||
                    x.retained.child_counts.capacity() != c1 || x.retained.measure_sigs.capacity() != c2 ||
                    !x.reused;
    creados += t.arbol().len() - en_arbol;
    ret = std::move(x.retained);
    prev = std::move(x.mounted);
    st.ResumeTiming();
  }
  st.counters["nodos_creados"] = double(creados);
  st.counters["crecimientos"] = double(crecimientos);
  st.SetItemsProcessed(int64_t(st.iterations() * TOTAL));
}
BENCHMARK(BM_retenido_misma_forma)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  banco::Medianas r;
  benchmark::RunSpecifiedBenchmarks(&r);
  r.razon("retained same-shape mount / moving the fields", "BM_retenido_misma_forma", "BM_mover_campos",
          "<= 2 x");
  r.razon("retained same-shape mount / moving the fields and restyling", "BM_retenido_misma_forma",
          "BM_mover_y_reestilar", "<= 2 x");
  r.razon("moving the fields and restyling / moving the fields", "BM_mover_y_reestilar", "BM_mover_campos",
          "none: the floor's own cost");
  benchmark::Shutdown();
}
