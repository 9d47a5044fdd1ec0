// The per-frame animation bookkeeping of a settled screen: AnimRegistry and
// HeroRegistry reconcile over 1,000 animated nodes whose tweens are done and
// 1,000 heroes that do not move, against a bare loop over the same mounted
// list making one hash lookup and one write-back per such node. Goal: the
// reconcile within 2× the loop. Compare the "min" rows of
//   tessuri_compositor_bench_reconciliar_bench --benchmark_repetitions=10
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "vistas_banco.hpp"
#include "tessuri_compositor/render/anim.hpp"
#include "tessuri_compositor/render/hero.hpp"
#include "tessuri_compositor/render/montaje.hpp"

namespace {

using namespace tessuri_compositor;
using namespace tessuri_compositor::render;
using namespace std::chrono_literals;

constexpr size_t ANIMADOS = 1000;
constexpr size_t HEROES = 1000;

struct Pantalla {
  tessuri_layout::LayoutTree arbol;
  montaje::Mounted m;
  tessuri_layout::ComputedLayout layout;

  Pantalla() { montar(); }

  // g++ 12 reports freeing the error text's inline buffer when the
  // std::expected<ComputedLayout, LayoutError> is destroyed, on a path where it
  // holds the layout: a known false positive of that release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
  // A fresh mount, as every frame makes from the view: the animated fields
  // hold the view's values again.
  void montar() {
    arbol.clear();
    AnyView raiz = banco::vista(0);
    for (size_t i = 0; i < ANIMADOS + HEROES; ++i) {
      AnyView v = banco::vista(i + 1);
      if (i < ANIMADOS) {
        AnimSpec a;
        a.key = i + 1;
        a.duration = 300ms;
        a.enter = true;
        v.raro().anim = a;
        v.opacity = 0.9f;
      } else {
        v.raro().hero = HeroSpec{i + 1, ease_out_cubic, 400ms};
      }
      raiz.children.push_back(std::move(v));
    }
    m = montaje::mount(arbol, std::move(raiz));
    auto calculado = arbol.compute(m.root, 1280, 800);
    if (!calculado) std::abort();
    layout = std::move(*calculado);
  }
#pragma GCC diagnostic pop
};

Pantalla& pantalla() {
  static Pantalla p;
  return p;
}

const tween::Instante T0{};

void BM_reconcile_asentado(benchmark::State& st) {
  Pantalla& p = pantalla();
  anim::AnimRegistry anims;
  hero::HeroRegistry heroes;
  // The enter tweens run out and the heroes' rectangles are known.
  for (auto t : {T0, T0 + 1s}) {
    p.montar();
    anims.reconcile(p.m, t);
    heroes.reconcile(p.m, p.layout, t);
  }
  const tween::Instante ahora = T0 + 2s;
  bool moviendo = false;
  for (auto _ : st) {
    moviendo |= anims.reconcile(p.m, ahora);
    moviendo |= heroes.reconcile(p.m, p.layout, ahora);
    benchmark::DoNotOptimize(p.m.nodes.data());
  }
  if (moviendo) st.SkipWithError("a settled screen reported movement");
  st.SetItemsProcessed(int64_t(st.iterations() * (ANIMADOS + HEROES)));
}
BENCHMARK(BM_reconcile_asentado)->Unit(benchmark::kMicrosecond);

// The floor: per animated or hero node, one lookup in a map of its kind and
// one value written back into the node.
void BM_busqueda_y_escritura(benchmark::State& st) {
  Pantalla& p = pantalla();
  anim::MapaClave<float> valores;
  for (const auto& n : p.m.nodes) {
    if (n.raros().anim) valores[n.raros().anim->key] = 0.9f;
    if (n.raros().hero) valores[n.raros().hero->key] = 0.9f;
  }
  for (auto _ : st) {
    for (auto& n : p.m.nodes) {
      const uint64_t* clave = n.raros().anim ? &n.raros().anim->key : n.raros().hero ? &n.raros().hero->key : nullptr;
      if (!clave) continue;
      auto it = valores.find(*clave);
      if (it != valores.end()) n.opacity = it->second;
    }
    benchmark::DoNotOptimize(p.m.nodes.data());
  }
  st.SetItemsProcessed(int64_t(st.iterations() * (ANIMADOS + HEROES)));
}
BENCHMARK(BM_busqueda_y_escritura)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
