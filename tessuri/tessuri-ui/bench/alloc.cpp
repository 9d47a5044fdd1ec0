// Allocation through ContadorAlloc against plain malloc and free of the same
// sizes in the same order, and through the global operator new and delete
// as tessuri_ui_perf_alloc installs them (this program links it), in two
// size mixes and two patterns:
//   sizes    amplio: 8 to 1024 bytes, uniform
//            ui: what a frame allocates, mostly small (60 % 16–64 bytes,
//            30 % 64–256, 10 % 256–2048)
//   pattern  lote: 64 blocks, then their release
//            anillo: 256 live blocks, each step releases the oldest and
//            allocates the next (frees out of allocation order)
// plus the counting alone (what one allocation and one release add,
// nothing allocated), which is the floor of what counting can cost.
//
//   tessuri_ui_bench_alloc [--benchmark_repetitions=5]
//
// Ends with the ratios of the medians (or single runs) of CPU time to malloc
// and free.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "alloc.hpp"

namespace {

namespace alloc = tessuri_ui::alloc;
using alloc::ContadorAlloc;

constexpr std::size_t LOTE = 64;
constexpr std::size_t ANILLO = 256;
constexpr std::size_t PASOS = 1024;  // sizes drawn per table

struct Tablas {
  std::array<std::array<std::size_t, PASOS>, 2> t{};
};

const Tablas TABLAS = [] {
  Tablas r;
  uint32_t x = 12345;
  auto siguiente = [&] {
    x = x * 1664525u + 1013904223u;
    return x >> 8;
  };
  for (auto& v : r.t[0]) v = 8 + siguiente() % 1017;
  for (auto& v : r.t[1]) {
    const uint32_t clase = siguiente() % 10, y = siguiente();
    v = clase < 6 ? 16 + y % 49 : clase < 9 ? 64 + y % 193 : 256 + y % 1793;
  }
  return r;
}();

const char* NOMBRE_TABLA[] = {"amplio", "ui"};

struct Malloc {
  static void* pedir(std::size_t n) { return std::malloc(n); }
  static void soltar(void* p, std::size_t) { std::free(p); }
};
struct Contador {
  static void* pedir(std::size_t n) { return ContadorAlloc::allocate(n, 8); }
  static void soltar(void* p, std::size_t n) { ContadorAlloc::deallocate(p, n, 8); }
};
struct NewDelete {
  static void* pedir(std::size_t n) { return ::operator new(n); }
  static void soltar(void* p, std::size_t n) { ::operator delete(p, n); }
};

template <class F>
void lote(benchmark::State& state) {
  const auto& t = TABLAS.t[static_cast<std::size_t>(state.range(0))];
  std::array<void*, LOTE> p{};
  std::size_t base = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < LOTE; ++i) p[i] = F::pedir(t[base + i]);
    benchmark::DoNotOptimize(p.data());
    for (std::size_t i = 0; i < LOTE; ++i) F::soltar(p[i], t[base + i]);
    base = (base + LOTE) % PASOS;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * LOTE));
  state.SetLabel(NOMBRE_TABLA[state.range(0)]);
}

template <class F>
void anillo(benchmark::State& state) {
  const auto& t = TABLAS.t[static_cast<std::size_t>(state.range(0))];
  std::array<void*, ANILLO> p{};
  std::array<std::size_t, ANILLO> n{};
  for (std::size_t i = 0; i < ANILLO; ++i) p[i] = F::pedir(n[i] = t[i]);
  std::size_t k = 0, j = ANILLO;
  for (auto _ : state) {
    for (std::size_t i = 0; i < LOTE; ++i) {
      F::soltar(p[k], n[k]);
      p[k] = F::pedir(n[k] = t[j]);
      k = (k + 1) % ANILLO;
      j = (j + 1) % PASOS;
    }
    benchmark::DoNotOptimize(p.data());
  }
  for (std::size_t i = 0; i < ANILLO; ++i) F::soltar(p[i], n[i]);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * LOTE));
  state.SetLabel(NOMBRE_TABLA[state.range(0)]);
}

// What ContadorAlloc adds to one allocation and one release, alone.
void BM_SoloConteo(benchmark::State& state) {
  const auto& t = TABLAS.t[1];
  std::size_t base = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < LOTE; ++i) {
      alloc::contar_asignacion(t[base + i]);
    }
    for (std::size_t i = 0; i < LOTE; ++i) {
      alloc::contar_liberacion();
    }
    base = (base + LOTE) % PASOS;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * LOTE));
}

BENCHMARK(lote<Malloc>)->Name("lote/malloc")->Arg(0)->Arg(1);
BENCHMARK(lote<Contador>)->Name("lote/contador")->Arg(0)->Arg(1);
BENCHMARK(lote<NewDelete>)->Name("lote/new")->Arg(0)->Arg(1);
BENCHMARK(anillo<Malloc>)->Name("anillo/malloc")->Arg(0)->Arg(1);
BENCHMARK(anillo<Contador>)->Name("anillo/contador")->Arg(0)->Arg(1);
BENCHMARK(anillo<NewDelete>)->Name("anillo/new")->Arg(0)->Arg(1);
BENCHMARK(BM_SoloConteo)->Name("solo-conteo");

// Keeps each benchmark's median (or its single run) for the ratios, in CPU
// time: on a loaded machine wall time also counts other processes' turns.
class Razones : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool agregado = r.run_type == Run::RT_Aggregate;
      if (agregado && r.aggregate_name != "median") continue;
      if (!agregado && r.repetitions > 1) continue;
      ns[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedCPUTime();
    }
  }
  std::map<std::string, double> ns;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Razones r;
  benchmark::RunSpecifiedBenchmarks(&r);
  auto en = [&](const std::string& k) {
    auto it = r.ns.find(k);
    return it == r.ns.end() ? 0.0 : it->second;
  };
  for (const char* patron : {"lote", "anillo"})
    for (int t = 0; t < 2; ++t) {
      const std::string a = "/" + std::to_string(t);
      const double m = en(std::string(patron) + "/malloc" + a);
      if (m <= 0) continue;
      std::printf("%s %s: contador %.2f× · new %.2f× de malloc (meta ≤ 1.3×)\n", patron, NOMBRE_TABLA[t],
                  en(std::string(patron) + "/contador" + a) / m, en(std::string(patron) + "/new" + a) / m);
    }
  if (const double c = en("solo-conteo/"), m = en("lote/malloc/1"); c > 0 && m > 0)
    std::printf("solo el conteo: %.1f ns por asignación y liberación; malloc y free (ui): %.1f ns; piso del contador "
                "%.2f×\n",
                c / LOTE, m / LOTE, (c + m) / m);
  benchmark::Shutdown();
  return 0;
}
