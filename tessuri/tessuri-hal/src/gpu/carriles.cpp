// Every vector form does the plain loop's float operations in its order, with
// no fused multiply-add, so all forms give the same bytes: min(max(x, 0), 1)
// is the plain loop's clamp (NaN included, which both send to 0), and
// truncating x·255 + 0.5 is its rounding.
#include "gpu/carriles.hpp"

#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TESSURI_HAL_X86 1
#endif

#include "gpu/formatos.hpp"

namespace tessuri_hal::gpu {

namespace {

using detalle::a_unorm8;

inline uint32_t q8(float v) {
  // NaN goes to 0, as the vector unit's max(x, 0) makes it.
  v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
  // Through int32: the same value, and a conversion the vector unit has.
  return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f + 0.5f));
}

// For each output channel, the input channel it merely copies (a row of one
// 1 and zeros, no bias; alpha's row in most filters), or -1. Through the
// plain loop's sums such a channel is c·(1/255) with exact zeros added, and
// that rounds back to the byte it came from for all 256 bytes, so the vector
// forms may move the byte instead.
std::array<int, 4> copias(const float* m) {
  std::array<int, 4> r{-1, -1, -1, -1};
  for (int f = 0; f < 4; ++f) {
    if (m[16 + f] != 0.0f) continue;
    int uno = -1, ceros = 0;
    for (int c = 0; c < 4; ++c) {
      if (m[f * 4 + c] == 0.0f) ++ceros;
      else if (m[f * 4 + c] == 1.0f) uno = c;
    }
    if (uno >= 0 && ceros == 3) r[f] = uno;
  }
  return r;
}

}  // namespace

bool hay_avx2() {
#if defined(TESSURI_HAL_X86)
  static const bool si = __builtin_cpu_supports("avx2");
  return si;
#else
  return false;
#endif
}

// Texels are scaled by 1/255 rather than divided by 255: a division costs
// more than the rest of a texel's work, and the two differ by at most one
// float ulp, far below what the 8-bit output can show.
void matriz_fila_escalar(const uint32_t* __restrict src, uint32_t* __restrict dst, uint32_t n, const float* m) {
  float k[20];
  std::memcpy(k, m, sizeof k);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, src + i, 4);
    constexpr float INV = 1.0f / 255.0f;
    const float c0 = static_cast<float>(v & 0xffu) * INV, c1 = static_cast<float>((v >> 8) & 0xffu) * INV,
                c2 = static_cast<float>((v >> 16) & 0xffu) * INV, c3 = static_cast<float>(v >> 24) * INV;
    uint32_t r = 0;
    for (int f = 0; f < 4; ++f)
      r |= q8(k[f * 4] * c0 + k[f * 4 + 1] * c1 + k[f * 4 + 2] * c2 + k[f * 4 + 3] * c3 + k[16 + f]) << (8 * f);
    dst[i] = r;
  }
}

void matriz_fila_sse2(const uint32_t* __restrict src, uint32_t* __restrict dst, uint32_t n, const float* m) {
  uint32_t i = 0;
#if defined(__SSE2__)
  const __m128 k255 = _mm_set1_ps(255.0f), inv255 = _mm_set1_ps(1.0f / 255.0f), medio = _mm_set1_ps(0.5f),
               cero = _mm_setzero_ps(), uno = _mm_set1_ps(1.0f);
  const __m128i ff = _mm_set1_epi32(0xff);
  __m128 kv[20];
  for (int j = 0; j < 20; ++j) kv[j] = _mm_set1_ps(m[j]);
  const std::array<int, 4> copia = copias(m);
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128 c0 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(v, ff)), inv255);
    const __m128 c1 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, 8), ff)), inv255);
    const __m128 c2 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, 16), ff)), inv255);
    const __m128 c3 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(v, 24)), inv255);
    __m128i r = _mm_setzero_si128();
    for (int f = 0; f < 4; ++f) {
      if (copia[f] >= 0) {
        const __m128i b = _mm_srli_epi32(v, 8 * copia[f]);
        r = _mm_or_si128(r, _mm_slli_epi32(copia[f] == 3 ? b : _mm_and_si128(b, ff), 8 * f));
        continue;
      }
      __m128 x = _mm_add_ps(_mm_mul_ps(kv[f * 4], c0), _mm_mul_ps(kv[f * 4 + 1], c1));
      x = _mm_add_ps(x, _mm_mul_ps(kv[f * 4 + 2], c2));
      x = _mm_add_ps(x, _mm_mul_ps(kv[f * 4 + 3], c3));
      x = _mm_add_ps(x, kv[16 + f]);
      x = _mm_min_ps(_mm_max_ps(x, cero), uno);
      const __m128i q = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(x, k255), medio));
      r = _mm_or_si128(r, _mm_slli_epi32(q, 8 * f));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
  }
#endif
  matriz_fila_escalar(src + i, dst + i, n - i, m);
}

#if defined(TESSURI_HAL_X86)
__attribute__((target("avx2"))) void matriz_fila_avx2(const uint32_t* __restrict src, uint32_t* __restrict dst,
                                                      uint32_t n, const float* m) {
  uint32_t i = 0;
  const __m256 k255 = _mm256_set1_ps(255.0f), inv255 = _mm256_set1_ps(1.0f / 255.0f), medio = _mm256_set1_ps(0.5f),
               cero = _mm256_setzero_ps(), uno = _mm256_set1_ps(1.0f);
  const __m256i ff = _mm256_set1_epi32(0xff);
  __m256 kv[20];
  for (int j = 0; j < 20; ++j) kv[j] = _mm256_set1_ps(m[j]);
  const std::array<int, 4> copia = copias(m);
  for (; i + 8 <= n; i += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256 c0 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(v, ff)), inv255);
    const __m256 c1 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8), ff)), inv255);
    const __m256 c2 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 16), ff)), inv255);
    const __m256 c3 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(v, 24)), inv255);
    __m256i r = _mm256_setzero_si256();
    for (int f = 0; f < 4; ++f) {
      if (copia[f] >= 0) {
        const __m256i b = _mm256_srli_epi32(v, 8 * copia[f]);
        r = _mm256_or_si256(r, _mm256_slli_epi32(copia[f] == 3 ? b : _mm256_and_si256(b, ff), 8 * f));
        continue;
      }
      __m256 x = _mm256_add_ps(_mm256_mul_ps(kv[f * 4], c0), _mm256_mul_ps(kv[f * 4 + 1], c1));
      x = _mm256_add_ps(x, _mm256_mul_ps(kv[f * 4 + 2], c2));
      x = _mm256_add_ps(x, _mm256_mul_ps(kv[f * 4 + 3], c3));
      x = _mm256_add_ps(x, kv[16 + f]);
      x = _mm256_min_ps(_mm256_max_ps(x, cero), uno);
      const __m256i q = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(x, k255), medio));
      r = _mm256_or_si256(r, _mm256_slli_epi32(q, 8 * f));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), r);
  }
  matriz_fila_sse2(src + i, dst + i, n - i, m);
}
#else
void matriz_fila_avx2(const uint32_t* __restrict src, uint32_t* __restrict dst, uint32_t n, const float* m) {
  matriz_fila_sse2(src, dst, n, m);
}
#endif

void matriz_fila(const uint32_t* __restrict src, uint32_t* __restrict dst, uint32_t n, const float* m) {
  if (hay_avx2())
    matriz_fila_avx2(src, dst, n, m);
  else
    matriz_fila_sse2(src, dst, n, m);
}

// No branch per pixel in any form: a zero or opaque source comes out exact
// through the same sums. The plain loop divides each byte by 255; the vector
// forms multiply by 1/255 instead, a division costing more than the rest of
// the blend. The product is at most one ulp from the quotient, and the 8-bit
// rounding after the sums never tells the two apart: the lane tests go
// through every source byte, alpha and destination byte there are.
void mezclar_sobre_escalar(bool premultiplicado, const uint32_t* __restrict src, uint8_t* __restrict dst, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t v = src[i];
    uint8_t* d = dst + size_t{i} * 4;
    const float sa = static_cast<float>(v >> 24) / 255.0f, inv = 1 - sa;
    const float fs = premultiplicado ? 1.0f : sa;
    for (int c = 0; c < 3; ++c)
      d[c] = a_unorm8(static_cast<float>((v >> (8 * c)) & 0xffu) / 255.0f * fs + static_cast<float>(d[c]) / 255.0f * inv);
    d[3] = a_unorm8(sa * 1.0f + static_cast<float>(d[3]) / 255.0f * inv);
  }
}

void mezclar_sobre_sse2(bool premultiplicado, const uint32_t* __restrict src, uint8_t* __restrict dst, uint32_t n) {
  uint32_t i = 0;
#if defined(__SSE2__)
  const __m128 k255 = _mm_set1_ps(255.0f), medio = _mm_set1_ps(0.5f), cero = _mm_setzero_ps(), uno = _mm_set1_ps(1.0f),
               inv255 = _mm_set1_ps(1.0f / 255.0f);
  const __m128i ff = _mm_set1_epi32(0xff);
  auto canal = [&](__m128i v, int c) {
    const __m128i b = c == 3 ? _mm_srli_epi32(v, 24) : _mm_and_si128(_mm_srli_epi32(v, 8 * c), ff);
    return _mm_mul_ps(_mm_cvtepi32_ps(b), inv255);
  };
  auto q = [&](__m128 x) {
    x = _mm_min_ps(_mm_max_ps(x, cero), uno);
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(x, k255), medio));
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + size_t{i} * 4));
    const __m128 sa = canal(v, 3), inv = _mm_sub_ps(uno, sa);
    const __m128 fs = premultiplicado ? uno : sa;
    __m128i r = _mm_slli_epi32(q(_mm_add_ps(_mm_mul_ps(sa, uno), _mm_mul_ps(canal(w, 3), inv))), 24);
    for (int c = 0; c < 3; ++c)
      r = _mm_or_si128(r, _mm_slli_epi32(q(_mm_add_ps(_mm_mul_ps(canal(v, c), fs), _mm_mul_ps(canal(w, c), inv))), 8 * c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + size_t{i} * 4), r);
  }
#endif
  mezclar_sobre_escalar(premultiplicado, src + i, dst + size_t{i} * 4, n - i);
}

#if defined(TESSURI_HAL_X86)
__attribute__((target("avx2"))) void mezclar_sobre_avx2(bool premultiplicado, const uint32_t* __restrict src,
                                                        uint8_t* __restrict dst, uint32_t n) {
  uint32_t i = 0;
  const __m256 k255 = _mm256_set1_ps(255.0f), medio = _mm256_set1_ps(0.5f), cero = _mm256_setzero_ps(),
               uno = _mm256_set1_ps(1.0f), inv255 = _mm256_set1_ps(1.0f / 255.0f);
  const __m256i ff = _mm256_set1_epi32(0xff);
  for (; i + 8 <= n; i += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + size_t{i} * 4));
    const __m256 sa = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(v, 24)), inv255), inv = _mm256_sub_ps(uno, sa);
    const __m256 fs = premultiplicado ? uno : sa;
    const __m256 da = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(w, 24)), inv255);
    __m256 x = _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(_mm256_mul_ps(sa, uno), _mm256_mul_ps(da, inv)), cero), uno);
    __m256i r = _mm256_slli_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(x, k255), medio)), 24);
    for (int c = 0; c < 3; ++c) {
      const __m256 s = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8 * c), ff)), inv255);
      const __m256 d = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(w, 8 * c), ff)), inv255);
      x = _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(_mm256_mul_ps(s, fs), _mm256_mul_ps(d, inv)), cero), uno);
      r = _mm256_or_si256(r, _mm256_slli_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(x, k255), medio)), 8 * c));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + size_t{i} * 4), r);
  }
  mezclar_sobre_sse2(premultiplicado, src + i, dst + size_t{i} * 4, n - i);
}
#else
void mezclar_sobre_avx2(bool premultiplicado, const uint32_t* __restrict src, uint8_t* __restrict dst, uint32_t n) {
  mezclar_sobre_sse2(premultiplicado, src, dst, n);
}
#endif

void mezclar_sobre(bool premultiplicado, const uint32_t* __restrict src, uint8_t* __restrict dst, uint32_t n) {
  if (hay_avx2())
    mezclar_sobre_avx2(premultiplicado, src, dst, n);
  else
    mezclar_sobre_sse2(premultiplicado, src, dst, n);
}

inline uint32_t rojo_azul(uint32_t v) { return (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16); }

void intercambiar_rojo_azul_escalar(const uint32_t* __restrict src, std::byte* __restrict dst, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t w = rojo_azul(src[i]);
    std::memcpy(dst + size_t{i} * 4, &w, 4);
  }
}

void intercambiar_rojo_azul_sse2(const uint32_t* __restrict src, std::byte* __restrict dst, uint32_t n) {
  uint32_t i = 0;
#if defined(__SSE2__)
  const __m128i verde_alfa = _mm_set1_epi32(static_cast<int>(0xff00ff00u));
  const __m128i bajo = _mm_set1_epi32(0xff);
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i r = _mm_or_si128(_mm_and_si128(v, verde_alfa), _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), bajo),
                                                                            _mm_slli_epi32(_mm_and_si128(v, bajo), 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + size_t{i} * 4), r);
  }
#endif
  intercambiar_rojo_azul_escalar(src + i, dst + size_t{i} * 4, n - i);
}

#if defined(TESSURI_HAL_X86)
// One byte shuffle per eight texels, two at a time: the loop then moves
// bytes about as fast as a copy does.
__attribute__((target("avx2"))) void intercambiar_rojo_azul_avx2(const uint32_t* __restrict src,
                                                                 std::byte* __restrict dst, uint32_t n) {
  uint32_t i = 0;
  const __m256i orden = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15,  //
                                         2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  for (; i + 16 <= n; i += 16) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + size_t{i} * 4), _mm256_shuffle_epi8(a, orden));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + size_t{i} * 4 + 32), _mm256_shuffle_epi8(b, orden));
  }
  for (; i + 8 <= n; i += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + size_t{i} * 4), _mm256_shuffle_epi8(a, orden));
  }
  intercambiar_rojo_azul_sse2(src + i, dst + size_t{i} * 4, n - i);
}
#else
void intercambiar_rojo_azul_avx2(const uint32_t* __restrict src, std::byte* __restrict dst, uint32_t n) {
  intercambiar_rojo_azul_sse2(src, dst, n);
}
#endif

void intercambiar_rojo_azul_filas(const uint32_t* __restrict src, std::byte* __restrict dst, uint32_t n) {
  if (hay_avx2())
    intercambiar_rojo_azul_avx2(src, dst, n);
  else
    intercambiar_rojo_azul_sse2(src, dst, n);
}

}  // namespace tessuri_hal::gpu
