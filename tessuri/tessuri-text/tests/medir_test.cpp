// Measure requests of the scene wire: spans go through span layouts, the
// rest through clamped plain layouts with every field of the request.
#include <gtest/gtest.h>

#include <cmath>

#include "apoyo/mono.hpp"
#include "tessuri_text/medir.hpp"

namespace tessuri_text {
namespace {

using medir::Medida;
using medir::medir_peticion;
using tessuri_wire_escena::texto::PeticionTextoWire;
using tessuri_wire_escena::texto::RangoWire;

// The span tests point into this text by byte: "uno" is 0 to 3, "dos" 4 to 7 and "tres" 8 to 12.
// Changing the first words moves those ranges.
const std::string TEXTO = "uno dos tres cuatro cinco seis siete ocho nueve diez once doce";

// Leaves the other fields at the wire's defaults. The tests rely on some of them, such as a line
// height of 1.2, which gives lines of 24 at size 20.
PeticionTextoWire mono(float size = 20) {
  PeticionTextoWire p;
  p.family = "Liberation Mono";
  p.size = size;
  return p;
}

// Both kinds of layout are reduced to the same three numbers, in the field order of Medida, so
// that one equality covers the whole answer.
Medida de(const Layout& l) { return {l.width(), l.full_width(), l.height()}; }
Medida de(const BrushedLayout& l) { return {l.width(), l.full_width(), l.height()}; }

class Medir : public ::testing::Test {
 protected:
  Typesetter ts = prueba::hermetico();
  // The expected result for a request without spans. The arguments are positional and several
  // neighbours share a type, such as the two decorations or the two spacings, so a swapped pair
  // would compile without complaint; keep the order in step with layout_clamped.
  Layout clamped(std::string_view t, const PeticionTextoWire& p, std::optional<float> max) {
    // The view points into the request's own string, so the request has to outlive the call.
    std::optional<std::string_view> fam;
    if (p.family) fam = *p.family;
    std::optional<size_t> lineas;
    if (p.max_lines) lineas = *p.max_lines;
    return ts.layout_clamped(t, p.size, max, p.align, p.line_height, p.italic, fam, p.weight, lineas, p.ellipsis,
                             p.underline, p.strikethrough, p.letter_spacing, p.word_spacing, p.wrap_anywhere,
                             p.features, p.variations, p.width);
  }
};

TEST_F(Medir, ConSpansNoHayMaximoDeLineas) {
  PeticionTextoWire p = mono();
  p.max_lines = 2;
  const float alto = std::round(1.2f * 20);
  Medida sin = medir_peticion(ts, TEXTO, p, 200.0f);
  PeticionTextoWire sin_limite = p;
  sin_limite.max_lines.reset();
  // Makes sure the text needs more than two lines at this width; otherwise the height of two lines
  // would prove nothing about the limit.
  ASSERT_GT(clamped(TEXTO, sin_limite, 200.0f).lines().size(), 2u);
  EXPECT_FLOAT_EQ(sin.height, 2 * alto) << "clamped to two lines";
  // Adding one span is the sole change to the request. The limit of two lines is still set, yet it
  // no longer applies.
  p.spans = {RangoWire{.weight = 700.0f, .start = 0, .end = 3}};
  Medida con = medir_peticion(ts, TEXTO, p, 200.0f);
  EXPECT_GT(con.height, 2 * alto) << "every line of the text";
  // A whole number of lines: weight alone does not alter the line height, so the remainder by 24
  // is zero.
  EXPECT_FLOAT_EQ(std::fmod(con.height, alto), 0);
}

TEST_F(Medir, SinSpansLasTresMedidasDeLayoutClamped) {
  struct Caso {
    const char* que;
    PeticionTextoWire p;
    std::optional<float> max;
  };
  // Builds a table row from the base request plus the changes that the row is about.
  auto con = [](auto f) {
    PeticionTextoWire p = mono();
    f(p);
    return p;
  };
  const Caso casos[] = {
      {"plain, unbounded", mono(), std::nullopt},
      {"wrapped and centred", con([](auto& p) { p.align = 1; }), 180.0f},
      {"two lines with ellipsis", con([](auto& p) { p.max_lines = 2, p.ellipsis = true; }), 180.0f},
      {"letter and word spacing", con([](auto& p) { p.letter_spacing = 1.5f, p.word_spacing = 4; }), 240.0f},
      {"wrap anywhere", con([](auto& p) { p.wrap_anywhere = true; }), 50.0f},
      {"bold italic, larger line height", con([](auto& p) { p.weight = 700, p.italic = true, p.line_height = 1.6f; }),
       std::nullopt},
      {"default family, features and width", con([](auto& p) {
         p.family.reset();
         p.features = "\"liga\" 0";
         p.width = 87.5f;
       }),
       300.0f},
  };
  for (const Caso& c : casos) {
    Medida m = medir_peticion(ts, TEXTO, c.p, c.max);
    // Exact equality rather than a tolerance: both sides should run the same layout with the same
    // arguments, so even the last bit has to agree.
    EXPECT_EQ(m, de(clamped(TEXTO, c.p, c.max))) << c.que;
    // Keeps a row from passing because both sides measured nothing.
    EXPECT_GT(m.width, 0) << c.que;
  }
  // Trailing white space: width without it, full width with it.
  Medida m = medir_peticion(ts, "ab  ", mono(), std::nullopt);
  // Two visible letters against four characters, with the two spaces counted.
  EXPECT_FLOAT_EQ(m.width, 2 * prueba::avance(20));
  EXPECT_FLOAT_EQ(m.full_width, 4 * prueba::avance(20));
}

TEST_F(Medir, ConSpansLayoutSpansSinLosExtras) {
  PeticionTextoWire p = mono();
  p.spans = {RangoWire{.family = "Inter", .size = 30.0f, .italic = true, .underline = true, .start = 4, .end = 7},
             RangoWire{.weight = 700.0f, .strikethrough = true, .start = 8, .end = 12}};
  // The same two spans written by hand as the layout takes them, so a field dropped or crossed
  // while translating the wire ranges shows up as a different measure.
  std::vector<TextSpan> ss{
      {.start = 4, .end = 7, .size = 30.0f, .italic = true, .family = "Inter", .underline = true},
      {.start = 8, .end = 12, .weight = 700.0f, .strikethrough = true}};
  // The request's defaults are spelled out here: weight 400, line height 1.2, upright and start
  // alignment.
  auto directo = [&](std::optional<float> max) {
    return de(ts.layout_spans(TEXTO, 20, RunBrush{0, 0, 0, 1}, 400, 1.2f, false, "Liberation Mono", false, false, ss,
                              max, 0));
  };
  EXPECT_EQ(medir_peticion(ts, TEXTO, p, std::nullopt), directo(std::nullopt));
  EXPECT_EQ(medir_peticion(ts, TEXTO, p, 220.0f), directo(220.0f));
  // The span's size is taken over: the line grows.
  EXPECT_FLOAT_EQ(medir_peticion(ts, TEXTO, p, std::nullopt).height, std::round(1.2f * 30));
  // Spacing, wrap anywhere, features, variations, width and maximum lines
  // do not apply on this path.
  PeticionTextoWire extras = p;
  extras.letter_spacing = 3;
  extras.word_spacing = 5;
  extras.wrap_anywhere = true;
  extras.features = "\"liga\" 0";
  extras.variations = "\"wght\" 700";
  extras.width = 75;
  extras.max_lines = 1;
  extras.ellipsis = true;
  // The expected value is the one without extras. Letting through the limit of one line, for
  // example, would cut the height down from that of the wrapped text.
  EXPECT_EQ(medir_peticion(ts, TEXTO, extras, 220.0f), directo(220.0f));
}

}  // namespace
}  // namespace tessuri_text
