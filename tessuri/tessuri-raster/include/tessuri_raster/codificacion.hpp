#pragma once
// The scene encoding: the streams that the rasteriser replays and the
// fingerprint hashes. A scene is a sequence of draw objects; each takes one
// path from the path streams (except a glyph run, whose outlines come from
// its font) and one draw tag with its draw data.
//
// Path tags, one byte each:
//   - a segment: LINE_TO, QUAD_TO or CUBIC_TO in the low two bits, reading 1,
//     2 or 3 new points from the path data (its start is the point before
//     them). The first segment of a subpath is preceded in the path data by
//     the subpath's start point. SUBPATH_END marks a subpath's last segment,
//     CLOSED one that was closed (a closing line is encoded when needed).
//   - PATH ends one path (one draw object);
//   - TRANSFORM takes the next transform, STYLE the next style. A TRANSFORM
//     between a path's segments and its PATH tag is the brush transform of
//     that draw object; the segments keep the transform they started under.
// Path data: points as pairs of f32 bit patterns.
//
// Draw tags (u32) and their draw data words:
//   COLOR       4: r, g, b, a (f32, straight alpha)
//   LINEAR      5: extend, x0, y0, x1, y1
//   RADIAL      7: extend, x0, y0, r0, x1, y1, r1
//   SWEEP       5: extend, cx, cy, start angle, end angle
//   IMAGE       2: sampler (quality | x extend << 8 | y extend << 16), alpha
//               (the image itself is in its image patch)
//   BLUR_RECT   8: r, g, b, a, width, height, radius, standard deviation
//   BEGIN_CLIP  2: blend word (mix << 8 | compose, or LUMINANCE_MASK), alpha
//   END_CLIP    0
// A BEGIN_CLIP's path is the layer's clip; an END_CLIP's path is empty.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tessuri_raster/blob.hpp"
#include "tessuri_raster/estilo.hpp"
#include "tessuri_raster/geometria.hpp"
#include "tessuri_raster/pincel.hpp"

namespace tessuri_raster {

namespace path_tag {
inline constexpr uint8_t LINE_TO = 0x01;
inline constexpr uint8_t QUAD_TO = 0x02;
inline constexpr uint8_t CUBIC_TO = 0x03;
inline constexpr uint8_t SEGMENT_MASK = 0x03;
inline constexpr uint8_t SUBPATH_END = 0x04;
inline constexpr uint8_t CLOSED = 0x08;
inline constexpr uint8_t PATH = 0x10;
inline constexpr uint8_t TRANSFORM = 0x20;
inline constexpr uint8_t STYLE = 0x40;
}  // namespace path_tag

namespace draw_tag {
inline constexpr uint32_t NOP = 0;
inline constexpr uint32_t COLOR = 1;
inline constexpr uint32_t LINEAR = 2;
inline constexpr uint32_t RADIAL = 3;
inline constexpr uint32_t SWEEP = 4;
inline constexpr uint32_t IMAGE = 5;
inline constexpr uint32_t BLUR_RECT = 6;
inline constexpr uint32_t BEGIN_CLIP = 7;
inline constexpr uint32_t END_CLIP = 8;
// Number of draw-data words of a tag.
uint32_t palabras(uint32_t tag);
}  // namespace draw_tag

// Blend word of a luminance-mask layer.
inline constexpr uint32_t LUMINANCE_MASK = 0x8000'0000u;

// Counter flags: the next draw object must encode its transform and style
// even when they equal the last ones seen (after an append or a glyph run,
// whose own state the streams do not show).
namespace bandera {
inline constexpr uint32_t FORCE_NEXT_TRANSFORM = 1;
inline constexpr uint32_t FORCE_NEXT_STYLE = 2;
}  // namespace bandera

// Six f32: the 2×2 matrix (a, b, c, d) then the translation (e, f).
struct Transform {
  std::array<float, 4> matrix{1.0f, 0.0f, 0.0f, 1.0f};
  std::array<float, 2> translation{0.0f, 0.0f};
  static Transform from_affine(const Affine& a);
  Affine to_affine() const;
  bool operator==(const Transform&) const = default;
};

// Two words: flags with the miter limit as an f16 in the low 16 bits, and
// the line width's f32 bits.
//   bit 31 stroke (else fill), bit 30 even-odd, bits 28-29 join,
//   bits 26-27 start cap, bits 24-25 end cap.
struct EncodedStyle {
  uint32_t flags_and_miter_limit = 0;
  uint32_t line_width = 0;
  static constexpr uint32_t STROKE = 0x8000'0000u;
  static constexpr uint32_t EVEN_ODD = 0x4000'0000u;
  static EncodedStyle de_fill(Fill f);
  static EncodedStyle de_stroke(const Stroke& s);
  bool es_stroke() const { return (flags_and_miter_limit & STROKE) != 0; }
  Fill fill() const { return (flags_and_miter_limit & EVEN_ODD) ? Fill::EvenOdd : Fill::NonZero; }
  Join join() const { return Join((flags_and_miter_limit >> 28) & 3); }
  Cap start_cap() const { return Cap((flags_and_miter_limit >> 26) & 3); }
  Cap end_cap() const { return Cap((flags_and_miter_limit >> 24) & 3); }
  float miter_limit() const;
  float width() const;
  bool operator==(const EncodedStyle&) const = default;
};

struct Glyph {
  uint32_t id = 0;
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const Glyph&) const = default;
};

// Lengths of the six streams where a draw object starts.
struct StreamOffsets {
  uint32_t path_tags = 0, path_data = 0, draw_tags = 0, draw_data = 0, transforms = 0, styles = 0;
  bool operator==(const StreamOffsets&) const = default;
};

struct GlyphRun {
  Blob font;
  uint32_t font_index = 0;
  Transform transform;
  std::optional<Transform> glyph_transform;
  std::optional<Transform> brush_transform;
  float font_size = 16.0f;
  bool hint = false;
  uint32_t normalized_coords_start = 0, normalized_coords_end = 0;
  Style style = Fill::NonZero;
  uint32_t glyphs_start = 0, glyphs_end = 0;
  StreamOffsets stream_offsets;
};

// A resource that the rasteriser resolves at render time, with the draw
// data it belongs to.
struct Patch {
  enum class Kind : uint8_t { Ramp = 0, GlyphRun = 1, Image = 2 };
  Kind kind = Kind::Ramp;
  uint32_t draw_data_offset = 0;  // ramp and image
  uint32_t stops_start = 0, stops_end = 0;  // ramp
  Extend extend = Extend::Pad;              // ramp
  uint32_t glyph_run = 0;                   // glyph run: index in glyph_runs
  Image image;                              // image
};

struct Resources {
  std::vector<Patch> patches;
  std::vector<ColorStop> color_stops;
  std::vector<Glyph> glyphs;
  std::vector<GlyphRun> glyph_runs;
  std::vector<int16_t> normalized_coords;
};

struct Encoding {
  std::vector<uint8_t> path_tags;
  std::vector<uint32_t> path_data;
  std::vector<uint32_t> draw_tags;
  std::vector<uint32_t> draw_data;
  std::vector<Transform> transforms;
  std::vector<EncodedStyle> styles;
  Resources resources;
  uint32_t n_paths = 0;
  uint32_t n_path_segments = 0;
  uint32_t n_clips = 0;
  uint32_t n_open_clips = 0;
  uint32_t flags = 0;

  StreamOffsets offsets() const;
};

}  // namespace tessuri_raster
