// Blurred rounded rectangles (400×300 r 16 σ 20, and 1000×700 r 16 σ 40)
// replayed onto a 1280×800 image, beside their floor: the same rectangle
// filled unblurred, plus one two-pass separable Gaussian (taps to 3σ) over
// an 8-bit mask of the blurred bounds. The pixel-by-pixel mask the shadow
// used to be built from is timed too. Ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cairo/lienzo.hpp"
#include "cairo/reproductor.hpp"
#include "cairo/sombra.hpp"
#include "tessuri_raster/escena.hpp"
#include "medianas.hpp"

namespace {

using namespace tessuri_raster;

constexpr uint32_t ANCHO = 1280, ALTO = 800;
constexpr double RADIO = 16;

struct Caso {
  double w, h, sigma;
};
constexpr Caso CASOS[] = {{400, 300, 20}, {1000, 700, 40}};

Rect caja(const Caso& c) { return {(ANCHO - c.w) / 2, (ALTO - c.h) / 2, (ANCHO + c.w) / 2, (ALTO + c.h) / 2}; }

void replay(benchmark::State& st, const Scene& s) {
  cairo::Lienzo lienzo;
  cairo::Reproductor rep;
  for (auto _ : st) {
    lienzo.preparar(ANCHO, ALTO, Color{1, 1, 1, 1});
    benchmark::DoNotOptimize(rep.reproducir(s.encoding(), lienzo.superficie()));
  }
}

void BM_sombra(benchmark::State& st) {
  const Caso& c = CASOS[st.range(0)];
  Scene s;
  s.draw_blurred_rounded_rect(Affine{}, caja(c), Color{0, 0, 0, 0.6f}, RADIO, c.sigma);
  replay(st, s);
}
BENCHMARK(BM_sombra)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_relleno(benchmark::State& st) {
  const Caso& c = CASOS[st.range(0)];
  Scene s;
  s.fill(Fill::NonZero, Affine{}, Color{0, 0, 0, 0.6f}, std::nullopt, RoundedRect{caja(c), {RADIO, RADIO, RADIO, RADIO}});
  replay(st, s);
}
BENCHMARK(BM_relleno)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The mask as it was built before: the coverage integrated at every pixel.
void BM_mascara_por_pixel(benchmark::State& st) {
  const Caso& c = CASOS[st.range(0)];
  const int mw = int(c.w + 6 * c.sigma), mh = int(c.h + 6 * c.sigma);
  std::vector<uint8_t> m(size_t(mw) * mh);
  const Affine inv = Affine::translate(-mw / 2.0, -mh / 2.0);
  for (auto _ : st) {
    cairo::mascara_sombra_por_pixel(m.data(), mw, mw, mh, 0, 0, inv, c.w / 2, c.h / 2, RADIO, c.sigma);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_mascara_por_pixel)->Arg(0)->Unit(benchmark::kMillisecond);

// One separable blur of the bounds: a horizontal pass into a scratch and a
// vertical pass back, weights once, edges clamped through padding; each tap
// is a multiply-add across a whole row, so the compiler vectorises it.
void BM_desenfoque_separable(benchmark::State& st) {
  const Caso& c = CASOS[st.range(0)];
  const int mw = int(c.w + 6 * c.sigma), mh = int(c.h + 6 * c.sigma);
  const int r = int(std::ceil(3 * c.sigma));
  std::vector<uint8_t> m(size_t(mw) * mh);
  for (int y = 0; y < mh; ++y)
    for (int x = 0; x < mw; ++x)
      m[size_t(y) * mw + x] = std::abs(x - mw / 2) < c.w / 2 && std::abs(y - mh / 2) < c.h / 2 ? 255 : 0;
  std::vector<float> w(size_t(2 * r + 1));
  float suma = 0;
  for (int i = -r; i <= r; ++i) suma += w[size_t(i + r)] = float(std::exp(-double(i * i) / (2 * c.sigma * c.sigma)));
  for (float& x : w) x /= suma;
  // Rows padded by r on each side; the scratch padded by r rows above and below.
  std::vector<float> fila(size_t(mw) + 2 * size_t(r)), acc(size_t(mw) + 0), tmp(size_t(mw) * (size_t(mh) + 2 * size_t(r)));
  for (auto _ : st) {
    for (int y = 0; y < mh; ++y) {
      const uint8_t* src = &m[size_t(y) * mw];
      for (int x = 0; x < mw + 2 * r; ++x) fila[size_t(x)] = src[std::clamp(x - r, 0, mw - 1)];
      std::fill(acc.begin(), acc.end(), 0.0f);
      for (int i = 0; i <= 2 * r; ++i)
        for (int x = 0; x < mw; ++x) acc[size_t(x)] += w[size_t(i)] * fila[size_t(x + i)];
      std::copy(acc.begin(), acc.end(), tmp.begin() + std::ptrdiff_t(y + r) * mw);
    }
    for (int y = 0; y < r; ++y) {
      std::copy_n(tmp.begin() + std::ptrdiff_t(r) * mw, mw, tmp.begin() + std::ptrdiff_t(y) * mw);
      std::copy_n(tmp.begin() + std::ptrdiff_t(mh + r - 1) * mw, mw, tmp.begin() + std::ptrdiff_t(mh + r + y) * mw);
    }
    for (int y = 0; y < mh; ++y) {
      std::fill(acc.begin(), acc.end(), 0.0f);
      for (int i = 0; i <= 2 * r; ++i) {
        const float* f = &tmp[size_t(y + i) * mw];
        for (int x = 0; x < mw; ++x) acc[size_t(x)] += w[size_t(i)] * f[x];
      }
      for (int x = 0; x < mw; ++x) m[size_t(y) * mw + x] = uint8_t(acc[size_t(x)] + 0.5f);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_desenfoque_separable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each benchmark's CPU time per iteration, one entry per repetition, so the
// ratios come from medians.
}  // namespace

int main(int argc, char** argv) {
  banco::Medianas r;
  if (!banco::correr(argc, argv, r)) return 1;
  for (int i = 0; i < 2; ++i) {
    const std::string a = std::to_string(i);
    const double sombra = r.mediana("BM_sombra/" + a), relleno = r.mediana("BM_relleno/" + a),
                 blur = r.mediana("BM_desenfoque_separable/" + a);
    if (sombra > 0 && relleno + blur > 0)
      std::printf("blurred rounded rect %gx%g r %g sigma %g: %.2f ms, %.2f x (unblurred fill %.2f ms + separable blur "
                  "%.2f ms) (goal <= 2 x)\n",
                  CASOS[i].w, CASOS[i].h, RADIO, CASOS[i].sigma, sombra * 1e3, sombra / (relleno + blur),
                  relleno * 1e3, blur * 1e3);
  }
  if (const double p = r.mediana("BM_mascara_por_pixel/0"); p > 0)
    std::printf("pixel-by-pixel mask 400x300 sigma 20: %.2f ms\n", p * 1e3);
  return 0;
}
