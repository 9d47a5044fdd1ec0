// Gradients drawn under every transform context the compositor paints in
// (a parent's transform, a starting transform, a sticky shift, a repaint
// boundary's fragment, an over layer and its crop) against the same
// gradient drawn untransformed at its absolute place, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <functional>
#include <string>

#include "apoyo/lista.hpp"
#include "tessuri_compositor/render/cache.hpp"
#include "tessuri_compositor/render/capas.hpp"

namespace tessuri_compositor::prueba {
namespace {

// Paints one gradient node through different transform contexts and requires the same frame each
// time. A case builds its own list, places the node so that layout position and transforms
// together land on the shared target rectangle, and rasterizes to this window size on white. Over
// layers are painted into a scene of their own and appended to an empty one first. The test runs
// the whole table twice, for relative and for absolute gradients, and compares each frame with a
// reference of the same mode whose node sits directly at the target.
constexpr uint32_t ANCHO = 200, ALTO = 60;
// Where every case's gradient ends up on screen.
constexpr Rect DESTINO{60, 10, 80, 40};

// A red to blue ramp over the node, through green, so that a shift of a
// single pixel changes every column. An absolute gradient runs over
// [x0, x0 + ancho] of the layout coordinates the node is painted in.
void con_gradiente(MountedNode& n, bool absoluto, double x0, double ancho = DESTINO.width) {
  tessuri_raster::Gradient g;
  // The absolute ramp is given in layout units, the relative one in fractions of the node's box,
  // so x0 and ancho have no effect on a relative gradient.
  if (absoluto) g.kind = tessuri_raster::LinearGradient{{x0, 0}, {x0 + ancho, 0}};
  else g.kind = tessuri_raster::LinearGradient{{0, 0}, {1, 0}};
  g.stops = {{0, ROJO}, {0.5, VERDE}, {1, AZUL}};
  n.raro().gradient = g;
  // Has to agree with the coordinates chosen above: a 0 to 1 ramp read as layout units would be
  // one unit wide.
  n.raro().gradient_absolute = absoluto;
}

tessuri_raster::ImagenCpu rasterizar(const tessuri_raster::Scene& s) {
  auto im = tessuri_raster::rasterizar(s, ANCHO, ALTO, BLANCO);
  EXPECT_TRUE(im.has_value()) << (im ? "" : im.error());
  // A failed rasterization is already recorded by the expectation above; handing back a default
  // image lets the remaining cases run.
  return im ? *im : tessuri_raster::ImagenCpu{};
}

// With TESSURI_PRUEBA_PPM set to a folder, the frames are written there to
// be looked at.
void volcar(const tessuri_raster::ImagenCpu& im, const std::string& nombre) {
  // Without the variable nothing is written, so ordinary runs leave no files behind.
  const char* dir = std::getenv("TESSURI_PRUEBA_PPM");
  if (!dir) return;
  // Binary PPM: a text header, then three bytes per pixel in the order red, green, blue. The loop
  // takes them from bits 16, 8 and 0 of each word and drops the top byte, so 0xffff0000 is written
  // as ff 00 00.
  std::string bytes = fmt::format("P6\n{} {}\n255\n", im.width, im.height);
  for (uint32_t p : im.words)
    for (int sh : {16, 8, 0}) bytes.push_back(char((p >> sh) & 0xff));
  // The folder must already exist; if the file can't be opened the dump is skipped without failing
  // the test.
  if (FILE* f = std::fopen(fmt::format("{}/{}.ppm", dir, nombre).c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

::testing::AssertionResult IgualesPixeles(const char*, const char*, const tessuri_raster::ImagenCpu& a,
                                          const tessuri_raster::ImagenCpu& b) {
  // Comes before the loops, which read both images at coordinates bounded by the first one's size.
  if (a.width != b.width || a.height != b.height) return ::testing::AssertionFailure() << "different sizes";
  // Counts the differing pixels but describes only the first, so a shifted gradient gives one
  // readable line instead of thousands. Channels may differ by the tolerance of 1 passed to the
  // comparison.
  size_t distintos = 0;
  std::string primero;
  for (uint32_t y = 0; y < a.height; ++y)
    for (uint32_t x = 0; x < a.width; ++x)
      if (!CercaDe("", "", "", a.pixel(x, y), b.pixel(x, y), 1)) {
        // The post-increment tests the old count, so the text is built once, at the first
        // difference.
        if (distintos++ == 0)
          primero = fmt::format("first at ({}, {}): {:#010x} instead of {:#010x}", x, y, a.pixel(x, y), b.pixel(x, y));
      }
  if (distintos == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << distintos << " pixels differ; " << primero;
}

// The gradient node alone at its place, under no transform.
tessuri_raster::ImagenCpu referencia(bool absoluto) {
  Lista l;
  l.abrir({0, 0, ANCHO, ALTO});
  con_gradiente(l.hoja(DESTINO), absoluto, DESTINO.x);
  l.cerrar();
  return rasterizar(l.escena());
}

tessuri_raster::ImagenCpu sobre(const tessuri_raster::Scene& over, double ox, double oy) {
  tessuri_raster::Scene s;
  // Puts the layer's scene back at the window position it was painted from, undoing the crop
  // origin.
  s.append(over, Affine::translate(ox, oy));
  return rasterizar(s);
}

tessuri_raster::Scene capas_over(Lista& l, float ox, float oy) {
  tessuri_raster::Scene over;
  // With an origin of (ox, oy), the window point (ox, oy) becomes (0, 0) in the resulting scene;
  // the caller has to add the same offset back.
  EXPECT_TRUE(render::capas::paint_over_layers_at(over, l.m, l.layout, Lista::ts(), false, 0, false, 0, ox, oy));
  return over;
}

struct Caso {
  const char* que;
  // Paints the case for a relative or absolute gradient into window pixels.
  std::function<tessuri_raster::ImagenCpu(bool absoluto)> pintar;
};

TEST(GradientePorContexto, IgualAlDibujadoSinTransformarEnSuSitio) {
  const Caso casos[] = {
      {"under a parent's translate(50, 0), laid out at x = 10",
       [](bool abs) {
         Lista l;
         size_t p = l.abrir({0, 0, ANCHO, ALTO});
         // Layout x 10 plus 50 puts the node at 60, the target's left edge.
         l.n(p).raro().transform = Affine::translate(50, 0);
         con_gradiente(l.hoja({10, 10, 80, 40}), abs, 10);
         l.cerrar();
         return rasterizar(l.escena());
       }},
      {"under a parent's scale(2) about its corner, laid out at half size",
       [](bool abs) {
         Lista l;
         size_t p = l.abrir({0, 0, 100, 30});
         l.n(p).raro().transform = Affine::scale_non_uniform(2, 2);
         // The pivot has to be the corner for the doubling to land on the target: (30, 5, 40, 20)
         // becomes (60, 10, 80, 40). About the default centre, x = 50, the left edge would go to 2
         // · 30 − 50 = 10.
         l.n(p).raro().transform_origin = TransformOrigin{0, 0, 0, 0};
         // The ramp is given before scaling, 30 to 70 in layout units, and reaches the screen as
         // 60 to 140.
         con_gradiente(l.hoja({30, 5, 40, 20}), abs, 30, 40);
         l.cerrar();
         return rasterizar(l.escena());
       }},
      {"under a starting translate(50, 0), laid out at x = 10",
       [](bool abs) {
         Lista l;
         l.abrir({0, 0, ANCHO, ALTO});
         con_gradiente(l.hoja({10, 10, 80, 40}), abs, 10);
         l.cerrar();
         return rasterizar(l.escena(Affine::translate(50, 0)));
       }},
      {"a sticky node shifted down 30 by its clipping container",
       [](bool abs) {
         Lista l;
         size_t p = l.abrir({0, 0, ANCHO, ALTO});
         l.n(p).clip_children = true;
         auto& n = l.hoja({60, -20, 80, 40});
         // The container's top is at 0, so the node is held at y = 10, which is 30 below its
         // layout position of −20.
         n.raro().sticky = Sticky{.top = 10};
         con_gradiente(n, abs, 60);
         l.cerrar();
         return rasterizar(l.escena());
       }},
      {"in a repaint boundary's fragment on its first frame, the gradient 20 into it",
       [](bool abs) {
         Lista l;
         l.abrir({0, 0, ANCHO, ALTO});
         size_t b = l.abrir({40, 5, 120, 50});
         l.n(b).raro().boundary_key = 7;
         con_gradiente(l.hoja(DESTINO), abs, DESTINO.x);
         l.cerrar();
         l.cerrar();
         render::cache::RepaintCache cache;
         tessuri_raster::Scene s;
         render::cache::paint_cached(s, l.m, l.layout, Lista::ts(), false, 0, false, 0, cache);
         // A miss shows that this frame painted the fragment anew instead of reusing one.
         EXPECT_EQ(cache.misses, 1u);
         return rasterizar(s);
       }},
      {"in a repaint boundary reused after it moved from x = 30 to 40",
       [](bool abs) {
         // Declared outside the loop so that the second frame meets the fragment stored by the
         // first. The image is overwritten each time, and only the frame with the boundary at 40
         // is compared.
         render::cache::RepaintCache cache;
         tessuri_raster::ImagenCpu im;
         for (float bx : {30.0f, 40.0f}) {
           Lista l;
           l.abrir({0, 0, ANCHO, ALTO});
           size_t b = l.abrir({bx, 5, 120, 50});
           l.n(b).raro().boundary_key = 7;
           // The gradient keeps its place 20 into the boundary.
           con_gradiente(l.hoja({bx + 20, 10, 80, 40}), abs, abs ? DESTINO.x : bx + 20);
           l.cerrar();
           l.cerrar();
           tessuri_raster::Scene s;
           render::cache::paint_cached(s, l.m, l.layout, Lista::ts(), false, 0, false, 0, cache);
           im = rasterizar(s);
         }
         return im;
       }},
      {"an over layer under a translated, clipping parent",
       [](bool abs) {
         Lista l;
         size_t p = l.abrir({0, 0, ANCHO, ALTO});
         // The layer is painted apart from its parent, yet must still get the parent's
         // translation: 10 + 50 = 60. The parent's clip moves as well, to 50 through 250, and
         // leaves the node whole.
         l.n(p).raro().transform = Affine::translate(50, 0);
         l.n(p).clip_children = true;
         auto& n = l.hoja({10, 10, 80, 40});
         n.over_layer = true;
         con_gradiente(n, abs, 10);
         l.cerrar();
         return sobre(capas_over(l, 0, 0), 0, 0);
       }},
      {"an over layer cropped from (35, 4), put back there",
       [](bool abs) {
         Lista l;
         l.abrir({0, 0, ANCHO, ALTO});
         auto& n = l.hoja(DESTINO);
         n.over_layer = true;
         con_gradiente(n, abs, DESTINO.x);
         l.cerrar();
         // The target's left edge is at 60 − 35 = 25 inside the cropped scene, and returns to 60
         // when the same (35, 4) is added.
         return sobre(capas_over(l, 35, 4), 35, 4);
       }},
  };
  for (bool absoluto : {false, true}) {
    // Each mode has its own reference, so relative frames are compared only with a relative one.
    const auto ref = referencia(absoluto);
    volcar(ref, fmt::format("referencia_{}", absoluto ? "absoluto" : "relativo"));
    int k = 0;
    for (const Caso& c : casos) {
      const auto im = c.pintar(absoluto);
      volcar(im, fmt::format("caso{}_{}", k++, absoluto ? "absoluto" : "relativo"));
      EXPECT_PRED_FORMAT2(IgualesPixeles, im, ref) << c.que << (absoluto ? ", absolute" : ", relative");
    }
  }
}

}  // namespace
}  // namespace tessuri_compositor::prueba
