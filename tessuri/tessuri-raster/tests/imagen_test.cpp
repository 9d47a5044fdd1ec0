// The CPU rasterisation entry: same pixels as the replay itself, and the
// size errors.
#include <gtest/gtest.h>

#include "apoyo/pixeles.hpp"
#include "tessuri_raster/imagen.hpp"

namespace tessuri_raster {
namespace {

using prueba::premult;

TEST(Rasterizar, ClipUnderARotationAndALuminanceMaskMatchTheReplay) {
  Scene s;
  Affine giro = Affine::translate(10, 10) * Affine::rotate(0.5) * Affine::translate(-10, -10);
  s.push_layer({}, 1, giro, Rect{4, 4, 16, 16});
  s.fill(Fill::NonZero, Affine{}, Color{1, 0, 0, 1}, std::nullopt, Rect{0, 0, 20, 20});
  s.push_luminance_mask_layer(1, Affine{}, Rect{0, 0, 20, 20});
  s.fill(Fill::NonZero, Affine{}, Color{1, 1, 1, 1}, std::nullopt, Rect{0, 0, 10, 20});
  s.pop_layer();
  s.pop_layer();
  auto im = rasterizar(s, 20, 20, Color{0, 0, 0, 0});
  ASSERT_TRUE(im.has_value()) << im.error();
  auto l = prueba::pintar(s, 20, 20, Color{0, 0, 0, 0});
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 0; x < 20; ++x) ASSERT_EQ(im->pixel(x, y), l->pixel(x, y)) << x << "," << y;
  EXPECT_EQ(im->pixel(7, 10), premult(Color{1, 0, 0, 1}));  // white half of the mask, inside the clip
  EXPECT_EQ(im->pixel(13, 10), 0u);                          // black half of the mask
  EXPECT_EQ(im->pixel(1, 1), 0u);                            // outside the rotated clip
}

TEST(Rasterizar, BaseColourAndBadSizes) {
  Scene vacia;
  auto im = rasterizar(vacia, 3, 2, Color{1, 1, 1, 1});
  ASSERT_TRUE(im.has_value());
  EXPECT_EQ(im->words, std::vector<uint32_t>(6, 0xffffffffu));
  EXPECT_EQ(rasterizar(vacia, 0, 4, Color{}).error(), "rasterizar: tamaño 0×4 inválido");
  EXPECT_EQ(rasterizar(vacia, 40000, 1, Color{}).error(), "rasterizar: tamaño 40000×1 inválido");
}

}  // namespace
}  // namespace tessuri_raster

namespace tessuri_raster {
namespace {

// A clip without any segment is empty: it hides what the layer holds.
TEST(Rasterizar, AnEmptyClipPathHidesTheLayer) {
  Scene s;
  BezPath vacio;
  s.push_layer({}, 1, Affine{}, vacio);
  s.fill(Fill::NonZero, Affine{}, Color{1, 0, 0, 1}, std::nullopt, Rect{0, 0, 8, 8});
  s.pop_layer();
  s.fill(Fill::NonZero, Affine{}, Color{0, 0, 1, 1}, std::nullopt, Rect{6, 6, 8, 8});
  auto im = rasterizar(s, 8, 8, Color{1, 1, 1, 1});
  ASSERT_TRUE(im.has_value());
  EXPECT_EQ(im->pixel(2, 2), 0xffffffffu);
  EXPECT_EQ(im->pixel(7, 7), 0xff0000ffu);
}

}  // namespace
}  // namespace tessuri_raster
