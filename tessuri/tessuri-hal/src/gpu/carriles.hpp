#pragma once
// The per-pixel loops of the device's hottest passes over packed 8-bit
// texels (R in the low byte, A in the high one). Each has a plain loop, the
// reference every other form must match byte for byte, an SSE2 form, and an
// AVX2 form picked at run time; the unsuffixed entry takes the widest the
// CPU has.
#include <cstddef>
#include <cstdint>

namespace tessuri_hal::gpu {

// A run of texels through a 4×5 colour matrix (r, g, b, a rows, then the
// bias column), each channel clamped to 0..1 and rounded back to 8 bits.
void matriz_fila(const uint32_t* __restrict src, uint32_t* __restrict dst, uint32_t n, const float* m);
void matriz_fila_escalar(const uint32_t* __restrict src, uint32_t* __restrict dst, uint32_t n, const float* m);
void matriz_fila_sse2(const uint32_t* __restrict src, uint32_t* __restrict dst, uint32_t n, const float* m);
void matriz_fila_avx2(const uint32_t* __restrict src, uint32_t* __restrict dst, uint32_t n, const float* m);

// Source over a run of Rgba8Unorm texels: colour × (1 if premultiplied,
// else source alpha) + destination × (1 − source alpha); alpha × 1 +
// destination alpha × (1 − source alpha).
void mezclar_sobre(bool premultiplicado, const uint32_t* __restrict src, uint8_t* __restrict dst, uint32_t n);
void mezclar_sobre_escalar(bool premultiplicado, const uint32_t* __restrict src, uint8_t* __restrict dst, uint32_t n);
void mezclar_sobre_sse2(bool premultiplicado, const uint32_t* __restrict src, uint8_t* __restrict dst, uint32_t n);
void mezclar_sobre_avx2(bool premultiplicado, const uint32_t* __restrict src, uint8_t* __restrict dst, uint32_t n);

// Packed 8-bit texels with red and blue exchanged (RGBA to BGRA and back):
// the blit into the swap chain. `dst` may have any alignment.
void intercambiar_rojo_azul_filas(const uint32_t* __restrict src, std::byte* __restrict dst, uint32_t n);
void intercambiar_rojo_azul_escalar(const uint32_t* __restrict src, std::byte* __restrict dst, uint32_t n);
void intercambiar_rojo_azul_sse2(const uint32_t* __restrict src, std::byte* __restrict dst, uint32_t n);
void intercambiar_rojo_azul_avx2(const uint32_t* __restrict src, std::byte* __restrict dst, uint32_t n);

// Whether this CPU runs the AVX2 forms (the others fall back to the next
// narrower form when it does not).
bool hay_avx2();

}  // namespace tessuri_hal::gpu
