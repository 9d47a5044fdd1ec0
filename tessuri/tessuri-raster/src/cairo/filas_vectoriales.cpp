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

// The pairs of pixels at p and q, p's in the low half.
AVX2_EN_LINEA __m128i dos_pares_de(const uint32_t* p, const uint32_t* q) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)));
}

// par_sobre for the pair at p and the pair at q at once, whose pixels are
// d8 (as dos_pares_de reads them); the coverages are the four words of c.
AVX2_EN_LINEA void pares_sobre(uint32_t* p, uint32_t* q, __m128i d8, __m128i c, uint32_t color) {
  // Each pixel's coverage in its four 16-bit lanes.
  __m256i c16 = _mm256_cvtepu32_epi64(c);
  c16 = _mm256_or_si256(c16, _mm256_slli_epi64(c16, 16));
  c16 = _mm256_or_si256(c16, _mm256_slli_epi64(c16, 32));
  const __m256i fuente = por(_mm256_cvtepu8_epi16(_mm_set1_epi32(int(color))), c16);
  const __m256i alfa = _mm256_shufflelo_epi16(_mm256_shufflehi_epi16(fuente, 0xff), 0xff);
  const __m256i d = _mm256_cvtepu8_epi16(d8);
  const __m256i r = _mm256_packus_epi16(_mm256_add_epi16(fuente, por(d, _mm256_sub_epi16(_mm256_set1_epi16(255), alfa))),
                                        _mm256_setzero_si256());
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(r));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(q), _mm256_extracti128_si256(r, 1));
}

AVX2_EN_LINEA void pares_sobre(uint32_t* p, uint32_t* q, __m128i c, uint32_t color) {
  pares_sobre(p, q, dos_pares_de(p, q), c, color);
}

// Whether the four pixels in v all hold `color` (never, for a colour that
// is not opaque).
AVX2_EN_LINEA bool cuatro_del_color(__m128i v, __m128i color, bool opaco) {
  return opaco && _mm_movemask_epi8(_mm_cmpeq_epi32(v, color)) == 0xffff;
}

// Where four rows from y start, as Recta::inicio finds them one by one:
// each row's first column and the distance of its centre from the line,
// lane by lane the same double operations.
struct CuatroFilas {
  __m256d ax, ay, pendiente, uy, lado, medio;
  AVX2_EN_LINEA explicit CuatroFilas(const Recta& r)
      : ax(_mm256_set1_pd(r.ax)), ay(_mm256_set1_pd(r.ay)), pendiente(_mm256_set1_pd(r.pendiente)),
        uy(_mm256_set1_pd(r.uy)), lado(_mm256_set1_pd(r.lado)), medio(_mm256_set1_pd(0.5)) {}
  AVX2_EN_LINEA __m256d inicio(int y, int32_t (&columna)[4]) const {
    const __m256d fila = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(y), _mm_setr_epi32(0, 1, 2, 3)));
    const __m256d xc = _mm256_add_pd(ax, _mm256_mul_pd(_mm256_sub_pd(_mm256_add_pd(fila, medio), ay), pendiente));
    // arriba(xc − lado − ½): truncated, then one up where that fell short.
    const __m256d v = _mm256_sub_pd(_mm256_sub_pd(xc, lado), medio);
    const __m256d truncada = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(v));
    const __m256d c = _mm256_add_pd(truncada, _mm256_and_pd(_mm256_cmp_pd(v, truncada, _CMP_GT_OQ), _mm256_set1_pd(1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(columna), _mm256_cvttpd_epi32(c));
    return _mm256_mul_pd(_mm256_sub_pd(_mm256_add_pd(c, medio), xc), uy);
  }
};

}  // namespace

AVX2 int filas_de_un_par(const Recta r, int y, int fin, uint8_t*& datos) {
  const PerfilOcho perfil(r.perfil, r.medio);
  const CuatroFilas filas(r);
  const __m256d uy = _mm256_set1_pd(r.uy);
  const __m128i color = _mm_set1_epi32(int(r.color));
  alignas(16) int32_t columna[4];
  for (; y + 3 < fin; y += 4, datos += 4 * r.stride) {
    const __m256d perp = filas.inicio(y, columna);
    uint32_t* a = reinterpret_cast<uint32_t*>(datos) + (columna[0] - r.x0);
    uint32_t* b = reinterpret_cast<uint32_t*>(datos + r.stride) + (columna[1] - r.x0);
    uint32_t* c = reinterpret_cast<uint32_t*>(datos + 2 * r.stride) + (columna[2] - r.x0);
    uint32_t* d = reinterpret_cast<uint32_t*>(datos + 3 * r.stride) + (columna[3] - r.x0);
    const __m128i pab = dos_pares_de(a, b), pcd = dos_pares_de(c, d);
    const bool ab = cuatro_del_color(pab, color, r.opaco), cd = cuatro_del_color(pcd, color, r.opaco);
    if (ab && cd) continue;
    // Each row's two distances, one column apart: [a, a + uy, b, b + uy] and
    // the same for c and d.
    const __m128 f0 = _mm256_cvtpd_ps(perp), f1 = _mm256_cvtpd_ps(_mm256_add_pd(perp, uy));
    const __m256i q = perfil.bytes(_mm_unpacklo_ps(f0, f1), _mm_unpackhi_ps(f0, f1));
    if (!ab) pares_sobre(a, b, pab, _mm256_castsi256_si128(q), r.color);
    if (!cd) pares_sobre(c, d, pcd, _mm256_extracti128_si256(q, 1), r.color);
  }
  return y;
}

AVX2 int filas_de_dos_pares(const Recta r, int y, int fin, uint8_t*& datos) {
  const PerfilOcho perfil(r.perfil, r.medio);
  const CuatroFilas filas(r);
  const __m256d uy = _mm256_set1_pd(r.uy);
  const __m128i color = _mm_set1_epi32(int(r.color));
  alignas(16) int32_t columna[4];
  for (; y + 3 < fin; y += 4, datos += 4 * r.stride) {
    const __m256d p0 = filas.inicio(y, columna);
    uint32_t* fila[4];
    __m128i antes[4];
    int hechas = 0;
    for (int k = 0; k < 4; ++k) {
      fila[k] = reinterpret_cast<uint32_t*>(datos + size_t(k) * r.stride) + (columna[k] - r.x0);
      antes[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fila[k]));
      hechas |= int(cuatro_del_color(antes[k], color, r.opaco)) << k;
    }
    if (hechas == 0xf) continue;
    // The distances one column apart, added up one at a time as filas_rectas
    // does, then each row's four side by side.
    const __m256d p1 = _mm256_add_pd(p0, uy), p2 = _mm256_add_pd(p1, uy), p3 = _mm256_add_pd(p2, uy);
    __m128 f0 = _mm256_cvtpd_ps(p0), f1 = _mm256_cvtpd_ps(p1), f2 = _mm256_cvtpd_ps(p2), f3 = _mm256_cvtpd_ps(p3);
    _MM_TRANSPOSE4_PS(f0, f1, f2, f3);
    const __m256i q01 = perfil.bytes(f0, f1), q23 = perfil.bytes(f2, f3);
    const __m128i q[4] = {_mm256_castsi256_si128(q01), _mm256_extracti128_si256(q01, 1), _mm256_castsi256_si128(q23),
                          _mm256_extracti128_si256(q23, 1)};
    for (int k = 0; k < 4; ++k)
      if (!(hechas >> k & 1)) pares_sobre(fila[k], fila[k] + 2, antes[k], q[k], r.color);
  }
  // The last rows two at a time, as before.
  for (; y + 1 < fin; y += 2, datos += 2 * r.stride) {
    const auto [a, pa] = r.inicio(datos, y);
    const auto [b, pb] = r.inicio(datos + r.stride, y + 1);
    const bool sa = r.del_color(a, 4), sb = r.del_color(b, 4);
    if (sa && sb) continue;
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
