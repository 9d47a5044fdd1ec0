// Drawn text through the Renderer into a real window, read back from the
// window: the underline bar where the font's metrics put it, a rotated line
// against bare Cairo drawing the same glyphs and bar, and colour emoji that
// ignore the brush.
#include <gtest/gtest.h>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "apoyo/rico.hpp"
#include "apoyo/ventana.hpp"
#include "tessuri_text/dibujo.hpp"

namespace tessuri_text {
namespace {

namespace r = tessuri_raster;
using prueba::Pixeles;
using prueba::Ventana;

const r::Color BLANCO{1, 1, 1, 1}, NEGRO{0, 0, 0, 1};

// Liberation Mono's underline offset (upwards) and thickness in font units,
// and its units per em, straight from HarfBuzz.
struct Subrayado {
  // In font units; dividing by upem and multiplying by the size gives pixels. A bar under the
  // baseline has a negative offset, because fonts count upwards while the window's y grows
  // downwards.
  double offset, grosor, upem;
};
Subrayado subrayado_mono() {
  auto d = embebidas::liberation_mono();
  // Read-only mode makes the blob refer to the embedded bytes without copying them.
  hb_blob_t* b = hb_blob_create(reinterpret_cast<const char*>(d.data()), unsigned(d.size()),
                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* f = hb_face_create(b, 0);
  // A new HarfBuzz font has its scale set to the units per em, so the metrics below arrive in font
  // units. Setting another scale would break the division by upem later on.
  hb_font_t* font = hb_font_create(f);
  hb_position_t o = 0, g = 0;
  hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, &o);
  hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_UNDERLINE_SIZE, &g);
  Subrayado s{double(o), double(g), double(hb_face_get_upem(f))};
  hb_font_destroy(font);
  hb_face_destroy(f);
  hb_blob_destroy(b);
  return s;
}

// Grey of white covered by black over a fraction k.
uint32_t gris(double k) {
  // Half coverage gives 127.5, which rounds to 128, so the pixel is 0xff808080. The clamp keeps a
  // fraction outside 0 to 1 from spilling into other channels.
  uint32_t v = uint32_t(std::lround(255.0 * (1.0 - std::clamp(k, 0.0, 1.0))));
  return 0xff000000u | v << 16 | v << 8 | v;
}

// Pixels are 0xAARRGGBB: a shift of 16 reads red, 8 green and 0 blue.
int canal(uint32_t p, int sh) { return int((p >> sh) & 0xff); }

class Pixels : public ::testing::Test {
 protected:
  // The window needs a display. Skipping in SetUp keeps the test body from running at all.
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "sin DISPLAY";
  }
  Typesetter ts = prueba::hermetico();
};

TEST_F(Pixels, LaBarraDelSubrayadoDondeLaPonenLasMetricas) {
  constexpr float S = 40;
  auto v = Ventana::abrir(160, 80);
  ASSERT_NE(v, nullptr);
  Layout l = ts.layout_inner("xxxx", S, std::nullopt, 0, 1.2f, false, "Liberation Mono", 400, true, false, 0, 0,
                             false, "", "", 100.0f);
  r::Scene s;
  draw_layout(s, l, NEGRO, 10, 10);
  Pixeles p = v->mostrar(s, BLANCO);
  // Checked first, since the rest indexes pixels by these dimensions.
  ASSERT_EQ(p.p.size(), 160u * 80u);

  // Baseline from Liberation Mono's rounded metrics; the bar from its
  // underline metrics: offset upwards from the baseline, so below it.
  const double asc = std::round(1705.0 / 2048 * S), desc = std::round(615.0 / 2048 * S), alto = std::round(1.2 * S);
  // At size 40 the ascent rounds to 33, the descent to 12 and the height to 48. The baseline is
  // then 1.5 + 33 = 34.5, which rounds away from zero to 35, plus the origin 10: 45. This case
  // lands on a half, so a different rounding rule would move the bar by a whole pixel.
  const double base = 10 + std::round((alto - (asc + desc)) / 2 + asc);
  const Subrayado u = subrayado_mono();
  const double y0 = base - u.offset / u.upem * S, y1 = y0 + u.grosor / u.upem * S;
  const double x1 = 10 + 4 * prueba::avance(S);
  ASSERT_GT(y0, base + 1) << "the bar lies below the baseline";
  int fallos = 0;
  // The letters are x, with no descender, so below the baseline there is nothing but the bar. The
  // rows start one below the baseline to stay clear of the letters' lower edge, and the columns
  // stop short of both ends of the bar, where pixels may be partly covered.
  for (uint32_t y = uint32_t(base) + 1; y < uint32_t(base + desc); ++y)
    for (uint32_t x = 11; x + 1 < uint32_t(x1); ++x) {
      // Overlap of the pixel row from y to y + 1 with the bar from y0 to y1. It is 1 inside the
      // bar, a fraction at its edges and 0 outside, where the difference would be negative.
      double k = std::max(0.0, std::min(double(y + 1), y1) - std::max(double(y), y0));
      uint32_t e = gris(k), g = p.at(x, y);
      // Two levels out of 255 are tolerated for rounding. The counter limits the report to five
      // pixels; the first one already fails the test.
      if (std::abs(canal(g, 0) - canal(e, 0)) > 2 && fallos++ < 5)
        ADD_FAILURE() << fmt::format("({}, {}): {:#010x}, expected {:#010x}", x, y, g, e);
    }
  // Nothing of the bar left of the run's start.
  for (uint32_t y = uint32_t(y0); y <= uint32_t(y1); ++y) EXPECT_EQ(p.at(8, y), 0xffffffffu) << y;
  // The fully covered row is black, the rows above the bar are white.
  EXPECT_EQ(p.at(50, uint32_t(std::ceil(y0))), 0xff000000u);
  EXPECT_EQ(p.at(50, uint32_t(std::floor(y0)) - 1), 0xffffffffu);
}

TEST_F(Pixels, TextoRotadoIgualQueCairoDesnudo) {
  constexpr float S = 24;
  constexpr uint32_t W = 200, H = 140;
  auto v = Ventana::abrir(W, H);
  ASSERT_NE(v, nullptr);
  Layout l = ts.layout_inner("Hola, g", S, std::nullopt, 0, 1.2f, false, "Liberation Mono", 400, true, false, 0, 0,
                             false, "", "", 100.0f);
  // Both drawings take their transform from this one value, so a difference in pixels cannot come
  // from the angle or the origin.
  const r::Affine xf = r::Affine::translate(50, 20) * r::Affine::rotate(0.4);
  r::Scene s;
  draw_layout_xf(s, l, NEGRO, xf);
  Pixeles p = v->mostrar(s, BLANCO);
  ASSERT_EQ(p.p.size(), size_t(W) * H);

  // Bare Cairo: the same glyphs at the positions the formula gives, then the
  // bar, under the same rotation, with unhinted grey antialiasing.
  cairo_surface_t* sup = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_t* cr = cairo_create(sup);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_paint(cr);
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  auto d = embebidas::liberation_mono();
  // FreeType reads from this memory for as long as the face lives and does not copy it, which the
  // embedded data allows.
  ASSERT_EQ(FT_New_Memory_Face(lib, d.data(), FT_Long(d.size()), 0, &face), 0);
  cairo_font_face_t* ff = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_COLOR);
  // Cairo's fields run xx, yx, xy, yy, x0, y0, and the six numbers of the affine are passed in
  // that same order.
  cairo_matrix_t m{xf.m[0], xf.m[1], xf.m[2], xf.m[3], xf.m[4], xf.m[5]};
  const Subrayado u = subrayado_mono();
  for (const Line& ln : l.lines())
    for (const GlyphRun& run : l.runs(ln)) {
      std::vector<cairo_glyph_t> gs;
      // The pen position. A glyph's own offset shifts that glyph alone and is not added to the
      // pen; after the loop the pen is at the run's right end, where the bar stops.
      float x = run.offset;
      for (const Glyph& g : l.glyphs(run)) {
        gs.push_back({g.id, x + g.x_offset, ln.baseline + g.y_offset});
        x += g.advance;
      }
      cairo_save(cr);
      // Sets the matrix outright instead of multiplying it in, and the size goes in the font
      // matrix. The glyph positions can therefore stay in unrotated layout coordinates.
      cairo_set_matrix(cr, &m);
      cairo_set_font_face(cr, ff);
      cairo_matrix_t fm;
      cairo_matrix_init_scale(&fm, S, S);
      cairo_set_font_matrix(cr, &fm);
      cairo_font_options_t* o = cairo_font_options_create();
      cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
      // Hinting would fit outlines and advances to the pixel grid and change the edges, and no
      // differing pixel is accepted below.
      cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
      cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
      cairo_set_font_options(cr, o);
      cairo_font_options_destroy(o);
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
      cairo_show_glyphs(cr, gs.data(), int(gs.size()));
      float by0 = float(ln.baseline - u.offset / u.upem * S), by1 = float(by0 + u.grosor / u.upem * S);
      float bx0 = run.offset, bx1 = x;
      cairo_move_to(cr, bx0, by0);
      cairo_line_to(cr, bx1, by0);
      cairo_line_to(cr, bx1, by1);
      cairo_line_to(cr, bx0, by1);
      cairo_close_path(cr);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      cairo_fill(cr);
      cairo_restore(cr);
    }
  // Cairo requires a flush before its pixels are read directly.
  cairo_surface_flush(sup);
  const uint8_t* datos = cairo_image_surface_get_data(sup);
  const int stride = cairo_image_surface_get_stride(sup);
  int distintos = 0, tinta = 0;
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      uint32_t c;
      // Rows are reached through the stride, which may be wider than the picture. ARGB32 stores a
      // pixel as one native 32-bit word, so it compares directly with the window's.
      std::memcpy(&c, datos + size_t(y) * stride + x * 4, 4);
      tinta += c != 0xffffffffu;
      if (c != p.at(x, y) && distintos++ < 5)
        ADD_FAILURE() << fmt::format("({}, {}): window {:#010x}, Cairo {:#010x}", x, y, p.at(x, y), c);
    }
  EXPECT_EQ(distintos, 0);
  // Two blank pictures would also agree, so a minimum of ink is required.
  EXPECT_GT(tinta, 300) << "the text is there at all";
  // Cairo's objects refer to the FreeType face, so they are released before it, and the library
  // goes last.
  cairo_font_face_destroy(ff);
  cairo_destroy(cr);
  cairo_surface_destroy(sup);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

TEST_F(Pixels, ElEmojiConservaSusColoresBajoUnPincelAzul) {
  constexpr float S = 48;
  prueba::ConExtras x;
  auto v = Ventana::abrir(120, 80);
  ASSERT_NE(v, nullptr);
  // Draws the same emoji in the same place and window, so the brush is the one thing that differs
  // between two calls.
  auto pintar = [&](RunBrush b) {
    BrushedLayout l = x.ts.layout_runs("\U0001F600", S, b, {}, 0, 1.2f, 400, false, false, std::nullopt);
    r::Scene s;
    draw_layout_runs(s, l, 20, 10);
    return v->mostrar(s, BLANCO);
  };
  Pixeles azul = pintar({0, 0, 1, 1});
  Pixeles rojo = pintar({1, 0, 0, 1});
  ASSERT_EQ(azul.p.size(), 120u * 80u);
  // Whole pictures are compared. A tint, even at the glyph's edges, would make the blue and red
  // ones differ.
  EXPECT_EQ(azul.p, rojo.p) << "the brush does not reach a colour glyph";
  int amarillos = 0, azules = 0;
  for (uint32_t p : azul.p) {
    // Yellow has high red and green with little blue; the next line counts pixels close to the
    // blue brush itself.
    if (canal(p, 16) > 180 && canal(p, 8) > 120 && canal(p, 0) < 100) ++amarillos;
    if (canal(p, 0) > 200 && canal(p, 16) < 80 && canal(p, 8) < 80) ++azules;
  }
  // At size 48 this asks for more than 576 yellow pixels, a quarter of the em square, which an
  // empty box or a plain outline would not reach.
  EXPECT_GT(amarillos, int(S * S / 4));  // the yellow face
  EXPECT_EQ(azules, 0);
}

}  // namespace
}  // namespace tessuri_text
