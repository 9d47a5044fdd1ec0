#pragma once
// The text records of the scene wire: a styled byte range and the request to
// measure a text, as the compositor hands them to the back end.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessuri_wire_escena::texto {

struct RangoWire {
  std::optional<std::string> family;
  std::optional<float> size;
  std::optional<float> weight;
  std::optional<bool> italic;
  std::optional<bool> underline;
  std::optional<bool> strikethrough;
  uint32_t start = 0;  // byte offsets into the text
  uint32_t end = 0;
  bool operator==(const RangoWire&) const = default;
};

struct PeticionTextoWire {
  std::string features;    // CSS font-feature-settings notation
  std::string variations;  // CSS font-variation-settings notation
  std::vector<RangoWire> spans;
  std::optional<std::string> family;
  std::optional<uint32_t> max_lines;
  float size = 16.0f;
  float line_height = 1.2f;  // a factor of the size
  float weight = 400.0f;
  float letter_spacing = 0.0f;
  float word_spacing = 0.0f;
  float width = 100.0f;  // font width, a percentage
  bool italic = false;
  bool ellipsis = false;
  bool underline = false;
  bool strikethrough = false;
  bool wrap_anywhere = false;
  uint8_t align = 0;  // 0 start, 1 centre, 2 end, 3 justify
  bool operator==(const PeticionTextoWire&) const = default;
};

}  // namespace tessuri_wire_escena::texto
