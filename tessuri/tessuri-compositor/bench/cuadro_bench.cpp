// One frame's view work for a 1280 × 800 screen shaped like the change
// viewer's (200 node boxes with header texts, 600 wires from one painter,
// panel texts, a tooltip over layer): building the views, size tweens, memo
// builders, the retained mount, layout with the text measure, the animation
// and hero bookkeeping, the hover hit test, paint_cached, ghosts, ripples
// and the over layers, every step as the frame pipeline calls it, with one
// instant per frame. Three cases: a steady screen, one node dragged by a
// pixel every frame, and a panel row added and removed (the shape changes).
// Beside them, the rasterisation of the same scene through the renderer.
// Goal: the steady median ≤ 0.25 × 8.3 ms on one core, and view work plus
// rasterisation within 8.3 ms. Run pinned:
//   taskset -c 3 tessuri_compositor_bench_cuadro_bench --benchmark_repetitions=10
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <vector>

#include "vistas_banco.hpp"
#include "tessuri_compositor/layout_builder.hpp"
#include "tessuri_compositor/render/anim.hpp"
#include "tessuri_compositor/render/cache.hpp"
#include "tessuri_compositor/render/capas.hpp"
#include "tessuri_compositor/render/hero.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/memo.hpp"
#include "tessuri_compositor/render/retenido.hpp"
#include "tessuri_compositor/render/ripple.hpp"
#include "tessuri_compositor/render/size_anim.hpp"
#include "tessuri_hal/hal.hpp"
#include "tessuri_hal/surface.hpp"
#include "tessuri_hal/window.hpp"
#include "tessuri_raster/renderer.hpp"

namespace {

using namespace tessuri_compositor;
using namespace tessuri_compositor::render;
using namespace std::chrono_literals;

constexpr uint32_t ANCHO = 1280, ALTO = 800;

// Time spent per phase, summed over the frames of a run.
struct Fases {
  using Reloj = std::chrono::steady_clock;
  double us[6] = {};
  static constexpr const char* NOMBRES[6] = {"vista_us", "montaje_us", "layout_us", "anim_us", "pintura_us",
                                             "over_us"};
  Reloj::time_point t = Reloj::now();
  void marcar(int fase) {
    auto ahora = Reloj::now();
    us[fase] += std::chrono::duration<double, std::micro>(ahora - t).count();
    t = ahora;
  }
};

// What the runtime keeps between frames.
struct Estado {
  tessuri_text::Typesetter ts;
  tessuri_layout::LayoutTree arbol;
  std::optional<retenido::RetainedLayout> retenido;
  std::optional<montaje::Mounted> previo;
  std::optional<tessuri_layout::ComputedLayout> mapa;
  anim::SizeAnimRegistry tamanos;
  anim::AnimRegistry anims;
  hero::HeroRegistry heroes;
  ripple::RippleRegistry ripples;
  cache::RepaintCache cache;
  memo::MemoRegistry memos;
  std::vector<memo::MemoItem> constructores;
  tessuri_raster::Scene escena;
  tessuri_raster::Scene over;
  float cursor_x = 700, cursor_y = 330;
};

// The compositor's part of one full frame; true while something moves.
// g++ 12 reports freeing the error text's inline buffer when the
// std::expected<ComputedLayout, LayoutError> is destroyed, on a path where it
// holds the layout: a known false positive of that release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
bool cuadro(Estado& e, const banco::Visor& visor, tween::Instante ahora, Fases& f) {
  f.t = Fases::Reloj::now();
  AnyView vista = banco::pantalla_visor(visor);
  if (layout_builder::has_layout_builder(vista)) std::abort();  // the screen has none
  bool moviendo = anim::reconcile_size_anim(vista, e.tamanos, ahora);
  e.constructores.clear();
  memo::take_memo_builders(vista, e.constructores);
  f.marcar(0);

  auto r = retenido::mount_incremental_reciclando(e.arbol, std::move(vista), std::move(e.retenido),
                                                  std::move(e.previo));
  montaje::Mounted& m = r.mounted;
  f.marcar(1);
  medicion::MedidaTexto medir{e.ts, m.text_measures};
  auto layout = e.arbol.compute_with_measure_reciclando(m.root, float(ANCHO), float(ALTO), medir, std::move(e.mapa));
  if (!layout) std::abort();
  if (!e.constructores.empty()) memo::splice_memos(*layout, m, e.constructores, e.memos, e.ts);
  f.marcar(2);

  moviendo |= e.anims.reconcile(m, ahora);
  e.anims.prepare_underlays(m, ahora);
  moviendo |= e.heroes.reconcile(m, *layout, ahora);
  auto hover = hit::hit_test_hover(m.nodes, *layout, e.cursor_x, e.cursor_y);
  f.marcar(3);

  e.escena.reset();
  cache::paint_cached(e.escena, m, *layout, e.ts, hover.has_value(), hover.value_or(0), false, 0, e.cache);
  for (auto [i, fin, clave] : e.anims.live_exit_nodes(m, ahora)) {
    auto foto = anim::snapshot_subtree(m, *layout, e.ts, i, fin);
    e.anims.store_live_exit_en(clave, foto.scene, foto.pivot[0], foto.pivot[1], *m.nodes[i].raros().anim, ahora);
  }
  e.anims.replay_ghosts(e.escena, ahora, float(ANCHO), float(ALTO));
  moviendo |= e.ripples.paint(e.escena, m, *layout, ahora);
  f.marcar(4);

  if (capas::has_over_painter(m)) {
    float x0 = 0, y0 = 0;
    if (auto caja = capas::over_bbox(m, *layout)) {
      x0 = std::max(std::floor(caja->x0 / 32) * 32, 0.0f);
      y0 = std::max(std::floor(caja->y0 / 32) * 32, 0.0f);
    }
    e.over.reset();
    capas::paint_over_at(e.over, m, *layout, e.ts, x0, y0);
    capas::paint_over_layers_at(e.over, m, *layout, e.ts, hover.has_value(), hover.value_or(0), false, 0, x0, y0);
  }

  f.marcar(5);
  e.previo = std::move(r.mounted);
  e.retenido = std::move(r.retained);
  e.mapa = std::move(*layout);
  return moviendo;
}
#pragma GCC diagnostic pop

const tween::Instante T0{};

template <class Cambiar>
void correr(benchmark::State& st, Cambiar cambiar) {
  Estado e;
  banco::Visor visor;
  tween::Instante ahora = T0;
  Fases f;
  for (int i = 0; i < 3; ++i) cuadro(e, visor, ahora += 16ms, f);  // warm caches and recycled storage
  f = Fases{};
  size_t k = 0;
  for (auto _ : st) {
    cambiar(visor, k++);
    benchmark::DoNotOptimize(cuadro(e, visor, ahora += 16ms, f));
  }
  st.counters["nodos"] = double(e.previo->nodes.size());
  for (int i = 0; i < 6; ++i) st.counters[Fases::NOMBRES[i]] = f.us[i] / double(st.iterations());
}

void BM_cuadro_quieto(benchmark::State& st) {
  correr(st, [](banco::Visor&, size_t) {});
}
BENCHMARK(BM_cuadro_quieto)->Unit(benchmark::kMicrosecond);

void BM_cuadro_arrastre(benchmark::State& st) {
  correr(st, [](banco::Visor& v, size_t k) { v.pos[42][0] += k % 2 ? -1.0f : 1.0f; });
}
BENCHMARK(BM_cuadro_arrastre)->Unit(benchmark::kMicrosecond);

void BM_cuadro_otra_forma(benchmark::State& st) {
  correr(st, [](banco::Visor& v, size_t k) {
    v.filas_panel = banco::Visor::FILAS_PANEL + k % 2;
  });
}
BENCHMARK(BM_cuadro_otra_forma)->Unit(benchmark::kMicrosecond);

const tessuri_hal::Hal& hal() {
  static tessuri_hal::Hal h =
      *tessuri_hal::block_on(tessuri_hal::Hal::new_con_display(tessuri_hal::FakeWindow::create()));
  return h;
}

// The renderer on the steady frame's scene, into a frame-sized target.
void BM_rasterizar(benchmark::State& st) {
  Estado e;
  banco::Visor visor;
  Fases f;
  cuadro(e, visor, T0, f);
  auto r = tessuri_raster::Renderer::create(hal());
  if (!r) {
    st.SkipWithError("no renderer");
    return;
  }
  auto t = tessuri_hal::create_intermediate(hal().device, ANCHO, ALTO).texture;
  tessuri_hal::Frame frame;
  frame.intermediate_view = t.create_view();
  frame.width = ANCHO;
  frame.height = ALTO;
  for (auto _ : st) {
    auto ok = r->render(hal(), e.escena, frame, Color{0, 0, 0, 1});
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_rasterizar)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
