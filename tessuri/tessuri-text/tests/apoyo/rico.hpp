#pragma once
// Rich-layout test support: the hermetic typesetter (embedded fonts only)
// with two more faces of the packages the build installs registered by
// hand: Liberation Mono Italic, and Noto Color Emoji as the emoji family.
// Runs are read off a layout as plain records to compare whole.
//
//   ConExtras x;                       // x.ts, x.italica, x.emoji
//   EXPECT_EQ(vista(x.ts.layout_spans(...)), (std::vector<RunVista>{...}));
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include "apoyo/mono.hpp"
#include "embebidas.hpp"
#include "tessuri_text/typesetter.hpp"

namespace tessuri_text::prueba {

inline constexpr const char* LIBERATION_MONO_ITALIC =
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf";
inline constexpr const char* NOTO_COLOR_EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

inline tessuri_raster::Blob leer_fuente(const char* ruta) {
  std::ifstream in(ruta, std::ios::binary);
  return tessuri_raster::Blob(std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}});
}

struct ConExtras {
  Typesetter ts = hermetico();
  tessuri_raster::Blob italica = leer_fuente(LIBERATION_MONO_ITALIC);
  tessuri_raster::Blob emoji = leer_fuente(NOTO_COLOR_EMOJI);
  ConExtras() {
    FontContext& fc = ts.font_context_mut();
    fc.register_fonts(italica);
    auto e = fc.register_fonts(emoji);
    if (!e.empty()) fc.generic_family(Generica::Emoji).push_back(e.front());
  }
};

// Which face a run was set in, by the font data it points at.
enum class Cara : uint8_t { Inter, DejaVu, Mono, MonoBold, MonoItalic, Emoji, Otra };

inline std::ostream& operator<<(std::ostream& o, Cara c) {
  static constexpr const char* n[] = {"Inter", "DejaVu", "Mono", "MonoBold", "MonoItalic", "Emoji", "Otra"};
  return o << n[uint8_t(c)];
}

struct RunVista {
  size_t start = 0, end = 0;
  Cara cara = Cara::Otra;
  RunBrush brush;
  bool underline = false;
  bool strikethrough = false;
  bool operator==(const RunVista&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const RunVista& r) {
  return o << "{" << r.start << ".." << r.end << " " << r.cara << " rgba(" << r.brush.r << "," << r.brush.g
           << "," << r.brush.b << "," << r.brush.a << ")" << (r.underline ? " u" : "")
           << (r.strikethrough ? " s" : "") << "}";
}

inline std::vector<RunVista> vista(const BrushedLayout& l, const ConExtras* x = nullptr) {
  auto cara = [&](const GlyphRun& r) {
    const uint8_t* d = r.font.data().data();
    if (d == embebidas::inter().data()) return Cara::Inter;
    if (d == embebidas::dejavu_sans().data()) return Cara::DejaVu;
    if (d == embebidas::liberation_mono().data()) return Cara::Mono;
    if (d == embebidas::liberation_mono_bold().data()) return Cara::MonoBold;
    if (x && d == x->italica.data().data()) return Cara::MonoItalic;
    if (x && d == x->emoji.data().data()) return Cara::Emoji;
    return Cara::Otra;
  };
  std::vector<RunVista> v;
  for (const Line& ln : l.lines())
    for (const GlyphRun& r : l.runs(ln))
      v.push_back({r.text_start, r.text_end, cara(r), l.brush(r), r.underline, r.strikethrough});
  return v;
}

}  // namespace tessuri_text::prueba
