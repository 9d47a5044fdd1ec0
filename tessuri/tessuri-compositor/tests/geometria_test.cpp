// Node transforms, rounded rectangles, elliptical clips and mask tiling.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "apoyo/lista.hpp"
#include "tessuri_compositor/render/geometria.hpp"
#include "tessuri_compositor/render/pintado.hpp"

namespace tessuri_compositor::render {
namespace {

using pintado::resolve_node_transform;
using tessuri_raster::Rect;

// Checks the arithmetic behind node painting against values worked out by hand. Most tests are
// tables: a local case struct holds the inputs and the expected result, and a loop runs them with
// the case's text in the failure message. This helper compares matrices within 1e-9 and names the
// coefficient that differs. The mask tests build on one another: first the size of a tile, then
// its starts along one axis, then whole layers. Layers are judged from the encoded scene, by
// counting image draws or reading a transform, without rasterizing.
void cerca(const Affine& a, const Affine& b, const char* que) {
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(a.m[k], b.m[k], 1e-9) << que << " [" << k << "]";
}

TEST(ResolveNodeTransform, Cases) {
  // The box's centre is (10 + 100 / 2, 20 + 40 / 2) = (60, 40), the pivot expected in the cases
  // that give no origin.
  const std::array<float, 4> r{10, 20, 100, 40};
  Affine giro = Affine::rotate(std::numbers::pi / 2);
  struct Caso {
    const char* que;
    std::optional<Affine> t;
    std::optional<std::array<double, 2>> fr;
    std::optional<TransformOrigin> o;
    std::optional<Affine> esperado;
  };
  // An origin holds two offsets and then two fractions of the size, so {5, 6, 1, 0} gives the
  // pivot (10 + 5 + 1 · 100, 20 + 6 + 0 · 40) = (115, 26). The translate fraction is added to the
  // matrix's own translation, between the two pivot moves: 0.25 of the height 40 adds 10, which
  // the scale of 2 does not double.
  const Caso casos[] = {
      {"neither: no transform", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"fraction alone: a translation by the size", std::nullopt, std::array<double, 2>{0.5, 0}, std::nullopt,
       Affine::translate(50, 0)},
      {"rotation about the centre", giro, std::nullopt, std::nullopt,
       Affine::translate(60, 40) * giro * Affine::translate(-60, -40)},
      {"rotation about the top-left corner", giro, std::nullopt, TransformOrigin{0, 0, 0, 0},
       Affine::translate(10, 20) * giro * Affine::translate(-10, -20)},
      {"offset and fraction", Affine::scale(2), std::nullopt, TransformOrigin{5, 6, 1, 0},
       Affine::translate(115, 26) * Affine::scale(2) * Affine::translate(-115, -26)},
      {"fraction added to the transform", Affine::scale(2), std::array<double, 2>{0, 0.25}, std::nullopt,
       Affine::translate(60, 40) * Affine{{2, 0, 0, 2, 0, 10}} * Affine::translate(-60, -40)},
  };
  for (const Caso& c : casos) {
    auto t = resolve_node_transform(c.t, c.fr, c.o, r);
    // Must abort rather than continue, because the next line dereferences the expected matrix
    // whenever a result exists.
    ASSERT_EQ(t.has_value(), c.esperado.has_value()) << c.que;
    if (t) cerca(*t, *c.esperado, c.que);
  }
}

TEST(NodeRrect, Cases) {
  struct Caso {
    const char* que;
    Rect r;
    double radio;
    std::optional<std::array<double, 4>> radios;
    double inset;
    tessuri_raster::RoundedRect esperado;
  };
  // The input rectangle is x, y, width, height, while the expected one is written as its edges. An
  // inset of 25 on a height of 40 would put the top at 25 and the bottom at 15; the result holds
  // them in order, 15 to 25. With an inset of 4 the corner radii 10, 0, 30, 2 become 6, 0, 26, 0,
  // stopping at zero.
  const Caso casos[] = {
      {"radius capped at half the short side", {0, 0, 100, 40}, 30, std::nullopt, 0, {{0, 0, 100, 40}, {20, 20, 20, 20}}},
      {"inset past half the height: degenerate, never negative", {0, 0, 100, 40}, 30, std::nullopt, 25,
       {{25, 15, 75, 25}, {5, 5, 5, 5}}},
      {"corner radii replace the uniform one, less the inset", {0, 0, 100, 100}, 50,
       std::array<double, 4>{10, 0, 30, 2}, 4, {{4, 4, 96, 96}, {6, 0, 26, 0}}},
      {"a negative radius counts as 0", {0, 0, 10, 10}, -3, std::nullopt, 0, {{0, 0, 10, 10}, {0, 0, 0, 0}}},
  };
  for (const Caso& c : casos) EXPECT_EQ(geometria::node_rrect(c.r, c.radio, c.radios, c.inset), c.esperado) << c.que;
}

TEST(ElipseDeRecorte, CodesAndCentre) {
  const double nan = std::numeric_limits<float>::quiet_NaN();
  struct Caso {
    const char* que;
    std::array<float, 5> rx, ry;
    double ex, ey;
  };
  // Centre (20, 50) in a 200 × 100 box at (5, 7).
  const Caso casos[] = {
      {"code 1: the closest side of all four", {0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}, 20, 20},
      {"code 2: the farthest side of all four", {0, 0, 0, 0, 2}, {0, 0, 0, 0, 2}, 180, 180},
      {"code 3: closest on its own axis", {0, 0, 0, 0, 3}, {0, 0, 0, 0, 3}, 20, 50},
      {"another code: farthest on its own axis", {0, 0, 0, 0, 7}, {0, 0, 0, 0, 4}, 180, 50},
      {"code 1.9 truncates to 1", {0, 0, 0, 0, 1.9f}, {0, 0, 0, 0, 1}, 20, 20},
      {"code 0: the sum of the terms", {3, 10, 5, 0, 0}, {0, 0, 0, 50, 0}, 3 + 20 + 5,
       50 * std::sqrt(200.0 * 200 + 100 * 100) / std::sqrt(2.0) / 100},
      {"NaN reads as 0", {-4, 0, 0, 0, float(nan)}, {0, 0, 0, 0, 1}, 4, 20},
  };
  // The centre is set once and shared by the cases; only the radii change in the loop. From (20,
  // 50) the distances to the sides are 20 left, 180 right, 50 up and 50 down, which is where the
  // expected 20, 180 and 50 come from. The fifth element of each radius is the code. The sum case
  // gives 3 + 10 % of 200 + 5 = 28 across, and the case summing to −4 expects a radius of 4.
  ClipEllipse e;
  e.cx = {10, 5};   // 10 + 5 % of 200
  e.cy = {0, 50};   // 50 % of 100
  for (const Caso& c : casos) {
    e.rx = c.rx;
    e.ry = c.ry;
    auto el = geometria::elipse_de_recorte(e, {5, 7, 200, 100});
    // The result is in the box's outer coordinates, so the box's position is added: 5 + 20 = 25
    // and 7 + 50 = 57.
    EXPECT_NEAR(el.center.x, 25, 1e-9) << c.que;
    EXPECT_NEAR(el.center.y, 57, 1e-9) << c.que;
    EXPECT_NEAR(el.rx, c.ex, 1e-6) << c.que;
    EXPECT_NEAR(el.ry, c.ey, 1e-6) << c.que;
  }
}

TEST(Mosaico, TileSizes) {
  using K = MaskTileSize::Kind;
  using L = MaskLength;
  struct Caso {
    const char* que;
    MaskTileSize t;
    std::array<double, 2> esperado;
  };
  // Image 40 × 20 in a 200 × 100 area.
  const Caso casos[] = {
      {"natural", {K::Natural}, {40, 20}},
      {"cover", {K::Cover}, {200, 100}},
      {"contain", {K::Contain}, {200, 100}},
      {"explicit height of 50 %, width from the aspect ratio", {K::Explicit, std::nullopt, L{L::Kind::Percent, 50}},
       {100, 50}},
      {"explicit width in pixels", {K::Explicit, L{L::Kind::Pixels, 10}, std::nullopt}, {10, 5}},
      {"explicit both", {K::Explicit, L{L::Kind::Percent, 10}, L{L::Kind::Pixels, 7}}, {20, 7}},
      {"explicit neither: natural", {K::Explicit}, {40, 20}},
  };
  // A missing dimension follows the image's 2:1 shape: a height of 50 gives a width of 100, and a
  // width of 10 gives a height of 5.
  for (const Caso& c : casos) EXPECT_EQ(pintado::tamano_de_mosaico(c.t, 40, 20, 200, 100), c.esperado) << c.que;
  // The table's area has the same 2:1 shape as the image, so cover and contain agree there. A
  // square area separates them: cover takes the larger of 100 / 40 and 100 / 20, so 5 times the
  // image, 200 × 100.
  EXPECT_EQ(pintado::tamano_de_mosaico({K::Cover}, 40, 20, 100, 100), (std::array<double, 2>{200, 100}));
}

TEST(Mosaico, StartsAlongOneAxis) {
  // The arguments are the first position, the tile size, the extent and whether to repeat.
  // Repeating goes backwards too: the tile at −20 still shows its last 10 units, and 100 is left
  // out because it starts at the end.
  EXPECT_EQ(pintado::inicios_de_mosaico(10, 30, 100, true), (std::vector<double>{-20, 10, 40, 70}));
  EXPECT_EQ(pintado::inicios_de_mosaico(10, 30, 100, false), (std::vector<double>{10}));
  // Stops at 0 going backwards, since a tile at −30 would end exactly where the area begins.
  EXPECT_EQ(pintado::inicios_de_mosaico(60, 30, 90, true), (std::vector<double>{0, 30, 60}));
  // A starting position before the area is kept even though its tile, −50 to −20, lies wholly
  // outside.
  EXPECT_EQ(pintado::inicios_de_mosaico(-50, 30, 10, true), (std::vector<double>{-50, -20}));
  EXPECT_EQ(pintado::inicios_de_mosaico(0, 1, 1e9, true).size(), pintado::MAX_MOSAICOS);
}

size_t imagenes_en(const tessuri_raster::Scene& s) {
  size_t n = 0;
  // Adds the comparison's result, 1 for an image tag and 0 for other tags.
  for (uint32_t t : s.encoding().draw_tags) n += t == tessuri_raster::draw_tag::IMAGE;
  return n;
}

TEST(DrawMaskLayer, TilesDrawnCappedAndSkipped) {
  auto im = prueba::imagen(4, 2, std::vector<uint32_t>(8, 0xffffffffu));
  Rect area{0, 0, 100, 50};
  struct Caso {
    const char* que;
    std::optional<MaskPlacement> p;
    size_t dibujos;
  };
  using K = MaskTileSize::Kind;
  using L = MaskLength;
  // With only the width given, the 4 × 2 image makes tiles 30 × 15. Columns start at −20, 10, 40
  // and 70, rows at 0, 15, 30 and 45, which makes 16 draws.
  MaskPlacement repetida{.position_x = L{L::Kind::Pixels, 10}, .tile_size = {K::Explicit, L{L::Kind::Pixels, 30}},
                         .repeat_x = true, .repeat_y = true};
  MaskPlacement diminuta{.tile_size = {K::Explicit, L{L::Kind::Pixels, 0.5f}, L{L::Kind::Pixels, 9}}};
  // Just wide enough to be drawn, unlike the half-pixel tile above. Over the 10000-wide area it
  // would need about 19600 columns in a single row, far past the cap.
  MaskPlacement enorme{.tile_size = {K::Explicit, L{L::Kind::Pixels, 0.51f}, L{L::Kind::Pixels, 40}},
                       .repeat_x = true};
  const Caso casos[] = {
      {"no placement: one stretched draw", std::nullopt, 1},
      {"30-pixel tiles, 4 columns by 4 rows (15 high)", repetida, 16},
      {"a tile of half a pixel is not drawn", diminuta, 0},
  };
  for (const Caso& c : casos) {
    tessuri_raster::Scene s;
    pintado::draw_mask_layer(s, im, area, Affine{}, c.p);
    EXPECT_EQ(imagenes_en(s), c.dibujos) << c.que;
  }
  tessuri_raster::Scene s;
  pintado::draw_mask_layer(s, im, Rect{0, 0, 10000, 40}, Affine{}, enorme);
  EXPECT_EQ(imagenes_en(s), pintado::MAX_MOSAICOS) << "columns capped at 4096";

  // A zero-sized image scales as one pixel.
  tessuri_raster::Image vacia = prueba::imagen(0, 0, {});
  tessuri_raster::Scene z;
  pintado::draw_mask_layer(z, vacia, area, Affine{}, std::nullopt);
  // The horizontal scale is the area's width over the image's width, with 0 counted as 1: 100 / 1
  // = 100.
  EXPECT_EQ(z.encoding().transforms.back().matrix[0], 100.0f);
}

}  // namespace
}  // namespace tessuri_compositor::render
