// Plain layouts in Liberation Mono, whose every glyph has the same advance:
// the expected positions follow from the advance alone.
#include <gtest/gtest.h>

#include <cmath>

#include "apoyo/mono.hpp"
#include "embebidas.hpp"

namespace tessuri_text {
namespace {

using prueba::avance;
using prueba::mono;

constexpr float S = 20;
// Expected positions are multiples of this, so they follow S. The literal heights 60 and 30 in
// AlturasDeLinea do not: they are 1.5 times a size of 20.
const float A = avance(S);

// Half-open byte range of a line in the text. The defaulted equality is what lets EXPECT_EQ
// compare whole vectors of ranges.
struct Rango {
  size_t a, b;
  bool operator==(const Rango&) const = default;
};
// Ranges include the trailing spaces and the hard break that end a line, so consecutive lines meet
// without gaps.
std::vector<Rango> rangos(const Layout& l) {
  std::vector<Rango> v;
  for (const Line& ln : l.lines()) v.push_back({ln.text_start, ln.text_end});
  return v;
}

class LayoutMono : public ::testing::Test {
 protected:
  Typesetter ts = prueba::hermetico();
};

// The width leaves out trailing spaces and the full width counts them: "ab  " gives 2A and 4A.
// Text made of spaces alone has width 0 but still yields one line.
TEST_F(LayoutMono, AnchosConYSinEspacioFinal) {
  struct Caso {
    const char* texto;
    float width, full;
  };
  for (Caso c : {Caso{"abc", 3 * A, 3 * A}, Caso{"ab  ", 2 * A, 4 * A}, Caso{"a b", 3 * A, 3 * A},
                 Caso{"  ", 0, 2 * A}}) {
    Layout l = mono(ts, c.texto, S);
    EXPECT_FLOAT_EQ(l.width(), c.width) << c.texto;
    EXPECT_FLOAT_EQ(l.full_width(), c.full) << c.texto;
    ASSERT_EQ(l.lines().size(), 1u);
    // Trailing spaces keep their glyphs, so the advances add up to the full width and not to the
    // visible one.
    float suma = 0;
    for (const GlyphRun& r : l.runs(l.lines()[0]))
      for (const Glyph& g : l.glyphs(r)) suma += g.advance;
    EXPECT_FLOAT_EQ(suma, c.full) << c.texto;
  }
}

TEST_F(LayoutMono, AlturasDeLinea) {
  // Ascent and descent rounded, line height rounded, baseline offset
  // (height - (ascent + descent)) / 2 + ascent rounded.
  struct Caso {
    float size, factor;
  };
  // The heights come to 30, 19 (from 19.2) and 13. The second case shows that the rounding happens
  // per line: the second line's top is at 19, not at 19.2.
  for (Caso c : {Caso{20, 1.5f}, Caso{16, 1.2f}, Caso{13, 1.0f}}) {
    Layout l = mono(ts, "a\nb", c.size, {.line_height = c.factor});
    float asc = std::round(float(prueba::ASCENSO * c.size));
    float desc = std::round(float(prueba::DESCENSO * c.size));
    float alto = std::round(c.factor * c.size);
    float base = std::round((alto - (asc + desc)) / 2 + asc);
    ASSERT_EQ(l.lines().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const Line& ln = l.lines()[i];
      EXPECT_FLOAT_EQ(ln.height, alto) << c.size;
      EXPECT_FLOAT_EQ(ln.top, alto * float(i)) << c.size;
      EXPECT_FLOAT_EQ(ln.baseline, alto * float(i) + base) << c.size;
      EXPECT_FLOAT_EQ(ln.ascent, asc);
      EXPECT_FLOAT_EQ(ln.descent, desc);
    }
    EXPECT_FLOAT_EQ(l.height(), 2 * alto);
  }
  // The break at byte 1 belongs to the first line, which covers 0 to 2; the empty line after it
  // covers 2 to 2 and still takes a full 30, hence 60.
  Layout l = mono(ts, "a\n", S, {.line_height = 1.5f});
  EXPECT_EQ(rangos(l), (std::vector<Rango>{{0, 2}, {2, 2}})) << "a final hard break opens an empty line";
  EXPECT_FLOAT_EQ(l.height(), 60);
  // Empty text keeps one line's height, so an empty field does not collapse to zero.
  EXPECT_FLOAT_EQ(mono(ts, "", S, {.line_height = 1.5f}).height(), 30);
}

TEST_F(LayoutMono, CortesVoraces) {
  struct Caso {
    const char* que;
    const char* texto;
    float max;
    bool anywhere;
    std::vector<Rango> lineas;
  };
  // At 7A, "aaa bbb " takes 8A with its last space but is measured without it, so it fits. With
  // anywhere at 3A, "abcdefgh ij" becomes "abc", "def", "gh " and "ij": the rest of a cut word is
  // followed by a normal break at the space. In "ab cd" the break at the space is enough, so "cd"
  // is not cut even though anywhere is on.
  const std::vector<Caso> casos = {
      {"two words fit, trailing space hangs", "aaa bbb ccc", 7 * A, false, {{0, 8}, {8, 11}}},
      {"one word per line", "aaa bbb ccc", 5 * A, false, {{0, 4}, {4, 8}, {8, 11}}},
      {"a hard break ends a line", "aa\nbb cc", 10 * A, false, {{0, 3}, {3, 8}}},
      {"a long word overflows", "abcdefgh ij", 3 * A, false, {{0, 9}, {9, 11}}},
      {"anywhere cuts the long word", "abcdefgh ij", 3 * A, true, {{0, 3}, {3, 6}, {6, 9}, {9, 11}}},
      {"anywhere leaves fitting words whole", "ab cd", 3 * A, true, {{0, 3}, {3, 5}}},
  };
  for (const Caso& c : casos) {
    Layout l = mono(ts, c.texto, S, {.max_width = c.max, .wrap_anywhere = c.anywhere});
    EXPECT_EQ(rangos(l), c.lineas) << c.que;
  }
}

TEST_F(LayoutMono, Alineacion) {
  struct Caso {
    const char* que;
    uint8_t codigo;
    std::optional<float> max;
    const char* texto;
    std::vector<float> offsets;
  };
  // The free space is the maximum minus the visible width: 10A less 2A leaves 8A, so centre gives
  // 4A and end gives 8A. Without a maximum the widest line takes its place, so "ab" under "abcd"
  // moves by 2A. An 8A word in 3A would give a negative offset, which is held at 0 so that the
  // start of the text stays visible.
  const std::vector<Caso> casos = {
      {"start", 0, 10 * A, "ab", {0}},
      {"centre", 1, 10 * A, "ab", {4 * A}},
      {"end", 2, 10 * A, "ab", {8 * A}},
      {"end ignores trailing space", 2, 10 * A, "ab ", {8 * A}},
      {"unknown code: start", 9, 10 * A, "ab", {0}},
      {"no maximum: the widest line", 2, std::nullopt, "abcd\nab", {0, 2 * A}},
      {"overflowing line at the start edge", 2, 3 * A, "abcdefgh", {0}},
      {"centre, overflowing line at the start edge", 1, 3 * A, "abcdefgh", {0}},
  };
  for (const Caso& c : casos) {
    Layout l = mono(ts, c.texto, S, {.max_width = c.max, .alignment = c.codigo});
    // Asserted before the loop, which indexes the lines by the number of expected offsets.
    ASSERT_EQ(l.lines().size(), c.offsets.size()) << c.que;
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      EXPECT_NEAR(l.lines()[i].offset, c.offsets[i], 1e-4) << c.que;
      // A run's offset already includes its line's, so whoever draws must not add the line offset
      // a second time.
      EXPECT_NEAR(l.runs(l.lines()[i])[0].offset, c.offsets[i], 1e-4) << c.que;
    }
  }
}

// Left edges of the clusters in the order the layout gives them; a space counts as a cluster of
// its own.
std::vector<float> xs(const Layout& l, const Line& ln) {
  std::vector<float> v;
  for (const Cluster& c : l.clusters(ln)) v.push_back(c.x);
  return v;
}

TEST_F(LayoutMono, JustificadoRepartePorLosEspacios) {
  // "aa b cc dd" at 8A: "aa b cc " (7A visible) then "dd" alone.
  Layout l = mono(ts, "aa b cc dd", S, {.max_width = 8 * A, .alignment = 3});
  // The second line is needed as well: justification treats the last line differently, and that is
  // checked at the end.
  ASSERT_EQ(l.lines().size(), 2u);
  const Line& l0 = l.lines()[0];
  EXPECT_FLOAT_EQ(l0.offset, 0);
  // One spare advance over two inner spaces: each grows by A/2.
  const float e = A / 2;
  // A space grows after its own left edge, so the shift shows in the cluster that follows it: b
  // moves by e, and both c by 2e. The trailing space begins at 7A + 2e = 8A, exactly at the
  // maximum width, and is not widened itself.
  std::vector<float> esperado{0, A, 2 * A, 3 * A + e, 4 * A + e, 5 * A + 2 * e, 6 * A + 2 * e, 7 * A + 2 * e};
  auto real = xs(l, l0);
  ASSERT_EQ(real.size(), esperado.size());
  for (size_t i = 0; i < real.size(); ++i) EXPECT_NEAR(real[i], esperado[i], 1e-4) << i;
  float suma = 0;
  for (const Glyph& g : l.glyphs(l.runs(l0)[0])) suma += g.advance;
  EXPECT_NEAR(suma, 8 * A + A, 1e-4) << "glyph advances carry the spread, trailing space included";
  // The last line stays at the start, unspread.
  EXPECT_FLOAT_EQ(l.lines()[1].offset, 0);
  EXPECT_EQ(xs(l, l.lines()[1]), (std::vector<float>{0, A}));
}

TEST_F(LayoutMono, Espaciados) {
  // Letter spacing follows each cluster, the last one too, so three letters add 6 to the width and
  // not 4.
  Layout letras = mono(ts, "abc", S, {.letter_spacing = 2});
  EXPECT_FLOAT_EQ(letras.width(), 3 * A + 3 * 2);
  EXPECT_EQ(xs(letras, letras.lines()[0]), (std::vector<float>{0, A + 2, 2 * A + 4}));
  // Word spacing goes to the spaces alone. Two spaces add 10, and b, the third cluster, has one
  // space before it, so it sits at 2A + 5.
  Layout palabras = mono(ts, "a b c", S, {.word_spacing = 5});
  EXPECT_FLOAT_EQ(palabras.width(), 5 * A + 10);
  EXPECT_EQ(xs(palabras, palabras.lines()[0])[2], 2 * A + 5);
  // A space takes both kinds of spacing: three clusters add 1 each and the one space adds 5 more,
  // 8 in total.
  Layout ambos = mono(ts, "a b", S, {.letter_spacing = 1, .word_spacing = 5});
  EXPECT_FLOAT_EQ(ambos.width(), 3 * A + 3 + 5);
}

// Runs come in visual order from left to right, while their text ranges remain byte offsets in
// logical order. The test checks both, since mixing them up would go unnoticed in purely Latin
// text.
TEST_F(LayoutMono, HebreoEntrePalabrasLatinasEnOrdenVisual) {
  // "ab " + shin lamed vav mem-final + " cd"
  const std::string hebreo = "\u05E9\u05DC\u05D5\u05DD";
  const std::string texto = "ab " + hebreo + " cd";
  Layout l = mono(ts, texto, S);
  ASSERT_EQ(l.lines().size(), 1u);
  auto runs = l.runs(l.lines()[0]);
  // The glyph of each letter alone, to read the visual order against.
  std::vector<uint32_t> ids;
  // These Hebrew letters take two bytes each in UTF-8, hence the step of two and the range 3 to 11
  // expected for four letters after "ab ".
  for (size_t i = 0; i < hebreo.size(); i += 2) {
    Layout uno = mono(ts, hebreo.substr(i, 2), S);
    ids.push_back(uno.glyphs(uno.runs(uno.lines()[0])[0])[0].id);
  }
  const GlyphRun* rtl = nullptr;
  float x = 0;
  for (const GlyphRun& r : runs) {
    // Runs touch: each one starts where the advances of those before it end.
    EXPECT_NEAR(r.offset, x, 1e-4);
    x += r.advance;
    if (r.rtl) rtl = &r;
  }
  // Stops here if no run was marked right to left, since the checks below dereference the pointer.
  ASSERT_NE(rtl, nullptr);
  EXPECT_EQ(rtl->text_start, 3u);
  EXPECT_EQ(rtl->text_end, 11u);
  EXPECT_NEAR(rtl->offset, 3 * A, 1e-4);
  std::vector<uint32_t> visual;
  for (const Glyph& g : l.glyphs(*rtl)) visual.push_back(g.id);
  // Glyphs inside a right-to-left run are also stored from left to right, so the last letter of
  // the word comes first.
  EXPECT_EQ(visual, (std::vector<uint32_t>{ids[3], ids[2], ids[1], ids[0]}));
  EXPECT_FALSE(runs.front().rtl);
  EXPECT_EQ(runs.front().text_start, 0u);
  EXPECT_EQ(runs.back().text_end, texto.size());
  EXPECT_FLOAT_EQ(l.width(), 10 * A);
}

TEST_F(LayoutMono, ParrafoDeUnSoloItemDaACadaLineaSusGlifos) {
  // One item over many lines, left to right and right to left: each line's
  // runs hold the glyphs of that line's text laid out alone, in order.
  const std::string hebreo = "\u05E9\u05DC\u05D5\u05DD \u05D0\u05D1 ";
  struct Caso {
    const char* que;
    std::string palabras;
  } casos[] = {{"latino", "uno dos tres cuatro "}, {"hebreo", hebreo}};
  // Sixty repeats give 1200 Latin or 480 Hebrew characters. A line holds at most 13 visible ones
  // and one hanging space, so even the Hebrew needs at least 35 lines, well over the 20 asserted
  // below.
  for (const Caso& c : casos) {
    std::string texto;
    for (int i = 0; i < 60; ++i) texto += c.palabras;
    Layout l = mono(ts, texto, S, {.max_width = 13 * A});
    ASSERT_GT(l.lines().size(), 20u) << c.que;
    size_t glifos = 0;
    for (const Line& ln : l.lines()) {
      std::vector<uint32_t> ids, solos;
      for (const GlyphRun& r : l.runs(ln))
        for (const Glyph& g : l.glyphs(r)) ids.push_back(g.id);
      // The slice keeps the line's trailing space, because its glyph is among those of the wrapped
      // line too. No maximum is given, so the slice stays on one line.
      Layout sola = mono(ts, std::string_view(texto).substr(ln.text_start, ln.text_end - ln.text_start), S);
      ASSERT_EQ(sola.lines().size(), 1u) << c.que;
      for (const GlyphRun& r : sola.runs(sola.lines()[0]))
        for (const Glyph& g : sola.glyphs(r)) solos.push_back(g.id);
      // Comparing line by line catches glyphs that are assigned to the wrong line of the shared
      // item, which the totals alone would miss.
      EXPECT_EQ(ids, solos) << c.que << " línea en " << ln.text_start;
      glifos += ids.size();
    }
    EXPECT_EQ(l.lines().back().text_end, texto.size()) << c.que;
    size_t grafemas = 0;
    for (const Line& ln : l.lines()) grafemas += l.clusters(ln).size();
    // In these two texts a grapheme maps to one glyph, so the totals differ if a glyph is lost or
    // repeated at a line break.
    EXPECT_EQ(glifos, grafemas) << c.que;
  }
}

TEST_F(LayoutMono, RespaldoPorCobertura) {
  // Armenian is in neither Liberation Mono nor Inter: the first family that
  // has it (DejaVu Sans).
  Layout arm = mono(ts, "a\u0540b", S);
  auto runs = arm.runs(arm.lines()[0]);
  // A change of face splits the run, so one Armenian letter between two Latin ones gives three
  // runs. The letter takes two bytes, 1 to 3.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].font.data().data(), embebidas::liberation_mono().data());
  EXPECT_EQ(runs[1].font.data().data(), embebidas::dejavu_sans().data());
  EXPECT_EQ(runs[1].text_start, 1u);
  EXPECT_EQ(runs[1].text_end, 3u);
  EXPECT_EQ(runs[2].font.data().data(), embebidas::liberation_mono().data());
  // A common symbol Liberation Mono lacks: the common-script list (DejaVu
  // Sans) comes before the generic sans-serif (Inter, which has it too).
  Layout marca = mono(ts, "\u2713", S);
  EXPECT_EQ(marca.runs(marca.lines()[0])[0].font.data().data(), embebidas::dejavu_sans().data());
  Layout sin = ts.layout("\u2713", S, std::nullopt, 0, 1.2f, false, std::nullopt, 400, false, false, 0, 0);
  // With no family named, Inter is the text's own face and has the symbol, so the fallback lists
  // are not reached. The same character thus gets a different face than under Liberation Mono.
  EXPECT_EQ(sin.runs(sin.lines()[0])[0].font.data().data(), embebidas::inter().data());
  // Greek under a family that does not exist: the generic sans-serif, Inter.
  Layout gr = ts.layout("\u03B1\u03B2", S, std::nullopt, 0, 1.2f, false, "No Such Family", 400, false, false, 0, 0);
  EXPECT_EQ(gr.runs(gr.lines()[0])[0].font.data().data(), embebidas::inter().data());
}

}  // namespace
}  // namespace tessuri_text
