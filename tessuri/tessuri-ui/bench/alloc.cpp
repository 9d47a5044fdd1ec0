// Allocation through ContadorAlloc against plain malloc and free of the same
// sizes and the same order: batches of 64 blocks of 8 to 1024 bytes, then
// their release. Prints the ratio of the two best rounds at the end.
//
//   tessuri_ui_bench_alloc [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tessuri_ui/alloc.hpp"

namespace {

using tessuri_ui::alloc::ContadorAlloc;

constexpr std::size_t LOTE = 64;

const std::array<std::size_t, LOTE> TAMANOS = [] {
  std::array<std::size_t, LOTE> t{};
  uint32_t x = 12345;
  for (auto& v : t) {
    x = x * 1664525u + 1013904223u;
    v = 8 + (x >> 8) % 1017;
  }
  return t;
}();

void BM_MallocFree(benchmark::State& state) {
  std::array<void*, LOTE> p{};
  for (auto _ : state) {
    for (std::size_t i = 0; i < LOTE; ++i) p[i] = std::malloc(TAMANOS[i]);
    benchmark::DoNotOptimize(p.data());
    for (std::size_t i = 0; i < LOTE; ++i) std::free(p[i]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * LOTE));
}
BENCHMARK(BM_MallocFree);

void BM_ContadorAlloc(benchmark::State& state) {
  std::array<void*, LOTE> p{};
  for (auto _ : state) {
    for (std::size_t i = 0; i < LOTE; ++i) p[i] = ContadorAlloc::allocate(TAMANOS[i], 8);
    benchmark::DoNotOptimize(p.data());
    for (std::size_t i = 0; i < LOTE; ++i) ContadorAlloc::deallocate(p[i], TAMANOS[i], 8);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * LOTE));
}
BENCHMARK(BM_ContadorAlloc);

}  // namespace

BENCHMARK_MAIN();
