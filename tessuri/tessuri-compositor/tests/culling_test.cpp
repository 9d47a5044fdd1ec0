// Culled painting: a list of many nodes mostly outside the visible clip
// (rotated and scaled ones, shadows reaching in from outside, clipping
// containers outside and half inside, sticky children) paints the same
// pixels with far fewer draw objects; the switch turns culling off.
#include <gtest/gtest.h>

#include <cmath>

#include "apoyo/lista.hpp"
#include "tessuri_compositor/render/cache.hpp"

namespace tessuri_compositor {
namespace {

using namespace prueba;
using tessuri_raster::Scene;

constexpr uint32_t ANCHO = 120, ALTO = 90;

// A 30 × 30 grid of 20-pixel cells spread far past the 120 × 90 image.
Lista lista_dispersa() {
  Lista l;
  size_t raiz = l.abrir({-300, -300, 900, 900});
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j) {
      float x = -300 + 30.0f * i, y = -300 + 30.0f * j;
      int k = i * 30 + j;
      if (k % 7 == 0) {
        // A clipping container whose children reach past its box.
        size_t c = l.abrir({x, y, 20, 20});
        l.n(c).clip_children = true;
        l.n(c).fill = AZUL;
        l.hoja({x - 6, y + 4, 40, 8}).fill = VERDE;
        l.cerrar();
      } else {
        MountedNode& n = l.hoja({x, y, 20, 20});
        n.fill = Color{float(i) / 30, float(j) / 30, 0.5f, 1};
        n.raro().border = Border{NEGRO, 2};
        n.corner_radius = 4;
        if (k % 5 == 0) n.raro().shadow = Shadow{Color{0, 0, 0, 0.5f}, 6, 9, 7, 2};
        if (k % 11 == 0) n.raro().transform = Affine::rotate(0.4) * Affine::scale(1.3);
      }
    }
  l.cerrar();
  l.n(raiz).fill = BLANCO;
  return l;
}

size_t objetos(const Scene& s) { return s.encoding().draw_tags.size(); }

TEST(Culling, ManyNodesOffClipSamePixelsFewerDrawObjects) {
  struct Caso {
    const char* nombre;
    Affine xf;
  };
  for (const Caso& c : std::initializer_list<Caso>{
           {"identity", Affine{}},
           {"panned", Affine::translate(-137.5, 211.25)},
           {"zoomed out", Affine::translate(60, 45) * Affine::scale(0.1)},
           {"zoomed in", Affine::translate(-20, -30) * Affine::scale(3)},
           {"rotated", Affine::translate(60, 45) * Affine::rotate(0.7) * Affine::scale(0.5)},
       }) {
    SCOPED_TRACE(c.nombre);
    Lista l = lista_dispersa();
    // `pintar` itself compares the culled words against the whole paint.
    l.pintar(ANCHO, ALTO, c.xf);
    size_t entera, recortada;
    {
      render::rango::VisibleClip sin(std::nullopt);
      entera = objetos(l.escena(c.xf));
    }
    {
      render::rango::VisibleClip con(tessuri_raster::Rect{0, 0, ANCHO, ALTO});
      recortada = objetos(l.escena(c.xf));
    }
    EXPECT_LE(recortada, entera);
    if (std::string_view(c.nombre) != "zoomed out") {
      EXPECT_LT(recortada * 4, entera) << recortada << " of " << entera;
    }
  }
}

TEST(Culling, SwitchOffPaintsEverything) {
  Lista l = lista_dispersa();
  size_t entera = objetos(l.escena());
  render::rango::VisibleClip con(tessuri_raster::Rect{0, 0, ANCHO, ALTO});
  size_t recortada = objetos(l.escena());
  render::rango::set_culling(false);
  size_t apagada = objetos(l.escena());
  render::rango::set_culling(true);
  EXPECT_LT(recortada, entera);
  EXPECT_EQ(apagada, entera);
}

TEST(Culling, ShadowReachingInFromOutsideIsKept) {
  Lista l;
  l.abrir({0, 0, 40, 40});
  // The box ends 4 px left of the image; its shadow reaches 10 px in.
  l.hoja({-24, 10, 20, 20}).raro().shadow = Shadow{NEGRO, 2, 14, 0, 0};
  l.cerrar();
  auto im = l.pintar(40, 40);
  EXPECT_NE(im.pixel(5, 20), palabra(BLANCO));
}

// A kept fragment painted while half of it was off the visible clip holds
// its whole content: reused after the clip widens, it paints what the
// unculled walk paints.
TEST(Culling, CachedFragmentDoesNotDependOnTheClipItWasPaintedUnder) {
  Lista l;
  l.abrir({0, 0, 200, 100});
  size_t b = l.abrir({10, 10, 60, 40});
  l.n(b).fill = ROJO;
  l.n(b).raro().boundary_key = 1;
  l.hoja({45, 15, 20, 20}).fill = AZUL;  // right of the first clip
  l.cerrar();
  l.hoja({150, 10, 30, 30}).fill = VERDE;  // culled in the first frame
  l.cerrar();
  render::cache::RepaintCache cache;
  auto cuadro = [&](std::optional<tessuri_raster::Rect> clip) {
    render::rango::VisibleClip v(clip);
    Scene s;
    render::cache::paint_cached(s, l.m, l.layout, Lista::ts(), false, 0, false, 0, cache);
    return s;
  };
  Scene primero = cuadro(tessuri_raster::Rect{0, 0, 30, 100});
  EXPECT_EQ(cache.misses, 1u);
  Scene segundo = cuadro(tessuri_raster::Rect{0, 0, 200, 100});
  EXPECT_EQ(cache.hits, 1u);
  auto im = tessuri_raster::rasterizar(segundo, 200, 100, BLANCO);
  auto entera = l.pintar(200, 100);
  ASSERT_TRUE(im.has_value());
  EXPECT_TRUE(im->words == entera.words);
  EXPECT_EQ(im->pixel(55, 25), palabra(AZUL));
  // The first frame left the green leaf out but kept the fragment's blue one.
  auto im0 = tessuri_raster::rasterizar(primero, 200, 100, BLANCO);
  ASSERT_TRUE(im0.has_value());
  EXPECT_EQ(im0->pixel(160, 20), palabra(BLANCO));
  EXPECT_EQ(im0->pixel(55, 25), palabra(AZUL));
}

// Sticky children keep inside their container: a container off the clip
// hides them whatever their shift, one on it shows them.
TEST(Culling, StickyChildrenOfClippingContainers) {
  struct Caso {
    float cx;      // the container's left edge
    bool muestra;  // whether the sticky child shows
  };
  for (const Caso& caso : {Caso{-80, false}, Caso{10, true}, Caso{100, true}}) {
    const float cx = caso.cx;
    SCOPED_TRACE(cx);
    Lista l;
    l.abrir({0, 0, 120, 90});
    size_t c = l.abrir({cx, 10, 50, 60});
    l.n(c).clip_children = true;
    l.n(c).fill = AZUL;
    MountedNode& s = l.hoja({cx + 5, 40, 30, 10});
    s.raro().sticky = Sticky{.top = 0.0f};
    s.fill = ROJO;
    l.cerrar();
    l.cerrar();
    const auto im = l.pintar(ANCHO, ALTO, Affine::translate(0, -20));
    // The child's red, only ever within its own columns and inside its
    // container, whose bottom the pan brings to row 50.
    size_t rojos = 0;
    for (uint32_t y = 0; y < ALTO; ++y)
      for (uint32_t x = 0; x < ANCHO; ++x)
        if (im.pixel(x, y) == palabra(ROJO)) {
          ++rojos;
          EXPECT_GE(float(x), cx + 5) << x << "," << y;
          EXPECT_LT(float(x), cx + 35) << x << "," << y;
          EXPECT_LT(y, 50u) << x << "," << y;
        }
    EXPECT_EQ(rojos > 0, caso.muestra) << rojos << " red pixels";
  }
}

// Wires: a long S-curve chain crossing a 100 × 80 clip, stroked whole and
// through `stroke_visible`: left out when it misses the clip, else whole.
TEST(Culling, StrokeVisibleLeavesOutWhatMissesTheClip) {
  using tessuri_raster::BezPath;
  using tessuri_raster::Point;
  auto cadena = [](double dx, double dy) {
    BezPath p;
    p.move_to({-400 + dx, 40 + dy});
    for (int i = 0; i < 12; ++i) {
      double x = -400 + dx + 80.0 * i;
      p.curve_to({x + 40, 0 + dy}, {x + 40, 80 + dy}, {x + 80, 40 + dy});
    }
    p.line_to({600 + dx, 200 + dy});
    return p;
  };
  tessuri_raster::Stroke solido;
  solido.width = 6;
  tessuri_raster::Stroke inglete = solido;
  inglete.join = tessuri_raster::Join::Miter;
  inglete.miter_limit = 10;
  inglete.start_cap = inglete.end_cap = tessuri_raster::Cap::Square;
  tessuri_raster::Stroke discontinuo = solido;
  discontinuo.dash_pattern = {7, 5};
  struct Caso {
    const char* nombre;
    BezPath camino;
    tessuri_raster::Stroke trazo;
    Affine xf;
    bool pinta;
  };
  for (const Caso& c : std::initializer_list<Caso>{
           {"crossing", cadena(0, 0), solido, Affine{}, true},
           {"crossing, miter", cadena(3.3, 7), inglete, Affine{}, true},
           {"crossing, dashed", cadena(0, 0), discontinuo, Affine{}, true},
           {"crossing, rotated", cadena(0, 0), solido, Affine::translate(50, 40) * Affine::rotate(0.6), true},
           {"far below", cadena(0, 500), solido, Affine{}, false},
           {"scaled away", cadena(0, 0), solido, Affine::translate(2000, 0) * Affine::scale(0.5), false},
       }) {
    SCOPED_TRACE(c.nombre);
    Scene entera, recortada;
    entera.stroke(c.trazo, c.xf, AZUL, std::nullopt, c.camino);
    bool pinto;
    {
      render::rango::VisibleClip v(tessuri_raster::Rect{0, 0, 100, 80});
      pinto = render::rango::stroke_visible(recortada, c.trazo, c.xf, AZUL, std::nullopt, c.camino);
    }
    EXPECT_EQ(pinto, c.pinta);
    EXPECT_EQ(objetos(recortada), c.pinta ? 1u : 0u);
    auto a = tessuri_raster::rasterizar(entera, 100, 80, BLANCO);
    auto b = tessuri_raster::rasterizar(recortada, 100, 80, BLANCO);
    ASSERT_TRUE(a && b);
    int peor = 0, n = 0;
    for (size_t i = 0; i < a->words.size(); ++i)
      for (int sh : {0, 8, 16, 24}) {
        int d = std::abs(int((a->words[i] >> sh) & 0xff) - int((b->words[i] >> sh) & 0xff));
        peor = std::max(peor, d);
        n += d != 0;
      }
    EXPECT_EQ(peor, 0) << n;
    if (c.pinta) {
      EXPECT_EQ(recortada.encoding().path_data, entera.encoding().path_data);
    }
  }
}

}  // namespace
}  // namespace tessuri_compositor
