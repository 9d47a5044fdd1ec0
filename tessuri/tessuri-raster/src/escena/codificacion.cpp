/*
 * Packs transforms, styles and stream positions into the compact words of an encoded scene, and
 * unpacks them for its readers. A stroke style becomes two words, one of flags with a half-float
 * miter limit and one with the width's float bits. Transforms are narrowed to float on the way in,
 * so readers get the rounded values.
 */
#include <bit>
#include <cmath>

#include "tessuri_raster/codificacion.hpp"

namespace tessuri_raster {
namespace {

// IEEE half precision, rounded to nearest even; enough for a miter limit.
uint16_t a_f16(float f) {
  uint32_t x = std::bit_cast<uint32_t>(f);
  uint32_t signo = (x >> 16) & 0x8000u;
  int32_t exp = int32_t((x >> 23) & 0xff) - 127 + 15;
  uint32_t mant = x & 0x7fffffu;
  // Infinity stays infinity; a NaN keeps only its sign and a quiet bit.
  if (((x >> 23) & 0xff) == 0xff) return uint16_t(signo | 0x7c00u | (mant ? 0x200u : 0u));
  if (exp >= 31) return uint16_t(signo | 0x7c00u);
  if (exp <= 0) {
    if (exp < -10) return uint16_t(signo);
    // Subnormal result: the implicit leading 1 becomes explicit before the shift.
    mant |= 0x800000u;
    uint32_t corrimiento = uint32_t(14 - exp);
    uint32_t h = mant >> corrimiento;
    uint32_t resto = mant & ((1u << corrimiento) - 1), mitad = 1u << (corrimiento - 1);
    if (resto > mitad || (resto == mitad && (h & 1))) ++h;
    return uint16_t(signo | h);
  }
  uint32_t h = (uint32_t(exp) << 10) | (mant >> 13);
  uint32_t resto = mant & 0x1fffu;
  // A carry out of the mantissa correctly raises the exponent: 65520 rounds from 0x7bff to 0x7c00,
  // infinity.
  if (resto > 0x1000u || (resto == 0x1000u && (h & 1))) ++h;
  return uint16_t(signo | h);
}

float de_f16(uint16_t h) {
  uint32_t signo = uint32_t(h & 0x8000u) << 16;
  uint32_t exp = (h >> 10) & 0x1f, mant = h & 0x3ffu;
  if (exp == 0) {
    float v = std::ldexp(float(mant), -24);
    return signo ? -v : v;
  }
  if (exp == 31) return std::bit_cast<float>(signo | 0x7f800000u | (mant << 13));
  // Undoes the bias change: 4.0 is stored as 0x4400, exponent 17, and returns to 129.
  return std::bit_cast<float>(signo | ((exp - 15 + 127) << 23) | (mant << 13));
}

}  // namespace

// Readers advance through the draw data by this count, so it must equal what was written for the
// tag.
uint32_t draw_tag::palabras(uint32_t tag) {
  switch (tag) {
    case COLOR: return 4;
    case LINEAR: return 5;
    case RADIAL: return 7;
    case SWEEP: return 5;
    case IMAGE: return 2;
    case BLUR_RECT: return 8;
    case BEGIN_CLIP: return 2;
    default: return 0;
  }
}

Transform Transform::from_affine(const Affine& a) {
  return {{float(a.m[0]), float(a.m[1]), float(a.m[2]), float(a.m[3])},
          {float(a.m[4]), float(a.m[5])}};
}

Affine Transform::to_affine() const {
  return {{matrix[0], matrix[1], matrix[2], matrix[3], translation[0], translation[1]}};
}

EncodedStyle EncodedStyle::de_fill(Fill f) {
  return {f == Fill::EvenOdd ? EVEN_ODD : 0u, 0u};
}

EncodedStyle EncodedStyle::de_stroke(const Stroke& s) {
  // Each cap has two bits, so a larger value would spill into its neighbour; the low 16 bits
  // belong to the miter limit.
  uint32_t flags = STROKE | (uint32_t(s.join) << 28) | (uint32_t(s.start_cap) << 26) |
                   (uint32_t(s.end_cap) << 24) | a_f16(float(s.miter_limit));
  return {flags, std::bit_cast<uint32_t>(float(s.width))};
}

float EncodedStyle::miter_limit() const { return de_f16(uint16_t(flags_and_miter_limit & 0xffffu)); }
float EncodedStyle::width() const { return std::bit_cast<float>(line_width); }

// Current sizes, hence the index the next element of each stream will get.
StreamOffsets Encoding::offsets() const {
  return {uint32_t(path_tags.size()), uint32_t(path_data.size()), uint32_t(draw_tags.size()),
          uint32_t(draw_data.size()), uint32_t(transforms.size()), uint32_t(styles.size())};
}

}  // namespace tessuri_raster
