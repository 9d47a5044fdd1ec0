#pragma once
// The rows of thin strokes, vector by vector: the pixel arithmetic every row
// of TrazoFino shares, the SSE2 profile and compositing for pairs of pixels,
// and the AVX2 rows that draw the large graph's wires several rows at a time
// where the processor has it. Each path gives the same bytes.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "cairo/trazo_fino.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <atomic>
#endif

namespace tessuri_raster::cairo {

// Pixel indices from coordinates already bounded to a lamina's range.
inline int abajo(double v) {
  const int i = int(v);
  return i - (v < i);
}
inline int arriba(double v) {
  const int i = int(v);
  return i + (v > i);
}

inline uint32_t byte(double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

// Whether the n pixels at p all hold the stroke's colour already. An opaque
// colour over a pixel of that very colour leaves it as it is at any coverage
// (each channel's two rounded parts add up to it), so such pixels are passed
// over, coverage and all: where a large graph's wires crowd together, most
// of them.
inline bool todos_del_color(const uint32_t* p, int n, uint32_t color, bool opaco) {
  if (!opaco) return false;
  for (int i = 0; i < n; ++i)
    if (p[i] != color) return false;
  return true;
}

// Each byte of the word w times b / 255, rounded, two bytes per multiply.
inline uint32_t mul4(uint32_t w, uint32_t b) {
  uint32_t rb = (w & 0x00ff00ffu) * b + 0x00800080u;
  uint32_t ag = ((w >> 8) & 0x00ff00ffu) * b + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
  ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
  return ag | rb;
}

// The premultiplied colour s at coverage c over the word d.
inline uint32_t sobre(uint32_t d, uint32_t c, uint32_t s) {
  const uint32_t fuente = mul4(s, c);
  return fuente + mul4(d, 255 - (fuente >> 24));
}

#if defined(__SSE2__)
// Perfil::franja and byte for four pixels at once, in single precision:
// the offsets are within a few pixels of the line, and the coverage comes
// out within a millionth of the double's. Every pixel of a piece's straight
// rows goes through here, whichever way they are split, so the bytes do not
// depend on the split.
struct PerfilCuatro {
  __m128 cero, uno, b, b2, borde, llano, dos_llanos, inv_2ab, inv_a, medio, menos_medio;
  PerfilCuatro(const Perfil& p, double m)
      : cero(_mm_setzero_ps()), uno(_mm_set1_ps(1.0f)), b(_mm_set1_ps(float(p.b))),
        b2(_mm_set1_ps(float(p.b) * float(p.b))), borde(_mm_set1_ps(float(p.borde))),
        llano(_mm_set1_ps(float(p.llano))), dos_llanos(_mm_set1_ps(2 * float(p.llano))),
        inv_2ab(_mm_set1_ps(float(p.inv_2ab))), inv_a(_mm_set1_ps(float(p.inv_a))), medio(_mm_set1_ps(float(m))),
        menos_medio(_mm_set1_ps(-float(m))) {}
  __m128 entre(__m128 v, __m128 hasta) const { return _mm_min_ps(_mm_max_ps(v, cero), hasta); }
  __m128 hasta(__m128 s) const {
    const __m128 sube = entre(_mm_add_ps(s, borde), b), llano_hasta = entre(_mm_add_ps(s, llano), dos_llanos),
                 baja = _mm_sub_ps(b, entre(_mm_sub_ps(s, llano), b));
    const __m128 area = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(sube, sube), b2), _mm_mul_ps(baja, baja));
    return _mm_add_ps(_mm_mul_ps(area, inv_2ab), _mm_mul_ps(llano_hasta, inv_a));
  }
  // The coverages, 0 to 255, of the pixels at distances d0 … d3 (low word
  // first).
  __m128i bytes(double d0, double d1, double d2, double d3) const {
    const __m128 d = _mm_movelh_ps(_mm_cvtpd_ps(_mm_set_pd(d1, d0)), _mm_cvtpd_ps(_mm_set_pd(d3, d2)));
    const __m128 v = _mm_sub_ps(hasta(_mm_sub_ps(medio, d)), hasta(_mm_sub_ps(menos_medio, d)));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(entre(v, uno), _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
  }
  __m128i bytes(double d0, double d1) const { return bytes(d0, d1, d0, d1); }
};

// sobre for the pixel at p and, when `los_dos`, the one after it; the
// coverages are the low two words of q.
inline void par_sobre(uint32_t* p, bool los_dos, __m128i q, uint32_t color) {
  const __m128i cero = _mm_setzero_si128();
  // Each pixel's coverage in its four 16-bit lanes.
  const __m128i q16 = _mm_shufflelo_epi16(_mm_shufflehi_epi16(_mm_unpacklo_epi32(q, q), 0), 0);
  const __m128i fuente_en = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), cero);
  auto por = [&](__m128i w, __m128i k) {  // w × k / 255, rounded, as mul4
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(w, k), _mm_set1_epi16(0x80));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
  };
  const __m128i fuente = por(fuente_en, q16);
  const __m128i alfa = _mm_shufflelo_epi16(_mm_shufflehi_epi16(fuente, 0xff), 0xff);
  const __m128i resto = _mm_sub_epi16(_mm_set1_epi16(255), alfa);
  const __m128i d = los_dos ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)) : _mm_cvtsi32_si128(int(*p));
  const __m128i r = _mm_packus_epi16(_mm_add_epi16(fuente, por(_mm_unpacklo_epi8(d, cero), resto)), cero);
  if (los_dos)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), r);
  else
    *p = uint32_t(_mm_cvtsi128_si32(r));
}
#endif

// A piece's straight rows as Pasada::filas_rectas walks them, the strip
// inside the lamina: where row y's first column is, and the colour.
struct Recta {
  double ax, ay, pendiente, uy, lado;
  int x0;
  size_t stride;
  uint32_t color;
  bool opaco;
  const Perfil& perfil;
  double medio;
  // The row's first pixel within reach and the distance of its centre from
  // the line, as filas_rectas computes them.
  std::pair<uint32_t*, double> inicio(uint8_t* fila, int y) const {
    const double xc = ax + (y + 0.5 - ay) * pendiente;
    const int c = arriba(xc - lado - 0.5);
    return {reinterpret_cast<uint32_t*>(fila) + (c - x0), (c + 0.5 - xc) * uy};
  }
  bool del_color(const uint32_t* p, int n) const { return todos_del_color(p, n, color, opaco); }
};

#if defined(__x86_64__)
// The straight rows of the large graph's wires, one or two pairs of pixels
// a row, several rows at a time with AVX2 where the processor has it: lane
// by lane the same single-precision operations as PerfilCuatro and the same
// 16-bit compositing as par_sobre, so the same bytes, for a sixth to a
// quarter less time over a frame's wires.
extern std::atomic<bool> USAR_AVX2;

// Rows from y of the straight run `r`, one pair a row, four at a time while
// four are left before `fin`; returns the first row not drawn, `datos` at
// its start.
[[gnu::target("avx2")]] int filas_de_un_par(const Recta r, int y, int fin, uint8_t*& datos);
// Rows from y, two pairs a row, four at a time while four are left, then
// two at a time while two are.
[[gnu::target("avx2")]] int filas_de_dos_pares(const Recta r, int y, int fin, uint8_t*& datos);
#endif

}  // namespace tessuri_raster::cairo
