#pragma once
// Pixel-test support: replays a scene into a fresh ARGB32 image and
// compares premultiplied words.
//
//   auto l = pintar(escena, 16, 16, Color{0, 0, 0, 1});
//   EXPECT_PRED_FORMAT3(CercaDe, l->pixel(3, 4), premult(rojo), 1);
//
// Expected values are computed here from the geometry (coverage by
// supersampling) and from the compositing formulas, never read from Cairo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <functional>
#include <memory>

#include "cairo/lienzo.hpp"
#include "cairo/reproductor.hpp"
#include "tessuri_raster/escena.hpp"

namespace tessuri_raster::prueba {

inline std::unique_ptr<cairo::Lienzo> pintar(const Scene& s, uint32_t w, uint32_t h, Color base,
                                             cairo::Reproductor* rep = nullptr) {
  auto l = std::make_unique<cairo::Lienzo>();
  EXPECT_TRUE(l->preparar(w, h, base));
  cairo::Reproductor propio;
  auto r = (rep ? *rep : propio).reproducir(s.encoding(), l->superficie());
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
  // Every scene drawn here is also drawn cut into bands, which must give the
  // same bytes (the cuts fall across the shapes of these small images).
  for (uint32_t bandas : {3u, 7u}) {
    cairo::Lienzo b;
    EXPECT_TRUE(b.preparar(w, h, base));
    cairo::Reproductor otro;
    auto rb = otro.reproducir_en_bandas(s.encoding(), b.superficie(), bandas);
    EXPECT_TRUE(rb.has_value()) << (rb ? "" : rb.error());
    auto pa = l->pixeles(), pb = b.pixeles();
    size_t distintos = 0;
    for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) distintos += pa[i] != pb[i];
    EXPECT_EQ(distintos, 0u) << bandas << " bandas";
  }
  return l;
}

// A component in 0..1 to a byte the way a solid colour reaches the image:
// through 16 bits, then the high byte.
inline uint32_t byte16(double v) { return uint32_t(v * 65535.0 + 0.5) >> 8; }

inline uint32_t word(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// The premultiplied word of an exact solid colour.
inline uint32_t premult(Color c) {
  return word(byte16(c.a), byte16(c.r * c.a), byte16(c.g * c.a), byte16(c.b * c.a));
}

// Rounded words from premultiplied components in 0..1.
inline uint32_t word_de(double a, double r, double g, double b) {
  auto q = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  return word(q(a), q(r), q(g), q(b));
}

// An opaque colour c with coverage k over the premultiplied word `base`.
inline uint32_t sobre(uint32_t base, Color c, double k) {
  auto comp = [&](int sh) { return ((base >> sh) & 0xff) / 255.0; };
  double a = c.a * k;
  return word_de(a + comp(24) * (1 - a), c.r * a + comp(16) * (1 - a), c.g * a + comp(8) * (1 - a),
                 c.b * a + comp(0) * (1 - a));
}

// Fraction of pixel (x, y) inside a shape, by n × n samples.
inline double cobertura(const std::function<bool(double, double)>& dentro, int x, int y, int n = 16) {
  int s = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) s += dentro(x + (i + 0.5) / n, y + (j + 0.5) / n);
  return double(s) / (n * n);
}

// Winding number of a closed polygon around (x, y).
inline int vueltas(const std::vector<Point>& pol, double x, double y) {
  int w = 0;
  for (size_t i = 0; i < pol.size(); ++i) {
    Point a = pol[i], b = pol[(i + 1) % pol.size()];
    double cruz = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
    if (a.y <= y && b.y > y && cruz > 0) ++w;
    else if (a.y > y && b.y <= y && cruz < 0) --w;
  }
  return w;
}

// Every channel within `tol` of the expected word.
inline ::testing::AssertionResult CercaDe(const char* ea, const char* eb, const char*, uint32_t a,
                                          uint32_t b, int tol) {
  for (int sh = 0; sh < 32; sh += 8)
    if (std::abs(int((a >> sh) & 0xff) - int((b >> sh) & 0xff)) > tol)
      return ::testing::AssertionFailure()
             << ea << " = " << fmt::format("{:#010x}", a) << ", " << eb << " = "
             << fmt::format("{:#010x}", b) << " (tolerance " << tol << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace tessuri_raster::prueba
