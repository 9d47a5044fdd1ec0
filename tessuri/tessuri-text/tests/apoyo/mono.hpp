#pragma once
// Layout-test support: a typesetter with system fonts off (only the embedded
// fonts exist) and the Liberation Mono metrics the expected values are
// computed from.
//
//   Typesetter ts = hermetico();
//   Layout l = mono(ts, "abc", 20);            // one line, 3 * avance(20) wide
#include <optional>
#include <string_view>

#include "tessuri_text/typesetter.hpp"

// Options are written with designated initialisers naming only what a case
// changes.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace tessuri_text::prueba {

// Liberation Mono 2.1.5: every glyph advances 1229 of 2048 units per em;
// hhea ascender 1705, descender 615.
inline constexpr double AVANCE = 1229.0 / 2048.0;
inline constexpr double ASCENSO = 1705.0 / 2048.0;
inline constexpr double DESCENSO = 615.0 / 2048.0;

inline float avance(float size) { return float(AVANCE * size); }

inline Typesetter hermetico() { return Typesetter(OpcionesFuentes{.sistema = false}); }

struct Opciones {
  std::optional<float> max_width;
  uint8_t alignment = 0;
  float line_height = 1.2f;
  float weight = 400;
  float letter_spacing = 0;
  float word_spacing = 0;
  bool wrap_anywhere = false;
};

inline Layout mono(Typesetter& ts, std::string_view texto, float size, Opciones o = {}) {
  return ts.layout_inner(texto, size, o.max_width, o.alignment, o.line_height, false, "Liberation Mono",
                         o.weight, false, false, o.letter_spacing, o.word_spacing, o.wrap_anywhere, "", "",
                         100.0f);
}

}  // namespace tessuri_text::prueba
