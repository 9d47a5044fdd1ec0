/*
 * Declares the conversions between stored texel bytes and Rgba values, with helpers for the sRGB
 * curve, half floats and 8-bit normalised channels.
 */
#pragma once
// Texel encoding and decoding of the device's formats.
#include <cstddef>
#include <cstdint>

#include "tessuri_hal/gpu/programa.hpp"

namespace tessuri_hal::gpu::detalle {

float srgb_a_lineal(float c);
float lineal_a_srgb(float c);
uint16_t a_half(float f);
float de_half(uint16_t h);
inline uint8_t a_unorm8(float v) {
  v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  // The half added before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
  return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

Rgba decodificar(const std::byte* texel, TextureFormat f);
void codificar(std::byte* texel, TextureFormat f, const Rgba& c);

}  // namespace tessuri_hal::gpu::detalle
