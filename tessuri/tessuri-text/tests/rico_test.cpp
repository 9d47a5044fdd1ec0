// Span and brushed-run layouts, read off the layout: which bytes each run
// covers, its face, its brush and its decorations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "apoyo/rico.hpp"

namespace tessuri_text {
namespace {

using prueba::Cara;
using prueba::ConExtras;
using prueba::RunVista;
using prueba::vista;

constexpr RunBrush NEGRO{0, 0, 0, 1};
constexpr RunBrush ROJO{1, 0, 0, 1};
constexpr RunBrush AZUL{0, 0, 1, 1};
constexpr float S = 20;

class Rico : public ::testing::Test {
 protected:
  // Built anew for each test: a Typesetter together with the extra italic and emoji fonts that the
  // expectations name as MonoItalic and Emoji.
  ConExtras x;

  // The base style is black, weight 400, without decorations, so whatever differs from that in an
  // expected run comes from a span or from the arguments given here.
  BrushedLayout spans(std::string_view t, std::vector<TextSpan> ss, bool italic = false,
                      std::optional<std::string_view> familia = "Liberation Mono",
                      std::optional<float> max = std::nullopt, uint8_t al = 0) {
    return x.ts.layout_spans(t, S, NEGRO, 400, 1.2f, italic, familia, false, false, ss, max, al);
  }
  // There is no maximum width to pass on this path: lines end at hard breaks alone, as
  // RunsLargosUnaLineaPorSaltoDuro checks.
  BrushedLayout runs(std::string_view t, std::vector<BrushedRun> rs, uint8_t al = 0) {
    return x.ts.layout_runs(t, S, NEGRO, rs, al, 1.2f, 400, false, false, "Liberation Mono");
  }
  std::vector<RunVista> v(const BrushedLayout& l) { return vista(l, &x); }
};

// The other tests depend on this. Without the italic or the emoji font, their expected faces would
// be missing for a reason unrelated to spans.
TEST_F(Rico, LasFuentesExtraEstanRegistradas) {
  ASSERT_GT(x.italica.size(), 0u);
  ASSERT_GT(x.emoji.size(), 0u);
  EXPECT_TRUE(x.ts.hay_fuente_de_emoji());
}

TEST_F(Rico, SpansInvalidosSeIgnoranEnteros) {
  // "añob": ñ takes bytes 1..3. A bold red span, where it applies.
  const std::string t = "a\u00F1obcd";  // 7 bytes
  // Changes weight and brush together, so a span that took effect shows both in its face and in
  // its colour.
  auto bold = [](uint64_t a, uint64_t b) { return TextSpan{.start = a, .end = b, .weight = 700.0f, .brush = ROJO}; };
  const std::vector<RunVista> entero{{0, 7, Cara::Mono, NEGRO}};
  struct Caso {
    const char* que;
    TextSpan span;
    std::vector<RunVista> esperado;
  };
  // One bad end discards the span instead of repairing it: 4 to 8 in a text of 7 bytes is not cut
  // down to 4 to 7. In 2 to 5 the start falls inside ñ and the end is fine, and in 0 to 2 it is
  // the reverse. A discarded span leaves no split either, so the text remains a single run of 7
  // bytes.
  const Caso casos[] = {
      {"end past the length is not clipped", bold(4, 8), entero},
      {"start equal to end", bold(3, 3), entero},
      {"start after end", bold(5, 2), entero},
      {"start inside a character", bold(2, 5), entero},
      {"end inside a character", bold(0, 2), entero},
      {"a valid span over the two-byte character",
       bold(1, 3),
       {{0, 1, Cara::Mono, NEGRO}, {1, 3, Cara::MonoBold, ROJO}, {3, 7, Cara::Mono, NEGRO}}},
      {"a valid span up to the end", bold(3, 7), {{0, 3, Cara::Mono, NEGRO}, {3, 7, Cara::MonoBold, ROJO}}},
  };
  for (const Caso& c : casos) EXPECT_EQ(v(spans(t, {c.span})), c.esperado) << c.que;
}

TEST_F(Rico, RunsInvalidosSeIgnoranEnteros) {
  const std::string t = "a\u00F1obcd";
  const std::vector<RunVista> entero{{0, 7, Cara::Mono, NEGRO}};
  struct Caso {
    const char* que;
    BrushedRun run;
    std::vector<RunVista> esperado;
  };
  // The same rules as for spans. A brushed run carries a brush but no weight, so a valid one
  // changes the colour and keeps the face.
  const Caso casos[] = {
      {"end past the length", {4, 8, ROJO}, entero},
      {"start equal to end", {3, 3, ROJO}, entero},
      {"start inside a character", {2, 5, ROJO}, entero},
      {"end inside a character", {0, 2, ROJO}, entero},
      {"valid", {1, 3, ROJO}, {{0, 1, Cara::Mono, NEGRO}, {1, 3, Cara::Mono, ROJO}, {3, 7, Cara::Mono, NEGRO}}},
  };
  for (const Caso& c : casos) EXPECT_EQ(v(runs(t, {c.run})), c.esperado) << c.que;
}

TEST_F(Rico, ItalicaDelSpan) {
  // Spans built by a function, as in the test above: GCC 12 misreads the
  // empty family of a span written in place inside the table.
  auto tramo = [](std::optional<bool> italica, std::optional<RunBrush> brush) {
    return TextSpan{.start = 2, .end = 4, .italic = italica, .brush = brush};
  };
  struct Caso {
    const char* que;
    bool italica;
    TextSpan span;
    std::vector<RunVista> esperado;
  };
  // The italic of a span has three states: absent inherits from the text, false forces upright and
  // true forces italic. The inheriting case also carries a blue brush, which proves that the span
  // was applied and was not simply ignored.
  const Caso casos[] = {
      {"upright span inside italic text",
       true,
       tramo(false, std::nullopt),
       {{0, 2, Cara::MonoItalic, NEGRO}, {2, 4, Cara::Mono, NEGRO}, {4, 6, Cara::MonoItalic, NEGRO}}},
      {"absent italic keeps the text's slant",
       true,
       tramo(std::nullopt, AZUL),
       {{0, 2, Cara::MonoItalic, NEGRO}, {2, 4, Cara::MonoItalic, AZUL}, {4, 6, Cara::MonoItalic, NEGRO}}},
      {"italic span inside upright text",
       false,
       tramo(true, std::nullopt),
       {{0, 2, Cara::Mono, NEGRO}, {2, 4, Cara::MonoItalic, NEGRO}, {4, 6, Cara::Mono, NEGRO}}},
  };
  for (const Caso& c : casos) EXPECT_EQ(v(spans("abcdef", {c.span}, c.italica)), c.esperado) << c.que;
}

TEST_F(Rico, LaFamiliaDelSpanSeUsaTalCual) {
  // On the layout: a text in the default family (Inter) with a span naming
  // Liberation Mono gets that face over the span.
  TextSpan mono{.start = 2, .end = 4, .family = "Liberation Mono"};
  EXPECT_EQ(v(spans("abcdef", {mono}, false, std::nullopt)),
            (std::vector<RunVista>{{0, 2, Cara::Inter, NEGRO}, {2, 4, Cara::Mono, NEGRO}, {4, 6, Cara::Inter, NEGRO}}));
  // In the style: with a stack that differs from the bare name, only the
  // whole-text family becomes the stack.
  const std::string stack = "Liberation Mono, Z Nerd Font Mono";
  std::vector<TextSpan> ss{mono};
  // The stack is passed in by hand, so the result does not depend on which Nerd Fonts are
  // installed. The whole text and the span use the same name here; the text's becomes the
  // two-family stack and the span's remains one family.
  EstiloRico e = estilo_spans("abcdef", S, NEGRO, 400, 1.2f, false, "Liberation Mono", false, false, ss, stack);
  EXPECT_EQ(e.builder.defecto.family, FontStack::parse(stack));
  // Exactly one stretch for one span, asserted before it is indexed.
  ASSERT_EQ(e.builder.tramos().size(), 1u);
  EXPECT_EQ(e.builder.tramos()[0].estilo.family, (FontStack{{{"Liberation Mono", std::nullopt}}}));
  // Brushed runs have no family of their own, so here the stack can show up in the default style
  // alone.
  EstiloRico r = estilo_runs("abcdef", S, NEGRO, {}, 1.2f, 400, false, false, "Liberation Mono", stack);
  EXPECT_EQ(r.builder.defecto.family, FontStack::parse(stack));
}

TEST_F(Rico, ElEmojiGanaALaFamiliaDelSpan) {
  const std::string t = "a\U0001F600b";  // the emoji is bytes 1..5
  TextSpan fam{.start = 0, .end = 6, .family = "Liberation Mono", .brush = ROJO};
  // The text's own family is Inter, so Liberation Mono on a and b proves that the span's family
  // was applied. The emoji in the middle still gets the emoji face, but its run keeps the span's
  // brush: choosing the face does not reset the rest of the style.
  EXPECT_EQ(v(spans(t, {fam}, false, std::nullopt)),
            (std::vector<RunVista>{{0, 1, Cara::Mono, ROJO}, {1, 5, Cara::Emoji, ROJO}, {5, 6, Cara::Mono, ROJO}}));
  std::vector<BrushedRun> rs{{0, 6, AZUL}};
  EXPECT_EQ(v(runs(t, rs)),
            (std::vector<RunVista>{{0, 1, Cara::Mono, AZUL}, {1, 5, Cara::Emoji, AZUL}, {5, 6, Cara::Mono, AZUL}}));
}

TEST_F(Rico, ElUltimoDeDosPincelesSolapadosGana) {
  // Bytes 2 to 4 belong to both spans. The split at 4 remains although both sides are blue,
  // because the end of the first span is a style boundary.
  std::vector<TextSpan> ss{{.start = 0, .end = 4, .brush = ROJO}, {.start = 2, .end = 6, .brush = AZUL}};
  EXPECT_EQ(v(spans("abcdef", ss)), (std::vector<RunVista>{{0, 2, Cara::Mono, ROJO},
                                                           {2, 4, Cara::Mono, AZUL},
                                                           {4, 6, Cara::Mono, AZUL}}));
  // With the list reversed, the red span takes the overlap: the order in the list decides, not the
  // position in the text.
  std::vector<TextSpan> al_reves{ss[1], ss[0]};
  EXPECT_EQ(v(spans("abcdef", al_reves)), (std::vector<RunVista>{{0, 2, Cara::Mono, ROJO},
                                                                 {2, 4, Cara::Mono, ROJO},
                                                                 {4, 6, Cara::Mono, AZUL}}));
  // Overlapping brushed runs follow the same rule as spans.
  std::vector<BrushedRun> rs{{0, 4, ROJO}, {2, 6, AZUL}};
  EXPECT_EQ(v(runs("abcdef", rs)), (std::vector<RunVista>{{0, 2, Cara::Mono, ROJO},
                                                         {2, 4, Cara::Mono, AZUL},
                                                         {4, 6, Cara::Mono, AZUL}}));
}

TEST_F(Rico, DecoracionesYTamanoPorSpan) {
  // The text is underlined as a whole. The first span turns that off, while the other two leave
  // underline unset and inherit it; the strikethrough of the second is added to the inherited bar.
  std::vector<TextSpan> ss{{.start = 0, .end = 2, .underline = false},
                           {.start = 2, .end = 4, .strikethrough = true},
                           {.start = 4, .end = 6, .size = 40.0f}};
  BrushedLayout l = x.ts.layout_spans("abcdef", S, NEGRO, 400, 1.2f, false, "Liberation Mono", true, false, ss,
                                      std::nullopt, 0);
  EXPECT_EQ(v(l), (std::vector<RunVista>{{0, 2, Cara::Mono, NEGRO, false, false},
                                         {2, 4, Cara::Mono, NEGRO, true, true},
                                         {4, 6, Cara::Mono, NEGRO, true, false}}));
  auto rs = l.runs(l.lines()[0]);
  EXPECT_FLOAT_EQ(rs[1].font_size, S);
  EXPECT_FLOAT_EQ(rs[2].font_size, 40);
  // The third run starts after four advances at size 20, and its own two advances are at size 40:
  // a change of size affects its own run and not the positions before it.
  EXPECT_FLOAT_EQ(rs[2].offset, 4 * prueba::avance(S));
  EXPECT_FLOAT_EQ(l.width(), 4 * prueba::avance(S) + 2 * prueba::avance(40));
  EXPECT_FLOAT_EQ(l.height(), std::round(1.2f * 40));  // the larger size sets the line
}

TEST_F(Rico, SinSpansLasLineasYMedidasDeUnLayoutPlano) {
  const std::string t = "Un texto de prueba que se parte en varias lineas";
  BrushedLayout r = spans(t, {}, false, "Liberation Mono", 150.0f, 1);
  Layout p = x.ts.layout_inner(t, S, 150.0f, 1, 1.2f, false, "Liberation Mono", 400, false, false, 0, 0, false, "",
                               "", 100.0f);
  ASSERT_EQ(r.lines().size(), p.lines().size());
  // With more than two lines the comparison covers wrapping and centring; one line would leave
  // both untested.
  ASSERT_GT(p.lines().size(), 2u);
  EXPECT_EQ(r.width(), p.width());
  EXPECT_EQ(r.full_width(), p.full_width());
  EXPECT_EQ(r.height(), p.height());
  for (size_t i = 0; i < p.lines().size(); ++i) {
    const Line &a = r.lines()[i], &b = p.lines()[i];
    // Compared without tolerance: with no spans, the rich path has to break and place lines
    // exactly as the plain one does.
    EXPECT_EQ(std::tie(a.text_start, a.text_end, a.offset, a.baseline, a.width),
              std::tie(b.text_start, b.text_end, b.offset, b.baseline, b.width))
        << i;
  }
}

TEST_F(Rico, RunsLargosUnaLineaPorSaltoDuro) {
  std::string parrafo;
  while (parrafo.size() < 400) parrafo += "palabra ";  // 400 bytes, a space last
  // The lines are 400, 100 and 400 bytes plus two breaks, 902 in total, so they end at 401, 502
  // and 902. Cutting at 100 ends in the middle of a word, "pala", so the short line has no
  // trailing space.
  const std::string t = parrafo + "\n" + parrafo.substr(0, 100) + "\n" + parrafo;
  // One run in the first line and one in the second, so the breaks are checked with brushes on
  // either side of a hard break.
  std::vector<BrushedRun> rs{{10, 20, ROJO}, {450, 460, AZUL}};
  BrushedLayout l = runs(t, rs, 1);
  ASSERT_EQ(l.lines().size(), 3u);
  const size_t fines[] = {401, 502, t.size()};
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(l.lines()[i].text_end, fines[i]) << i;
  // Centred within the layout's own width: the short line moves in by half
  // the difference.
  float a = prueba::avance(S);
  // The long lines lose their last space, hence 399 advances and not 400.
  EXPECT_FLOAT_EQ(l.width(), 399 * a);
  EXPECT_FLOAT_EQ(l.lines()[0].offset, 0);
  // The short line moves in by (399 - 100) / 2 = 149.5 advances.
  EXPECT_FLOAT_EQ(l.lines()[1].offset, (399 * a - 100 * a) / 2);
  // The same text as spans with a maximum width does wrap.
  EXPECT_GT(spans(t, {}, false, "Liberation Mono", 300.0f).lines().size(), 3u);
}

}  // namespace
}  // namespace tessuri_text
