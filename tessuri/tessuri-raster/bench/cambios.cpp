// What finding the changed zone costs beside what it saves, on a wire-heavy
// 1280×800 frame (2,000 stroked cubic wires over 3,000 boxes, as many
// objects as a large graph's canvas): summing up a scene's objects, the
// zone between two scenes when one box changed and when every object
// moved, and the replay of the whole frame and of that one box's zone, in
// four bands. Pin it: `taskset -c 0-3 tessuri_raster_bench_cambios`.
#include <benchmark/benchmark.h>

#include <random>

#include "cairo/lienzo.hpp"
#include "cairo/reproductor.hpp"
#include "tessuri_raster/cambios.hpp"
#include "tessuri_raster/escena.hpp"

namespace {

using namespace tessuri_raster;

constexpr uint32_t ANCHO = 1280, ALTO = 800;

// Box 1500 (in the middle) in another colour when `distinta` is 1500;
// everything moved by `dx`.
Scene escena(int distinta, double dx) {
  Scene e;
  std::mt19937 g(7);
  std::uniform_real_distribution<double> x(-200, ANCHO + 200), y(-200, ALTO + 200);
  for (int i = 0; i < 3000; ++i) {
    double cx = x(g) + dx, cy = y(g);
    if (i == 1500) cx = 600 + dx, cy = 400;
    e.fill(Fill::NonZero, Affine::translate(cx, cy), i == distinta ? Color{1, 0, 0, 1} : Color{0.2f, 0.2f, 0.25f, 1},
           std::nullopt, RoundedRect{{0, 0, 40, 16}, {3, 3, 3, 3}});
  }
  for (int i = 0; i < 2000; ++i) {
    BezPath p;
    Point a{x(g) + dx, y(g)}, b{x(g) + dx, y(g)};
    p.move_to(a);
    p.curve_to({a.x + 150, a.y}, {b.x - 150, b.y}, b);
    Stroke st;
    st.width = 1.5;
    e.stroke(st, Affine{}, Color{0.5f, 0.7f, 1, 0.8f}, std::nullopt, p);
  }
  return e;
}

const Scene& antes() {
  static const Scene s = escena(-1, 0);
  return s;
}
const Scene& una_caja() {
  static const Scene s = escena(1500, 0);
  return s;
}
const Scene& movida() {
  static const Scene s = escena(-1, 3);
  return s;
}

void BM_Resumir(benchmark::State& st) {
  cambios::Resumen r;
  for (auto _ : st) {
    cambios::resumir(antes().encoding(), ANCHO, ALTO, r);
    benchmark::DoNotOptimize(r.objetos.data());
  }
  st.counters["objetos"] = double(r.objetos.size());
}
BENCHMARK(BM_Resumir)->Unit(benchmark::kMillisecond);

void zona(benchmark::State& st, const Scene& despues) {
  cambios::Resumen a, b;
  cambios::resumir(antes().encoding(), ANCHO, ALTO, a);
  cambios::resumir(despues.encoding(), ANCHO, ALTO, b);
  tessuri_hal::Zona z;
  for (auto _ : st) {
    z = cambios::zona_cambiada(a, b);
    benchmark::DoNotOptimize(z);
  }
  st.counters["pixeles"] = double(z.area());
}
void BM_ZonaUnaCaja(benchmark::State& st) { zona(st, una_caja()); }
void BM_ZonaTodoMovido(benchmark::State& st) { zona(st, movida()); }
BENCHMARK(BM_ZonaUnaCaja)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZonaTodoMovido)->Unit(benchmark::kMillisecond);

void replay(benchmark::State& st, bool en_zona) {
  cairo::Lienzo l;
  l.preparar(ANCHO, ALTO, Color{0, 0, 0, 1});
  cairo::Reproductor rep;
  cambios::Resumen a, b;
  cambios::resumir(antes().encoding(), ANCHO, ALTO, a);
  cambios::resumir(una_caja().encoding(), ANCHO, ALTO, b);
  const tessuri_hal::Zona z = cambios::zona_cambiada(a, b);
  for (auto _ : st) {
    auto r = en_zona ? rep.reproducir_en_bandas(una_caja().encoding(), l.superficie(), 4, Color{0, 0, 0, 1}, z)
                     : rep.reproducir_en_bandas(una_caja().encoding(), l.superficie(), 4, Color{0, 0, 0, 1});
    benchmark::DoNotOptimize(r);
  }
}
void BM_ReplayEntero(benchmark::State& st) { replay(st, false); }
void BM_ReplayZonaDeUnaCaja(benchmark::State& st) { replay(st, true); }
BENCHMARK(BM_ReplayEntero)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayZonaDeUnaCaja)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
