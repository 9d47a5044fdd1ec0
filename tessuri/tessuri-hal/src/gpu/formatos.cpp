/*
 * Converts single texels between their stored bytes and four floats in red, green, blue, alpha
 * order. decodificar and codificar switch on the format and mirror each other, using the sRGB
 * curves and the half-float conversions where a format needs them. Colour from sRGB formats is
 * linear once decoded, while alpha is never put through the curve. Decoding sRGB reads a 256-entry
 * table built on first use; encoding computes the curve each time.
 */
#include "gpu/formatos.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace tessuri_hal::gpu::detalle {

namespace {
const std::array<float, 256>& tabla_srgb() {
  // A local static is initialised once even if several threads arrive together, and is only read
  // afterwards.
  static const std::array<float, 256> t = [] {
    std::array<float, 256> r{};
    for (int i = 0; i < 256; ++i) r[i] = srgb_a_lineal(static_cast<float>(i) / 255.0f);
    return r;
  }();
  return t;
}
}  // namespace

float srgb_a_lineal(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float lineal_a_srgb(float c) {
  // Clamping first also keeps a negative base out of pow.
  c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// Rounds to the nearest half, ties to the even one.
uint16_t a_half(float f) {
  const uint32_t x = std::bit_cast<uint32_t>(f);
  const uint32_t signo = (x >> 16) & 0x8000u;
  const uint32_t exp = (x >> 23) & 0xffu;
  uint32_t mant = x & 0x7fffffu;
  // Infinity stays infinity; a NaN stays a NaN but loses its payload.
  if (exp == 0xff) return static_cast<uint16_t>(signo | 0x7c00u | (mant ? 0x200u : 0u));
  // Moves the exponent from bias 127 to 15: 1.0 has 127, gets 15 and ends as 0x3c00.
  int e = static_cast<int>(exp) - 127 + 15;
  if (e >= 31) return static_cast<uint16_t>(signo | 0x7c00u);
  if (e <= 0) {
    // Below 2^-25, half the smallest subnormal, only the sign is left.
    if (e < -10) return static_cast<uint16_t>(signo);
    // Subnormals have no implicit leading one, so it is made explicit before shifting. For 2^-24 e
    // is -9, the shift 23 and the result 1.
    mant |= 0x800000u;
    const uint32_t corrimiento = static_cast<uint32_t>(14 - e);
    uint32_t h = mant >> corrimiento;
    const uint32_t resto = mant & ((1u << corrimiento) - 1);
    const uint32_t mitad = 1u << (corrimiento - 1);
    if (resto > mitad || (resto == mitad && (h & 1u))) ++h;
    return static_cast<uint16_t>(signo | h);
  }
  // 65520 gives 0x7bff with a remainder of exactly 0x1000; the odd value rounds up to 0x7c00,
  // infinity.
  uint32_t h = (static_cast<uint32_t>(e) << 10) | (mant >> 13);
  const uint32_t resto = mant & 0x1fffu;
  if (resto > 0x1000u || (resto == 0x1000u && (h & 1u))) ++h;  // may carry into the exponent
  return static_cast<uint16_t>(signo | h);
}

float de_half(uint16_t h) {
  const uint32_t signo = (uint32_t{h} & 0x8000u) << 16;
  const uint32_t exp = (h >> 10) & 0x1fu;
  const uint32_t mant = h & 0x3ffu;
  if (exp == 0) {
    // Zero and subnormals are mant × 2^-24; negating the float keeps -0 too.
    const float v = std::ldexp(static_cast<float>(mant), -24);
    return signo ? -v : v;
  }
  if (exp == 31) return std::bit_cast<float>(signo | 0x7f800000u | (mant << 13));
  // 112 is 127 - 15, the difference between the biases.
  return std::bit_cast<float>(signo | ((exp + 112) << 23) | (mant << 13));
}

// Channels R8Unorm lacks read as 0, and alpha as 1. A format outside the enum gives all zeros.
Rgba decodificar(const std::byte* p, TextureFormat f) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  switch (f) {
    case TextureFormat::R8Unorm:
      return {b[0] / 255.0f, 0, 0, 1};
    case TextureFormat::Rgba8Unorm:
      return {b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f};
    case TextureFormat::Bgra8Unorm:
      return {b[2] / 255.0f, b[1] / 255.0f, b[0] / 255.0f, b[3] / 255.0f};
    case TextureFormat::Rgba8UnormSrgb: {
      const auto& t = tabla_srgb();
      return {t[b[0]], t[b[1]], t[b[2]], b[3] / 255.0f};
    }
    case TextureFormat::Bgra8UnormSrgb: {
      const auto& t = tabla_srgb();
      return {t[b[2]], t[b[1]], t[b[0]], b[3] / 255.0f};
    }
    case TextureFormat::Rgb10a2Unorm: {
      // Red sits in the lowest ten bits and alpha in the top two; memcpy avoids needing an aligned
      // p.
      uint32_t v;
      std::memcpy(&v, p, 4);
      return {(v & 1023u) / 1023.0f, ((v >> 10) & 1023u) / 1023.0f, ((v >> 20) & 1023u) / 1023.0f,
              (v >> 30) / 3.0f};
    }
    case TextureFormat::Rgba16Float: {
      uint16_t h[4];
      std::memcpy(h, p, 8);
      return {de_half(h[0]), de_half(h[1]), de_half(h[2]), de_half(h[3])};
    }
    case TextureFormat::Rgba32Float: {
      Rgba c;
      std::memcpy(c.data(), p, 16);
      return c;
    }
  }
  return {};
}

// Only the bytes of one texel are written, and R8Unorm drops all but red. Float formats store
// values outside 0 to 1 unclamped.
void codificar(std::byte* p, TextureFormat f, const Rgba& c) {
  auto* b = reinterpret_cast<uint8_t*>(p);
  switch (f) {
    case TextureFormat::R8Unorm:
      b[0] = a_unorm8(c[0]);
      return;
    case TextureFormat::Rgba8Unorm:
      b[0] = a_unorm8(c[0]), b[1] = a_unorm8(c[1]), b[2] = a_unorm8(c[2]), b[3] = a_unorm8(c[3]);
      return;
    case TextureFormat::Bgra8Unorm:
      b[0] = a_unorm8(c[2]), b[1] = a_unorm8(c[1]), b[2] = a_unorm8(c[0]), b[3] = a_unorm8(c[3]);
      return;
    case TextureFormat::Rgba8UnormSrgb:
      b[0] = a_unorm8(lineal_a_srgb(c[0])), b[1] = a_unorm8(lineal_a_srgb(c[1]));
      b[2] = a_unorm8(lineal_a_srgb(c[2])), b[3] = a_unorm8(c[3]);
      return;
    case TextureFormat::Bgra8UnormSrgb:
      b[0] = a_unorm8(lineal_a_srgb(c[2])), b[1] = a_unorm8(lineal_a_srgb(c[1]));
      b[2] = a_unorm8(lineal_a_srgb(c[0])), b[3] = a_unorm8(c[3]);
      return;
    case TextureFormat::Rgb10a2Unorm: {
      // Clamping keeps a channel from spilling into its neighbour's bits; adding 0.5 rounds, so
      // 0.5 in ten bits is 511.5 + 0.5 = 512.
      auto q = [](float v, float m) {
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return static_cast<uint32_t>(v * m + 0.5f);
      };
      const uint32_t v = q(c[0], 1023) | (q(c[1], 1023) << 10) | (q(c[2], 1023) << 20) | (q(c[3], 3) << 30);
      std::memcpy(p, &v, 4);
      return;
    }
    case TextureFormat::Rgba16Float: {
      const uint16_t h[4] = {a_half(c[0]), a_half(c[1]), a_half(c[2]), a_half(c[3])};
      std::memcpy(p, h, 8);
      return;
    }
    case TextureFormat::Rgba32Float:
      std::memcpy(p, c.data(), 16);
      return;
  }
}

}  // namespace tessuri_hal::gpu::detalle
