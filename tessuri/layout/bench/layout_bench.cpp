// 100 rows × 100 measured cells: a cold layout, a relayout after one dirty
// leaf and a clean relayout, each with the flatten into a recycled map,
// against a bare preorder pass over the same engine nodes storing one Rect
// each in a recycled ComputedLayout. Goals: ≤ 10×, ≤ 2× and ≤ 1.5× the pass.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "tessuri_layout/layout.hpp"

namespace {

using namespace tessuri_layout;
using motor::Estilo;

struct Malla {
  LayoutTree t;
  NodeId raiz = 0;
  std::vector<NodeId> celdas;
  Malla() {
    std::vector<NodeId> filas;
    for (int f = 0; f < 100; ++f) {
      std::vector<NodeId> fila;
      for (int c = 0; c < 100; ++c) {
        Estilo s;
        if (c % 2 == 0) s.size.width = motor::length(12);
        NodeId h = *t.leaf(s);
        celdas.push_back(h);
        fila.push_back(h);
      }
      filas.push_back(*t.node(Estilo{}, fila));
    }
    Estilo r;
    r.size = {motor::length(1280), motor::length(800)};
    r.flex_direction = motor::FlexDirection::Column;
    raiz = *t.node(r, filas);
  }
};

motor::Size<float> medir(const motor::Peticion& p) {
  return {p.conocido.width.value_or(10), p.conocido.height.value_or(8)};
}

void preorden(const motor::Arbol& a, NodeId n, ComputedLayout& m) {
  const motor::Layout& l = a.layout(n);
  m.insertar(n, {l.location.x, l.location.y, l.size.width, l.size.height});
  for (NodeId h : a.hijos(n)) preorden(a, h, m);
}

void BM_pasada_preorden(benchmark::State& st) {
  Malla m;
  auto f = medir;
  ComputedLayout mapa = *m.t.compute_with_measure_reciclando(m.raiz, 1280, 800, motor::Medida(f), std::nullopt);
  for (auto _ : st) {
    mapa.limpiar();
    preorden(m.t.arbol(), m.raiz, mapa);
    benchmark::DoNotOptimize(mapa);
  }
}

// A tree never laid out before; building and freeing it stay outside the
// timing.
void BM_layout_frio(benchmark::State& st) {
  auto f = medir;
  std::optional<ComputedLayout> mapa;
  for (auto _ : st) {
    st.PauseTiming();
    auto m = std::make_unique<Malla>();
    st.ResumeTiming();
    auto r = m->t.compute_with_measure_reciclando(m->raiz, 1280, 800, motor::Medida(f), std::move(mapa));
    mapa = std::move(*r);
    st.PauseTiming();
    m.reset();
    st.ResumeTiming();
  }
}

void BM_relayout_una_hoja_sucia(benchmark::State& st) {
  Malla m;
  auto f = medir;
  std::optional<ComputedLayout> mapa =
      *m.t.compute_with_measure_reciclando(m.raiz, 1280, 800, motor::Medida(f), std::nullopt);
  size_t i = 0;
  for (auto _ : st) {
    m.t.arbol().marcar_sucio(m.celdas[(i++ * 7919) % m.celdas.size()]);
    auto r = m.t.compute_with_measure_reciclando(m.raiz, 1280, 800, motor::Medida(f), std::move(mapa));
    mapa = std::move(*r);
  }
}

void BM_relayout_limpio(benchmark::State& st) {
  Malla m;
  auto f = medir;
  std::optional<ComputedLayout> mapa =
      *m.t.compute_with_measure_reciclando(m.raiz, 1280, 800, motor::Medida(f), std::nullopt);
  for (auto _ : st) {
    auto r = m.t.compute_with_measure_reciclando(m.raiz, 1280, 800, motor::Medida(f), std::move(mapa));
    mapa = std::move(*r);
  }
}

BENCHMARK(BM_pasada_preorden)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_layout_frio)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_relayout_una_hoja_sucia)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_relayout_limpio)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
