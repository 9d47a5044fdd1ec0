// Text drawing read from the scene's readable dump: glyph ids and
// positions, the order of glyph runs and decoration rectangles, their
// colours and their transform.
#include <gtest/gtest.h>
#include <hb.h>

#include <fmt/format.h>
#include <sstream>
#include <string>
#include <vector>

#include "apoyo/rico.hpp"
#include "tessuri_text/dibujo.hpp"

namespace tessuri_text {
namespace {

namespace r = tessuri_raster;
using prueba::avance;

constexpr float S = 20;
const r::Color ROJO{1, 0, 0, 1}, AZUL{0, 0, 1, 1}, NEGRO{0, 0, 0, 1};

// The dump's lines that start with `prefijo` ("glyphs[", "draw_tags[", ...).
std::vector<std::string> lineas(const r::Scene& s, std::string_view prefijo) {
  std::vector<std::string> v;
  std::istringstream in(s.dump());
  for (std::string l; std::getline(in, l);)
    if (l.starts_with(prefijo)) v.push_back(l);
  return v;
}

// What follows " = " on a dump line.
std::string valor(const std::string& l) { return l.substr(l.find(" = ") + 3); }

std::vector<std::string> valores(const r::Scene& s, std::string_view prefijo) {
  std::vector<std::string> v;
  for (const std::string& l : lineas(s, prefijo)) v.push_back(valor(l));
  return v;
}

// The draw-data words of a solid colour, as the dump writes them.
std::vector<std::string> palabras(r::Color c) {
  std::vector<std::string> v;
  for (float f : {c.r, c.g, c.b, c.a}) v.push_back(fmt::format("{:#010x} ({})", std::bit_cast<uint32_t>(f), f));
  return v;
}

// Path data of a filled rectangle: its four corners and the closing point.
std::vector<std::string> esquinas(double x0, double y0, double x1, double y1) {
  std::vector<std::string> v;
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) {
    v.push_back(fmt::format("{}", float(x)));
    v.push_back(fmt::format("{}", float(y)));
  }
  return v;
}

std::string texto(const r::Affine& a) {
  r::Transform t = r::Transform::from_affine(a);
  return fmt::format("[{} {} {} {} {} {}]", t.matrix[0], t.matrix[1], t.matrix[2], t.matrix[3], t.translation[0],
                     t.translation[1]);
}

// Liberation Mono's glyph for a character, straight from HarfBuzz.
uint32_t glifo_mono(char32_t c) {
  auto d = embebidas::liberation_mono();
  hb_blob_t* b = hb_blob_create(reinterpret_cast<const char*>(d.data()), unsigned(d.size()),
                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* f = hb_face_create(b, 0);
  hb_font_t* font = hb_font_create(f);
  hb_codepoint_t g = 0;
  hb_font_get_nominal_glyph(font, c, &g);
  hb_font_destroy(font);
  hb_face_destroy(f);
  hb_blob_destroy(b);
  return g;
}

class Dibujo : public ::testing::Test {
 protected:
  Typesetter ts = prueba::hermetico();
  Layout mono(std::string_view t, bool underline = false, bool strike = false) {
    return ts.layout_inner(t, S, std::nullopt, 0, 1.2f, false, "Liberation Mono", 400, underline, strike, 0, 0,
                           false, "", "", 100.0f);
  }
  BrushedLayout runs(std::string_view t, std::vector<BrushedRun> rs, bool underline, bool strike = false) {
    return ts.layout_runs(t, S, {0, 0, 0, 1}, rs, 0, 1.2f, 400, underline, strike, "Liberation Mono");
  }
};

TEST_F(Dibujo, GlifosPorLaFormula) {
  const std::string t = "Ab c\nxy";
  Layout l = mono(t);
  r::Scene s;
  draw_layout(s, l, ROJO, 10, 20);
  // Every glyph: id from the font, x = run offset + advances before + x
  // offset, y = baseline + y offset; the transform is the translation.
  std::vector<std::string> esperados;
  size_t k = 0;
  for (const Line& ln : l.lines())
    for (const GlyphRun& run : l.runs(ln)) {
      float x = run.offset;
      for (const Glyph& g : l.glyphs(run)) {
        esperados.push_back(fmt::format("glyphs[{}] = {} ({}, {})", k++, g.id, x + g.x_offset, ln.baseline + g.y_offset));
        x += g.advance;
      }
    }
  EXPECT_EQ(lineas(s, "glyphs["), esperados);
  // Independently of the layout's own values: Liberation Mono's ids, one
  // advance apart, on the baselines of the two lines.
  const float a = avance(S), b0 = l.lines()[0].baseline, b1 = l.lines()[1].baseline;
  EXPECT_EQ(b1 - b0, std::round(1.2f * S));
  const std::vector<std::string> directos = {
      fmt::format("{} (0, {})", glifo_mono('A'), b0),     fmt::format("{} ({}, {})", glifo_mono('b'), a, b0),
      fmt::format("{} ({}, {})", glifo_mono(' '), 2 * a, b0), fmt::format("{} ({}, {})", glifo_mono('c'), 3 * a, b0),
      fmt::format("{} (0, {})", glifo_mono('x'), b1),     fmt::format("{} ({}, {})", glifo_mono('y'), a, b1)};
  EXPECT_EQ(valores(s, "glyphs["), directos);
  // One glyph drawing per run: font, size, transform, non-zero, nothing else.
  const uint64_t fuente = l.runs(l.lines()[0])[0].font.id();
  EXPECT_EQ(valores(s, "glyph_runs["),
            (std::vector<std::string>{
                fmt::format("font {} index 0 size 20 transform [1 0 0 1 10 20] glyph_transform none brush_transform "
                            "none hint false coords 0..0 fill nonzero glyphs 0..4 offsets 0 0 0 0 0 0",
                            fuente),
                fmt::format("font {} index 0 size 20 transform [1 0 0 1 10 20] glyph_transform none brush_transform "
                            "none hint false coords 0..0 fill nonzero glyphs 4..6 offsets 0 0 1 4 0 0",
                            fuente)}));
  std::vector<std::string> dos_rojos = palabras(ROJO);
  auto otro = palabras(ROJO);
  dos_rojos.insert(dos_rojos.end(), otro.begin(), otro.end());
  EXPECT_EQ(valores(s, "draw_data["), dos_rojos);
  EXPECT_TRUE(lineas(s, "path_data[").empty());
}

TEST_F(Dibujo, SubrayadoDeDosColoresTrasLosGlifosDeCadaRun) {
  BrushedLayout l = runs("abcd", {{0, 2, {1, 0, 0, 1}}, {2, 4, {0, 0, 1, 1}}}, true);
  r::Scene s;
  draw_layout_runs(s, l, 0, 0);
  auto rs = l.runs(l.lines()[0]);
  ASSERT_EQ(rs.size(), 2u);
  // Glyphs, rectangle, glyphs, rectangle: each run's bar in its colour.
  EXPECT_EQ(valores(s, "draw_tags["), (std::vector<std::string>{"COLOR", "COLOR", "COLOR", "COLOR"}));
  std::vector<std::string> datos;
  for (r::Color c : {ROJO, ROJO, AZUL, AZUL})
    for (const std::string& w : palabras(c)) datos.push_back(w);
  EXPECT_EQ(valores(s, "draw_data["), datos);
  auto g = lineas(s, "glyph_runs[");
  ASSERT_EQ(g.size(), 2u);
  EXPECT_TRUE(g[0].ends_with("glyphs 0..2 offsets 0 0 0 0 0 0")) << g[0];
  // The second run starts after the first run's rectangle: its seven path
  // tags (transform, style, four lines, path), ten path-data words, one draw
  // tag with four words, one transform and one style.
  EXPECT_TRUE(g[1].ends_with("glyphs 2..4 offsets 7 10 2 8 1 1")) << g[1];
  // Bars from (offset, baseline - o) to (offset + advance, baseline - o +
  // thickness), with Liberation Mono's underline metrics: offset -393
  // (upwards, so below the baseline) and thickness 84, of 2048 units.
  const double o = -393.0 / 2048 * S, grosor = 84.0 / 2048 * S, base = l.lines()[0].baseline;
  EXPECT_NEAR(rs[0].underline_metrics.offset, o, 1e-4);
  EXPECT_NEAR(rs[0].underline_metrics.size, grosor, 1e-4);
  const float a = avance(S);
  const float u = rs[0].underline_metrics.offset, t = rs[0].underline_metrics.size;
  auto e = esquinas(0, base - u, 2 * a, double(base - u) + t);
  auto e2 = esquinas(2 * a, base - u, double(2 * a) + double(2 * a), double(base - u) + t);
  e.insert(e.end(), e2.begin(), e2.end());
  EXPECT_EQ(valores(s, "path_data["), e);
  // A glyph run hides the scene's transform and style: each bar names both.
  EXPECT_EQ(valores(s, "transforms["), (std::vector<std::string>{"[1 0 0 1 0 0]", "[1 0 0 1 0 0]"}));
  EXPECT_EQ(valores(s, "styles["), (std::vector<std::string>{"fill nonzero", "fill nonzero"}));
}

TEST_F(Dibujo, SubrayadoYTachadoDeUnLayoutPlano) {
  Layout l = mono("ab", true, true);
  r::Scene s;
  draw_layout_xf(s, l, AZUL, r::Affine{});
  const GlyphRun& run = l.runs(l.lines()[0])[0];
  const double base = l.lines()[0].baseline;
  // Liberation Mono's strikethrough: offset 530 upwards, size 102, of 2048.
  EXPECT_NEAR(run.strikethrough_metrics.offset, 530.0 / 2048 * S, 1e-4);
  EXPECT_NEAR(run.strikethrough_metrics.size, 102.0 / 2048 * S, 1e-4);
  auto e = esquinas(0, base - run.underline_metrics.offset, run.advance,
                    base - run.underline_metrics.offset + run.underline_metrics.size);
  auto e2 = esquinas(0, base - run.strikethrough_metrics.offset, run.advance,
                     base - run.strikethrough_metrics.offset + run.strikethrough_metrics.size);
  e.insert(e.end(), e2.begin(), e2.end());
  EXPECT_EQ(valores(s, "path_data["), e);
  EXPECT_EQ(valores(s, "draw_tags["), (std::vector<std::string>{"COLOR", "COLOR", "COLOR"}));
}

TEST_F(Dibujo, RunSinAvanceDaRectanguloDeAnchoCero) {
  // A zero-width space in a run of its own colour: advance 0, bar of width 0.
  const std::string t = "a\u200Bb";
  BrushedLayout l = runs(t, {{1, 4, {0, 1, 0, 1}}, {4, 5, {0, 0, 1, 1}}}, true);
  auto rs = l.runs(l.lines()[0]);
  ASSERT_EQ(rs.size(), 3u);
  ASSERT_EQ(rs[1].text_start, 1u);
  ASSERT_EQ(rs[1].advance, 0.0f);
  r::Scene s;
  draw_layout_runs(s, l, 0, 0);
  auto pd = valores(s, "path_data[");
  ASSERT_EQ(pd.size(), 30u);
  const float a = avance(S);
  const double y0 = l.lines()[0].baseline - rs[1].underline_metrics.offset;
  auto e = esquinas(a, y0, a, y0 + rs[1].underline_metrics.size);
  EXPECT_EQ(std::vector<std::string>(pd.begin() + 10, pd.begin() + 20), e);
}

TEST_F(Dibujo, LaRotacionValeParaGlifosYRectangulos) {
  Layout l = mono("ab", true);
  const r::Affine rot = r::Affine::translate(30, 40) * r::Affine::rotate(0.5);
  r::Scene s;
  draw_layout_xf(s, l, NEGRO, rot);
  auto g = valores(s, "glyph_runs[");
  ASSERT_EQ(g.size(), 1u);
  EXPECT_NE(g[0].find("transform " + texto(rot) + " glyph_transform none"), std::string::npos) << g[0];
  EXPECT_EQ(valores(s, "transforms["), (std::vector<std::string>{texto(rot)}));
  EXPECT_EQ(valores(s, "path_tags[").front(), "TRANSFORM");
  // The bar's corners stay in layout coordinates, under that transform.
  const GlyphRun& run = l.runs(l.lines()[0])[0];
  const double y0 = l.lines()[0].baseline - run.underline_metrics.offset;
  EXPECT_EQ(valores(s, "path_data["), esquinas(0, y0, run.advance, y0 + run.underline_metrics.size));
}

TEST_F(Dibujo, BloqueYTextoVacio) {
  TextBlock b{.family = "Liberation Mono", .max_width = 200.0f, .text = "un bloque de texto", .color = {0, 1, 0, 1},
              .x = 5, .y = 7, .font_size = 14, .line_height = 1.5f, .alignment = 1};
  r::Scene a, c;
  draw_block(a, ts, b);
  draw_layout(c, layout_block(ts, b), r::Color{0, 1, 0, 1}, 5, 7);
  EXPECT_EQ(a.dump(), c.dump());
  EXPECT_FALSE(lineas(a, "glyphs[").empty());
  r::Scene vacia;
  draw_layout(vacia, mono("", true), NEGRO, 0, 0);
  EXPECT_EQ(vacia.dump(), "counters = paths 0 segments 0 clips 0 open_clips 0 flags 0\n");
}

}  // namespace
}  // namespace tessuri_text
