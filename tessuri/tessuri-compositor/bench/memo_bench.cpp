// A steady splice of one 1,000-node memoised subtree (generation and host
// size unchanged: no builder call, no layout) against its floor: cloning
// the entry's nodes into a reserved list. Goal: within 2× the floor. The
// frame's mount and layout are restored with the timer paused.
//   tessuri_compositor_bench_memo_bench --benchmark_repetitions=10
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>

#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/memo.hpp"

namespace {

using namespace tessuri_compositor;
using namespace tessuri_compositor::render;
using tessuri_layout::LayoutTree;
using tessuri_layout::motor::Estilo;
using tessuri_layout::motor::length;

struct Msg {};
using V = View<Msg>;
constexpr size_t MEMO = 1000;

tessuri_text::Typesetter& ts() {
  static tessuri_text::Typesetter t(tessuri_text::OpcionesFuentes{.sistema = false});
  return t;
}

Estilo caja(float w, float h) {
  Estilo s;
  s.size = {length(w), length(h)};
  return s;
}

// A column of 999 cells (fills, every fifth with a text) under the wrapper.
V subarbol() {
  std::vector<V> h;
  for (size_t i = 0; i + 2 < MEMO; ++i) {
    V c = V().style(caja(100, 2)).fill(Color{0.3f, 0.4f, 0.5f, 1});
    if (i % 5 == 0) c = std::move(c).text("celda " + std::to_string(i), 2, Color{0, 0, 0, 1});
    h.push_back(std::move(c));
  }
  Estilo col = caja(100, 2000);
  col.flex_direction = tessuri_layout::motor::FlexDirection::Column;
  return V().style(col).children(std::move(h));
}

V vista() {
  std::vector<V> raiz;
  raiz.push_back(V().style(caja(20, 20)));
  raiz.push_back(V().style(caja(100, 2000)).memo(1, 1, subarbol));
  raiz.push_back(V().style(caja(20, 20)));
  return V().style(caja(400, 3000)).children(std::move(raiz));
}

struct Marco {
  LayoutTree t;
  std::vector<memo::MemoItem> items;
  montaje::Mounted m;
  tessuri_layout::ComputedLayout capa;
  Marco() {
    AnyView a = vista().into_any();
    memo::take_memo_builders(a, items);
    m = montaje::mount(t, std::move(a));
    medicion::MedidaTexto medir{ts(), m.text_measures};
    capa = *t.compute_with_measure_reciclando(m.root, 400, 3000, medir, std::nullopt);
  }
};

void BM_clonar(benchmark::State& st) {
  Marco f;
  memo::MemoRegistry reg;
  memo::splice_memos(f.capa, f.m, f.items, reg, ts());
  const auto& nodos = reg.entries.at(1).nodes;
  std::vector<montaje::MountedNode> destino;
  destino.reserve(nodos.size());
  for (auto _ : st) {
    destino.clear();
    destino.insert(destino.end(), nodos.begin() + 1, nodos.end());
    benchmark::DoNotOptimize(destino.data());
  }
  st.SetItemsProcessed(int64_t(st.iterations() * (MEMO - 1)));
}
BENCHMARK(BM_clonar)->Unit(benchmark::kMicrosecond);

void BM_empalme_estable(benchmark::State& st) {
  Marco f;
  memo::MemoRegistry reg;
  const montaje::Mounted base_m = f.m;
  const tessuri_layout::ComputedLayout base_capa = f.capa;
  memo::splice_memos(f.capa, f.m, f.items, reg, ts());
  for (auto _ : st) {
    st.PauseTiming();
    f.m.nodes.assign(base_m.nodes.begin(), base_m.nodes.end());
    f.capa = base_capa;
    f.capa.reservar(MEMO + 8);
    st.ResumeTiming();
    memo::splice_memos(f.capa, f.m, f.items, reg, ts());
    benchmark::DoNotOptimize(f.m.nodes.data());
  }
  st.SetItemsProcessed(int64_t(st.iterations() * (MEMO - 1)));
}
BENCHMARK(BM_empalme_estable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
