#include "cairo/filas_vectoriales.hpp"

#if defined(__x86_64__)
#include <immintrin.h>

namespace tessuri_raster::cairo {

std::atomic<bool> USAR_AVX2{__builtin_cpu_supports("avx2") != 0};

namespace {

#define AVX2 __attribute__((target("avx2")))
#define AVX2_EN_LINEA __attribute__((target("avx2"), always_inline)) inline

struct PerfilOcho {
  __m256 cero, uno, b, b2, borde, llano, dos_llanos, inv_2ab, inv_a, medio, menos_medio;
  AVX2_EN_LINEA PerfilOcho(const Perfil& p, double m)
      : cero(_mm256_setzero_ps()), uno(_mm256_set1_ps(1.0f)), b(_mm256_set1_ps(float(p.b))),
        b2(_mm256_set1_ps(float(p.b) * float(p.b))), borde(_mm256_set1_ps(float(p.borde))),
        llano(_mm256_set1_ps(float(p.llano))), dos_llanos(_mm256_set1_ps(2 * float(p.llano))),
        inv_2ab(_mm256_set1_ps(float(p.inv_2ab))), inv_a(_mm256_set1_ps(float(p.inv_a))),
        medio(_mm256_set1_ps(float(m))), menos_medio(_mm256_set1_ps(-float(m))) {}
  AVX2_EN_LINEA __m256 entre(__m256 v, __m256 hasta) const { return _mm256_min_ps(_mm256_max_ps(v, cero), hasta); }
  AVX2_EN_LINEA __m256 hasta(__m256 s) const {
    const __m256 sube = entre(_mm256_add_ps(s, borde), b), llano_hasta = entre(_mm256_add_ps(s, llano), dos_llanos),
                 baja = _mm256_sub_ps(b, entre(_mm256_sub_ps(s, llano), b));
    const __m256 area = _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(sube, sube), b2), _mm256_mul_ps(baja, baja));
    return _mm256_add_ps(_mm256_mul_ps(area, inv_2ab), _mm256_mul_ps(llano_hasta, inv_a));
  }
  // The coverages, 0 to 255, of the pixels at distances lo[0] … lo[3],
  // hi[0] … hi[3] (low word first).
  AVX2_EN_LINEA __m256i bytes(__m128 lo, __m128 hi) const {
    const __m256 d = _mm256_set_m128(hi, lo);
    const __m256 v = _mm256_sub_ps(hasta(_mm256_sub_ps(medio, d)), hasta(_mm256_sub_ps(menos_medio, d)));
    return _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(entre(v, uno), _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
  }
};

// Four distances as PerfilCuatro::bytes takes them to single precision.
AVX2_EN_LINEA __m128 en_simple(double d0, double d1, double d2, double d3) {
  return _mm_movelh_ps(_mm_cvtpd_ps(_mm_set_pd(d1, d0)), _mm_cvtpd_ps(_mm_set_pd(d3, d2)));
}

// w × k / 255 in each 16-bit lane, rounded, as mul4.
AVX2_EN_LINEA __m256i por(__m256i w, __m256i k) {
  const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(w, k), _mm256_set1_epi16(0x80));
  return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// par_sobre for the pair at p and the pair at q at once; the coverages are
// the four words of c.
AVX2_EN_LINEA void pares_sobre(uint32_t* p, uint32_t* q, __m128i c, uint32_t color) {
  // Each pixel's coverage in its four 16-bit lanes.
  __m256i c16 = _mm256_cvtepu32_epi64(c);
  c16 = _mm256_or_si256(c16, _mm256_slli_epi64(c16, 16));
  c16 = _mm256_or_si256(c16, _mm256_slli_epi64(c16, 32));
  const __m256i fuente = por(_mm256_cvtepu8_epi16(_mm_set1_epi32(int(color))), c16);
  const __m256i alfa = _mm256_shufflelo_epi16(_mm256_shufflehi_epi16(fuente, 0xff), 0xff);
  const __m256i d = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q))));
  const __m256i r = _mm256_packus_epi16(_mm256_add_epi16(fuente, por(d, _mm256_sub_epi16(_mm256_set1_epi16(255), alfa))),
                                        _mm256_setzero_si256());
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(r));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(q), _mm256_extracti128_si256(r, 1));
}

}  // namespace

AVX2 int filas_de_un_par(const Recta r, int y, int fin, uint8_t*& datos) {
  const PerfilOcho perfil(r.perfil, r.medio);
  for (; y + 3 < fin; y += 4, datos += 4 * r.stride) {
    const auto [a, pa] = r.inicio(datos, y);
    const auto [b, pb] = r.inicio(datos + r.stride, y + 1);
    const auto [c, pc] = r.inicio(datos + 2 * r.stride, y + 2);
    const auto [d, pd] = r.inicio(datos + 3 * r.stride, y + 3);
    const bool ab = r.del_color(a, 2) && r.del_color(b, 2), cd = r.del_color(c, 2) && r.del_color(d, 2);
    if (ab && cd) continue;
    const __m256i q = perfil.bytes(en_simple(pa, pa + r.uy, pb, pb + r.uy), en_simple(pc, pc + r.uy, pd, pd + r.uy));
    if (!ab) pares_sobre(a, b, _mm256_castsi256_si128(q), r.color);
    if (!cd) pares_sobre(c, d, _mm256_extracti128_si256(q, 1), r.color);
  }
  return y;
}

AVX2 int filas_de_dos_pares(const Recta r, int y, int fin, uint8_t*& datos) {
  const PerfilOcho perfil(r.perfil, r.medio);
  for (; y + 1 < fin; y += 2, datos += 2 * r.stride) {
    const auto [a, pa] = r.inicio(datos, y);
    const auto [b, pb] = r.inicio(datos + r.stride, y + 1);
    const bool sa = r.del_color(a, 4), sb = r.del_color(b, 4);
    if (sa && sb) continue;
    // The distances one column apart, added up one at a time as filas_rectas does.
    const double a1 = pa + r.uy, a2 = a1 + r.uy, a3 = a2 + r.uy, b1 = pb + r.uy, b2 = b1 + r.uy, b3 = b2 + r.uy;
    const __m256i q = perfil.bytes(en_simple(pa, a1, a2, a3), en_simple(pb, b1, b2, b3));
    if (!sa) pares_sobre(a, a + 2, _mm256_castsi256_si128(q), r.color);
    if (!sb) pares_sobre(b, b + 2, _mm256_extracti128_si256(q, 1), r.color);
  }
  return y;
}

#undef AVX2
#undef AVX2_EN_LINEA

}  // namespace tessuri_raster::cairo
#endif
