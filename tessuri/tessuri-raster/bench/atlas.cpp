// The atlas upload of a 32×32 rectangle beside a copy of its rows into a
// packed buffer: with the submit that applies it, and the caller's side alone.
// The ratios to the copy are printed after the table, beside the goal. The
// upload's own floor is two such copies: the rows staged at the call, and
// applied to the texture at the submit (one for the caller's side alone).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tessuri_hal/gpu/instancia.hpp"
#include "tessuri_raster/gpu_atlas.hpp"
#include "medianas.hpp"

namespace {

using namespace tessuri_hal::gpu;
using tessuri_raster::gpu_atlas::AtlasTextura;

constexpr uint32_t SIDE = 1024, X = 100, Y = 200, LADO = 32;

void BM_copiar_filas(benchmark::State& s) {
  std::vector<uint8_t> atlas(size_t{SIDE} * SIDE, 9), destino(size_t{LADO} * LADO);
  for (auto _ : s) {
    for (uint32_t f = 0; f < LADO; ++f)
      std::memcpy(destino.data() + size_t{f} * LADO, atlas.data() + size_t{Y + f} * SIDE + X, LADO);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_copiar_filas);

void BM_subir(benchmark::State& s) {
  auto a = tessuri_hal::block_on(Instance({Backends::all(), nullptr}).request_adapter({}));
  auto [device, queue] = *tessuri_hal::block_on(a->request_device({"bench", 0, Limits{}, MemoryHints::Performance}));
  auto layout = device.create_bind_group_layout(
      {"bench-bgl", {{0, ShaderStage::FRAGMENT, BindingType::SampledTexture}, {1, ShaderStage::FRAGMENT, BindingType::Sampler}}});
  auto atlas = AtlasTextura::create(device, layout, device.create_sampler({}), SIDE);
  std::vector<uint8_t> texeles(size_t{SIDE} * SIDE, 9);
  for (auto _ : s) {
    atlas.subir(queue, texeles, {X, Y, LADO, LADO});
    queue.submit(std::span<CommandBuffer>{});  // applies the staged write
  }
}
BENCHMARK(BM_subir);

// The caller's side alone: the staged writes are applied by a submit every
// 256 uploads, outside the timing (a GPU applies them on its own).
void BM_subir_sin_aplicar(benchmark::State& s) {
  auto a = tessuri_hal::block_on(Instance({Backends::all(), nullptr}).request_adapter({}));
  auto [device, queue] = *tessuri_hal::block_on(a->request_device({"bench", 0, Limits{}, MemoryHints::Performance}));
  auto layout = device.create_bind_group_layout(
      {"bench-bgl", {{0, ShaderStage::FRAGMENT, BindingType::SampledTexture}, {1, ShaderStage::FRAGMENT, BindingType::Sampler}}});
  auto atlas = AtlasTextura::create(device, layout, device.create_sampler({}), SIDE);
  std::vector<uint8_t> texeles(size_t{SIDE} * SIDE, 9);
  uint32_t n = 0;
  for (auto _ : s) {
    atlas.subir(queue, texeles, {X, Y, LADO, LADO});
    if (++n % 256 == 0) {
      s.PauseTiming();
      queue.submit(std::span<CommandBuffer>{});
      s.ResumeTiming();
    }
  }
}
BENCHMARK(BM_subir_sin_aplicar);

}  // namespace

int main(int argc, char** argv) {
  banco::Medianas r;
  if (!banco::correr(argc, argv, r)) return 1;
  const double filas = r.mediana("BM_copiar_filas");
  if (filas <= 0) return 0;
  // The floor in copies of the rows: staged and applied, or staged alone.
  const std::pair<const char*, int> casos[] = {{"BM_subir", 2}, {"BM_subir_sin_aplicar", 1}};
  for (const auto& [n, copias] : casos)
    if (const double t = r.mediana(n); t > 0)
      std::printf("%s / copying the rows: %.1f x (goal <= 2 x; floor %d x)\n", n, t / filas, copias);
  return 0;
}
