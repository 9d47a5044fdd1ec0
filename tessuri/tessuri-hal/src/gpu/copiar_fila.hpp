#pragma once
// Rows of texels copied between two strided images. A short row (glyphs,
// icons: a few dozen bytes) goes as two overlapping fixed-size moves the
// compiler keeps inline, picked once for all the rows; a longer one through
// memcpy. A library call per short row costs more than its bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tessuri_hal::gpu::detalle {

namespace copia {

template <size_t K>
inline void filas_cortas(std::byte* d, size_t paso_d, const std::byte* s, size_t paso_s, size_t n, uint32_t filas) {
  for (uint32_t r = 0; r < filas; ++r, d += paso_d, s += paso_s) {
    std::memcpy(d, s, K);
    std::memcpy(d + n - K, s + n - K, K);
  }
}

}  // namespace copia

// `filas` rows of `n` bytes, each `paso_d` apart in `d` and `paso_s` apart
// in `s`; the two images do not overlap.
inline void copiar_filas(std::byte* d, size_t paso_d, const std::byte* s, size_t paso_s, size_t n, uint32_t filas) {
  if (n == 0) return;
  if (n > 64) {
    for (uint32_t r = 0; r < filas; ++r, d += paso_d, s += paso_s) std::memcpy(d, s, n);
  } else if (n > 32) {
    copia::filas_cortas<32>(d, paso_d, s, paso_s, n, filas);
  } else if (n >= 16) {
    copia::filas_cortas<16>(d, paso_d, s, paso_s, n, filas);
  } else if (n >= 8) {
    copia::filas_cortas<8>(d, paso_d, s, paso_s, n, filas);
  } else if (n >= 4) {
    copia::filas_cortas<4>(d, paso_d, s, paso_s, n, filas);
  } else {
    for (uint32_t r = 0; r < filas; ++r, d += paso_d, s += paso_s)
      for (size_t i = 0; i < n; ++i) d[i] = s[i];
  }
}

}  // namespace tessuri_hal::gpu::detalle
