// A scene drawn again only within the zone where it differs from the scene
// before, over the pixels that scene left, gives the bytes of drawing it
// whole; and the zones are tight: one pixel less on each side leaves stale
// pixels where the shapes that changed have their edges.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "cairo/lienzo.hpp"
#include "cairo/reproductor.hpp"
#include "tessuri_raster/cambios.hpp"
#include "tessuri_raster/escena.hpp"

namespace tessuri_raster {
namespace {

constexpr uint32_t W = 320, H = 240;
constexpr Color FONDO{0.1f, 0.1f, 0.12f, 1};

// What stays put in every case: boxes with shadows, wires, a rotated
// clipped layer and a thin-wire mesh under a rotation.
struct Decorado {
  double caja_x = 40, caja_y = 50;
  Color caja_color{0.8f, 0.3f, 0.2f, 1};
  double cable_y = 120;
  float capa_alpha = 0.7f;
  bool con_capa = true;
  double dentro_x = 150.5;  // a box inside the layer
  double sombra_x = 220;
  bool en_orden = true;  // two overlapping boxes, in one order or the other
  bool cable_extra = false;
  double fino_dx = 0;
  double texto_y = 150.5;  // a line of text that scrolls
};

// Glyphs of a real font: a line across the moving box, whose zone's edges
// cut through glyphs, and a line that moves.
const Blob& fuente() {
  static const Blob b = [] {
    std::ifstream f("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", std::ios::binary);
    return Blob(std::vector<uint8_t>{std::istreambuf_iterator<char>(f), {}});
  }();
  return b;
}

void linea(Scene& s, double x, double y, Color c) {
  std::vector<Glyph> g;
  for (uint32_t i = 0; i < 18; ++i) g.push_back({36 + (i * 7) % 50, float(x + 7.3 * i), float(y)});
  s.draw_glyphs(fuente()).font_size(12).brush(c).draw(Fill::NonZero, g);
}

Scene escena(const Decorado& d) {
  Scene s;
  std::mt19937 g(11);
  std::uniform_real_distribution<double> x(0, W), y(0, H), u(0, 1);
  for (int i = 0; i < 12; ++i) {
    const double cx = x(g), cy = y(g);
    s.draw_blurred_rounded_rect(Affine::translate(cx, cy), Rect{0, 0, 40, 20}, Color{0, 0, 0, 0.4f}, 4, 3);
    s.fill(Fill::NonZero, Affine::translate(cx, cy), Color{float(u(g)), float(u(g)), 0.5f, 1}, std::nullopt,
           RoundedRect{{0, 0, 40, 20}, {4, 4, 4, 4}});
  }
  s.fill(Fill::NonZero, Affine::translate(d.caja_x, d.caja_y), d.caja_color, std::nullopt, Rect{0.3, 0.6, 37.4, 21.7});
  {
    BezPath p;
    p.move_to({10, d.cable_y});
    p.curve_to({90, d.cable_y}, {200, 40}, {300, 60});
    Stroke st;
    st.width = 3.5;
    s.stroke(st, Affine{}, Color{0.2f, 0.9f, 0.4f, 0.8f}, std::nullopt, p);
  }
  // A box inside the layer's clip, and a bar the clip cuts.
  auto dentro = [&] {
    s.fill(Fill::NonZero, Affine::translate(d.dentro_x, 90.25), Color{0.2f, 0.4f, 1, 1}, std::nullopt,
           RoundedRect{{0, 0, 50.3, 40.4}, {8, 8, 8, 8}});
    s.fill(Fill::NonZero, Affine{}, Color{0.9f, 0.9f, 0.9f, 1}, std::nullopt, Rect{100.5, 150.25, 300.5, 158.75});
  };
  if (d.con_capa) {
    s.push_layer({Mix::Multiply, Compose::SrcOver}, d.capa_alpha, Affine::translate(120, 60) * Affine::rotate(0.2),
                 RoundedRect{{0, 0, 140, 110}, {16, 16, 16, 16}});
    dentro();
    s.pop_layer();
  } else {
    dentro();
  }
  s.draw_blurred_rounded_rect(Affine::translate(d.sombra_x, 170), Rect{0, 0, 50, 30}, Color{0, 0, 0, 0.6f}, 5, 6);
  const Color a{1, 1, 0, 0.7f}, b{0, 1, 1, 0.7f};
  const Rect ra{20, 180, 70, 220}, rb{45, 190, 95, 232};
  s.fill(Fill::NonZero, Affine{}, d.en_orden ? a : b, std::nullopt, d.en_orden ? ra : rb);
  s.fill(Fill::NonZero, Affine{}, d.en_orden ? b : a, std::nullopt, d.en_orden ? rb : ra);
  linea(s, 21.7, d.caja_y + 15.5, Color{1, 1, 1, 1});
  linea(s, 160.2, d.texto_y, Color{0.9f, 0.9f, 0.6f, 1});
  if (d.cable_extra) {
    BezPath p;
    p.move_to({150, 200});
    p.curve_to({200, 200}, {230, 150}, {310, 140});
    Stroke st;
    st.width = 1.2;
    s.stroke(st, Affine{}, Color{1, 0.6f, 0.9f, 1}, std::nullopt, p);
  }
  // Thin wires under a rotation: the thin-stroke rasteriser draws them.
  const Affine giro = Affine::translate(W / 2.0, H / 2.0) * Affine::rotate(0.31) * Affine::translate(-(W / 2.0), -(H / 2.0));
  for (int i = 0; i < 40; ++i) {
    BezPath p;
    const Point p0{x(g) + (i == 7 ? d.fino_dx : 0), y(g)}, p1{x(g), y(g)};
    p.move_to(p0);
    p.curve_to({p0.x + 60, p0.y}, {p1.x - 60, p1.y}, p1);
    Stroke st;
    st.width = 0.4 + 1.8 * u(g);
    s.stroke(st, giro, Color{float(u(g)), 0.8f, float(u(g)), 1}, std::nullopt, p);
  }
  return s;
}

struct Resultado {
  tessuri_hal::Zona zona;
  size_t distintos = 0;  // bytes that differ from the whole replay's
};

// `antes` drawn whole, then `despues` drawn only within the zone where they
// differ (cut by `encoger` pixels on each side), in `bandas` bands.
Resultado por_zona(const Scene& antes, const Scene& despues, uint32_t bandas, uint32_t encoger = 0) {
  cairo::Reproductor rep;
  cairo::Lienzo l, entero;
  EXPECT_TRUE(l.preparar(W, H));
  EXPECT_TRUE(entero.preparar(W, H));
  EXPECT_TRUE(rep.reproducir_en_bandas(antes.encoding(), l.superficie(), bandas, FONDO).has_value());
  cambios::Resumen ra, rd;
  cambios::resumir(antes.encoding(), W, H, ra);
  cambios::resumir(despues.encoding(), W, H, rd);
  Resultado r;
  r.zona = cambios::zona_cambiada(ra, rd);
  tessuri_hal::Zona z = r.zona;
  if (encoger && !z.vacia()) {
    z = {z.x0 + encoger, z.y0 + encoger, z.x1 - encoger, z.y1 - encoger};
  }
  if (!z.vacia()) {
    EXPECT_TRUE(rep.reproducir_en_bandas(despues.encoding(), l.superficie(), bandas, FONDO, z).has_value());
  }
  cairo::Reproductor otro;
  EXPECT_TRUE(otro.reproducir_en_bandas(despues.encoding(), entero.superficie(), 1, FONDO).has_value());
  auto pa = l.pixeles(), pb = entero.pixeles();
  for (size_t i = 0; i < pa.size(); ++i) r.distintos += pa[i] != pb[i];
  return r;
}

struct Caso {
  std::string nombre;
  std::function<void(Decorado&)> cambio;
  uint64_t area_maxima;  // the zone stays about the shapes that changed
  // Whether the changed shapes have ink in the zone's edge pixels (fills
  // with edges between pixels): then a pixel less must show.
  bool justa = false;
};

const std::vector<Caso>& casos() {
  static const std::vector<Caso> c = {
      {"una caja se mueve", [](Decorado& d) { d.caja_x += 7.4; }, 46 * 24, true},
      {"una caja cambia de color", [](Decorado& d) { d.caja_color = {0.1f, 0.9f, 0.9f, 1}; }, 39 * 24, true},
      {"un cable se mueve", [](Decorado& d) { d.cable_y += 9; }, 300 * 100},
      {"lo de dentro de una capa se mueve", [](Decorado& d) { d.dentro_x += 5; }, 58 * 56, true},
      {"la capa cambia de alfa", [](Decorado& d) { d.capa_alpha = 0.4f; }, 170 * 145},
      {"la capa desaparece y su contenido queda", [](Decorado& d) { d.con_capa = false; }, 210 * 150},
      {"una sombra se mueve", [](Decorado& d) { d.sombra_x -= 11; }, 110 * 70},
      {"dos cajas cambian de orden", [](Decorado& d) { d.en_orden = false; }, 76 * 53},
      {"llega un cable", [](Decorado& d) { d.cable_extra = true; }, 165 * 65},
      {"un cable fino se mueve", [](Decorado& d) { d.fino_dx = 4; }, 320 * 240},
      {"una línea de texto baja", [](Decorado& d) { d.texto_y += 13.5; }, 240 * 150},
  };
  return c;
}

TEST(Cambios, LoDibujadoEnLaZonaDaLosBytesDelCuadroEntero) {
  ASSERT_GT(fuente().size(), 10000u) << "the font";
  const Scene antes = escena({});
  for (const Caso& c : casos()) {
    Decorado d;
    c.cambio(d);
    const Scene despues = escena(d);
    for (uint32_t bandas : {1u, 3u}) {
      SCOPED_TRACE(c.nombre + ", " + std::to_string(bandas) + " bandas");
      const Resultado r = por_zona(antes, despues, bandas);
      EXPECT_FALSE(r.zona.vacia());
      EXPECT_LE(r.zona.area(), c.area_maxima);
      EXPECT_EQ(r.distintos, 0u);
    }
  }
}

TEST(Cambios, UnPixelMenosEnCadaLadoDejaPixelesViejos) {
  const Scene antes = escena({});
  int justas = 0;
  for (const Caso& c : casos()) {
    if (!c.justa) continue;
    ++justas;
    Decorado d;
    c.cambio(d);
    SCOPED_TRACE(c.nombre);
    EXPECT_GT(por_zona(antes, escena(d), 3, 1).distintos, 0u);
  }
  EXPECT_EQ(justas, 3);
}

TEST(Cambios, LaMismaEscenaNoCambiaNada) {
  cambios::Resumen a, b;
  cambios::resumir(escena({}).encoding(), W, H, a);
  cambios::resumir(escena({}).encoding(), W, H, b);
  EXPECT_TRUE(cambios::zona_cambiada(a, b).vacia());
  cambios::resumir(escena({}).encoding(), W, H + 1, b);
  EXPECT_EQ(cambios::zona_cambiada(a, b), tessuri_hal::Zona::entera(W, H + 1)) << "another size is all new";
}

// Two changes far apart give the zone about both, found past the objects
// that stay between them; a change on every object gives the whole box of
// what they draw.
TEST(Cambios, DosCambiosLejanosYUnCambioDeTodo) {
  const Scene antes = escena({});
  Decorado d;
  d.caja_color = {0, 0, 1, 1};
  d.sombra_x -= 3;
  const Resultado r = por_zona(antes, escena(d), 3);
  EXPECT_EQ(r.distintos, 0u);
  cambios::Resumen a, b;
  cambios::resumir(antes.encoding(), W, H, a);
  Scene movida;
  movida.append(antes, Affine::translate(2, 0));
  cambios::resumir(movida.encoding(), W, H, b);
  EXPECT_GT(cambios::zona_cambiada(a, b).area(), uint64_t(W) * H * 9 / 10);
}

}  // namespace
}  // namespace tessuri_raster
