#pragma once
// Emoji ranges: the byte ranges of a text that are set in the generic emoji
// family whatever family the text asks for, so emoji always come from an
// emoji font.
//
//   for (RangoEmoji r : rangos_emoji("a 😀😀 b")) ...   // one range: both emoji
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tessuri_text {

class StyleBuilder;

struct RangoEmoji {
  size_t start = 0;
  size_t end = 0;
  bool operator==(const RangoEmoji&) const = default;
};

// The emoji clusters of the text in text order, adjacent ones merged. A
// cluster is an emoji when U+FE0F asks for colour, or when it asks for no
// presentation and one of its characters has Emoji_Presentation; U+FE0E
// (text presentation) and non-emoji clusters are not.
std::vector<RangoEmoji> rangos_emoji(std::string_view texto);

// Sets the generic emoji family over every range of `rangos_emoji(texto)`.
// Called after every other property of a layout, so it wins over them.
void empujar_familia_emoji(StyleBuilder& builder, std::string_view texto);

namespace emoji {

struct RangoCodigo {
  uint32_t primero;
  uint32_t ultimo;  // inclusive
};

// The Emoji_Presentation code points of Unicode 15.0 and 15.1 (the data the
// ICU and the emoji font of the platform carry), adjacent ones merged.
inline constexpr size_t N_PRESENTACION = 81;
extern const std::array<RangoCodigo, N_PRESENTACION> TABLA_PRESENTACION;

// Whether the code point has Emoji_Presentation (a branch-free binary search).
bool presentacion_emoji(char32_t c);

}  // namespace emoji
}  // namespace tessuri_text
