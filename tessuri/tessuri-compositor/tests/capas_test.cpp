// Over layers and painter hooks: the box they can reach, painting them
// into the over scene with the trace, and the over and GPU painters.
#include "tessuri_compositor/render/capas.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "apoyo/hijo.hpp"
#include "apoyo/lista.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_hal/gpu/dispositivo.hpp"
#include "tessuri_hal/gpu/instancia.hpp"

namespace tessuri_compositor {
namespace {

using namespace prueba;
using render::capas::OverBbox;
namespace capas = render::capas;

// Expands to an unfinished stream expression that already prints the coordinates, so a caller can
// append its own text with <<. x and y appear twice in the expansion, so arguments with side
// effects do not belong here.
#define EXPECT_PIXEL(im, x, y, esperado) \
  EXPECT_PRED_FORMAT3(CercaDe, (im).pixel(x, y), esperado, 1) << "(" << x << ", " << y << ")"

// Blur 6, offset (0, 4) and spread 2, so the reach counted by the box is 3 × 6 + 2 = 20 px on each
// side of the shifted rectangle.
const Shadow SOMBRA{Color{0, 0, 0, 0.5f}, 6, 0, 4, 2};

// Rasterises over white, so a pixel that is not white was drawn by the scene. A failure is
// recorded without stopping the test, and an empty image is returned in its place.
tessuri_raster::ImagenCpu rasterizar(const tessuri_raster::Scene& s, uint32_t w, uint32_t h) {
  auto im = tessuri_raster::rasterizar(s, w, h, BLANCO);
  EXPECT_TRUE(im.has_value()) << (im ? "" : im.error());
  return im ? *im : tessuri_raster::ImagenCpu{};
}

// Paints the over layers into a new scene whose top left corner stands at (ox, oy) of the window.
// An absent hover is passed on as the flag false with index 0, and pinto, when given, receives the
// painter's result.
tessuri_raster::Scene over_de(Lista& l, float ox = 0, float oy = 0, std::optional<size_t> hover = std::nullopt,
                              bool* pinto = nullptr) {
  tessuri_raster::Scene s;
  bool p = capas::paint_over_layers_at(s, l.m, l.layout, Lista::ts(), hover.has_value(), hover.value_or(0), false,
                                       0, ox, oy);
  if (pinto) *pinto = p;
  return s;
}

// Each expected box is the union of what the over content can reach, grown by 8 px on every side.
TEST(OverBbox, EdgeCases) {
  struct Caso {
    const char* que;
    void (*armar)(Lista&);
    std::optional<OverBbox> caja;
  };
  const Caso casos[] = {
      {"no over layer and no over painter gives nothing",
       [](Lista& l) {
         // The shadow sits on an ordinary leaf, so it must not produce a box even though it
         // reaches past its node.
         l.abrir({0, 0, 200, 200});
         l.hoja({10, 10, 20, 20}).raro().shadow = SOMBRA;
         l.cerrar();
       },
       std::nullopt},
      {"a shadow's reach of 3 × blur + spread past its offset, then 8 px",
       [](Lista& l) {
         // Across: 100 - 20 - 8 = 72 and 150 + 20 + 8 = 178. Down, the offset of 4 moves both
         // edges: 104 - 20 - 8 = 76 and 124 + 20 + 8 = 152.
         l.abrir({0, 0, 300, 300});
         auto& n = l.hoja({100, 100, 50, 20});
         n.over_layer = true;
         n.raro().shadow = SOMBRA;
         l.cerrar();
       },
       OverBbox{72, 76, 178, 152}},
      {"a subtree end past the list is clamped to it",
       [](Lista& l) {
         // The layer spans 10 to 30 and its child 40 to 50 on both axes, so the union 10 to 50
         // grows to 2 to 58. The child must still count after the clamp.
         size_t over = l.abrir({10, 10, 20, 20});
         l.n(over).over_layer = true;
         l.hoja({40, 40, 10, 10});
         l.cerrar();
         // Set after cerrar, so that closing the node does not replace it. The list holds two
         // nodes, which leaves 99 far past its end.
         l.n(over).subtree_end = 99;
       },
       OverBbox{2, 2, 58, 58}},
      {"an over painter outside any over layer counts its own rectangle only",
       [](Lista& l) {
         // The painter's rectangle, 30 to 40 across and 40 to 50 down, grows by 8 to (22, 32) and
         // (48, 58). Counting the 250 px child would push the box out to 258.
         l.abrir({0, 0, 300, 300});
         size_t p = l.abrir({30, 40, 10, 10});
         l.n(p).raro().over_painter =
             std::make_shared<std::function<void(tessuri_raster::Scene&, tessuri_text::Typesetter&, PaintRect)>>(
                 [](auto&, auto&, PaintRect) {});
         l.hoja({0, 0, 250, 250});  // its child is no over content
         l.cerrar();
         l.cerrar();
       },
       OverBbox{22, 32, 48, 58}},
      {"an unplaced node inside an over layer adds nothing, its placed child does",
       [](Lista& l) {
         // The union of the layer and the leaf runs from 10 to 30 across and 10 to 40 down, so
         // only the bottom edge shows that the leaf was reached through its unplaced parent.
         size_t over = l.abrir({10, 10, 20, 20});
         l.n(over).over_layer = true;
         l.abrir_sin_layout();
         l.hoja({25, 25, 5, 15});
         l.cerrar();
         l.cerrar();
       },
       OverBbox{2, 2, 38, 48}},
      {"two over layers, the union of both",
       [](Lista& l) {
         l.abrir({0, 0, 300, 300});
         l.hoja({10, 10, 10, 10}).over_layer = true;
         l.hoja({100, 50, 10, 10}).over_layer = true;
         l.cerrar();
       },
       OverBbox{2, 2, 118, 68}},
  };
  // A fresh list for each case keeps nodes and layout from carrying over.
  for (const auto& c : casos) {
    Lista l;
    c.armar(l);
    EXPECT_EQ(capas::over_bbox(l.m, l.layout), c.caja) << c.que;
  }
}

// Every pixel the over scene draws lies inside the box the frame crops to,
// however the layer or its descendants are transformed.
TEST(OverBbox, TransformedLayerCoversEveryPixelItDraws) {
  struct Caso {
    const char* que;
    // Edits the nodes after the tree is built, so the layout rectangles stay the same in every
    // case.
    void (*mover)(MountedNode& raiz, MountedNode& capa, MountedNode& hijo);
  };
  const Caso casos[] = {
      {"a translated layer",
       [](MountedNode&, MountedNode& c, MountedNode&) { c.raro().transform = Affine::translate(60, 40); }},
      {"a layer turned about its centre",
       [](MountedNode&, MountedNode& c, MountedNode&) { c.raro().transform = Affine::rotate(std::numbers::pi / 3); }},
      {"a layer moved by a fraction of its size",
       [](MountedNode&, MountedNode& c, MountedNode&) {
         // The fractions are of the layer's own 50 × 20 box: 1.5 × 50 = 75 px right and 2 × 20 =
         // 40 px up.
         c.raro().translate_fraction = std::array<double, 2>{1.5, -2.0};
       }},
      {"a child scaled inside a translated layer",
       [](MountedNode&, MountedNode& c, MountedNode& h) {
         // Scaled by 3, the 20 × 10 child becomes 60 × 30, larger than the 50 × 20 layer that
         // holds it. A box taken from the layer alone would miss its edges, and the child's own
         // scale has to combine with the layer's translation.
         c.raro().transform = Affine::translate(-40, 30);
         h.raro().transform = Affine::scale(3);
       }},
      {"a layer scaled as a hero flight's first frame",
       [](MountedNode&, MountedNode& c, MountedNode&) {
         c.raro().transform = Affine{{0.5, 0, 0, 0.5, -20, 90}};
         // A zero origin takes the place of the default one, which is the node's centre as the
         // rotated case uses it.
         c.raro().transform_origin = TransformOrigin{0, 0, 0, 0};
       }},
      {"a layer under its translated parent",
       [](MountedNode& r, MountedNode&, MountedNode&) { r.raro().transform = Affine::translate(-70, 50); }},
      {"a sticky layer held 50 down from the window's top",
       [](MountedNode&, MountedNode& c, MountedNode&) { c.raro().sticky = Sticky{.top = 150}; }},
      {"a sticky child held at the window's left",
       [](MountedNode&, MountedNode&, MountedNode& h) { h.raro().sticky = Sticky{.left = 200}; }},
  };
  for (const auto& c : casos) {
    Lista l;
    size_t raiz = l.abrir({0, 0, 320, 240});
    size_t capa = l.abrir({100, 100, 50, 20});
    l.n(capa).over_layer = true;
    l.n(capa).fill = AZUL;
    l.n(capa).raro().shadow = SOMBRA;
    // At rest the child lies wholly inside the layer, so it widens the box only in the cases that
    // move or scale it.
    size_t hijo = l.abrir({110, 105, 20, 10});
    l.n(hijo).fill = ROJO;
    l.cerrar();
    l.cerrar();
    l.cerrar();
    c.mover(l.n(raiz), l.n(capa), l.n(hijo));

    auto caja = capas::over_bbox(l.m, l.layout);
    // Stops here when there is no box, because the loop below dereferences it for every painted
    // pixel.
    ASSERT_TRUE(caja.has_value()) << c.que;
    // The origin is (0, 0), so image pixels and box coordinates can be compared directly.
    auto im = rasterizar(over_de(l), 320, 240);
    size_t pintados = 0, fuera_sin_mover = 0, fuera = 0;
    std::string primero;
    for (uint32_t y = 0; y < im.height; ++y)
      for (uint32_t x = 0; x < im.width; ++x) {
        // The root has no fill, so the background stays white and whatever differs belongs to the
        // layer, its child or the shadow.
        if (im.pixel(x, y) == palabra(BLANCO)) continue;
        ++pintados;
        // Pixel x covers x to x + 1, so both of its edges must fit in the box once that is rounded
        // outwards to whole pixels. The counter comes last in the condition: it grows only for
        // pixels outside, and its old value of 0 marks the first one.
        if (!(x >= std::floor(caja->x0) && x + 1 <= std::ceil(caja->x1) && y >= std::floor(caja->y0) &&
              y + 1 <= std::ceil(caja->y1)) &&
            fuera++ == 0)
          primero = fmt::format("({}, {})", x, y);
        // The box the untransformed layer would get.
        if (x < 72 || x >= 178 || y < 76 || y >= 152) ++fuera_sin_mover;
      }
    EXPECT_EQ(fuera, 0u) << c.que << ": pixels outside (" << caja->x0 << ", " << caja->y0 << ", " << caja->x1
                         << ", " << caja->y1 << "), the first at " << primero;
    // An empty picture would satisfy the containment check above, so a minimum of painted pixels
    // is required too.
    EXPECT_GT(pintados, 1000u) << c.que;
    EXPECT_GT(fuera_sin_mover, 0u) << c.que << ": the transform must move pixels out of the untransformed box";
  }
}

// Translated by (30, 10), the outer layer covers 50 to 150 by 30 to 90 and the nested one 130 to
// 170 by 50 to 70, of which the clip keeps 130 to 150.
TEST(PaintOverLayers, NestedLayerDrawnOnceInPlace) {
  // Half transparent on purpose: an opaque fill would look the same however often it was painted.
  const Color ROJO_MEDIO{1, 0, 0, 0.5f};
  Lista l;
  l.abrir({0, 0, 200, 120});
  size_t exterior = l.abrir({20, 20, 100, 60});
  l.n(exterior).over_layer = true;
  l.n(exterior).fill = AZUL;
  l.n(exterior).clip_children = true;
  l.n(exterior).raro().transform = Affine::translate(30, 10);
  size_t anidada = l.abrir({100, 40, 40, 20});  // past the outer layer's clip on the right
  l.n(anidada).over_layer = true;
  l.n(anidada).fill = ROJO_MEDIO;
  // The nested layer is the one node with a click message, so a hit can only name it and a miss
  // gives nothing.
  l.n(anidada).on_click = AnyMsg(1);
  l.cerrar();
  l.cerrar();
  l.cerrar();

  bool pinto = false;
  auto im = rasterizar(over_de(l, 0, 0, std::nullopt, &pinto), 200, 120);
  EXPECT_TRUE(pinto);
  // One pass over blue gives half red, half blue. A second pass would give three quarters red, and
  // the next check confirms that the two words differ.
  const uint32_t una_vez = palabra(ROJO_MEDIO, 1, AZUL);
  EXPECT_NE(una_vez, palabra(ROJO_MEDIO, 1, Color{0.5f, 0, 0.5f, 1})) << "twice would differ";
  EXPECT_PIXEL(im, 140, 60, una_vez) << "under the outer layer's translation, drawn once";
  EXPECT_PIXEL(im, 105, 60, palabra(AZUL)) << "left of it the outer layer";
  EXPECT_PIXEL(im, 155, 60, palabra(BLANCO)) << "cut by the outer layer's clip";
  EXPECT_PIXEL(im, 125, 60, palabra(AZUL)) << "not at its untransformed place";

  // Where it is drawn is where clicks find it.
  EXPECT_EQ(render::hit::hit_test_click(l.m.nodes, l.layout, 140, 60), anidada);
  // The point lies inside the nested rectangle but past x = 150, so the hit test has to apply the
  // outer clip just as painting does.
  EXPECT_EQ(render::hit::hit_test_click(l.m.nodes, l.layout, 155, 60), std::nullopt);

  // The main scene leaves both out.
  auto principal = l.pintar(200, 120);
  // Both points fall inside the translated layers, and the root has no fill, so white means that
  // neither layer was painted.
  EXPECT_PIXEL(principal, 140, 60, palabra(BLANCO));
  EXPECT_PIXEL(principal, 60, 40, palabra(BLANCO));

  auto caja = capas::over_bbox(l.m, l.layout);
  // The union is 50 to 170 by 30 to 90, plus 8 px. The right edge counts the nested layer up to
  // 170 although the clip cuts its pixels at 150: the box may be larger than what is drawn, but
  // not smaller.
  EXPECT_EQ(caja, (OverBbox{42, 22, 178, 98}));
}

// With origin (96, 90) the layer at (100, 100) lands on 4 to 54 by 10 to 30, and the painter's
// leaf on 34 to 44 by 20 to 25. The sampled pixels sit on either side of those edges.
TEST(PaintOverLayers, ShiftedByTheOriginWithHoverAndPainters) {
  Lista l;
  l.abrir({0, 0, 300, 300});
  size_t capa = l.abrir({100, 100, 50, 20});
  l.n(capa).over_layer = true;
  l.n(capa).fill = AZUL;
  l.n(capa).hover_fill = VERDE;
  auto& pintor = l.hoja({130, 110, 10, 5});
  pintor.painter = std::make_shared<std::function<void(tessuri_raster::Scene&, tessuri_text::Typesetter&, PaintRect)>>(
      [](tessuri_raster::Scene& s, tessuri_text::Typesetter&, PaintRect r) {
        // The painter draws with an identity transform in the rectangle it is handed and knows
        // nothing of the origin, so the shift must come from its caller.
        s.fill(tessuri_raster::Fill::NonZero, Affine{}, ROJO, std::nullopt,
               tessuri_raster::Rect{r.x, r.y, double(r.x) + r.width, double(r.y) + r.height});
      });
  l.cerrar();
  l.cerrar();

  auto im = rasterizar(over_de(l, 96, 90), 64, 40);
  EXPECT_PIXEL(im, 5, 15, palabra(AZUL));
  EXPECT_PIXEL(im, 3, 15, palabra(BLANCO));
  EXPECT_PIXEL(im, 36, 22, palabra(ROJO)) << "a painter's output moves with the layer";
  EXPECT_PIXEL(im, 36, 26, palabra(AZUL));

  // The same list with the layer's index as the hovered node, which swaps its fill for hover_fill.
  auto encima = rasterizar(over_de(l, 96, 90, capa), 64, 40);
  EXPECT_PIXEL(encima, 5, 15, palabra(VERDE));

  Lista sin;
  sin.abrir({0, 0, 10, 10});
  sin.n(0).fill = ROJO;
  sin.cerrar();
  // Starts as true so that the false expected below must have been written by the call.
  bool pinto = true;
  auto vacia = over_de(sin, 0, 0, std::nullopt, &pinto);
  EXPECT_FALSE(pinto);
  // The filled root is not an over layer, so the scene must hold no draw objects at all.
  EXPECT_TRUE(vacia.encoding().draw_tags.empty());
}

using OverPainter = std::function<void(tessuri_raster::Scene&, tessuri_text::Typesetter&, PaintRect)>;

TEST(PaintOverAt, CallsLaidOutOverPaintersInOrderShifted) {
  std::vector<std::pair<int, PaintRect>> llamadas;
  // Makes a painter that records its number and rectangle instead of drawing. The number is
  // captured by value because the parameter is gone by the time the painter runs.
  auto pintor = [&](int cual) {
    return std::make_shared<OverPainter>(
        [&llamadas, cual](tessuri_raster::Scene&, tessuri_text::Typesetter&, PaintRect r) {
          llamadas.push_back({cual, r});
        });
  };
  Lista l;
  l.abrir({0, 0, 300, 300});
  l.hoja({10, 20, 30, 40}).raro().over_painter = pintor(1);
  // Node 2 has a painter but no rectangle to hand it, so its call must be missing from the record.
  l.abrir_sin_layout();
  l.n(2).raro().over_painter = pintor(2);
  l.cerrar();
  size_t capa = l.abrir({50, 60, 5, 5});
  l.n(capa).over_layer = true;
  l.n(capa).raro().over_painter = pintor(3);
  l.cerrar();
  l.cerrar();

  tessuri_raster::Scene s;
  EXPECT_TRUE(capas::paint_over_at(s, l.m, l.layout, Lista::ts(), 4, 6));
  // The origin is subtracted: (10, 20) becomes (6, 14) and (50, 60) becomes (46, 54), sizes
  // unchanged. Painter 3 shows that a node inside an over layer is called as well.
  EXPECT_EQ(llamadas, (std::vector<std::pair<int, PaintRect>>{{1, {6, 14, 30, 40}}, {3, {46, 54, 5, 5}}}));

  // An over layer without an over painter gives false here, whereas has_over_painter answers true
  // for one. The two results are not interchangeable.
  Lista sin;
  sin.hoja({0, 0, 10, 10}).over_layer = true;
  EXPECT_FALSE(capas::paint_over_at(s, sin.m, sin.layout, Lista::ts(), 0, 0));
}

TEST(Painters, PresenceChecks) {
  struct Caso {
    const char* que;
    void (*marcar)(MountedNode&);
    bool over, gpu;
  };
  const Caso casos[] = {
      {"nothing", [](MountedNode&) {}, false, false},
      {"an over layer", [](MountedNode& n) { n.over_layer = true; }, true, false},
      {"an over painter",
       [](MountedNode& n) { n.raro().over_painter = std::make_shared<OverPainter>([](auto&, auto&, PaintRect) {}); },
       true, false},
      {"a GPU painter",
       [](MountedNode& n) {
         // GpuPainter is a shared pointer, so element_type names the callable it holds.
         n.raro().gpu_painter = std::make_shared<GpuPainter::element_type>(
             [](auto&, auto&, auto&, const auto&, PaintRect, std::pair<uint32_t, uint32_t>) {});
       },
       false, true},
  };
  for (const auto& c : casos) {
    Lista l;
    l.abrir({0, 0, 10, 10});
    l.abrir_sin_layout();  // unplaced still counts
    c.marcar(l.n(1));
    l.cerrar();
    l.cerrar();
    EXPECT_EQ(capas::has_over_painter(l.m), c.over) << c.que;
    EXPECT_EQ(capas::has_gpu_painter(l.m), c.gpu) << c.que;
  }
  EXPECT_FALSE(capas::has_over_painter(Mounted{}));
  EXPECT_FALSE(capas::has_gpu_painter(Mounted{}));
}

TEST(PaintGpu, CallsLaidOutGpuPaintersWithTheDeviceAndTarget) {
  using namespace tessuri_hal::gpu;
  auto a = tessuri_hal::block_on(Instance({Backends::all(), nullptr}).request_adapter({}));
  // A usable adapter is a precondition: without one the test fails here and is not skipped.
  ASSERT_TRUE(a.has_value());
  auto par = tessuri_hal::block_on(a->request_device({"tessuri-prueba-device", 0, Limits{}, MemoryHints::Performance}));
  ASSERT_TRUE(par.has_value());
  Device device = par->first;
  Queue queue = par->second;
  // Matches the 64 × 32 size passed to paint_gpu. The painters below record no GPU commands, so
  // the encoder is neither finished nor submitted.
  Texture textura = device.create_texture({"tessuri-prueba-destino", {64, 32, 1}, 1, 1, TextureDimension::D2,
                                           TextureFormat::Rgba8Unorm, TextureUsage::RENDER_ATTACHMENT, {}});
  TextureView vista = textura.create_view();
  CommandEncoder encoder = device.create_command_encoder();

  struct Llamada {
    int cual;
    bool mismos;  // the very device, queue, encoder and view passed in
    PaintRect r;
    std::pair<uint32_t, uint32_t> tam;
  };
  std::vector<Llamada> llamadas;
  auto pintor = [&](int cual) {
    return std::make_shared<GpuPainter::element_type>(
        [&, cual](Device& d, Queue& q, CommandEncoder& e, const TextureView& v, PaintRect r,
                  std::pair<uint32_t, uint32_t> tam) {
          // Compares addresses, so a copy of a handle would count as different even if it referred
          // to the same GPU object.
          llamadas.push_back({cual, &d == &device && &q == &queue && &e == &encoder && &v == &vista, r, tam});
        });
  };
  Lista l;
  l.abrir({0, 0, 64, 32});
  l.hoja({1, 2, 3, 4}).raro().gpu_painter = pintor(1);
  l.abrir_sin_layout();
  l.n(2).raro().gpu_painter = pintor(2);
  l.cerrar();
  l.hoja({10, 20, 30, 5}).raro().gpu_painter = pintor(3);
  l.cerrar();

  EXPECT_TRUE(capas::paint_gpu(l.m, l.layout, device, queue, encoder, vista, 64, 32));
  // Painter 2 has no layout and must not be called. This check stops the test on failure, because
  // the lines below index both entries.
  ASSERT_EQ(llamadas.size(), 2u);
  EXPECT_EQ(llamadas[0].cual, 1);
  EXPECT_TRUE(llamadas[0].mismos);
  // Unlike paint_over_at there is no origin to subtract, so the rectangles arrive as they were
  // laid out.
  EXPECT_EQ(llamadas[0].r, (PaintRect{1, 2, 3, 4}));
  EXPECT_EQ(llamadas[0].tam, (std::pair<uint32_t, uint32_t>{64, 32}));
  EXPECT_EQ(llamadas[1].cual, 3);
  EXPECT_EQ(llamadas[1].r, (PaintRect{10, 20, 30, 5}));

  Lista sin;
  sin.hoja({0, 0, 10, 10});
  EXPECT_FALSE(capas::paint_gpu(sin.m, sin.layout, device, queue, encoder, vista, 64, 32));
}

TEST(DebugOver, AnyValidUnicodeValueSwitchesTheTraceOn) {
  struct Caso {
    const char* valor;
    bool on;
  };
  // The text is not read as a boolean, so even "0" and the empty string switch it on. Byte 0xff
  // cannot occur in UTF-8, and 0xc3 opens a two-byte sequence that is cut short here.
  const Caso casos[] = {{nullptr, false}, {"", true}, {"1", true}, {"0", true}, {"sí", true}, {"\xff", false},
                        {"a\xc3", false}};
  for (const auto& c : casos) EXPECT_EQ(capas::interruptor_over(c.valor), c.on) << (c.valor ? c.valor : "unset");
}

// Run in a child only: paints the scene named by KERLO_CAPAS_ESCENA and
// exits with 1 when a layer was painted, plus 2 when the trace switch still
// reads on after TESSURI_DEBUG_OVER is removed.
TEST(CapasTrazaHijo, Escena) {
  // The variable is set by the parent test alone, so an ordinary run of the whole suite skips this
  // one.
  const char* escena = std::getenv("KERLO_CAPAS_ESCENA");
  if (!escena) GTEST_SKIP() << "only run by the trace tests";
  Lista l;
  // Indices follow opening order: root 0, first layer 1, its leaves 2 and 3, second layer 4,
  // unplaced layer 5. The expected trace text depends on them, so adding or moving a node changes
  // it.
  l.abrir({0, 0, 200, 100});
  if (std::string_view(escena) == "hermanas") {
    size_t a = l.abrir({10, 10, 30, 20});
    l.n(a).over_layer = true;
    l.hoja({12, 12, 5, 5}).over_layer = true;  // nested: painted with it, not traced
    l.hoja({20, 12, 5, 5});
    l.cerrar();
    l.hoja({50, 10, 30, 20}).over_layer = true;
    size_t c = l.abrir_sin_layout();
    l.n(c).over_layer = true;
    l.cerrar();
  } else {
    l.hoja({10, 10, 30, 20}).fill = ROJO;
  }
  l.cerrar();
  // The first of two paints, with its result dropped. Each paint writes its own trace, which is
  // why the parent expects the text twice.
  over_de(l);
  tessuri_raster::Scene s;
  bool dijo = capas::paint_over_layers_at(s, l.m, l.layout, Lista::ts(), false, 0, false, 0, 0, 0);
  ::unsetenv("TESSURI_DEBUG_OVER");
  // Asked after the variable is gone: still on means that the switch keeps the value it read
  // earlier instead of consulting the environment again.
  bool sigue = capas::debug_over_enabled();
  ::_exit((dijo ? 1 : 0) | (sigue ? 2 : 0));
}

TEST(PaintOverLayers, TraceLinesOnStandardError) {
  struct Caso {
    const char* que;
    const char* escena;
    std::optional<std::string> valor;
    int salida;
    std::string stderr_;
  };
  // The nested layer at index 2 has no line and is not in the total, while the unplaced one is
  // counted and shows None as its rectangle.
  const std::string hermanas =
      "[over] capa #0 idx=1 subtree_end=4 rect=Some(Rect { x: 10, y: 10, width: 30, height: 20 })\n"
      "[over] capa #1 idx=4 subtree_end=5 rect=Some(Rect { x: 50, y: 10, width: 30, height: 20 })\n"
      "[over] capa #2 idx=5 subtree_end=6 rect=None\n"
      "[over] total capas over pintadas: 3 (nodos=6)\n";
  const std::string total_vacia = "[over] total capas over pintadas: 0 (nodos=2)\n";
  const Caso casos[] = {
      {"sibling layers numbered from 0 in index order, twice (both paints traced)", "hermanas", "", 1 | 2,
       hermanas + hermanas},
      {"no layer: only the total, with count 0", "vacia", "", 2, total_vacia + total_vacia},
      {"unset: no trace", "hermanas", std::nullopt, 1, ""},
      {"not valid UTF-8: no trace", "hermanas", "\xfe", 1, ""},
  };
  for (const auto& c : casos) {
    auto r = ejecutar_hijo("CapasTrazaHijo.*", {{"KERLO_CAPAS_ESCENA", c.escena}, {"TESSURI_DEBUG_OVER", c.valor}});
    // The exit status means something only if the child ended by itself, so a death by signal
    // stops the test here with its output.
    ASSERT_TRUE(WIFEXITED(r.estado)) << c.que << ": " << r.stderr_;
    EXPECT_EQ(WEXITSTATUS(r.estado), c.salida) << c.que;
    // Compared whole, so any other text the child writes to standard error fails the case too.
    EXPECT_EQ(r.stderr_, c.stderr_) << c.que;
  }
}

}  // namespace
}  // namespace tessuri_compositor
