#pragma once
// Paint records a view carries for the painting walk and the frame
// pipeline: the rectangle handed to painters, image-mask composition and
// placement, and filter operations.
#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "tessuri_raster/pincel.hpp"

namespace tessuri_compositor {

using Color = tessuri_raster::Color;

// The node's laid-out rectangle, in layout coordinates.
struct PaintRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const PaintRect&) const = default;
};

// Four insets, in this order: top, right, bottom, left.
struct Insets {
  float top = 0;
  float right = 0;
  float bottom = 0;
  float left = 0;
  bool operator==(const Insets&) const = default;
};

// How a further mask image combines with the masks drawn before it.
enum class MaskCompose : uint8_t { Add = 0, Subtract = 1, Intersect = 2, Exclude = 3 };

// A length of mask placement: pixels, or a percentage (50 is half).
struct MaskLength {
  enum class Kind : uint8_t { Pixels, Percent };
  Kind kind = Kind::Pixels;
  float value = 0;
  bool operator==(const MaskLength&) const = default;
};

struct MaskTileSize {
  enum class Kind : uint8_t { Natural, Cover, Contain, Explicit };
  Kind kind = Kind::Natural;
  // Only for Explicit; a missing side follows the image's aspect ratio.
  std::optional<MaskLength> width{};
  std::optional<MaskLength> height{};
  bool operator==(const MaskTileSize&) const = default;
};

struct MaskPlacement {
  std::optional<Insets> mask_clip{};    // the mask layer's clip, inside the node
  std::optional<Insets> mask_origin{};  // the box mask images are placed in
  std::optional<MaskLength> position_x{};
  std::optional<MaskLength> position_y{};
  MaskTileSize tile_size{};
  bool repeat_x = false;
  bool repeat_y = false;
  bool use_alpha = false;  // alpha is the mask; otherwise luminance is
  bool operator==(const MaskPlacement&) const = default;
};

// One filter operation of a node; the variant index is its tag (0 Blur,
// 1 ColorMatrix, 2 DropShadow).
struct FilterOp {
  struct Blur {
    float sigma = 0;
    bool operator==(const Blur&) const = default;
  };
  struct ColorMatrix {
    std::array<float, 20> m{};  // 4 × 5, row by row
    bool operator==(const ColorMatrix&) const = default;
  };
  struct DropShadow {
    Color color{};
    double blur = 0;  // standard deviation
    double offset_x = 0;
    double offset_y = 0;
    double spread = 0;
    bool operator==(const DropShadow&) const = default;
  };
  std::variant<Blur, ColorMatrix, DropShadow> op;

  uint8_t tag() const { return uint8_t(op.index()); }
  bool operator==(const FilterOp&) const = default;
};

}  // namespace tessuri_compositor
