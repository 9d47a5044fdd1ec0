// Blurred rectangles, glyph runs and appended fragments, in real pixels.
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "apoyo/pixeles.hpp"
#include "cairo/sombra.hpp"

namespace tessuri_raster {
namespace {

using prueba::CercaDe;
using prueba::pintar;

// Opaque red reads back from pixel() as 0xffff0000 and the transparent base as 0, so the tests
// below can compare whole words or count pixels that are not zero.
const Color ROJO{1, 0, 0, 1}, TRANSPARENTE{0, 0, 0, 0};

TEST(BlurredRoundedRect, MatchesABruteForceGaussianConvolution) {
  struct Caso {
    // Corners in pixels, x0 y0 x1 y1.
    Rect r;
    double radio, sigma;
  };
  // The second box is 20 by 10 with radius 5, so its short sides are full half circles; the fourth
  // is 14 by 14 with radius 7, a circle; the third has sharp corners.
  const Caso casos[] = {{{8, 8, 24, 24}, 4, 2}, {{6, 10, 26, 20}, 5, 3}, {{10, 10, 22, 22}, 0, 1.5},
                        {{9, 9, 23, 23}, 7, 1}};
  Color color{0.2f, 0.4f, 1.0f, 1.0f};
  for (const Caso& c : casos) {
    Scene s;
    s.draw_blurred_rounded_rect(Affine{}, c.r, color, c.radio, c.sigma);
    auto l = pintar(s, 32, 32, TRANSPARENTE);
    // Brute force: the rounded rectangle sampled every 1/8 pixel, each
    // sample weighted by the 2D Gaussian at the pixel centre.
    const double paso = 0.125;
    // A radius cannot pass half the shorter side. Without this cap the lower bound given to
    // std::clamp below could exceed the upper one, which is undefined.
    double rr = std::min({c.radio, c.r.width() / 2, c.r.height() / 2});
    // A point is inside when it lies in the box and within rr of the box shrunk by rr. With box
    // 8..24 and radius 4, (8.5, 8.5) clamps to (12, 12), about 4.95 away, so it is out; (8.5, 16)
    // clamps to (12, 16), 3.5 away, so it is in. With rr at 0 a point in the box clamps to itself,
    // which leaves a plain rectangle.
    auto dentro = [&](double x, double y) {
      double cx = std::clamp(x, c.r.x0 + rr, c.r.x1 - rr), cy = std::clamp(y, c.r.y0 + rr, c.r.y1 - rr);
      return x >= c.r.x0 && x <= c.r.x1 && y >= c.r.y0 && y <= c.r.y1 && std::hypot(x - cx, y - cy) <= rr;
    };
    std::vector<std::pair<double, double>> muestras;
    // Samples sit at the centres of their 1/8 cells, the first at x0 + 0.0625. The step and the
    // corners are exact in binary, so adding the step repeatedly does not drift, and a box 16 wide
    // gets exactly 128 samples a row.
    for (double y = c.r.y0 + paso / 2; y < c.r.y1; y += paso)
      for (double x = c.r.x0 + paso / 2; x < c.r.x1; x += paso)
        if (dentro(x, y)) muestras.push_back({x, y});
    // The area of one sample's cell times the Gaussian's peak height, which turns the plain sum of
    // exponentials into an integral that tends to 1 deep inside a large shape.
    double norma = paso * paso / (2 * std::numbers::pi * c.sigma * c.sigma);
    int peor = 0;
    for (int py = 0; py < 32; ++py)
      for (int px = 0; px < 32; ++px) {
        double cx = px + 0.5, cy = py + 0.5, suma = 0;
        for (auto [x, y] : muestras)
          suma += std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * c.sigma * c.sigma));
        // The sum of samples only approximates the integral and can land slightly above 1, hence
        // the cap. The colour is opaque, so coverage is the alpha itself.
        double a = std::min(1.0, suma * norma);
        // The expected word is premultiplied: each colour channel is scaled by the alpha before
        // packing.
        uint32_t e = prueba::word_de(a, color.r * a, color.g * a, color.b * a);
        uint32_t v = l->pixel(px, py);
        // Channels are compared one byte at a time, since a difference of whole words would let
        // one level of alpha outweigh everything below it.
        for (int sh = 0; sh < 32; sh += 8)
          peor = std::max(peor, std::abs(int((v >> sh) & 0xff) - int((e >> sh) & 0xff)));
      }
    // Two levels of 255 leave room for the sampling error and for rounding on both sides.
    EXPECT_LE(peor, 2) << "radius " << c.radio << " sigma " << c.sigma;
  }
}

// The mask built from per-column and per-row factors against the same
// coverage integrated at every pixel, over shapes, blurs and transforms.
TEST(BlurredRoundedRect, SeparableMaskMatchesThePixelByPixelOne) {
  struct Caso {
    const char* que;
    // Half the box's width and height, so the box measures 2hw by 2hh.
    double hw, hh, radio, sigma;
    // Goes from mask space to the box's own space, the inverse of the drawing transform: the box
    // scaled by two has factors of 0.5 here.
    Affine inv;
  };
  // Under a scale, a mirror or a shift, the box's x depends on the column alone and its y on the
  // row alone, which is what lets coverage split into factors. The rotated case mixes both, so it
  // has no such split.
  const Caso casos[] = {
      {"a shadow of the viewer's size", 40, 30, 16, 20, Affine::translate(-60, -50)},
      {"sharp corners", 20, 12, 0, 3, Affine::translate(-31.25, -20.5)},
      {"a radius beyond the half sides", 10, 6, 50, 2, Affine::translate(-15, -12)},
      {"a blur far narrower than the corner", 30, 20, 14, 0.4, Affine::translate(-33, -22)},
      {"a blur far wider than the box", 3, 2, 1, 9, Affine::translate(-40, -40)},
      {"scaled by two", 24, 16, 6, 3, Affine{{0.5, 0, 0, 0.5, -30, -24}}},
      {"mirrored along both axes", 24, 16, 6, 3, Affine{{-1, 0, 0, -0.75, 40, 30}}},
      {"rotated (pixel by pixel in both)", 24, 16, 6, 3, Affine{{0.8, 0.6, -0.6, 0.8, -20, -30}}},
  };
  // The stride is one byte more than the width, so each row ends in a spare byte that a loop
  // running too far would overwrite.
  const int mw = 83, mh = 67, stride = 84;
  for (const Caso& c : casos) {
    // Both buffers start at 7 rather than 0, so the spare byte at the end of each row shows
    // whether it was written.
    std::vector<uint8_t> rapida(size_t(stride) * mh, 7), lenta(size_t(stride) * mh, 7);
    // Both calls take the same arguments, with an origin that is not zero and is negative in y, so
    // a slip in how either applies the offset shows up as a difference.
    cairo::mascara_sombra(rapida.data(), stride, mw, mh, 3, -2, c.inv, c.hw, c.hh, c.radio, c.sigma);
    cairo::mascara_sombra_por_pixel(lenta.data(), stride, mw, mh, 3, -2, c.inv, c.hw, c.hh, c.radio, c.sigma);
    int peor = 0, pintados = 0;
    for (int y = 0; y < mh; ++y)
      for (int x = 0; x < mw; ++x) {
        const size_t i = size_t(y) * stride + x;
        peor = std::max(peor, std::abs(int(rapida[i]) - int(lenta[i])));
        // Counted on the pixel by pixel mask. Two empty masks would also agree within one level,
        // so the case must paint something to mean anything.
        pintados += lenta[i] != 0;
      }
    EXPECT_LE(peor, 1) << c.que;
    EXPECT_GT(pintados, 20) << c.que;
    for (int y = 0; y < mh; ++y) EXPECT_EQ(rapida[size_t(y) * stride + mw], 7) << c.que << ": past the row";
  }
}

// A file that cannot be opened gives an empty vector and no error, so each caller asserts that the
// bytes are not empty before using them.
std::vector<uint8_t> leer(const char* ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

const char* LIBERATION_MONO = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";

TEST(GlyphRun, LiberationMonoEqualsBareCairo) {
  auto bytes = leer(LIBERATION_MONO);
  ASSERT_FALSE(bytes.empty()) << LIBERATION_MONO;
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  // FreeType reads from this memory for as long as the face lives and does not copy it, so bytes
  // must stay alive and unchanged until FT_Done_Face.
  ASSERT_EQ(FT_New_Memory_Face(lib, bytes.data(), FT_Long(bytes.size()), 0, &face), 0);
  std::vector<Glyph> glifos;
  float x = 3;
  // A std::string and not the bare literal: looping over the literal would also visit its closing
  // zero. The pens land at x 3, 15 and 27 on baseline 18.
  for (char ch : std::string("Ag#")) {
    glifos.push_back({FT_Get_Char_Index(face, FT_ULong(ch)), x, 18});
    x += 12;
  }
  // Index 0 is the font's missing glyph; comparing that on both sides would prove little.
  for (const Glyph& g : glifos) ASSERT_NE(g.id, 0u);
  // x becomes x + 0.2y + 2 and y becomes y + 1, so the first pen at (3, 18) lands at (8.6, 19).
  Affine t{{1, 0, 0.2, 1, 2, 1}};  // a slant and a shift
  Color c{0.9f, 0.3f, 0.1f, 1};
  Scene s;
  s.draw_glyphs(Blob(bytes)).font_size(20).transform(t).brush(c).draw(Fill::NonZero, glifos);
  auto l = pintar(s, 48, 24, Color{0, 0, 0, 1});

  // Bare Cairo drawing the same glyphs.
  cairo_surface_t* sup = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 48, 24);
  cairo_t* cr = cairo_create(sup);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_paint(cr);
  cairo_font_face_t* ff = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_COLOR);
  // The six numbers go over in the same order, which is cairo's xx, yx, xy, yy, x0, y0.
  cairo_matrix_t m{t.m[0], t.m[1], t.m[2], t.m[3], t.m[4], t.m[5]};
  cairo_set_matrix(cr, &m);
  cairo_set_font_face(cr, ff);
  cairo_set_font_size(cr, 20);
  cairo_font_options_t* o = cairo_font_options_create();
  // Equality is exact, so smoothing and hinting are fixed here; left at their defaults they could
  // follow the surface or the system's settings.
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, o);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
  std::vector<cairo_glyph_t> cg;
  for (const Glyph& g : glifos) cg.push_back({g.id, g.x, g.y});
  cairo_show_glyphs(cr, cg.data(), int(cg.size()));
  // Cairo may hold pending drawing, so the surface is flushed before its bytes are read directly.
  cairo_surface_flush(sup);
  int distintos = 0, pintados = 0;
  const uint8_t* d = cairo_image_surface_get_data(sup);
  int stride = cairo_image_surface_get_stride(sup);
  for (int y = 0; y < 24; ++y)
    for (int xx = 0; xx < 48; ++xx) {
      uint32_t e;
      // ARGB32 is a 32-bit word in native byte order. Copying it out avoids reading the byte
      // buffer through a pointer of another type.
      std::memcpy(&e, d + y * stride + xx * 4, 4);
      distintos += l->pixel(xx, y) != e;
      pintados += e != 0xff000000u;
    }
  EXPECT_EQ(distintos, 0);
  EXPECT_GT(pintados, 40);  // the glyphs are there at all
  // The cairo objects go first, since the font face draws from the FreeType face; then that face,
  // and the library last.
  cairo_font_options_destroy(o);
  cairo_font_face_destroy(ff);
  cairo_destroy(cr);
  cairo_surface_destroy(sup);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

// Three bytes are no font. The run must drop out without failing the replay, and the fill after it
// must still reach pixel (0, 0).
TEST(GlyphRun, UnreadableFontDrawsNothingAndTheRestDraws) {
  Scene s;
  std::vector<Glyph> g{{1, 2, 10}};
  s.draw_glyphs(Blob(std::vector<uint8_t>{1, 2, 3})).font_size(12).brush(ROJO).draw(Fill::NonZero, g);
  s.fill(Fill::NonZero, Affine{}, ROJO, std::nullopt, Rect{0, 0, 1, 1});
  auto l = pintar(s, 16, 16, TRANSPARENTE);
  EXPECT_EQ(l->pixel(0, 0), 0xffff0000u);
  EXPECT_EQ(l->pixel(5, 8), 0u);
}

TEST(GlyphRun, ColourBitmapEmojiKeepColoursAndScaleToTheSize) {
  auto bytes = leer("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
  ASSERT_FALSE(bytes.empty());
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Memory_Face(lib, bytes.data(), FT_Long(bytes.size()), 0, &face), 0);
  // The index is looked up in the same bytes the scene gets below, so the face can be closed
  // before drawing.
  uint32_t id = FT_Get_Char_Index(face, 0x1F600);  // grinning face
  ASSERT_NE(id, 0u);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  for (float tam : {24.0f, 48.0f}) {
    Scene s;
    // The baseline follows the size, 23.2 for 24 and 42.4 for 48, to keep the glyph within the 64
    // pixel canvas.
    std::vector<Glyph> g{{id, 4, 4 + tam * 0.8f}};
    s.draw_glyphs(Blob(bytes)).font_size(tam).brush(Color{0, 0, 1, 1}).draw(Fill::NonZero, g);
    auto l = pintar(s, 64, 64, TRANSPARENTE);
    // The bounds start crossed so the first solid pixel sets both. If nothing is painted the width
    // comes out as -64 and the check on it fails.
    int x0 = 64, x1 = -1, amarillos = 0;
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 64; ++x) {
        uint32_t p = l->pixel(x, y);
        // Pixels under half alpha are skipped, so faint edges do not widen the measured glyph.
        if ((p >> 24) < 128) continue;
        x0 = std::min(x0, int(x)), x1 = std::max(x1, int(x));
        // Yellow face, not the blue brush.
        if (((p >> 16) & 0xff) > 180 && ((p >> 8) & 0xff) > 120 && (p & 0xff) < 100) ++amarillos;
      }
    // At least a quarter of the size squared must be yellow: more than 144 pixels at 24, more than
    // 576 at 48.
    EXPECT_GT(amarillos, int(tam * tam / 4)) << tam;
    // The bitmap strike is scaled to the size asked for.
    EXPECT_NEAR(x1 - x0 + 1, tam, tam * 0.25) << tam;
  }
}

TEST(GlyphRun, BadTransformsDrawNothingAndTheRestDraws) {
  auto bytes = leer(LIBERATION_MONO);
  ASSERT_FALSE(bytes.empty());
  Blob fuente(bytes);
  std::vector<Glyph> g{{36, 2, 12}};  // a glyph that covers pixels
  struct Caso {
    const char* que;
    Affine transform;
    std::optional<Affine> glyph_transform;
    float size;
  };
  const Caso casos[] = {{"singular run transform", Affine::scale(0), std::nullopt, 12},
                        {"non-finite run transform", Affine{{1, 0, 0, 1, std::nan(""), 0}}, std::nullopt, 12},
                        {"singular glyph transform", Affine{}, Affine::scale(0), 12},
                        {"zero size", Affine{}, std::nullopt, 0}};
  for (const Caso& c : casos) {
    Scene s;
    s.draw_glyphs(fuente).transform(c.transform).glyph_transform(c.glyph_transform).font_size(c.size)
        .brush(ROJO).draw(Fill::NonZero, g);
    // Fills exactly the last pixel, so a total of one means the run added nothing and the replay
    // went on after it.
    s.fill(Fill::NonZero, Affine{}, ROJO, std::nullopt, Rect{15, 15, 16, 16});
    auto l = pintar(s, 16, 16, TRANSPARENTE);
    int pintados = 0;
    for (uint32_t y = 0; y < 16; ++y)
      for (uint32_t x = 0; x < 16; ++x) pintados += l->pixel(x, y) != 0;
    EXPECT_EQ(pintados, 1) << c.que;
    EXPECT_EQ(l->pixel(15, 15), 0xffff0000u) << c.que;
  }
  // The same glyph under a good transform does draw.
  Scene s;
  s.draw_glyphs(fuente).font_size(12).brush(ROJO).draw(Fill::NonZero, g);
  auto l = pintar(s, 16, 16, TRANSPARENTE);
  int pintados = 0;
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) pintados += l->pixel(x, y) != 0;
  // Shows that the zeros above come from the bad transforms and not from a glyph without ink.
  EXPECT_GT(pintados, 10);
}

// A run with a gradient under a brush transform, after a run in another
// transform: the glyphs equal bare Cairo's, the gradient's matrix taken at
// the brush transform and the glyphs placed by the run's own.
TEST(GlyphRun, GradientUnderABrushTransformEqualsBareCairo) {
  auto bytes = leer(LIBERATION_MONO);
  ASSERT_FALSE(bytes.empty());
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Memory_Face(lib, bytes.data(), FT_Long(bytes.size()), 0, &face), 0);
  std::vector<Glyph> glifos;
  // size() is read before the glyph is added, so the pens fall at 0, 11 and 22.
  for (char ch : std::string("MWM")) glifos.push_back({FT_Get_Char_Index(face, FT_ULong(ch)), float(glifos.size()) * 11, 0});
  // The brush scale stretches the gradient's 0..1 over x 0..36 of the canvas. It is not combined
  // with the run's own shift of (2, 20).
  const Affine antes = Affine::translate(30, 6), t = Affine::translate(2, 20), bt = Affine::scale(36);
  Scene s;
  Blob fuente(bytes);
  s.draw_glyphs(fuente).font_size(9).transform(antes).brush(Color{0, 1, 0, 1}).draw(Fill::NonZero, glifos);
  s.draw_glyphs(fuente).font_size(18).transform(t).brush(Gradient{LinearGradient{{0, 0}, {1, 0}}, Extend::Pad,
                                                                   {{0, ROJO}, {1, Color{0, 0, 1, 1}}}})
      .brush_transform(bt).draw(Fill::NonZero, glifos);
  auto l = pintar(s, 40, 24, Color{0, 0, 0, 1});

  cairo_surface_t* sup = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 24);
  cairo_t* cr = cairo_create(sup);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_paint(cr);
  cairo_font_face_t* ff = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_COLOR);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, o);
  cairo_set_font_face(cr, ff);
  std::vector<cairo_glyph_t> cg;
  for (const Glyph& g : glifos) cg.push_back({g.id, g.x, g.y});
  cairo_matrix_t m{antes.m[0], antes.m[1], antes.m[2], antes.m[3], antes.m[4], antes.m[5]};
  cairo_set_matrix(cr, &m);
  cairo_set_font_size(cr, 9);
  cairo_set_source_rgba(cr, 0, 1, 0, 1);
  cairo_show_glyphs(cr, cg.data(), int(cg.size()));
  cairo_matrix_t mb{bt.m[0], bt.m[1], bt.m[2], bt.m[3], bt.m[4], bt.m[5]};
  cairo_set_matrix(cr, &mb);
  cairo_pattern_t* pat = cairo_pattern_create_linear(0, 0, 1, 0);
  cairo_pattern_add_color_stop_rgba(pat, 0, 1, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(pat, 1, 0, 0, 1, 1);
  // Cairo ties a pattern to the matrix in force at this call. The brush matrix must therefore be
  // set before it and the run's matrix after it; swapped, the gradient would span a single pixel.
  cairo_set_source(cr, pat);
  // The context holds its own reference, so the pattern lives on until it is no longer the source.
  cairo_pattern_destroy(pat);
  cairo_matrix_t mt{t.m[0], t.m[1], t.m[2], t.m[3], t.m[4], t.m[5]};
  cairo_set_matrix(cr, &mt);
  cairo_set_font_size(cr, 18);
  cairo_show_glyphs(cr, cg.data(), int(cg.size()));
  cairo_surface_flush(sup);
  int distintos = 0, pintados = 0;
  const uint8_t* d = cairo_image_surface_get_data(sup);
  const int stride = cairo_image_surface_get_stride(sup);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) {
      uint32_t e;
      std::memcpy(&e, d + y * stride + x * 4, 4);
      distintos += l->pixel(uint32_t(x), uint32_t(y)) != e;
      // Neither the black ground nor the green run has blue. At full coverage the gradient passes
      // 0x40 a quarter of the way along, near x = 9.
      pintados += (e & 0xff) > 0x40;  // blue: the gradient's far end shows
    }
  EXPECT_EQ(distintos, 0);
  EXPECT_GT(pintados, 10);
  cairo_font_options_destroy(o);
  cairo_destroy(cr);
  cairo_surface_destroy(sup);
  cairo_font_face_destroy(ff);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

// Glyph runs one after another in one replay, changing font size, hinting,
// transform and brush (a gradient under a brush transform), with fills
// between and after them: each draws as it does replayed on its own onto
// the same image, so nothing a run sets leaks into the next draw.
TEST(GlyphRun, ConsecutiveRunsDrawAsEachAlone) {
  auto bytes = leer(LIBERATION_MONO);
  ASSERT_FALSE(bytes.empty());
  Blob fuente(bytes);
  const std::vector<Glyph> glifos{{36, 0, 0}, {68, 9, 0}, {72, 18, 0}};
  const Gradient degradado{LinearGradient{{0, 0}, {1, 0}}, Extend::Pad, {{0, ROJO}, {1, Color{0, 0, 1, 1}}}};
  // The order matters: the second run changes only the transform, the third also size, hinting and
  // brush, and the fifth returns to size 12 without hinting. The fills are half transparent, so
  // they also carry forward any difference beneath them.
  std::vector<std::function<void(Scene&)>> pasos = {
      [&](Scene& s) { s.draw_glyphs(fuente).font_size(12).transform(Affine::translate(2, 14)).brush(ROJO).draw(Fill::NonZero, glifos); },
      [&](Scene& s) { s.draw_glyphs(fuente).font_size(12).transform(Affine::translate(2, 30)).brush(ROJO).draw(Fill::NonZero, glifos); },
      [&](Scene& s) {
        s.draw_glyphs(fuente).font_size(16).hint(true).transform(Affine::translate(2, 30)).brush(degradado)
            .brush_transform(Affine::scale(30)).draw(Fill::NonZero, glifos);
      },
      [&](Scene& s) { s.fill(Fill::NonZero, Affine::translate(20, 2), Color{0, 1, 0, 0.5f}, std::nullopt, Rect{0, 0, 10, 10}); },
      [&](Scene& s) {
        s.draw_glyphs(fuente).font_size(12).transform(Affine{{0.8, 0.6, -0.6, 0.8, 12, 8}}).brush(Color{1, 1, 1, 1})
            .draw(Fill::NonZero, glifos);
      },
      [&](Scene& s) { s.fill(Fill::NonZero, Affine{}, Color{0, 0, 1, 0.5f}, std::nullopt, Rect{30, 20, 40, 38}); },
  };
  Scene junta;
  for (auto& p : pasos) p(junta);
  auto a = pintar(junta, 48, 40, Color{0, 0, 0, 1});
  cairo::Lienzo b;
  // Prepared once only, so the steps pile up on one image just as they do inside the joint scene.
  ASSERT_TRUE(b.preparar(48, 40, Color{0, 0, 0, 1}));
  for (auto& p : pasos) {
    Scene sola;
    p(sola);
    // A new replayer for each step, so nothing it remembers from one run can reach the next; that
    // makes this image the reference.
    cairo::Reproductor rep;
    ASSERT_TRUE(rep.reproducir(sola.encoding(), b.superficie()).has_value());
  }
  int distintos = 0, pintados = 0;
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 48; ++x) {
      distintos += a->pixel(x, y) != b.pixel(x, y);
      pintados += b.pixel(x, y) != 0xff000000u;
    }
  EXPECT_EQ(distintos, 0);
  EXPECT_GT(pintados, 100);
}

// A fragment with every kind of draw object.
void fragmento(Scene& s, const Affine& t, const Blob& fuente, const std::vector<Glyph>& glifos) {
  s.fill(Fill::NonZero, t, ROJO, std::nullopt, RoundedRect{{2, 2, 20, 12}, {3, 3, 3, 3}});
  Stroke k;
  k.width = 2;
  k.dash_pattern = {3, 2};
  BezPath p;
  p.move_to({2, 16});
  p.curve_to({8, 10}, {14, 22}, {22, 16});
  s.stroke(k, t, Color{0, 1, 0, 1}, std::nullopt, p);
  // The layer clips to the ellipse and blends as a whole at 0.8 when popped, so the gradient fill
  // must stay between the push and the pop.
  s.push_layer({Mix::Multiply, Compose::SrcOver}, 0.8f, t, Ellipse{{12, 12}, 9, 6, 0});
  s.fill(Fill::NonZero, t, Gradient{LinearGradient{{0, 0}, {1, 0}}, Extend::Pad, {{0, ROJO}, {1, Color{0, 0, 1, 1}}}},
         Affine::scale(24), Rect{0, 0, 24, 24});
  s.pop_layer();
  s.draw_blurred_rounded_rect(t, Rect{4, 4, 10, 10}, Color{0, 0, 0, 0.5f}, 2, 1.5);
  s.draw_glyphs(fuente).font_size(10).transform(t * Affine::translate(0, 0)).brush(Color{1, 1, 1, 1})
      .draw(Fill::NonZero, glifos);
}

TEST(Append, UnderATransformEqualsDrawingDirectly) {
  auto bytes = leer(LIBERATION_MONO);
  ASSERT_FALSE(bytes.empty());
  Blob fuente(bytes);
  std::vector<Glyph> glifos{{36, 2, 20}, {68, 8, 20}};
  // A shift, a quarter turn and a doubling with a shift. The turn sends (x, y) to (30 - y, x + 2),
  // so the glyph at (2, 20) lands at (10, 4).
  const Affine transformes[] = {Affine::translate(5, 3), Affine{{0, 1, -1, 0, 30, 2}},
                                Affine{{2, 0, 0, 2, -4, -6}}};
  for (const Affine& t : transformes) {
    Scene f;
    fragmento(f, Affine{}, fuente, glifos);
    Scene anexado;
    // Both scenes start with the same small square, so the fragment is appended to a scene that
    // already holds a draw.
    anexado.fill(Fill::NonZero, Affine{}, Color{0.3f, 0.3f, 0.3f, 1}, std::nullopt, Rect{0, 0, 4, 4});
    anexado.append(f, t);
    Scene directo;
    directo.fill(Fill::NonZero, Affine{}, Color{0.3f, 0.3f, 0.3f, 1}, std::nullopt, Rect{0, 0, 4, 4});
    fragmento(directo, t, fuente, glifos);
    auto a = pintar(anexado, 40, 40, Color{0, 0, 0, 1});
    auto b = pintar(directo, 40, 40, Color{0, 0, 0, 1});
    int distintos = 0;
    // Equality is exact, so strokes, dashes, blur, layer and glyphs must reach the same geometry
    // by either route.
    for (uint32_t y = 0; y < 40; ++y)
      for (uint32_t x = 0; x < 40; ++x) distintos += a->pixel(x, y) != b->pixel(x, y);
    EXPECT_EQ(distintos, 0) << t.m[0] << " " << t.m[4];
  }
}

}  // namespace
}  // namespace tessuri_raster
