// The frame's fixed costs: the 1280 × 800 blit next to a memcpy of the same
// bytes; acquire + blit + present on an SDL window next to the blit plus a
// bare SDL_UpdateWindowSurface; and the allocations of that normal path
// (counted with a replaced operator new; "allocs_por_frame" must be 0).
// The SDL benchmarks need DISPLAY (an Xvfb does).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "tessuri_hal/surface.hpp"
#include "tessuri_hal/window_sdl.hpp"
#include "medianas.hpp"

#include <SDL.h>

namespace {
std::atomic<uint64_t> asignaciones{0};
}

// The replacement pair stays out of line: inlined into a caller, g++ 12
// sees malloc() meet operator delete (or operator new meet free()) and
// reports a mismatch that is not one.
[[gnu::noinline]] void* operator new(size_t n) {
  asignaciones.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace tessuri_hal;
constexpr uint32_t W = 1280, H = 800;

Hal crear_hal() { return *block_on(Hal::new_con_display(FakeWindow::create({W, H}))); }

void BM_memcpy_4mb(benchmark::State& s) {
  std::vector<uint8_t> a(size_t{W} * H * 4, 7), b(a.size());
  for (auto _ : s) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * a.size()));
}
BENCHMARK(BM_memcpy_4mb);

void BM_blit_1280x800(benchmark::State& s) {
  Hal hal = crear_hal();
  const Intermedia origen = create_intermediate(hal.device, W, H);
  auto destino = hal.device.create_texture({"bench", {W, H, 1}, 1, 1, gpu::TextureDimension::D2,
                                            gpu::TextureFormat::Bgra8Unorm, gpu::TextureUsage::RENDER_ATTACHMENT, {}});
  const auto vista = destino.create_view();
  gpu::TextureBlitter blitter(hal.device, gpu::TextureFormat::Bgra8Unorm);
  for (auto _ : s) {
    auto enc = hal.device.create_command_encoder({"tessuri-blit"});
    blitter.copy(hal.device, enc, origen.view, vista);
    hal.queue.submit(enc.finish());
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * size_t{W} * H * 4));
}
BENCHMARK(BM_blit_1280x800);

std::shared_ptr<SdlWindow> ventana_visible(benchmark::State& s) {
  if (std::getenv("DISPLAY") == nullptr) {
    s.SkipWithError("sin DISPLAY");
    return nullptr;
  }
  auto w = SdlWindow::create("tessuri-hal bench", W, H, true);
  if (!w) {
    s.SkipWithError(w.error().c_str());
    return nullptr;
  }
  for (int i = 0; i < 50; ++i) {
    SDL_PumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return *w;
}

void BM_ciclo_sdl(benchmark::State& s) {
  auto w = ventana_visible(s);
  if (!w) return;
  Hal hal = crear_hal();
  auto superficie = *WindowSurface::create(hal, w);
  // Warm up: first frames make the per-thread scratch and the blit's bind group.
  for (int i = 0; i < 3; ++i) superficie.present(*superficie.acquire(), hal);
  const uint64_t antes = asignaciones.load();
  int64_t frames = 0;
  for (auto _ : s) {
    auto f = superficie.acquire();
    if (!f) {
      s.SkipWithError("acquire falló");
      break;
    }
    superficie.present(std::move(*f), hal);
    ++frames;
  }
  s.counters["allocs_por_frame"] =
      frames ? static_cast<double>(asignaciones.load() - antes) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_ciclo_sdl)->Unit(benchmark::kMicrosecond);

void BM_blit_mas_update_sdl(benchmark::State& s) {
  auto w = ventana_visible(s);
  if (!w) return;
  Hal hal = crear_hal();
  const Intermedia origen = create_intermediate(hal.device, W, H);
  auto destino = hal.device.create_texture({"bench", {W, H, 1}, 1, 1, gpu::TextureDimension::D2,
                                            gpu::TextureFormat::Bgra8Unorm, gpu::TextureUsage::RENDER_ATTACHMENT, {}});
  const auto vista = destino.create_view();
  gpu::TextureBlitter blitter(hal.device, gpu::TextureFormat::Bgra8Unorm);
  SDL_GetWindowSurface(w->sdl());
  for (auto _ : s) {
    auto enc = hal.device.create_command_encoder({"tessuri-blit"});
    blitter.copy(hal.device, enc, origen.view, vista);
    hal.queue.submit(enc.finish());
    SDL_UpdateWindowSurface(w->sdl());
  }
}
BENCHMARK(BM_blit_mas_update_sdl)->Unit(benchmark::kMicrosecond);

// Each benchmark's CPU time per iteration (medians when repeated).
}  // namespace

int main(int argc, char** argv) {
  banco::Medianas r;
  if (!banco::correr(argc, argv, r)) return 1;
  const double blit = r.mediana("BM_blit_1280x800"), copia = r.mediana("BM_memcpy_4mb");
  if (blit > 0 && copia > 0) std::printf("blit / memcpy: %.2f x (goal <= 2.5 x)\n", blit / copia);
  return 0;
}
