// The vector forms of the per-pixel loops against the plain loop they stand
// for, byte for byte, on random images of many sizes: widths around the 4-
// and 8-texel steps exercise the tails, alpha 0 and 255 the exact ends.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

#include "gpu/carriles.hpp"

namespace {

using namespace tessuri_hal::gpu;

struct Tamano {
  uint32_t ancho, alto;
};
constexpr Tamano TAMANOS[] = {{1, 1}, {2, 3}, {3, 2}, {4, 1}, {5, 5}, {7, 3}, {8, 2}, {9, 4}, {15, 2}, {16, 3},
                              {17, 5}, {31, 2}, {33, 3}, {640, 3}, {1281, 801}};

// Random texels; about one in four has alpha 0 and one in four alpha 255.
std::vector<uint32_t> imagen(std::mt19937& g, size_t n, bool premultiplicada) {
  std::vector<uint32_t> v(n);
  for (auto& t : v) {
    const uint32_t tipo = g() & 3u;
    const uint32_t a = tipo == 0 ? 0 : tipo == 1 ? 255 : g() & 0xffu;
    uint32_t r = a << 24;
    for (int c = 0; c < 3; ++c) {
      uint32_t x = g() & 0xffu;
      if (premultiplicada) x = x * a / 255;
      r |= x << (8 * c);
    }
    t = r;
  }
  return v;
}

std::vector<std::vector<float>> matrices(std::mt19937& g) {
  std::vector<std::vector<float>> ms = {
      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},
      {0.393f, 0.769f, 0.189f, 0, 0, 0.349f, 0.686f, 0.168f, 0, 0, 0.272f, 0.534f, 0.131f, 0, 0, 0, 0, 0, 1, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.25f, 0.5f, 0.75f, 1},
      {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 1, 1, 1, 0},
  };
  // Entries that are not finite: every form must send them the same way.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  ms.push_back({nan, 0, 0, 0, 0, inf, 0, 0, 0, 0, -inf, 0, 0, 0, 0, 1, 0, nan, 0, 0});
  std::uniform_real_distribution<float> d(-2.0f, 2.0f);
  for (int k = 0; k < 6; ++k) {
    std::vector<float> m(20);
    for (auto& e : m) e = d(g);
    ms.push_back(m);
  }
  return ms;
}

using Matriz = void (*)(const uint32_t*, uint32_t*, uint32_t, const float*);
using Sobre = void (*)(bool, const uint32_t*, uint8_t*, uint32_t);

struct Forma {
  const char* nombre;
  Matriz matriz;
  Sobre sobre;
  bool disponible;
};

std::vector<Forma> formas() {
  return {{"sse2", matriz_fila_sse2, mezclar_sobre_sse2, true},
          {"avx2", matriz_fila_avx2, mezclar_sobre_avx2, hay_avx2()},
          {"elegida", matriz_fila, mezclar_sobre, true}};
}

TEST(Carriles, MatrizDeColorIgualQueElBucleSimple) {
  std::mt19937 g(50);
  const auto ms = matrices(g);
  for (const Tamano& t : TAMANOS) {
    const auto src = imagen(g, size_t{t.ancho} * t.alto, true);
    for (size_t mi = 0; mi < ms.size(); ++mi) {
      std::vector<uint32_t> ref(src.size());
      for (uint32_t y = 0; y < t.alto; ++y)
        matriz_fila_escalar(src.data() + size_t{y} * t.ancho, ref.data() + size_t{y} * t.ancho, t.ancho, ms[mi].data());
      for (const Forma& f : formas()) {
        if (!f.disponible) continue;
        std::vector<uint32_t> out(src.size(), 0xdeadbeefu);
        for (uint32_t y = 0; y < t.alto; ++y)
          f.matriz(src.data() + size_t{y} * t.ancho, out.data() + size_t{y} * t.ancho, t.ancho, ms[mi].data());
        ASSERT_EQ(std::memcmp(out.data(), ref.data(), ref.size() * 4), 0)
            << f.nombre << " " << t.ancho << "×" << t.alto << " matriz " << mi;
      }
    }
  }
}

// Rows that only copy a channel, alone or beside weighted ones, over every
// byte value in every channel.
TEST(Carriles, MatrizQueCopiaCanalesConTodosLosBytes) {
  std::vector<uint32_t> src(256 * 4);
  for (uint32_t b = 0; b < 256; ++b)
    for (uint32_t c = 0; c < 4; ++c) src[b * 4 + c] = (b << (8 * c)) | (((b * 7 + 3) & 0xffu) << (8 * ((c + 1) % 4)));
  const std::vector<std::vector<float>> ms = {
      {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
      {0.3f, 0.6f, 0.1f, 0, 0, 1, 0, 0, -0.0f, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.0f, 0},
      // Not copies: a bias, a weight of 2, two ones.
      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1, 0.5f, 0, 0, 0},
  };
  for (size_t mi = 0; mi < ms.size(); ++mi) {
    std::vector<uint32_t> ref(src.size()), out(src.size());
    matriz_fila_escalar(src.data(), ref.data(), static_cast<uint32_t>(src.size()), ms[mi].data());
    for (const Forma& f : formas()) {
      if (!f.disponible) continue;
      f.matriz(src.data(), out.data(), static_cast<uint32_t>(src.size()), ms[mi].data());
      ASSERT_EQ(out, ref) << f.nombre << " matriz " << mi;
    }
  }
}

// Runs that start at any texel, not only at a 16- or 32-byte boundary.
TEST(Carriles, MatrizDeColorDesdeCualquierTexel) {
  std::mt19937 g(51);
  const auto ms = matrices(g);
  const auto src = imagen(g, 64, true);
  for (uint32_t desde = 0; desde < 9; ++desde)
    for (uint32_t n = 0; desde + n <= 64; ++n) {
      std::vector<uint32_t> ref(n), out(n);
      matriz_fila_escalar(src.data() + desde, ref.data(), n, ms[1].data());
      for (const Forma& f : formas()) {
        if (!f.disponible) continue;
        f.matriz(src.data() + desde, out.data(), n, ms[1].data());
        ASSERT_EQ(out, ref) << f.nombre << " desde " << desde << " n " << n;
      }
    }
}

TEST(Carriles, SobreIgualQueElBucleSimple) {
  std::mt19937 g(52);
  for (const bool premultiplicado : {true, false})
    for (const Tamano& t : TAMANOS) {
      const auto src = imagen(g, size_t{t.ancho} * t.alto, premultiplicado);
      const auto fondo = imagen(g, src.size(), true);
      std::vector<uint32_t> ref = fondo;
      for (uint32_t y = 0; y < t.alto; ++y)
        mezclar_sobre_escalar(premultiplicado, src.data() + size_t{y} * t.ancho,
                              reinterpret_cast<uint8_t*>(ref.data() + size_t{y} * t.ancho), t.ancho);
      for (const Forma& f : formas()) {
        if (!f.disponible) continue;
        std::vector<uint32_t> out = fondo;
        for (uint32_t y = 0; y < t.alto; ++y)
          f.sobre(premultiplicado, src.data() + size_t{y} * t.ancho,
                  reinterpret_cast<uint8_t*>(out.data() + size_t{y} * t.ancho), t.ancho);
        ASSERT_EQ(std::memcmp(out.data(), ref.data(), ref.size() * 4), 0)
            << f.nombre << " " << t.ancho << "×" << t.alto << (premultiplicado ? " premultiplicado" : " recto");
      }
    }
}

// Every source byte under every source alpha over every destination byte
// (and every alpha over every destination alpha), premultiplied and
// straight: the vector forms' quotients by 255 must round to the same
// bytes as the plain loop's divisions for every input there is.
TEST(Carriles, SobreConCadaTernaDeBytes) {
  std::vector<uint32_t> src(65536), fondo(65536);
  for (const bool premultiplicado : {true, false})
    for (uint32_t a = 0; a < 256; ++a) {
      for (uint32_t s = 0; s < 256; ++s)
        for (uint32_t d = 0; d < 256; ++d) {
          // Red s, green and blue its neighbours; the destination's every channel d.
          src[s * 256 + d] = s | ((s + 1) & 255u) << 8 | ((s + 128) & 255u) << 16 | a << 24;
          fondo[s * 256 + d] = d * 0x01010101u;
        }
      std::vector<uint32_t> ref = fondo;
      mezclar_sobre_escalar(premultiplicado, src.data(), reinterpret_cast<uint8_t*>(ref.data()), 65536);
      for (const Forma& f : formas()) {
        if (!f.disponible) continue;
        std::vector<uint32_t> out = fondo;
        f.sobre(premultiplicado, src.data(), reinterpret_cast<uint8_t*>(out.data()), 65536);
        ASSERT_EQ(std::memcmp(out.data(), ref.data(), ref.size() * 4), 0)
            << f.nombre << (premultiplicado ? " premultiplicado" : " recto") << ", source alpha " << a;
      }
    }
}

// The exact ends: a clear source leaves the target, an opaque premultiplied
// one replaces it.
TEST(Carriles, SobreConAlfaCeroYOpaco) {
  std::mt19937 g(53);
  const auto fondo = imagen(g, 37, true);
  std::vector<uint32_t> src(37, 0), out = fondo;
  mezclar_sobre(true, src.data(), reinterpret_cast<uint8_t*>(out.data()), 37);
  EXPECT_EQ(out, fondo);
  src = imagen(g, 37, true);
  for (auto& t : src) t |= 0xff000000u;
  mezclar_sobre(true, src.data(), reinterpret_cast<uint8_t*>(out.data()), 37);
  EXPECT_EQ(out, src);
}

}  // namespace

namespace {

// Every form of the red-blue exchange against the plain loop, into
// destinations at every offset from a 32-byte boundary.
TEST(Carriles, IntercambioRojoAzulIgualQueElBucleSimple) {
  using Intercambio = void (*)(const uint32_t*, std::byte*, uint32_t);
  const struct {
    const char* nombre;
    Intercambio f;
    bool disponible;
  } formas_[] = {{"sse2", intercambiar_rojo_azul_sse2, true},
                 {"avx2", intercambiar_rojo_azul_avx2, hay_avx2()},
                 {"elegida", intercambiar_rojo_azul_filas, true}};
  std::mt19937 g(51);
  for (const Tamano& t : TAMANOS) {
    const uint32_t n = t.ancho * t.alto;
    const auto src = imagen(g, n, false);
    std::vector<std::byte> esperado(size_t{n} * 4);
    intercambiar_rojo_azul_escalar(src.data(), esperado.data(), n);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t v = src[i];
      ASSERT_EQ(static_cast<uint8_t>(esperado[i * 4]), (v >> 16) & 0xffu);
      ASSERT_EQ(static_cast<uint8_t>(esperado[i * 4 + 2]), v & 0xffu);
    }
    for (const auto& f : formas_) {
      if (!f.disponible) continue;
      for (size_t desfase : {size_t{0}, size_t{1}, size_t{4}, size_t{12}, size_t{28}}) {
        std::vector<std::byte> dst(size_t{n} * 4 + 64, std::byte{0x5a});
        f.f(src.data(), dst.data() + desfase, n);
        EXPECT_EQ(std::memcmp(dst.data() + desfase, esperado.data(), esperado.size()), 0)
            << f.nombre << " " << t.ancho << "x" << t.alto << " offset " << desfase;
        EXPECT_EQ(dst[desfase + size_t{n} * 4], std::byte{0x5a}) << f.nombre << ": past the end";
      }
    }
  }
}

}  // namespace
