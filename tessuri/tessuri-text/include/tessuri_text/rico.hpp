#pragma once
// The vocabulary of rich text: a colour per glyph run, and style overrides
// over byte ranges of a text. The compositor builds `TextSpan` lists from its
// text specification; the typesetter lays them out into brushed layouts.
//
//   TextSpan negrita{.start = 0, .end = 4, .weight = 700.0f};
//   TextSpan rojo{.start = 2, .end = 9, .brush = RunBrush{1, 0, 0, 1}};
//   BrushedLayout l = ts.layout_spans(texto, 14, {}, 400, 1.2f, false, std::nullopt,
//                                     false, false, spans, 300.0f, 0);
//   for (const Line& ln : l.lines())
//     for (const GlyphRun& r : l.runs(ln)) ... l.brush(r) ...
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tessuri_text/layout.hpp"

namespace tessuri_text {

// A glyph colour: straight (not premultiplied) sRGB components in 0..1.
struct RunBrush {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;
  bool operator==(const RunBrush&) const = default;
};

// Overrides over the bytes [start, end) of a text; an absent field inherits
// what lies beneath. `italic` false means upright, not "inherit".
struct TextSpan {
  uint64_t start = 0;
  uint64_t end = 0;
  std::optional<float> size{};
  std::optional<float> weight{};  // 400 normal, 700 bold
  std::optional<bool> italic{};
  std::optional<std::string> family{};  // a family list, used as given
  std::optional<RunBrush> brush{};
  std::optional<bool> underline{};
  std::optional<bool> strikethrough{};
  bool operator==(const TextSpan&) const = default;
};

// A coloured byte range of a uniformly styled text.
struct BrushedRun {
  uint64_t start = 0;
  uint64_t end = 0;
  RunBrush brush;
  bool operator==(const BrushedRun&) const = default;
};

// A laid-out paragraph whose glyph runs each carry a brush: the lines and
// metrics of a `Layout`, with every run's `brush` index naming an entry of
// its own brush table.
class BrushedLayout {
 public:
  BrushedLayout() : brushes_{RunBrush{}} {}
  BrushedLayout(Layout layout, std::vector<RunBrush> brushes)
      : layout_(std::move(layout)), brushes_(std::move(brushes)) {
    if (brushes_.empty()) brushes_.push_back(RunBrush{});
  }

  // For what takes a plain layout (selection geometry, measuring).
  const Layout& layout() const { return layout_; }

  std::span<const Line> lines() const { return layout_.lines(); }
  std::span<const GlyphRun> runs(const Line& l) const { return layout_.runs(l); }
  std::span<const Glyph> glyphs(const GlyphRun& r) const { return layout_.glyphs(r); }
  std::span<const Cluster> clusters(const Line& l) const { return layout_.clusters(l); }
  float width() const { return layout_.width(); }
  float full_width() const { return layout_.full_width(); }
  float height() const { return layout_.height(); }
  size_t text_length() const { return layout_.text_length(); }

  const RunBrush& brush(const GlyphRun& r) const {
    return r.brush < brushes_.size() ? brushes_[r.brush] : brushes_.front();
  }
  std::span<const RunBrush> brushes() const { return brushes_; }

 private:
  Layout layout_;
  std::vector<RunBrush> brushes_;  // never empty: entry 0 is the default brush
};

}  // namespace tessuri_text
