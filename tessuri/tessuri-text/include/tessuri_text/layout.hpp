#pragma once
// A laid-out paragraph: lines, their glyph runs in visual order, the runs'
// glyphs in visual order, and the widths and height. Lengths are in the
// caller's drawing units; y grows downwards from the top of the paragraph.
// The storage is flat (runs, glyphs and clusters in one vector each), so a
// copy is four allocations whatever the size.
//
//   for (const Line& l : layout.lines())
//     for (const GlyphRun& r : layout.runs(l))
//       for (const Glyph& g : layout.glyphs(r)) ...
#include <cstdint>
#include <span>
#include <vector>

#include "tessuri_raster/blob.hpp"

namespace tessuri_text {

struct Glyph {
  uint32_t id = 0;
  float advance = 0;
  float x_offset = 0;
  float y_offset = 0;  // downwards
};

struct Decoracion {
  float offset = 0;  // from the baseline, upwards: a negative one lies below
  float size = 0;
};

struct GlyphRun {
  tessuri_raster::Blob font;
  uint32_t font_index = 0;
  float font_size = 0;
  float offset = 0;   // x of the run's start on its line, alignment included
  float advance = 0;  // sum of the glyphs' advances
  size_t text_start = 0;
  size_t text_end = 0;
  bool rtl = false;
  bool underline = false;
  bool strikethrough = false;
  Decoracion underline_metrics;
  Decoracion strikethrough_metrics;
  uint32_t brush = 0;
  uint32_t glyph_start = 0;
  uint32_t glyph_count = 0;
};

// One grapheme cluster placed on its line (for hit tests and selection).
struct Cluster {
  size_t start = 0;
  size_t end = 0;
  float x = 0;  // left edge, alignment included
  float advance = 0;
  bool rtl = false;
  bool hard_break = false;  // a line's ending break: never selected into
};

struct Line {
  size_t text_start = 0;
  size_t text_end = 0;  // the hard break, if any, included
  float top = 0;
  float baseline = 0;   // absolute y
  float height = 0;
  float ascent = 0;
  float descent = 0;
  float offset = 0;     // x of the line's visual start
  float width = 0;      // without trailing white space
  float full_width = 0;
  bool rtl = false;     // the paragraph's direction
  uint32_t run_start = 0;
  uint32_t run_count = 0;
  uint32_t cluster_start = 0;  // clusters in visual order
  uint32_t cluster_count = 0;
};

class Layout {
 public:
  std::span<const Line> lines() const { return lines_; }
  std::span<const GlyphRun> runs(const Line& l) const {
    return std::span(runs_).subspan(l.run_start, l.run_count);
  }
  std::span<const Glyph> glyphs(const GlyphRun& r) const {
    return std::span(glyphs_).subspan(r.glyph_start, r.glyph_count);
  }
  std::span<const Cluster> clusters(const Line& l) const {
    return std::span(clusters_).subspan(l.cluster_start, l.cluster_count);
  }
  // Widest line without / with trailing white space; sum of line heights.
  float width() const { return width_; }
  float full_width() const { return full_width_; }
  float height() const { return height_; }
  size_t text_length() const { return longitud_; }

 private:
  friend struct ArmadoLayout;
  std::vector<Line> lines_;
  std::vector<GlyphRun> runs_;
  std::vector<Glyph> glyphs_;
  std::vector<Cluster> clusters_;
  float width_ = 0;
  float full_width_ = 0;
  float height_ = 0;
  size_t longitud_ = 0;
};

}  // namespace tessuri_text
