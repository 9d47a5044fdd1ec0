// The replay of a wire-heavy 1280×800 frame (2,000 stroked cubic wires over
// 300 boxes) cut into 1, 2, 4 and 8 bands. Pin the run to the cores it may
// use, e.g. `taskset -c 0-3 tessuri_raster_bench_bandas`: more bands than
// cores only adds threads.
#include <benchmark/benchmark.h>

#include <random>

#include "cairo/lienzo.hpp"
#include "cairo/reproductor.hpp"
#include "tessuri_raster/escena.hpp"

namespace {

using namespace tessuri_raster;

constexpr uint32_t ANCHO = 1280, ALTO = 800;

const Scene& escena() {
  static Scene s = [] {
    Scene e;
    std::mt19937 g(7);
    std::uniform_real_distribution<double> x(-200, ANCHO + 200), y(-200, ALTO + 200), u(0, 1);
    for (int i = 0; i < 300; ++i) {
      double cx = x(g), cy = y(g);
      e.fill(Fill::NonZero, Affine::translate(cx, cy), Color{0.2f, 0.2f, 0.25f, 1}, std::nullopt,
             RoundedRect{{0, 0, 120, 48}, {6, 6, 6, 6}});
    }
    for (int i = 0; i < 2000; ++i) {
      BezPath p;
      Point a{x(g), y(g)}, b{x(g), y(g)};
      p.move_to(a);
      p.curve_to({a.x + 150, a.y}, {b.x - 150, b.y}, b);
      Stroke st;
      st.width = 1.5;
      e.stroke(st, Affine{}, Color{0.5f, 0.7f, 1, 0.8f}, std::nullopt, p);
    }
    return e;
  }();
  return s;
}

void BM_cables_en_bandas(benchmark::State& st) {
  cairo::Lienzo lienzo;
  cairo::Reproductor rep;
  for (auto _ : st) {
    lienzo.preparar(ANCHO, ALTO, Color{0, 0, 0, 1});
    benchmark::DoNotOptimize(rep.reproducir_en_bandas(escena().encoding(), lienzo.superficie(), uint32_t(st.range(0))));
  }
}
BENCHMARK(BM_cables_en_bandas)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
