// The compositing passes next to their floors: the blur against a plain
// two-pass separable Gaussian over the same rectangle and taps; the colour
// matrix and a full-frame over layer against a memcpy of the frame's bytes,
// their ratios printed after the table beside the goal.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <random>
#include <unistd.h>
#include <vector>

#include "gpu/carriles.hpp"
#include "tessuri_hal/compositor.hpp"
#include "tessuri_hal/gpu/instancia.hpp"

namespace {

using namespace tessuri_hal;
using namespace tessuri_hal::gpu;

constexpr uint32_t W = 1280, H = 800;
constexpr uint32_t RX = 200, RY = 150, RW = 400, RH = 300;
constexpr float SIGMA = 10.0f;

struct Banco {
  Device device;
  Queue queue;
  Banco() {
    auto a = block_on(Instance({Backends::all(), nullptr}).request_adapter({}));
    auto par = block_on(a->request_device({"bench", 0, Limits{}, MemoryHints::Performance}));
    device = par->first;
    queue = par->second;
  }
  Texture textura(const std::vector<uint8_t>& px) {
    auto t = device.create_texture({"bench-objetivo", {W, H, 1}, 1, 1, TextureDimension::D2, TextureFormat::Rgba8Unorm,
                                    TextureUsage::RENDER_ATTACHMENT | TextureUsage::TEXTURE_BINDING | TextureUsage::COPY_DST,
                                    {}});
    queue.write_texture({t, {}}, std::as_bytes(std::span(px)), {0, W * 4, H}, {W, H, 1});
    queue.submit(std::span<CommandBuffer>{});
    return t;
  }
};

std::vector<uint8_t> cuadro(uint32_t semilla, bool alfa_variado) {
  std::mt19937 g(semilla);
  std::vector<uint8_t> v(size_t{W} * H * 4);
  for (size_t i = 0; i < v.size(); i += 4) {
    const uint8_t a = alfa_variado ? static_cast<uint8_t>(g() & 0xffu) : 255;
    for (int c = 0; c < 3; ++c) v[i + c] = static_cast<uint8_t>((g() & 0xffu) * a / 255);  // premultiplied
    v[i + 3] = a;
  }
  return v;
}

void BM_memcpy_cuadro(benchmark::State& s) {
  std::vector<uint8_t> a(size_t{W} * H * 4, 7), b(a.size());
  for (auto _ : s) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_memcpy_cuadro);

void BM_blur(benchmark::State& s) {
  Banco b;
  auto t = b.textura(cuadro(1, false));
  auto v = t.create_view();
  auto blur = BlurCompositor::create(b.device);
  for (auto _ : s) {
    auto enc = b.device.create_command_encoder({"bench"});
    blur.blur(b.device, b.queue, enc, v, W, H, {float(RX), float(RY), float(RW), float(RH)}, SIGMA);
    b.queue.submit(enc.finish());
  }
}
BENCHMARK(BM_blur)->Unit(benchmark::kMillisecond);

// The floor: weights once, a horizontal pass into a scratch and a vertical
// pass back, each tap a clamped texel, over the rectangle alone.
void BM_blur_referencia(benchmark::State& s) {
  auto img = cuadro(1, false);
  std::vector<uint8_t> tmp(img.size());
  const int r = static_cast<int>(std::min(std::ceil(3 * SIGMA), 32.0f));
  std::vector<float> w(2 * r + 1);
  float suma = 0;
  for (int i = -r; i <= r; ++i) suma += w[i + r] = std::exp(-float(i * i) / (2 * SIGMA * SIGMA));
  for (auto& x : w) x /= suma;
  auto q = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
  for (auto _ : s) {
    for (uint32_t y = RY; y < RY + RH; ++y)
      for (uint32_t x = RX; x < RX + RW; ++x) {
        float acc[4] = {0, 0, 0, 0};
        for (int i = -r; i <= r; ++i) {
          const int xx = std::clamp<int>(int(x) + i, 0, W - 1);
          const uint8_t* p = &img[(size_t{y} * W + xx) * 4];
          for (int c = 0; c < 4; ++c) acc[c] += w[i + r] * p[c];
        }
        for (int c = 0; c < 4; ++c) tmp[(size_t{y} * W + x) * 4 + c] = q(acc[c]);
      }
    for (uint32_t y = RY; y < RY + RH; ++y)
      for (uint32_t x = RX; x < RX + RW; ++x) {
        float acc[4] = {0, 0, 0, 0};
        for (int i = -r; i <= r; ++i) {
          const int yy = std::clamp<int>(int(y) + i, 0, H - 1);
          const uint8_t* p = &tmp[(size_t{uint32_t(yy)} * W + x) * 4];
          for (int c = 0; c < 4; ++c) acc[c] += w[i + r] * p[c];
        }
        for (int c = 0; c < 4; ++c) img[(size_t{y} * W + x) * 4 + c] = q(acc[c]);
      }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_blur_referencia)->Unit(benchmark::kMillisecond);

void BM_apply(benchmark::State& s) {
  Banco b;
  auto t = b.textura(cuadro(2, false));
  auto v = t.create_view();
  auto filtro = ColorFilterCompositor::create(b.device);
  // Sepia.
  const std::array<float, 20> m = {0.393f, 0.769f, 0.189f, 0, 0, 0.349f, 0.686f, 0.168f, 0, 0,
                                   0.272f, 0.534f, 0.131f, 0, 0, 0, 0, 0, 1, 0};
  for (auto _ : s) {
    auto enc = b.device.create_command_encoder({"bench"});
    filtro.apply(b.device, b.queue, enc, v, W, H, {0, 0, float(W), float(H)}, m);
    b.queue.submit(enc.finish());
  }
}
BENCHMARK(BM_apply)->Unit(benchmark::kMillisecond);

void BM_overlay(benchmark::State& s) {
  Banco b;
  auto t = b.textura(cuadro(3, false));
  auto capa = b.textura(cuadro(4, true));  // every alpha from 0 to 255: every pixel blends
  auto v = t.create_view(), vc = capa.create_view();
  auto over = OverlayCompositor::create(b.device);
  for (auto _ : s) {
    auto enc = b.device.create_command_encoder({"bench"});
    over.composite_rect(b.device, b.queue, enc, v, vc, {0, 0, float(W), float(H)}, W, H);
    b.queue.submit(enc.finish());
  }
}
BENCHMARK(BM_overlay)->Unit(benchmark::kMillisecond);

// The floors of the two passes: their per-pixel loops alone over the frame,
// with no device around them (the colour filter's copy back is one memcpy
// more, added when the ratios are printed).
const std::array<float, 20> SEPIA = {0.393f, 0.769f, 0.189f, 0, 0, 0.349f, 0.686f, 0.168f, 0, 0,
                                     0.272f, 0.534f, 0.131f, 0, 0, 0, 0, 0, 1, 0};

void BM_matriz_sola(benchmark::State& s) {
  const auto px = cuadro(2, false);
  std::vector<uint32_t> src(px.size() / 4), dst(src.size());
  std::memcpy(src.data(), px.data(), px.size());
  for (auto _ : s) {
    matriz_fila(src.data(), dst.data(), static_cast<uint32_t>(src.size()), SEPIA.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_matriz_sola)->Unit(benchmark::kMillisecond);

void BM_sobre_solo(benchmark::State& s) {
  const auto fondo = cuadro(3, false), capa = cuadro(4, true);
  std::vector<uint32_t> src(capa.size() / 4);
  std::memcpy(src.data(), capa.data(), capa.size());
  std::vector<uint8_t> dst = fondo;
  for (auto _ : s) {
    mezclar_sobre(true, src.data(), dst.data(), static_cast<uint32_t>(src.size()));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_sobre_solo)->Unit(benchmark::kMillisecond);

// Keeps each run's CPU time per iteration (seconds) by name while printing
// as usual, for the ratios after the table: the median of the repetitions
// when repeated (or the median row alone with --benchmark_report_aggregates_only).
class Apuntador : public benchmark::ConsoleReporter {
 public:
  Apuntador() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}
  std::map<std::string, double> tiempos;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.iterations > 0 && (r.run_type == Run::RT_Iteration || r.aggregate_name == "median"))
        vistos_[r.run_name.function_name].push_back(r.cpu_accumulated_time / static_cast<double>(r.iterations));
    for (auto& [n, v] : vistos_) {
      auto w = v;
      std::sort(w.begin(), w.end());
      tiempos[n] = w[w.size() / 2];
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  std::map<std::string, std::vector<double>> vistos_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Apuntador a;
  benchmark::RunSpecifiedBenchmarks(&a);
  benchmark::Shutdown();
  const auto base = a.tiempos.find("BM_memcpy_cuadro");
  if (base == a.tiempos.end() || base->second <= 0) return 0;
  // Each pass beside its floor on this core: its loop alone, plus the copy back for the filter.
  const struct {
    const char* pase;
    const char* suelo;
    double copias;
  } filas[] = {{"BM_apply", "BM_matriz_sola", 1}, {"BM_overlay", "BM_sobre_solo", 0}};
  for (const auto& f : filas) {
    const auto it = a.tiempos.find(f.pase), s = a.tiempos.find(f.suelo);
    if (it == a.tiempos.end()) continue;
    std::printf("%s / memcpy: %.1f x (goal <= 3 x)", f.pase, it->second / base->second);
    if (s != a.tiempos.end())
      std::printf("; floor (loop alone%s) %.1f x memcpy", f.copias > 0 ? " + copy back" : "",
                  (s->second + f.copias * base->second) / base->second);
    std::printf("\n");
  }
  return 0;
}
