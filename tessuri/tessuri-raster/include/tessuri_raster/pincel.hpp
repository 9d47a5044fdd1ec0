#pragma once
// Brushes (solid colours, gradients, images) and blend modes.
#include <cstdint>
#include <variant>
#include <vector>

#include "tessuri_raster/blob.hpp"
#include "tessuri_raster/geometria.hpp"

namespace tessuri_raster {

// sRGB, straight alpha, each component in 0..1.
struct Color {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
  static constexpr Color from_rgba8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  bool operator==(const Color&) const = default;
};

struct ColorStop {
  float offset = 0.0f;
  Color color;
  bool operator==(const ColorStop&) const = default;
};

// What a gradient shows outside 0..1.
enum class Extend : uint8_t { Pad = 0, Repeat = 1, Reflect = 2 };

struct LinearGradient {
  Point start, end;
  bool operator==(const LinearGradient&) const = default;
};
// Two-point conical: circles from (start_center, start_radius) to
// (end_center, end_radius).
struct RadialGradient {
  Point start_center;
  float start_radius = 0.0f;
  Point end_center;
  float end_radius = 0.0f;
  bool operator==(const RadialGradient&) const = default;
};
// Angles in radians from +x towards +y; t runs from start_angle to end_angle.
struct SweepGradient {
  Point center;
  float start_angle = 0.0f;
  float end_angle = 6.2831855f;
  bool operator==(const SweepGradient&) const = default;
};

struct Gradient {
  std::variant<LinearGradient, RadialGradient, SweepGradient> kind;
  Extend extend = Extend::Pad;
  std::vector<ColorStop> stops;
  bool operator==(const Gradient&) const = default;
};

enum class ImageFormat : uint8_t { Rgba8 = 0, Bgra8 = 1 };
enum class ImageAlphaType : uint8_t { Alpha = 0, AlphaPremultiplied = 1 };
enum class ImageQuality : uint8_t { Low = 0, Medium = 1, High = 2 };

struct ImageSampler {
  Extend x_extend = Extend::Pad;
  Extend y_extend = Extend::Pad;
  ImageQuality quality = ImageQuality::Medium;
  float alpha = 1.0f;
  bool operator==(const ImageSampler&) const = default;
};

// Pixels row by row without padding, four bytes each.
struct Image {
  Blob data;
  ImageFormat format = ImageFormat::Rgba8;
  ImageAlphaType alpha_type = ImageAlphaType::Alpha;
  uint32_t width = 0;
  uint32_t height = 0;
  ImageSampler sampler;
};

using Brush = std::variant<Color, Gradient, Image>;

// The W3C separable and non-separable mix modes.
enum class Mix : uint8_t {
  Normal = 0, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn,
  HardLight, SoftLight, Difference, Exclusion, Hue, Saturation, Color, Luminosity,
};
// Porter-Duff operators, plus the additive ones.
enum class Compose : uint8_t {
  Clear = 0, Copy, Dest, SrcOver, DestOver, SrcIn, DestIn, SrcOut, DestOut,
  SrcAtop, DestAtop, Xor, Plus, PlusLighter,
};

struct BlendMode {
  Mix mix = Mix::Normal;
  Compose compose = Compose::SrcOver;
  bool operator==(const BlendMode&) const = default;
};

}  // namespace tessuri_raster
