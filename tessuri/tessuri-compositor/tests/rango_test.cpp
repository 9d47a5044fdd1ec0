// Small mounted lists painted, rasterised and checked at computed pixels,
// and the layer caps counted in the encoded scene.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <cmath>
#include <numbers>
#include <set>

#include "apoyo/lista.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/rango.hpp"

namespace tessuri_compositor::prueba {
namespace {

// Ends in a stream expression, so a caller can append its own text after the coordinates, as the
// table tests do with the case name. The image expression appears once in the expansion, so
// passing a call that paints, as HalfOpacityOverWhite does, paints once.
#define EXPECT_PIXEL(im, x, y, esperado) EXPECT_PRED_FORMAT3(CercaDe, (im).pixel(x, y), esperado, 1) << "(" << x << ", " << y << ")"

TEST(PaintRange, FillAndABorderInsideTheBox) {
  Lista l;
  l.abrir({0, 0, 64, 48});
  l.hoja({10, 10, 20, 20}).fill = ROJO;
  l.hoja({34, 10, 20, 30}).raro().border = Border{AZUL, 4};
  l.cerrar();
  auto im = l.pintar(64, 48);
  // A box starting at 10 and 20 wide covers pixels 10 to 29, so 29 is the last red one and 30 the
  // first white one.
  EXPECT_PIXEL(im, 10, 10, palabra(ROJO));
  EXPECT_PIXEL(im, 29, 29, palabra(ROJO));
  EXPECT_PIXEL(im, 30, 20, palabra(BLANCO));
  EXPECT_PIXEL(im, 9, 20, palabra(BLANCO));
  // The 4-pixel band lies in [34, 38): inside the box, none of it outside.
  for (int x : {34, 35, 36, 37}) EXPECT_PIXEL(im, x, 25, palabra(AZUL));
  // 33 and 54 are the first pixels on either side of the box [34, 54). 38 and 44 lie within the
  // border's ring and stay white because the node has no fill. Row 25 is clear of the top and
  // bottom bands, so only the side bands show here.
  EXPECT_PIXEL(im, 33, 25, palabra(BLANCO));
  EXPECT_PIXEL(im, 38, 25, palabra(BLANCO));
  EXPECT_PIXEL(im, 44, 25, palabra(BLANCO));
  EXPECT_PIXEL(im, 53, 25, palabra(AZUL));
  EXPECT_PIXEL(im, 54, 25, palabra(BLANCO));
}

TEST(PaintRange, ARoundedCornerIsClear) {
  Lista l;
  auto& n = l.hoja({0, 0, 40, 40});
  n.fill = ROJO;
  n.corner_radius = 12;
  auto im = l.pintar(40, 40);
  // Pixel (1, 1) lies wholly more than 12 from the corner's centre (12, 12).
  EXPECT_PIXEL(im, 0, 0, palabra(BLANCO));
  EXPECT_PIXEL(im, 1, 1, palabra(BLANCO));
  // The farthest point of pixel (4, 4) from the centre (12, 12) is its outer corner, at about
  // 11.3, so it is wholly inside the radius of 12. Pixel (20, 0) is on the straight part of the
  // top edge, between 12 and 28.
  EXPECT_PIXEL(im, 4, 4, palabra(ROJO));
  EXPECT_PIXEL(im, 20, 0, palabra(ROJO));
  EXPECT_PIXEL(im, 38, 38, palabra(BLANCO));
}

TEST(PaintRange, HalfOpacityOverWhite) {
  Lista l;
  auto& n = l.hoja({0, 0, 20, 20});
  n.fill = ROJO;
  n.opacity = 0.5f;
  auto im = l.pintar(24, 24);
  EXPECT_PIXEL(im, 10, 10, palabra(ROJO, 0.5));
  EXPECT_PIXEL(im, 22, 10, palabra(BLANCO));
  n.opacity = 7.0f;  // clamped to 1
  EXPECT_PIXEL(l.pintar(24, 24), 10, 10, palabra(ROJO));
}

TEST(PaintRange, LuminanceMaskFromAHalfBlackImage) {
  Lista l;
  auto& n = l.hoja({0, 0, 40, 20});
  n.fill = ROJO;
  // Opaque white then opaque black: the alpha is full in both texels, so the right half can
  // disappear only through its luminance. With no placement given, the image is stretched over the
  // node, 20 pixels to a texel. Pixels 19 and 20 touch the seam and would show any blending
  // between the texels.
  n.raro().mask_image = imagen(2, 1, {0xffffffffu, 0x000000ffu});
  auto im = l.pintar(40, 20);
  EXPECT_PIXEL(im, 5, 10, palabra(ROJO));
  EXPECT_PIXEL(im, 19, 10, palabra(ROJO));
  EXPECT_PIXEL(im, 20, 10, palabra(BLANCO));
  EXPECT_PIXEL(im, 35, 10, palabra(BLANCO));
}

TEST(PaintRange, AlphaMaskAndSubtract) {
  Lista l;
  auto& n = l.hoja({0, 0, 40, 20});
  n.fill = ROJO;
  // First mask: left half opaque, right half clear. Subtracting a fully
  // opaque image keeps it only where the first one was not.
  n.raro().mask_image = imagen(2, 1, {0xffffffffu, 0xffffff00u});
  // In numbers, the left half keeps 1 × (1 − 1) = 0 of the second image and the right half 1 × (1
  // − 0) = 1, the reverse of what the first mask gives alone.
  n.raro().masks = {{imagen(1, 1, {0xffffffffu}), MaskCompose::Subtract}};
  auto im = l.pintar(40, 20);
  EXPECT_PIXEL(im, 5, 10, palabra(BLANCO));
  EXPECT_PIXEL(im, 35, 10, palabra(ROJO));

  // The first mask alone, by its alpha.
  n.raro().masks.clear();
  // The tile is 100 % of the node on both axes, so the seam between the texels stays at x = 20.
  // The right texel is white with zero alpha, and the alpha is what removes it.
  n.raro().mask_placement =
      MaskPlacement{.tile_size = {MaskTileSize::Kind::Explicit, MaskLength{MaskLength::Kind::Percent, 100},
                                  MaskLength{MaskLength::Kind::Percent, 100}},
                    .use_alpha = true};
  auto a = l.pintar(40, 20);
  EXPECT_PIXEL(a, 5, 10, palabra(ROJO));
  EXPECT_PIXEL(a, 35, 10, palabra(BLANCO));
}

TEST(PaintRange, EllipseClipOfCodeOne) {
  Lista l;
  size_t c = l.abrir({0, 0, 200, 100});
  l.n(c).clip_children = true;
  ClipEllipse e;
  // A length here is a pixel part and a percent part: the centre is 20 pixels across and 50 % of
  // 100 down, which is (20, 50). Both radii have zero lengths and a last member of 1, and the
  // shape expected from that is a circle of radius 20.
  e.cx = {20, 0};
  e.cy = {0, 50};
  e.rx = {0, 0, 0, 0, 1};
  e.ry = {0, 0, 0, 0, 1};
  l.n(c).raro().clip_ellipse = e;
  l.hoja({0, 0, 200, 100}).fill = ROJO;
  l.cerrar();
  auto im = l.pintar(200, 100);
  auto dentro = [](double x, double y) { return std::hypot(x - 20, y - 50) < 20; };
  for (auto [x, y] : {std::pair{20, 50}, {38, 50}, {41, 50}, {20, 32}, {20, 28}, {5, 40}, {3, 65}, {60, 50}}) {
    // k is the share of 16 × 16 sample points in the pixel that fall inside the circle. The pixels
    // listed are clear of the edge, so k is 0 or 1: (38, 50) reaches at most 19.03 from the
    // centre, while (41, 50) starts 21 away. A pixel added on the edge would get a fraction, and
    // the expected colour would follow it.
    double k = 0;
    for (int j = 0; j < 16; ++j)
      for (int i = 0; i < 16; ++i) k += dentro(x + (i + 0.5) / 16, y + (j + 0.5) / 16);
    k /= 256;
    EXPECT_PRED_FORMAT3(CercaDe, im.pixel(x, y), palabra(ROJO, k), 3) << x << "," << y;
  }
}

TEST(PaintRange, TheFourImageFits) {
  // A 2 × 1 image, red then blue, in a 40 × 41 node.
  struct Caso {
    const char* que;
    std::optional<uint8_t> fit;
    std::vector<std::tuple<int, int, Color>> pixeles;
  };
  // Contain scales by min(40 / 2, 41 / 1) = 20, so the image runs from y 10.5 to 30.5; rows 10 and
  // 30 are half covered and are not checked. Cover scales by 41 and starts at x = −21, which puts
  // the colour seam at −21 + 41 = 20. Natural size starts at ((40 − 2) / 2, (41 − 1) / 2) = (19,
  // 20), whole pixels thanks to the odd height.
  const Caso casos[] = {
      {"absent: contain, 40 × 20 centred at y 10.5", std::nullopt, {{10, 9, BLANCO}, {10, 20, ROJO}, {30, 20, AZUL}, {10, 31, BLANCO}}},
      {"0 contain", uint8_t{0}, {{10, 9, BLANCO}, {10, 20, ROJO}, {30, 20, AZUL}, {10, 31, BLANCO}}},
      {"1 cover: 82 × 41 centred, clipped to the node", uint8_t{1}, {{0, 0, ROJO}, {19, 40, ROJO}, {21, 0, AZUL}, {39, 40, AZUL}}},
      {"2 fill: both axes stretched", uint8_t{2}, {{0, 0, ROJO}, {19, 40, ROJO}, {20, 0, AZUL}, {39, 40, AZUL}}},
      {"3 natural size, centred", uint8_t{3}, {{19, 20, ROJO}, {20, 20, AZUL}, {19, 19, BLANCO}, {21, 20, BLANCO}, {18, 20, BLANCO}}},
  };
  for (const Caso& c : casos) {
    Lista l;
    auto& n = l.hoja({0, 0, 40, 41});
    n.raro().image = imagen(2, 1, {0xff0000ffu, 0x0000ffffu});
    n.raro().image_fit = c.fit;
    auto im = l.pintar(44, 44);
    for (auto [x, y, color] : c.pixeles) EXPECT_PIXEL(im, x, y, palabra(color)) << c.que;
    // The target is wider than the node so that spilling can be seen: the covering image would
    // reach x = 61 if it were not clipped at 40.
    EXPECT_PIXEL(im, 42, 20, palabra(BLANCO)) << c.que;
  }
}

TEST(PaintRange, StickyShiftsOfZeroAndThirty) {
  struct Caso {
    const char* que;
    float contenedor_y;
    float cabecera_y;
    int desplazamiento;
  };
  // Rectangles are absolute, so the header's shift is max(0, container top + 0 − header top):
  // max(0, 0 − 50) = 0 in the first case and max(0, 30 − 0) = 30 in the second.
  for (Caso c : {Caso{"container starting 50 above", 0, 50, 0}, Caso{"container starting 30 below", 30, 0, 30}}) {
    Lista l;
    size_t k = l.abrir({0, c.contenedor_y, 40, 100});
    l.n(k).clip_children = true;
    auto& cab = l.hoja({0, c.cabecera_y, 40, 10});
    cab.fill = ROJO;
    cab.raro().sticky = Sticky{.top = 0.0f};
    l.cerrar();
    auto im = l.pintar(40, 140);
    int y = int(c.cabecera_y) + c.desplazamiento;
    EXPECT_PIXEL(im, 20, y, palabra(ROJO)) << c.que;
    EXPECT_PIXEL(im, 20, y + 9, palabra(ROJO)) << c.que;
    EXPECT_PIXEL(im, 20, y + 10, palabra(BLANCO)) << c.que;
    // The rows just above and just below show that the header was moved whole, neither stretched
    // nor painted twice.
    EXPECT_PIXEL(im, 20, y - 1, palabra(BLANCO)) << c.que;
  }
}

TEST(PaintRange, StickyBottomAndNoContainer) {
  Lista l;
  size_t k = l.abrir({0, 0, 40, 50});
  l.n(k).clip_children = true;
  // The bottom edge may go no lower than 50 − 5 = 45, so the 10-pixel footer moves up from 60 to
  // 35 and covers rows 35 to 44.
  auto& pie = l.hoja({0, 60, 40, 10});  // below the container: kept 5 inside its bottom
  pie.fill = AZUL;
  pie.raro().sticky = Sticky{.bottom = 5.0f};
  l.cerrar();
  auto im = l.pintar(40, 80);
  EXPECT_PIXEL(im, 20, 35, palabra(AZUL));
  EXPECT_PIXEL(im, 20, 44, palabra(AZUL));
  EXPECT_PIXEL(im, 20, 45, palabra(BLANCO));
  EXPECT_PIXEL(im, 20, 65, palabra(BLANCO));
}

// A painter draws in layout coordinates: under a range's starting
// translation its drawing must land on its node, inside the target.
TEST(PaintRange, APainterUnderATranslationDrawsOnItsNode) {
  Lista l;
  l.abrir({40, 30, 30, 30});
  // The child's rectangle is absolute, not relative to its parent: (50, 40) less the starting
  // translation of (40, 30) gives pixel (10, 10).
  auto& n = l.hoja({50, 40, 10, 10});
  n.painter = std::make_shared<const std::function<void(tessuri_raster::Scene&, tessuri_text::Typesetter&, PaintRect)>>(
      [](tessuri_raster::Scene& s, tessuri_text::Typesetter&, PaintRect r) {
        s.fill(tessuri_raster::Fill::NonZero, Affine{}, ROJO, std::nullopt,
               tessuri_raster::Rect{r.x, r.y, double(r.x) + r.width, double(r.y) + r.height});
      });
  // The blue fill lies under the painter's red. If the drawing missed the node, blue would show at
  // (10, 10) instead.
  n.fill = AZUL;
  l.cerrar();
  auto im = l.pintar(32, 32, Affine::translate(-40, -30));
  EXPECT_PIXEL(im, 10, 10, palabra(ROJO));
  EXPECT_PIXEL(im, 19, 19, palabra(ROJO));
  EXPECT_PIXEL(im, 20, 15, palabra(BLANCO));
  EXPECT_PIXEL(im, 9, 15, palabra(BLANCO));
  // Without a starting transform it draws straight into the scene.
  auto directa = l.escena();
  // One draw is the node's fill and the other the painter's own, with nothing added around them.
  EXPECT_EQ(directa.encoding().draw_tags.size(), 2u);
}

TEST(PaintRange, APainterIgnoresTheNodesOwnTransform) {
  Lista l;
  auto& n = l.hoja({0, 0, 10, 10});
  // The node's fill follows this transform to x 20 to 30, while the painter still receives the
  // layout rectangle and draws at 0 to 10. The two colours tell the places apart.
  n.raro().transform = Affine::translate(20, 0);
  n.fill = AZUL;
  n.painter = std::make_shared<const std::function<void(tessuri_raster::Scene&, tessuri_text::Typesetter&, PaintRect)>>(
      [](tessuri_raster::Scene& s, tessuri_text::Typesetter&, PaintRect r) {
        s.fill(tessuri_raster::Fill::NonZero, Affine{}, ROJO, std::nullopt,
               tessuri_raster::Rect{r.x, r.y, double(r.x) + r.width, double(r.y) + r.height});
      });
  auto im = l.pintar(32, 12);
  EXPECT_PIXEL(im, 5, 5, palabra(ROJO));
  EXPECT_PIXEL(im, 25, 5, palabra(AZUL));
}

TEST(PaintRange, AFifthNestedOpacityHasNoLayerWhileAMaskStillGetsOne) {
  Lista l;
  for (int k = 0; k < 5; ++k) {
    size_t i = l.abrir({0, 0, 20, 20});
    l.n(i).opacity = 0.5f;
  }
  size_t m = l.abrir({0, 0, 20, 20});
  l.n(m).raro().mask_image = imagen(1, 1, {0xffffffffu});
  l.hoja({0, 0, 20, 20}).fill = ROJO;
  // Closes the five opacity nodes and the mask node; the leaf needs no closing.
  for (int k = 0; k < 6; ++k) l.cerrar();
  auto s = l.escena();
  // Four opacity layers, the mask's own layer and its luminance layer.
  EXPECT_EQ(capas_en(s), 6u);
  auto im = tessuri_raster::rasterizar(s, 20, 20, BLANCO);
  ASSERT_TRUE(im.has_value());
  // Four halvings give 1/16. The fifth node's opacity is dropped along with its layer; had it been
  // applied some other way, the result would be 1/32.
  EXPECT_PRED_FORMAT3(CercaDe, im->pixel(10, 10), palabra(ROJO, 1.0 / 16), 1);

  // With a cap of 6 the fifth opacity gets its layer too, making 5 + 2 = 7. The total may pass the
  // cap because the mask's two layers are opened regardless of it.
  render::medicion::set_max_capas(6);
  EXPECT_EQ(capas_en(l.escena()), 7u);
  // The cap outlives this test, so it has to be put back or later layer counts in the same process
  // would change.
  render::medicion::set_max_capas(render::medicion::MAX_CAPAS_INICIAL);
}

TEST(PaintRange, AFourthNestedClipAndAnImageInsideThreeClipsAreNotClipped) {
  Lista l;
  // Three clips at 30 × 30, then a fourth at 10 × 10.
  for (int k = 0; k < 3; ++k) l.n(l.abrir({0, 0, 30, 30})).clip_children = true;
  // Three clips are already open, so this one adds no layer and the red leaf is not cut to 10 ×
  // 10. It is closed before the image node is added, which leaves the image inside exactly three
  // clips.
  l.n(l.abrir({0, 0, 10, 10})).clip_children = true;
  l.hoja({0, 0, 30, 30}).fill = ROJO;
  l.cerrar();
  auto& im_nodo = l.hoja({0, 0, 30, 30});
  im_nodo.corner_radius = 15;  // its own rounded clip would clear the corners
  im_nodo.raro().image = imagen(1, 1, {0x0000ffffu});
  for (int k = 0; k < 3; ++k) l.cerrar();
  auto s = l.escena();
  // Just the three outer clips: neither the fourth container nor the image's rounded corners added
  // a layer.
  EXPECT_EQ(capas_en(s), 3u);
  auto im = tessuri_raster::rasterizar(s, 40, 40, BLANCO);
  ASSERT_TRUE(im.has_value());
  EXPECT_PIXEL(*im, 0, 0, palabra(AZUL));  // corner of the image: not rounded
  EXPECT_PIXEL(*im, 29, 29, palabra(AZUL));
  EXPECT_PIXEL(*im, 32, 32, palabra(BLANCO));

  // With two clips open the image does get its rounded clip.
  Lista d;
  for (int k = 0; k < 2; ++k) d.n(d.abrir({0, 0, 30, 30})).clip_children = true;
  auto& im2 = d.hoja({0, 0, 30, 30});
  im2.corner_radius = 15;
  im2.raro().image = imagen(1, 1, {0x0000ffffu});
  d.cerrar();
  d.cerrar();
  auto r = d.pintar(40, 40);
  EXPECT_PIXEL(r, 0, 0, palabra(BLANCO));
  EXPECT_PIXEL(r, 15, 15, palabra(AZUL));
}

TEST(PaintRange, RangeEdgeCases) {
  Lista l;
  // Indices follow the order of opening: root 0, unplaced node 1, red leaf 2, over layer 3, nested
  // over layer 4, green leaf 5. The ranges painted further down rely on this numbering.
  size_t raiz = l.abrir({0, 0, 60, 20});
  size_t sin = l.abrir_sin_layout();
  l.n(sin).fill = VERDE;
  l.hoja({0, 0, 10, 20}).fill = ROJO;  // child of an unplaced node: painted
  l.cerrar();
  size_t over = l.abrir({20, 0, 20, 20});
  l.n(over).over_layer = true;
  l.n(over).fill = AZUL;
  l.n(l.abrir({20, 0, 10, 20})).over_layer = true;  // nested over layer
  l.hoja({20, 0, 10, 20}).fill = VERDE;
  l.cerrar();
  l.cerrar();
  l.cerrar();
  (void)raiz;
  auto im = l.pintar(60, 20);
  EXPECT_PIXEL(im, 5, 10, palabra(ROJO));
  EXPECT_PIXEL(im, 25, 10, palabra(BLANCO)) << "an over layer inside the range is skipped";
  EXPECT_PIXEL(im, 15, 10, palabra(BLANCO)) << "the unplaced node paints nothing";

  // The same over layer as the first node of a range is painted, its own
  // nested over layer is not.
  tessuri_raster::Scene s;
  Affine xf;
  // The range starts at the over layer and stops at the end of its subtree. Pixel (25, 10) lies
  // under the nested layer's green leaf, so blue there shows that the nested layer was skipped,
  // together with its child.
  render::rango::paint_range(s, l.m, l.layout, Lista::ts(), false, 0, false, 0, over, l.n(over).subtree_end, xf);
  auto o = tessuri_raster::rasterizar(s, 60, 20, BLANCO);
  ASSERT_TRUE(o.has_value());
  EXPECT_PIXEL(*o, 25, 10, palabra(AZUL));
  EXPECT_PIXEL(*o, 35, 10, palabra(AZUL));

  tessuri_raster::Scene vacia;
  // An empty range and one whose end comes before its start both draw nothing, and neither is an
  // error.
  render::rango::paint_range(vacia, l.m, l.layout, Lista::ts(), false, 0, false, 0, 2, 2, xf);
  render::rango::paint_range(vacia, l.m, l.layout, Lista::ts(), false, 0, false, 0, 3, 1, xf);
  EXPECT_TRUE(vacia.encoding().draw_tags.empty());
}

TEST(PaintRange, HoverAndDropStateColours) {
  tessuri_raster::Gradient g;
  // Both stops are the same green, so the check does not depend on where in the gradient the pixel
  // falls.
  g.kind = tessuri_raster::LinearGradient{{0, 0}, {1, 0}};
  g.stops = {{0, VERDE}, {1, VERDE}};
  struct Caso {
    const char* que;
    bool hover_fill, drop_fill, hover, drop;
    Color esperado;
  };
  // Either state switches the gradient off, even when no state colour is set. A drop target takes
  // drop_hover_fill first and then hover_fill; a hovered node takes hover_fill and then the plain
  // fill.
  const Caso casos[] = {
      {"no state: the gradient over the fill", false, false, false, false, VERDE},
      {"hovered without hover_fill: the fill, not the gradient", false, false, true, false, ROJO},
      {"hovered with hover_fill", true, false, true, false, AZUL},
      {"drop target with drop_hover_fill", true, true, false, true, NEGRO},
      {"drop target without it: hover_fill", true, false, false, true, AZUL},
  };
  for (const Caso& c : casos) {
    Lista l;
    auto& n = l.hoja({0, 0, 10, 10});
    n.fill = ROJO;
    n.raro().gradient = g;
    if (c.hover_fill) n.hover_fill = AZUL;
    if (c.drop_fill) n.raro().drop_hover_fill = NEGRO;
    tessuri_raster::Scene s;
    Affine xf;
    render::rango::paint_range(s, l.m, l.layout, Lista::ts(), c.hover, 0, c.drop, 0, 0, 1, xf);
    auto im = tessuri_raster::rasterizar(s, 10, 10, BLANCO);
    ASSERT_TRUE(im.has_value());
    EXPECT_PIXEL(*im, 5, 5, palabra(c.esperado)) << c.que;
  }
}

TEST(PaintRange, ShadowsUseTheUniformRadius) {
  Lista l;
  auto& n = l.hoja({10, 10, 20, 20});
  // The black shadow is moved 25 to the right, to x 35 to 55, and the blue one 25 down, to y 35 to
  // 55. Neither overlaps the node, which has no fill, so its own box stays white.
  n.raro().shadow = Shadow{NEGRO, 0.01, 25, 0, 0};
  n.raro().filters = {FilterOp{FilterOp::DropShadow{AZUL, 0.01, 0, 25, 0}}, FilterOp{FilterOp::Blur{2}}};
  // These per-corner radii must not reach the shadows. With a radius of 10 the black shadow's
  // corner centre would be (45, 20), and pixel (35, 11), at least 12 away from it, would be white.
  n.raro().corner_radii = std::array<double, 4>{10, 10, 10, 10};
  auto im = l.pintar(60, 60);
  EXPECT_PIXEL(im, 35, 11, palabra(NEGRO));  // square corner: no radius
  EXPECT_PIXEL(im, 11, 35, palabra(AZUL));
  EXPECT_PIXEL(im, 20, 20, palabra(BLANCO));
}

TEST(PaintRange, ClipShapes) {
  struct Caso {
    const char* que;
    std::function<void(MountedNode&)> poner;
    std::vector<std::tuple<int, int, bool>> pixeles;  // inside the clip?
  };
  // A path that cannot be parsed leaves the children unclipped, whereas a polygon with no points
  // hides them. Insets run top, right, bottom, left: {2, 4, 6, 8} in a 40 × 40 box leaves x 8 to
  // 36 and y 2 to 34. {30, 0, 30, 0} puts the top at 30 and the bottom at 10, which leaves
  // nothing.
  const Caso casos[] = {
      {"an unparsable path clips nothing", [](MountedNode& n) { n.raro().clip_path = "M 0 0 L zz"; },
       {{1, 1, true}, {38, 38, true}}},
      {"a path placed at the box origin", [](MountedNode& n) {
         n.raro().clip_path = "M0 0 H10 V10 H0 Z";
         // Top and left insets of 5 move the path's origin to (5, 5), so its 10 × 10 square covers
         // 5 to 15 on both axes.
         n.raro().clip_box = Insets{5, 0, 0, 5};
       },
       {{10, 10, true}, {14, 14, true}, {16, 10, false}, {3, 3, false}}},
      {"an empty polygon hides everything", [](MountedNode& n) { n.raro().clip_polygon = std::vector<ClipPoint>{}; },
       {{1, 1, false}, {20, 20, false}}},
      {"a polygon in pixels and percent", [](MountedNode& n) {
         // A point is x in pixels, x in percent, y in pixels, y in percent. 50 % of 40 is 20, so
         // the corners make the square from (0, 0) to (20, 20).
         n.raro().clip_polygon = std::vector<ClipPoint>{{0, 0, 0, 0}, {0, 50, 0, 0}, {0, 50, 0, 50}, {0, 0, 0, 50}};
       },
       {{1, 1, true}, {19, 19, true}, {21, 5, false}, {5, 21, false}}},
      {"the inset rectangle", [](MountedNode& n) { n.raro().clip_inset = Insets{2, 4, 6, 8}; },
       {{8, 2, true}, {35, 33, true}, {7, 5, false}, {36, 5, false}, {10, 34, false}, {10, 1, false}}},
      {"insets past the box leave nothing", [](MountedNode& n) { n.raro().clip_inset = Insets{30, 0, 30, 0}; },
       {{20, 20, false}, {20, 5, false}}},
  };
  for (const Caso& c : casos) {
    Lista l;
    size_t k = l.abrir({0, 0, 40, 40});
    l.n(k).clip_children = true;
    c.poner(l.n(k));
    l.hoja({0, 0, 40, 40}).fill = ROJO;
    l.cerrar();
    auto im = l.pintar(40, 40);
    for (auto [x, y, dentro] : c.pixeles) EXPECT_PIXEL(im, x, y, palabra(dentro ? ROJO : BLANCO)) << c.que;
  }
}

TEST(PaintRange, TextCentredNeverAboveTheTop) {
  auto texto = [](uint8_t alineacion) {
    TextSpec t;
    t.text = "ab";
    t.size = 20;
    t.family = "Liberation Mono";
    t.alignment = alineacion;
    return t;
  };
  // The vertical translation of the first glyph run is the top of the text. The at() throws if no
  // text was encoded, so a missing run cannot pass unnoticed.
  auto primera_y = [](const tessuri_raster::Scene& s) { return s.encoding().resources.glyph_runs.at(0).transform.translation[1]; };
  Lista alto;
  alto.hoja({0, 0, 100, 64}).text = texto(1);
  EXPECT_FLOAT_EQ(primera_y(alto.escena()), 20.0f) << "(64 − 24) / 2";
  Lista bajo;
  bajo.hoja({0, 5, 100, 10}).text = texto(1);
  // Centring alone would give 5 + (10 − 24) / 2 = −2; the offset stops at zero, so text taller
  // than its box starts at the box's top and overflows downwards.
  EXPECT_FLOAT_EQ(primera_y(bajo.escena()), 5.0f);
  Lista inicio;
  inicio.hoja({0, 5, 100, 64}).text = texto(0);
  EXPECT_FLOAT_EQ(primera_y(inicio.escena()), 5.0f);
  // Coloured runs neither wrap nor centre.
  Lista runs;
  TextSpec t = texto(1);
  t.text = "abc def ghi";
  t.runs = std::vector<tessuri_text::BrushedRun>{{0, 3, {1, 0, 0, 1}}};
  runs.hoja({0, 0, 20, 64}).text = t;
  auto s = runs.escena();
  // The same alignment and height without runs gave 20 above; with runs the text stays at the top.
  EXPECT_FLOAT_EQ(primera_y(s), 0.0f);
  // Distinct glyph heights stand for lines. The box is only 20 wide, so wrapped text would give
  // more than one.
  std::set<float> lineas;
  for (const auto& g : s.encoding().resources.glyphs) lineas.insert(g.y);
  EXPECT_EQ(lineas.size(), 1u);
}

// One rotated node, painted and hit-tested at the same pixels.
TEST(PaintRange, ARotatedNodePaintsWhereItIsHit) {
  Lista l;
  l.abrir({0, 0, 60, 60});
  auto& n = l.hoja({15, 15, 30, 30});
  n.fill = ROJO;
  // Turned about its centre (30, 30), the square becomes a diamond reaching 15√2, about 21.2,
  // along the axes. The point (16.5, 16.5) has |dx| + |dy| = 27, so it falls outside although the
  // unrotated box contains it.
  n.raro().transform = Affine::rotate(std::numbers::pi / 4);
  n.on_click = AnyMsg(1);
  l.cerrar();
  auto im = l.pintar(60, 60);
  size_t rojos = 0, blancos = 0;
  for (uint32_t y = 0; y < 60; ++y)
    for (uint32_t x = 0; x < 60; ++x) {
      // Tested at the pixel's centre. The root has no click message, so a point off the diamond
      // yields no hit, not index 0.
      auto hit = render::hit::hit_test_click(l.m.nodes, l.layout, x + 0.5f, y + 0.5f);
      // Edge pixels are a blend of both colours and match neither branch, so painting and hit
      // testing are compared just where the colour is certain.
      if (im.pixel(x, y) == palabra(ROJO)) {
        ++rojos;
        EXPECT_EQ(hit, std::optional<size_t>(1)) << x << "," << y;
      } else if (im.pixel(x, y) == palabra(BLANCO)) {
        ++blancos;
        EXPECT_EQ(hit, std::nullopt) << x << "," << y;
      }
    }
  // The square's area is 900 pixels, less the blended edge. These counts keep the loop from
  // passing when nothing, or everything, was painted.
  EXPECT_GT(rojos, 700u);
  // The corners of the unrotated rectangle are background, not hits.
  EXPECT_EQ(im.pixel(16, 16), palabra(BLANCO));
  EXPECT_EQ(render::hit::hit_test_click(l.m.nodes, l.layout, 16.5f, 16.5f), std::nullopt);
  EXPECT_GT(blancos, 0u);
}

}  // namespace
}  // namespace tessuri_compositor::prueba

namespace tessuri_compositor::prueba {
namespace {

// The walk's probe counters, through the process's probe switched on with
// a clock and files of the test's own.
TEST(PaintRange, ProbeCountsDepthAndImages) {
  // mkdtemp writes the final name into this buffer, so it must be a writable array and end in the
  // six X's.
  char plantilla[] = "/tmp/tessuri-rango-sonda-XXXXXX";
  std::string dir = mkdtemp(plantilla);
  std::string salida = dir + "/stderr";
  int fd = ::open(salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  auto ahora = std::chrono::steady_clock::time_point{} + std::chrono::hours(2);
  render::medicion::Sonda::Opciones o;
  // The clock reads the local variable by reference, so moving ahora forward later is what the
  // probe sees as time passing. The probe must therefore let go of this function before the test
  // returns.
  o.reloj = [&] { return ahora; };
  o.marcador = dir + "/tessuri-capas";
  o.informe = dir + "/tessuri-capas.txt";
  o.fd_error = fd;
  o.entorno = true;
  render::medicion::sonda_proceso().reiniciar(o);

  Lista l;
  l.n(l.abrir({0, 0, 40, 40})).opacity = 0.5f;
  l.hoja({0, 0, 10, 10}).raro().image = imagen(1, 1, {0xffffffffu});
  // A 0 × 0 image counts as an image node but is not drawn, hence "img 1/2" in the report.
  l.hoja({0, 0, 10, 10}).raro().image = imagen(0, 0, {});
  l.n(l.abrir({10, 10, 20, 20})).clip_children = true;
  // The third layer deep, inside the root's opacity and the container's clip: this is the "prof 3"
  // of the report.
  l.hoja({10, 10, 5, 5}).opacity = 0.5f;
  l.cerrar();
  l.cerrar();
  l.escena();
  ahora += std::chrono::milliseconds(1000);
  tessuri_raster::Scene s;
  Affine xf;
  // A second has passed on the test's clock, and this empty walk gets the report written. It also
  // appears in it, as the "0n×1" entry.
  render::rango::paint_range(s, l.m, l.layout, Lista::ts(), false, 0, false, 0, 2, 2, xf);
  ::close(fd);
  // Replaces the options, and with them the clock that refers to ahora and the descriptor just
  // closed.
  render::medicion::sonda_proceso().reiniciar({});

  std::ifstream in(salida);
  // Reads the whole file, newline included, so the comparison also fails if a second report was
  // written.
  std::string linea{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(linea,
            "tessuri-capas · en 1s por árbol: 5n×1 img 1/2 prof 3 | 0n×1 img 0/0 prof 0 · pico histórico 3\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tessuri_compositor::prueba
