// The replay cut into horizontal bands on threads gives the bytes of the
// one-thread replay, a zone's replay differs from the full frame's only
// along outlines that cross its sides, and the renderer picks one band for
// small scenes or when told to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "cairo/lienzo.hpp"
#include "cairo/reproductor.hpp"
#include "tessuri_hal/hal.hpp"
#include "tessuri_hal/window.hpp"
#include "tessuri_raster/renderer.hpp"

namespace tessuri_raster {
namespace {

// Wires (stroked cubics of many widths) over rounded boxes, some rotated,
// inside clipped and blended layers, with blurred shadows: every shape
// crosses some band edge somewhere. Sharp zigzags with long miters and
// square caps, under scaled and sheared transforms, end just above or below
// band edges, where a band that left out a draw reaching into its rows
// would lose pixels.
Scene escena_de_cables(uint32_t w, uint32_t h, int cables) {
  std::mt19937 g(47);
  std::uniform_real_distribution<double> x(-20, w + 20), y(-20, h + 20), u(0, 1);
  Scene s;
  for (int i = 0; i < 40; ++i) {
    double cx = x(g), cy = y(g);
    s.draw_blurred_rounded_rect(Affine::translate(cx, cy), Rect{0, 0, 60, 30}, Color{0, 0, 0, 0.4}, 6, 4);
    s.fill(Fill::NonZero, Affine::translate(cx, cy) * Affine::rotate(u(g) * 0.5),
           Color{float(u(g)), float(u(g)), float(u(g)), 1}, std::nullopt,
           RoundedRect{{0, 0, 60, 30}, {6, 6, 6, 6}});
  }
  s.push_layer({Mix::Multiply, Compose::SrcOver}, 0.8f, Affine{}, RoundedRect{{10, 13.5, w - 10.0, h - 7.3}, {20, 20, 20, 20}});
  for (int i = 0; i < cables; ++i) {
    BezPath p;
    Point a{x(g), y(g)}, b{x(g), y(g)};
    p.move_to(a);
    p.curve_to({a.x + 80, a.y}, {b.x - 80, b.y}, b);
    Stroke st;
    st.width = 0.5 + 4 * u(g);
    s.stroke(st, Affine{}, Color{float(u(g)), float(u(g)), 1, float(0.5 + 0.5 * u(g))}, std::nullopt, p);
  }
  s.pop_layer();
  for (int i = 0; i < 60; ++i) {
    BezPath p;
    const double x0 = x(g), fila = double(h) * (1 + i % 7) / 8 + (u(g) - 0.5) * 24;
    p.move_to({x0, fila - 6});
    for (int k = 1; k <= 4; ++k) p.line_to({x0 + 6 * k, fila - 6 + (k % 2) * 4});
    Stroke st;
    st.width = 1 + 5 * u(g);
    st.join = i % 2 ? Join::Miter : Join::Round;
    st.miter_limit = 12;
    st.start_cap = st.end_cap = Cap::Square;
    const double e = 0.5 + 2 * u(g);
    const Affine xf{{e, 0.3 * (u(g) - 0.5), 0.6 * (u(g) - 0.5), e, 0, 0}};
    s.stroke(st, Affine::translate(x0, fila) * xf * Affine::translate(-x0, -fila), Color{1, float(u(g)), 0.2f, 1},
             std::nullopt, p);
  }
  s.push_layer({}, 0.5f, Affine::rotate(0.3), Rect{40, 40, 200, 120});
  s.fill(Fill::NonZero, Affine{}, Color{1, 0.5f, 0, 1}, std::nullopt, Rect{0, 0, double(w), double(h)});
  s.pop_layer();
  return s;
}

// The largest difference of one byte between the one-thread replay of `s`
// and its replay in `bandas` bands, over a W×H target; the band threads
// made beforehand for `preparadas` bands when that is not 0.
int peor_diferencia(const Scene& s, uint32_t W, uint32_t H, uint32_t bandas, uint32_t preparadas = 0) {
  cairo::Lienzo uno, b;
  EXPECT_TRUE(uno.preparar(W, H, Color{0.1f, 0.1f, 0.1f, 1}));
  EXPECT_TRUE(b.preparar(W, H, Color{0.1f, 0.1f, 0.1f, 1}));
  cairo::Reproductor rep;
  if (preparadas != 0) rep.preparar_bandas(preparadas);
  EXPECT_TRUE(rep.reproducir(s.encoding(), uno.superficie()).has_value());
  EXPECT_TRUE(rep.reproducir_en_bandas(s.encoding(), b.superficie(), bandas).has_value());
  auto pa = uno.pixeles(), pb = b.pixeles();
  EXPECT_EQ(pa.size(), pb.size());
  int peor = 0;
  for (size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) peor = std::max(peor, std::abs(int(pa[i]) - int(pb[i])));
  return peor;
}

TEST(Bandas, SameBytesAsTheOneThreadReplay) {
  const uint32_t W = 320, H = 240;
  Scene s = escena_de_cables(W, H, 300);
  // Bands of 30 rows and more (the renderer keeps at least 64) give the same
  // bytes; bands of one row may round an antialiased edge one step apart.
  struct Caso {
    uint32_t bandas;
    int tolerancia;
  };
  for (auto [bandas, tolerancia] : std::initializer_list<Caso>{{2, 0}, {3, 0}, {5, 0}, {8, 0}, {240, 1}})
    EXPECT_LE(peor_diferencia(s, W, H, bandas), tolerancia) << bandas << " bandas";
}

// Thin round-capped wires (0.3 to 3 device pixels, drawn by the thin-stroke
// rasteriser) under a rotating similarity, some semi-transparent, some
// inside a clipped layer, crossing every band edge.
TEST(Bandas, ThinWiresUnderARotationGiveTheSameBytes) {
  const uint32_t W = 320, H = 240;
  std::mt19937 g(7);
  std::uniform_real_distribution<double> x(-40, W + 40), y(-40, H + 40), u(0, 1);
  const double escala = 1.25;
  const Affine xf = Affine::translate(W / 2.0, H / 2.0) * Affine::rotate(0.43) * Affine::scale(escala) *
                    Affine::translate(-(W / 2.0), -(H / 2.0));
  Scene s;
  auto cables = [&](int n) {
    for (int i = 0; i < n; ++i) {
      BezPath p;
      Point a{x(g), y(g)}, b{x(g), y(g)};
      p.move_to(a);
      p.curve_to({a.x + 70, a.y}, {b.x - 70, b.y}, b);
      Stroke st;
      st.width = (0.3 + 2.7 * u(g)) / escala;
      const float alfa = i % 3 ? 1.0f : float(0.3 + 0.6 * u(g));
      s.stroke(st, xf, Color{float(u(g)), float(u(g)), float(u(g)), alfa}, std::nullopt, p);
    }
  };
  cables(150);
  s.push_layer({}, 1.0f, Affine{}, Rect{31, 47, 277, 203});
  cables(150);
  s.pop_layer();
  for (uint32_t bandas : {2u, 3u, 5u, 8u}) EXPECT_EQ(peor_diferencia(s, W, H, bandas), 0) << bandas << " bandas";
  // Threads made before the first replay, for as many bands, more or fewer.
  for (auto [bandas, preparadas] : std::initializer_list<std::pair<uint32_t, uint32_t>>{{8, 8}, {3, 8}, {8, 2}})
    EXPECT_EQ(peor_diferencia(s, W, H, bandas, preparadas), 0) << bandas << " bands, " << preparadas << " prepared";
}

// A replay that clears its rows itself, band by band, over an image that
// held something else, gives the bytes of clearing the image first.
TEST(Bandas, ABackgroundClearedByTheBandsGivesTheClearedImagesBytes) {
  const uint32_t W = 320, H = 240;
  const Scene s = escena_de_cables(W, H, 120);
  const Color fondo{0.1f, 0.2f, 0.3f, 0.9f};
  cairo::Lienzo uno;
  ASSERT_TRUE(uno.preparar(W, H, fondo));
  cairo::Reproductor rep;
  ASSERT_TRUE(rep.reproducir(s.encoding(), uno.superficie()).has_value());
  const auto pa = uno.pixeles();
  for (uint32_t bandas : {1u, 3u, 8u}) {
    cairo::Lienzo b;
    ASSERT_TRUE(b.preparar(W, H, Color{1, 0, 1, 1}));  // what the last frame left
    ASSERT_TRUE(b.preparar(W, H));
    ASSERT_TRUE(rep.reproducir_en_bandas(s.encoding(), b.superficie(), bandas, fondo).has_value());
    const auto pb = b.pixeles();
    EXPECT_TRUE(std::equal(pa.begin(), pa.end(), pb.begin(), pb.end())) << bandas << " bands";
  }
}

// Thin wires crowded into a few rows (most of them short, a few crossing
// everything), drawn over a zone as one band whose rows the idle threads
// share out in strips cut where the wires crowd, and as whole bands: the
// bytes of the one-thread replay of the same zone.
TEST(Bandas, WiresCrowdedInAFewRowsGiveTheSameBytesHoweverTheirRowsAreCut) {
  const uint32_t W = 320, H = 480;
  std::mt19937 g(23);
  std::uniform_real_distribution<double> u(0, 1);
  Scene s;
  for (int i = 0; i < 400; ++i) {
    BezPath p;
    const bool largo = i % 16 == 0;
    const double fila = i % 3 ? 150 + 20 * u(g) : 330 + 6 * u(g);
    const Point a{u(g) * W, largo ? -10 : fila}, b{u(g) * W, largo ? H + 10.0 : fila + 30 * u(g)};
    p.move_to(a);
    p.curve_to({a.x + 60, a.y}, {b.x - 60, b.y}, b);
    Stroke st;
    st.width = 0.5 + 2.5 * u(g);
    s.stroke(st, Affine{}, Color{float(u(g)), float(u(g)), 1, i % 4 ? 1.0f : 0.6f}, std::nullopt, p);
  }
  // The one-thread replay of the whole image, inside the zone; its
  // background outside.
  const tessuri_hal::Zona zona{13, 21, 301, 467};
  const Color fondo{0.1f, 0.1f, 0.1f, 1};
  cairo::Lienzo uno, vacio;
  ASSERT_TRUE(uno.preparar(W, H, fondo));
  ASSERT_TRUE(vacio.preparar(W, H, fondo));
  cairo::Reproductor solo;
  ASSERT_TRUE(solo.reproducir(s.encoding(), uno.superficie()).has_value());
  for (auto [bandas, preparadas] : std::initializer_list<std::pair<uint32_t, uint32_t>>{{1, 8}, {1, 3}, {2, 8}, {3, 4}}) {
    cairo::Lienzo b;
    ASSERT_TRUE(b.preparar(W, H, fondo));
    cairo::Reproductor rep;
    rep.preparar_bandas(preparadas);
    ASSERT_TRUE(rep.reproducir_en_bandas(s.encoding(), b.superficie(), bandas, std::nullopt, zona).has_value());
    int distintos = 0;
    for (uint32_t y = 0; y < H; ++y)
      for (uint32_t x = 0; x < W; ++x) {
        const bool dentro = x >= zona.x0 && x < zona.x1 && y >= zona.y0 && y < zona.y1;
        distintos += b.pixel(x, y) != (dentro ? uno : vacio).pixel(x, y);
      }
    EXPECT_EQ(distintos, 0) << bandas << " bands, " << preparadas << " prepared";
  }
}

std::vector<uint8_t> leer(const char* ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Lines of text, filled and stroked, small and large, upright, slanted and
// rotated, their baselines just above and below band edges, added to `s`.
void lineas_de_texto(Scene& s, const Blob& blob, uint32_t W, uint32_t H) {
  std::mt19937 g(11);
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < 48; ++i) {
    std::vector<Glyph> glifos;
    for (int k = 0; k < 12; ++k) glifos.push_back({uint32_t(36 + (i * 7 + k * 5) % 60), float(10 * k), 0});
    const double fila = double(H) * (1 + i % 7) / 8 + (u(g) - 0.5) * 30;
    const float tam = float(6 + 40 * u(g) * u(g));
    const Affine t = Affine::translate(u(g) * W * 0.7, fila) *
                     (i % 3 == 0 ? Affine::rotate((u(g) - 0.5) * 1.2) : Affine{{1, 0, 0.3 * (u(g) - 0.5), 1, 0, 0}});
    Stroke trazo;
    trazo.width = 0.5 + 2 * u(g);
    s.draw_glyphs(blob).font_size(tam).transform(t).brush(Color{float(u(g)), 0.8f, 1, 1}).draw(
        i % 4 == 0 ? Style{trazo} : Style{Fill::NonZero}, glifos);
  }
}

// A band that left out a run whose outlines reach into its rows would lose
// pixels.
TEST(Bandas, GlyphRunsAcrossBandEdgesGiveTheSameBytes) {
  const uint32_t W = 320, H = 240;
  auto fuente = leer("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf");
  ASSERT_FALSE(fuente.empty());
  const Blob blob(fuente);
  Scene s;
  lineas_de_texto(s, blob, W, H);
  for (uint32_t bandas : {2u, 3u, 5u, 8u}) EXPECT_EQ(peor_diferencia(s, W, H, bandas), 0) << bandas << " bandas";
}

// A zone narrower than the target (what changed: a side panel, one line)
// leaves out the draws beside it as a band leaves out those above and
// below. Cairo's antialiased edges depend a little on the columns an image
// starts at, so the bytes to meet are those of one replay of the whole
// scene, leaving nothing out, into an image of the zone's own columns and
// rows placed where the zone is; zones cut through boxes, zigzags, wires,
// layers and text.
TEST(Bandas, DrawsBesideANarrowZoneAreLeftOutWithoutLosingAPixel) {
  const uint32_t W = 320, H = 240;
  auto fuente = leer("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf");
  ASSERT_FALSE(fuente.empty());
  const Blob blob(fuente);
  Scene s = escena_de_cables(W, H, 200);
  lineas_de_texto(s, blob, W, H);
  const Color fondo{0.1f, 0.1f, 0.1f, 1};
  const tessuri_hal::Zona zonas[] = {{150, 0, 171, H}, {0, 0, 7, H}, {311, 0, W, H}, {97, 50, 133, 190}, {240, 10, 320, 30}};
  for (const tessuri_hal::Zona& zona : zonas) {
    cairo::Lienzo solo;
    ASSERT_TRUE(solo.preparar(zona.ancho(), zona.alto(), fondo));
    cairo_surface_set_device_offset(solo.superficie(), -double(zona.x0), -double(zona.y0));
    cairo::Reproductor uno;
    ASSERT_TRUE(uno.reproducir(s.encoding(), solo.superficie()).has_value());
    for (uint32_t bandas : {1u, 3u}) {
      cairo::Lienzo b;
      ASSERT_TRUE(b.preparar(W, H, fondo));
      cairo::Reproductor rep;
      ASSERT_TRUE(rep.reproducir_en_bandas(s.encoding(), b.superficie(), bandas, std::nullopt, zona).has_value());
      int distintos = 0;
      for (uint32_t y = zona.y0; y < zona.y1; ++y)
        for (uint32_t x = zona.x0; x < zona.x1; ++x) distintos += b.pixel(x, y) != solo.pixel(x - zona.x0, y - zona.y0);
      EXPECT_EQ(distintos, 0) << "zona x " << zona.x0 << "-" << zona.x1 << " y " << zona.y0 << "-" << zona.y1 << ", "
                              << bandas << " bands";
    }
  }
}

// A scene of straight-edged outlines that keeps every outline's edges, in
// device pixels, so a test knows where antialiased pixels can be.
class EscenaDeBordes {
 public:
  struct Borde {
    Point a, b;
    int contorno;  // edges of one outline share it
  };

  // A filled polygon.
  void poligono(const std::vector<Point>& p, Color c) {
    BezPath camino;
    camino.move_to(p[0]);
    for (size_t i = 1; i < p.size(); ++i) camino.line_to(p[i]);
    camino.close_path();
    s.fill(Fill::NonZero, Affine{}, c, std::nullopt, camino);
    bordes_de(p);
  }
  // A segment stroked `ancho` wide with butt caps: the outline of a
  // rectangle along it.
  void segmento(Point a, Point b, double ancho, Color c) {
    const double l = std::hypot(b.x - a.x, b.y - a.y);
    if (l < 1) return;
    BezPath camino;
    camino.move_to(a);
    camino.line_to(b);
    Stroke st;
    st.width = ancho;
    st.join = Join::Miter;
    st.start_cap = st.end_cap = Cap::Butt;
    s.stroke(st, Affine{}, c, std::nullopt, camino);
    const double nx = -(b.y - a.y) / l * ancho / 2, ny = (b.x - a.x) / l * ancho / 2;
    bordes_de({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
  }
  // A layer clipped to `r`, whose clip is an outline of its own.
  void abrir_capa(BlendMode modo, float alfa, const Rect& r) {
    s.push_layer(modo, alfa, Affine{}, r);
    bordes_de({{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}});
  }
  void cerrar_capa() { s.pop_layer(); }

  const std::vector<Borde>& bordes() const { return bordes_; }

  Scene s;

 private:
  void bordes_de(const std::vector<Point>& p) {
    ++contornos_;
    for (size_t i = 0; i < p.size(); ++i) bordes_.push_back({p[i], p[(i + 1) % p.size()], contornos_});
  }
  std::vector<Borde> bordes_;
  int contornos_ = 0;
};

// Turned rectangles and thick segments, some translucent, under and inside a
// clipped multiply layer; and for the zone, a thick segment just outside
// each of its sides that reaches into it.
EscenaDeBordes escena_de_bordes(uint32_t W, uint32_t H, const tessuri_hal::Zona& zona) {
  std::mt19937 g(91);
  std::uniform_real_distribution<double> x(-30, W + 30), y(-30, H + 30), u(0, 1);
  EscenaDeBordes e;
  auto color = [&] { return Color{float(u(g)), float(u(g)), float(u(g)), u(g) < 0.3 ? 0.6f : 1.0f}; };
  auto rectangulo_girado = [&] {
    const Point c{x(g), y(g)};
    const double a = 10 + 70 * u(g), b = 5 + 40 * u(g), t = u(g) * 3.2;
    const double ca = std::cos(t), sa = std::sin(t);
    std::vector<Point> p;
    for (auto [i, j] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
      p.push_back({c.x + ca * a * i - sa * b * j, c.y + sa * a * i + ca * b * j});
    e.poligono(p, color());
  };
  auto segmento = [&] {
    const Point a{x(g), y(g)}, b{x(g), y(g)};
    e.segmento(a, b, 4 + 6 * u(g), color());
  };
  for (int i = 0; i < 40; ++i) rectangulo_girado();
  for (int i = 0; i < 30; ++i) segmento();
  e.abrir_capa({Mix::Multiply, Compose::SrcOver}, 0.8f, Rect{23.5, 17.25, W - 31.75, H - 12.5});
  for (int i = 0; i < 30; ++i) rectangulo_girado();
  for (int i = 0; i < 20; ++i) segmento();
  e.cerrar_capa();
  // Centred 2.5 pixels outside a side and 9 wide: 2 pixels inside.
  for (const double lado : {zona.x0 - 2.5, zona.x1 + 2.5})
    e.segmento({lado, zona.y0 + 3.0}, {lado, zona.y1 - 3.0}, 9, Color{1, 1, 0.2f, 1});
  return e;
}

// The distance from the centre of pixel (x, y) to the edge.
double distancia(const EscenaDeBordes::Borde& b, uint32_t x, uint32_t y) {
  const double px = x + 0.5, py = y + 0.5, dx = b.b.x - b.a.x, dy = b.b.y - b.a.y;
  const double l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((px - b.a.x) * dx + (py - b.a.y) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(px - (b.a.x + t * dx), py - (b.a.y + t * dy));
}

// Whether the edge crosses the vertical side x = lado between rows y0 and y1.
bool cruza_el_lado(const EscenaDeBordes::Borde& b, double lado, double y0, double y1) {
  if ((b.a.x - lado) * (b.b.x - lado) >= 0) return false;
  const double y = b.a.y + (lado - b.a.x) / (b.b.x - b.a.x) * (b.b.y - b.a.y);
  return y >= y0 && y <= y1;
}

// The largest difference of one channel between two premultiplied words.
int diferencia(uint32_t a, uint32_t b) {
  int peor = 0;
  for (int sh = 0; sh < 32; sh += 8) peor = std::max(peor, std::abs(int((a >> sh) & 0xff) - int((b >> sh) & 0xff)));
  return peor;
}

// A zone is drawn into an image of its own columns, and Cairo's antialiased
// coverage along every edge of an outline that crosses the image's left or
// right side comes out a little different: not only along the edges that
// cross it, and by up to 17 a channel for each such edge near a pixel (the
// most seen over 240 random scenes of this kind; 17 is 255 / 15). So
// against the same rectangle of the full frame, only pixels within one
// pixel of an edge of an outline that crosses the zone's left or right
// side may differ, by at most 17 for each such edge; every other pixel is
// the full frame's, the strips that draws beside the zone reach into
// included.
TEST(Bandas, UnaZonaDifiereDelCuadroEnteroSoloJuntoALosContornosQueCruzanSusLados) {
  constexpr int PASO = 17;  // per edge near the pixel
  const uint32_t W = 320, H = 240;
  const Color fondo{0.1f, 0.1f, 0.1f, 1};
  const tessuri_hal::Zona zonas[] = {{150, 0, 171, H}, {0, 0, 7, H},      {311, 0, W, H},
                                     {97, 50, 133, 190}, {241, 10, 320, 30}, {33, 0, 290, H}};
  for (const tessuri_hal::Zona& zona : zonas) {
    const EscenaDeBordes e = escena_de_bordes(W, H, zona);
    std::set<int> cruzan;
    for (const auto& b : e.bordes())
      if (cruza_el_lado(b, zona.x0, zona.y0, zona.y1) || cruza_el_lado(b, zona.x1, zona.y0, zona.y1))
        cruzan.insert(b.contorno);
    cairo::Lienzo entero, b;
    ASSERT_TRUE(entero.preparar(W, H, fondo));
    ASSERT_TRUE(b.preparar(W, H, fondo));
    cairo::Reproductor uno, rep;
    ASSERT_TRUE(uno.reproducir(e.s.encoding(), entero.superficie()).has_value());
    ASSERT_TRUE(rep.reproducir_en_bandas(e.s.encoding(), b.superficie(), 1, std::nullopt, zona).has_value());
    int fallos = 0;
    for (uint32_t y = zona.y0; y < zona.y1; ++y)
      for (uint32_t x = zona.x0; x < zona.x1; ++x) {
        const int d = diferencia(b.pixel(x, y), entero.pixel(x, y));
        if (d == 0) continue;
        int cerca = 0;
        for (const auto& borde : e.bordes()) cerca += cruzan.contains(borde.contorno) && distancia(borde, x, y) <= 1.0;
        if (d <= PASO * cerca) continue;
        if (++fallos <= 3)
          ADD_FAILURE() << "zona x " << zona.x0 << "-" << zona.x1 << " y " << zona.y0 << "-" << zona.y1 << ": (" << x
                        << ", " << y << ") differs by " << d << " with " << cerca << " crossing edges near";
      }
    EXPECT_EQ(fallos, 0) << "zona x " << zona.x0 << "-" << zona.x1 << " y " << zona.y0 << "-" << zona.y1;
  }
}

TEST(Bandas, RendererChoosesOneBandForSmallScenesOrWhenSwitchedOff) {
  auto hal = tessuri_hal::block_on(tessuri_hal::Hal::new_con_display(tessuri_hal::FakeWindow::create()));
  ASSERT_TRUE(hal.has_value());
  auto r = Renderer::create(*hal);
  ASSERT_TRUE(r.has_value());
  struct Caso {
    uint32_t pedidas;
    size_t objetos;
    uint32_t w, h, esperadas;
  };
  for (const Caso& c : std::initializer_list<Caso>{
           {1, 5000, 1280, 800, 1},   // switched off
           {4, 5000, 1280, 800, 4},   // asked for
           {8, 5000, 1280, 100, 1},   // too few rows for two bands
           {8, 5000, 1280, 200, 3},   // at least 64 rows a band
           {0, 10, 1280, 800, 1},     // few draw objects
           {0, 5000, 100, 100, 1},    // small target
       }) {
    r->set_bands(c.pedidas);
    EXPECT_EQ(r->bands_for(c.objetos, c.w, c.h), c.esperadas) << c.pedidas << " " << c.objetos << " " << c.h;
  }
  r->set_bands(0);
  uint32_t n = r->bands_for(5000, 1280, 800);
  EXPECT_GE(n, 1u);
  EXPECT_LE(n, 8u);
}

}  // namespace
}  // namespace tessuri_raster
