#pragma once
// The vocabulary of rich text: a colour per glyph run, and style overrides
// over byte ranges of a text. The compositor builds `TextSpan` lists from its
// text specification; the typesetter lays them out into brushed layouts.
//
//   TextSpan negrita{.start = 0, .end = 4, .weight = 700.0f};
//   TextSpan rojo{.start = 2, .end = 9, .brush = RunBrush{1, 0, 0, 1}};
#include <cstdint>
#include <optional>
#include <string>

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
  std::optional<float> size;
  std::optional<float> weight;  // 400 normal, 700 bold
  std::optional<bool> italic;
  std::optional<std::string> family;  // a family list, used as given
  std::optional<RunBrush> brush;
  std::optional<bool> underline;
  std::optional<bool> strikethrough;
  bool operator==(const TextSpan&) const = default;
};

// A coloured byte range of a uniformly styled text.
struct BrushedRun {
  uint64_t start = 0;
  uint64_t end = 0;
  RunBrush brush;
  bool operator==(const BrushedRun&) const = default;
};

}  // namespace tessuri_text
