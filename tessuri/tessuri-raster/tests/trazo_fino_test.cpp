// The thin-stroke rasteriser against coverage computed here from the
// geometry: straight strips, round caps and S-shaped wires; the same bytes
// whatever rows or columns a lamina covers; overlapping pieces composited
// once; and the replay handing it only the strokes it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <numbers>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "apoyo/pixeles.hpp"
#include "cairo/trazo_fino.hpp"

namespace tessuri_raster {
namespace {

using cairo::Lamina;
using cairo::TrazoFino;
using prueba::CercaDe;
using prueba::cobertura;

constexpr double PI = std::numbers::pi;

// A w × h ARGB32 image in memory, cleared to one word.
struct Imagen {
  int ancho, alto;
  std::vector<uint32_t> px;
  Imagen(int w, int h, uint32_t fondo = 0) : ancho(w), alto(h), px(size_t(w) * size_t(h), fondo) {}
  Lamina lamina() { return trozo(0, 0, ancho, alto); }
  // The lamina of columns x0..x0+w−1 and rows y0..y0+h−1.
  Lamina trozo(int x0, int y0, int w, int h) {
    return Lamina{reinterpret_cast<uint8_t*>(px.data() + size_t(y0) * size_t(ancho) + size_t(x0)),
                  ancho * 4, x0, y0, w, h};
  }
  uint32_t en(int x, int y) const { return px[size_t(y) * size_t(ancho) + size_t(x)]; }
  // Opaque white over transparent black: each byte is the coverage.
  double cubierto(int x, int y) const { return (en(x, y) >> 24) / 255.0; }
  double total() const {
    double s = 0;
    for (int y = 0; y < alto; ++y)
      for (int x = 0; x < ancho; ++x) s += cubierto(x, y);
    return s;
  }
};

double distancia_a_segmento(double x, double y, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(x - a.x - t * dx, y - a.y - t * dy);
}

Point bezier(Point a, Point b, Point c, Point d, double t) {
  const double s = 1 - t;
  return {s * s * s * a.x + 3 * s * s * t * b.x + 3 * s * t * t * c.x + t * t * t * d.x,
          s * s * s * a.y + 3 * s * s * t * b.y + 3 * s * t * t * c.y + t * t * t * d.y};
}

// The true curve sampled densely enough that its chords stray from it by
// far less than a sample of the supersampling grid.
std::vector<Point> muestras(Point a, Point b, Point c, Point d, int n = 4000) {
  std::vector<Point> p;
  for (int i = 0; i <= n; ++i) p.push_back(bezier(a, b, c, d, double(i) / n));
  return p;
}

// The points within `medio` of a polyline; each pixel's samples look only
// at the chords that come near the pixel.
struct Franja {
  std::vector<Point> linea;
  double medio;
  // Exact coverage of pixel (x, y) by n × n samples.
  double en(int x, int y, int n) const {
    const double cx = x + 0.5, cy = y + 0.5, alcance = medio + 0.75;
    std::vector<std::pair<Point, Point>> cerca;
    for (size_t i = 0; i + 1 < linea.size(); ++i)
      if (distancia_a_segmento(cx, cy, linea[i], linea[i + 1]) <= alcance) cerca.push_back({linea[i], linea[i + 1]});
    if (cerca.empty()) return 0;
    return cobertura(
        [&](double sx, double sy) {
          for (auto& [a, b] : cerca)
            if (distancia_a_segmento(sx, sy, a, b) <= medio) return true;
          return false;
        },
        x, y, n);
  }
};

// The exact area of pixel (x, y)'s square within `medio` of the line
// through a along the unit direction u: the square clipped by the strip's
// two edges.
double area_en_franja(int x, int y, Point a, double ux, double uy, double medio) {
  std::vector<Point> pol{{double(x), double(y)}, {x + 1.0, double(y)}, {x + 1.0, y + 1.0}, {double(x), y + 1.0}};
  auto recortar = [&](double lado) {  // keeps lado · perp(p) <= medio
    std::vector<Point> fuera;
    auto f = [&](Point p) { return lado * ((p.x - a.x) * uy - (p.y - a.y) * ux) - medio; };
    for (size_t i = 0; i < pol.size(); ++i) {
      const Point p = pol[i], q = pol[(i + 1) % pol.size()];
      const double fp = f(p), fq = f(q);
      if (fp <= 0) fuera.push_back(p);
      if ((fp < 0) != (fq < 0) && fp != fq) {
        const double t = fp / (fp - fq);
        fuera.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
      }
    }
    pol = fuera;
  };
  recortar(1), recortar(-1);
  double area = 0;
  for (size_t i = 0; i < pol.size(); ++i) {
    const Point p = pol[i], q = pol[(i + 1) % pol.size()];
    area += p.x * q.y - q.x * p.y;
  }
  return std::abs(area) / 2;
}

void linea_recta(Imagen& im, double ancho, Point a, Point b) {
  TrazoFino t;
  t.empezar(ancho, im.lamina());
  t.mover(a);
  t.linea(b);
  t.pintar(1, 1, 1, 1);
}

// Straight strokes, 40 px long, across a 56 × 56 image at many angles.
// Beside the body the strip's area is exact; about the caps the strip
// turning to face the end covers more than the disc (up to 46 levels of a
// pixel, about 0.13 px² too much per end for every width), so the caps get a
// looser bound and the strokes are long enough for their total to stay
// within 2 % (1.7 % at worst, for the thinnest).
TEST(TrazoFino, StraightStrokesCoverTheirExactArea) {
  for (double ancho : {0.4, 1.0, 1.6, 3.2})
    for (double grados : {0.0, 10.0, 30.0, 45.0, 80.0, 90.0}) {
      const double ang = grados * PI / 180, ux = std::cos(ang), uy = std::sin(ang);
      // Off the pixel grid, so that edges fall inside pixels.
      const Point c{28.3, 27.7}, a{c.x - 20 * ux, c.y - 20 * uy}, b{c.x + 20 * ux, c.y + 20 * uy};
      Imagen im(56, 56);
      linea_recta(im, ancho, a, b);
      const Franja exacta{{a, b}, ancho / 2};
      for (int y = 0; y < im.alto; ++y)
        for (int x = 0; x < im.ancho; ++x) {
          const double along = (x + 0.5 - a.x) * ux + (y + 0.5 - a.y) * uy;
          const bool cuerpo = along > ancho + 2 && along < 40 - ancho - 2;
          const int tiene = int(im.en(x, y) >> 24);
          const double exacto = cuerpo ? area_en_franja(x, y, a, ux, uy, ancho / 2) : exacta.en(x, y, 32);
          const int debe = int(std::lround(exacto * 255));
          const int d = std::abs(tiene - debe);
          EXPECT_LE(d, cuerpo ? 2 : 56) << "width " << ancho << " at " << grados << "° pixel (" << x << ", " << y
                                        << ")" << (cuerpo ? " beside the body" : " about a cap");
          EXPECT_EQ(im.en(x, y), prueba::word(tiene, tiene, tiene, tiene));
        }
      const double area = 40 * ancho + PI * ancho * ancho / 4;
      EXPECT_NEAR(im.total(), area, 0.02 * area) << "width " << ancho << " at " << grados << "°";
    }
}

// The rows near joints and ends pass over the profile where a pixel's
// square lies wholly outside the strip (none) or wholly inside it (all):
// the profile itself must give exactly those bytes there, for every
// direction and width, up to the very edge of each region.
TEST(TrazoFino, TheProfileIsExactlyNoneOutsideTheStripAndAllInside) {
  auto byte = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
  std::mt19937 azar(11);
  std::uniform_real_distribution<double> angulo(0, 2 * PI), poco(-1e-6, 1e-6);
  int fuera = 0, dentro = 0;
  for (int i = 0; i < 400; ++i) {
    const double a = i < 8 ? i * PI / 4 : angulo(azar);  // the axes and diagonals first
    const cairo::Perfil p = cairo::Perfil::de(std::cos(a), std::sin(a));
    for (double ancho : {0.3, 0.7, 1.0, 1.6, 2.4, 4.0}) {
      const double medio = ancho / 2;
      // Distances about each edge of the regions, some a few bits off it.
      for (double borde : {medio + p.borde, medio - p.borde, -medio + p.borde, -medio - p.borde})
        for (double d : {borde, std::nextafter(borde, 10.0), std::nextafter(borde, -10.0), borde + poco(azar),
                         borde + 0.3, borde - 0.3, borde + 2.0, borde - 2.0}) {
          const double cerca = medio - d, lejos = -medio - d;
          const uint32_t q = byte(p.franja(d, medio));
          if (cerca <= -p.borde || lejos >= p.borde) {
            ++fuera;
            EXPECT_EQ(q, 0u) << "angle " << a << " width " << ancho << " distance " << d;
          } else if (cerca >= p.borde && lejos <= -p.borde) {
            ++dentro;
            EXPECT_EQ(q, 255u) << "angle " << a << " width " << ancho << " distance " << d;
          }
        }
    }
  }
  EXPECT_GT(fuera, 1000);
  EXPECT_GT(dentro, 1000);
}

// A zero-length segment draws a round dot about its point: full where the
// pixel lies inside the disc, nothing beyond its reach. The strip facing
// the point covers more than the disc does, up to 0.48 px² more here (a
// 1.6 px dot on a pixel corner).
TEST(TrazoFino, ZeroLengthSegmentDrawsADot) {
  for (double ancho : {0.4, 1.0, 1.6, 3.2, 4.0})
    for (Point p : {Point{8, 8}, Point{8.5, 8.5}, Point{8.3, 7.7}}) {
      Imagen im(16, 16);
      linea_recta(im, ancho, p, p);
      const double r = ancho / 2;
      for (int y = 0; y < im.alto; ++y)
        for (int x = 0; x < im.ancho; ++x) {
          const double d = std::hypot(x + 0.5 - p.x, y + 0.5 - p.y);
          if (d <= r - std::numbers::sqrt2 / 2) {
            EXPECT_EQ(im.en(x, y), 0xffffffffu) << ancho << " (" << x << ", " << y << ")";
          } else if (d >= r + std::numbers::sqrt2 / 2) {
            EXPECT_EQ(im.en(x, y), 0u) << ancho << " (" << x << ", " << y << ")";
          }
        }
      const double area = PI * r * r;
      EXPECT_GE(im.total(), area - 0.02) << ancho;
      EXPECT_LE(im.total(), area + 0.6) << ancho;
    }
}

// An S-shaped wire, as a node graph draws them: control points level with
// each end. Every pixel is checked against the area within half the width
// of the true curve; the worst pixels (22 levels) are about the caps.
TEST(TrazoFino, CubicWireCoversTheTrueCurve) {
  const Point a{6.3, 8.6}, d{70.7, 41.2}, b{a.x + 32, a.y}, c{d.x - 32, d.y};
  const std::vector<Point> curva = muestras(a, b, c, d);
  double largo = 0;
  for (size_t i = 0; i + 1 < curva.size(); ++i) largo += std::hypot(curva[i + 1].x - curva[i].x, curva[i + 1].y - curva[i].y);
  struct Caso {
    double ancho;
    int tolerancia;
  };
  for (auto [ancho, tolerancia] : {Caso{0.4, 32}, Caso{1.6, 32}}) {
    Imagen im(80, 50);
    TrazoFino t;
    t.empezar(ancho, im.lamina());
    t.mover(a);
    t.cubica(b, c, d);
    t.pintar(1, 1, 1, 1);
    const Franja exacta{curva, ancho / 2};
    for (int y = 0; y < im.alto; ++y)
      for (int x = 0; x < im.ancho; ++x) {
        const int dif = std::abs(int(im.en(x, y) >> 24) - int(std::lround(exacta.en(x, y, 32) * 255)));
        EXPECT_LE(dif, tolerancia) << "width " << ancho << " pixel (" << x << ", " << y << ")";
      }
    const double area = largo * ancho + PI * ancho * ancho / 4;
    EXPECT_NEAR(im.total(), area, 0.03 * area) << "width " << ancho;
  }
}

// One stroke to draw into any lamina.
struct Trazo {
  double ancho;
  std::vector<std::vector<Point>> tramos;  // per subpath: a start, then lines or (c1, c2, p) triples
  bool curvas = false, cerrado = false;
  float r = 1, g = 1, b = 1, a = 1;
  void dibujar(TrazoFino& t, const Lamina& l) const {
    t.empezar(ancho, l);
    camino(t);
    t.pintar(r, g, b, a);
  }
  // Kept in a run instead, drawn with the run.
  void guardar(TrazoFino& t, cairo::Corrida& c) const {
    t.empezar(ancho, c);
    camino(t);
    t.terminar(r, g, b, a);
  }
  void camino(TrazoFino& t) const {
    for (const auto& sub : tramos) {
      t.mover(sub[0]);
      if (curvas)
        for (size_t i = 1; i + 2 < sub.size(); i += 3)
          t.cubica(sub[i], sub[i + 1], sub[i + 2]);
      else
        for (size_t i = 1; i < sub.size(); ++i) t.linea(sub[i]);
      if (cerrado) t.cerrar();
    }
  }
};

std::vector<Trazo> trazos_variados(int W, int H) {
  std::mt19937 g(4711);
  std::uniform_real_distribution<double> x(-30, W + 30), y(-30, H + 30), u(0, 1);
  auto ancho = [&] { return 0.3 + 3.2 * u(g); };
  auto color = [&](Trazo& t) {
    t.r = float(u(g)), t.g = float(u(g)), t.b = float(u(g)), t.a = float(u(g) < 0.5 ? 1.0 : 0.2 + 0.7 * u(g));
  };
  std::vector<Trazo> v;
  auto poner = [&](Trazo t) {
    color(t);
    v.push_back(t);
  };
  // Random cubics: wide control polygons make loops and cusps.
  for (int i = 0; i < 40; ++i)
    poner(Trazo{ancho(), {{{x(g), y(g)}, {x(g), y(g)}, {x(g), y(g)}, {x(g), y(g)}}}, true});
  // S-curves from row to row, across many bands.
  for (int i = 0; i < 30; ++i) {
    const Point a{x(g), y(g)}, d{x(g), y(g)};
    poner(Trazo{ancho(), {{a, {a.x + 60, a.y}, {d.x - 60, d.y}, d}}, true});
  }
  // Lines reaching far off the image, near-horizontal and near-vertical ones.
  const double L = 1e7;
  for (auto [p, q] : std::initializer_list<std::pair<Point, Point>>{
           {{-L, 30.3}, {L, 35.1}},
           {{40.2, -L}, {47.9, L}},
           {{-L, -L}, {L, L + 3}},
           {{L, -L + 11}, {-L, L}},
           {{2, 20.5}, {W - 2.0, 20.52}},
           {{50.5, 2}, {50.49, H - 2.0}},
           {{-5, H * 0.5}, {W + 5.0, H * 0.5 + 0.01}},
           {{W * 0.3, -5}, {W * 0.3 + 0.004, H + 5.0}}})
    poner(Trazo{ancho(), {{p, q}}});
  // Closed paths, a polyline with sharp turns, and dots of every width.
  poner(Trazo{1.1, {{{10, 10}, {70, 25.5}, {30.3, 60.7}}}, false, true});
  poner(Trazo{2.7, {{{20.5, 5.5}, {60.5, 5.5}, {60.5, 45.5}, {20.5, 45.5}}}, false, true});
  poner(Trazo{1.9, {{{5, 70}, {15, 10}, {25, 70}, {35, 12}, {45, 71}, {55, 9}}}});
  for (int i = 0; i < 12; ++i) {
    const Point p{x(g) * 0.8 + 10, y(g) * 0.8 + 10};
    poner(Trazo{ancho(), {{p, p}}});
  }
  // A subpath of a cubic whose pieces are all zero length.
  poner(Trazo{2.2, {{{33.3, 44.4}, {33.3, 44.4}, {33.3, 44.4}, {33.3, 44.4}}}, true});
  return v;
}

// Draws every stroke into each of the laminas that tile the image.
Imagen en_laminas(int W, int H, const std::vector<std::array<int, 4>>& trozos) {
  Imagen im(W, H, 0xff102030u);
  TrazoFino t;
  for (const Trazo& tr : trazos_variados(W, H))
    for (auto [x0, y0, w, h] : trozos) tr.dibujar(t, im.trozo(x0, y0, w, h));
  return im;
}

std::vector<std::array<int, 4>> rejilla(int W, int H, int columnas, int filas) {
  std::vector<std::array<int, 4>> v;
  for (int j = 0; j < filas; ++j)
    for (int i = 0; i < columnas; ++i) {
      // Uneven cuts, off any round number.
      auto corte = [](int n, int k, int total) { return int(std::lround(total * (k * k + 0.37 * k) / (n * n + 0.37 * n))); };
      const int x0 = corte(columnas, i, W), x1 = corte(columnas, i + 1, W);
      const int y0 = corte(filas, j, H), y1 = corte(filas, j + 1, H);
      v.push_back({x0, y0, x1 - x0, y1 - y0});
    }
  return v;
}

TEST(TrazoFino, AnySplitIntoLaminasGivesTheSameBytes) {
  const int W = 97, H = 83;
  const Imagen una = en_laminas(W, H, {{0, 0, W, H}});
  struct Caso {
    int columnas, filas;
  };
  for (auto [columnas, filas] : {Caso{1, 2}, Caso{1, 3}, Caso{1, 4}, Caso{1, 5}, Caso{1, 6}, Caso{1, 7},
                                 Caso{1, H}, Caso{3, 1}, Caso{4, 3}, Caso{W, 1}}) {
    const Imagen otra = en_laminas(W, H, rejilla(W, H, columnas, filas));
    int distintos = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (otra.en(x, y) != una.en(x, y) && distintos++ < 5)
          ADD_FAILURE() << columnas << " × " << filas << " laminas: pixel (" << x << ", " << y << ") "
                        << fmt::format("{:#010x} instead of {:#010x}", otra.en(x, y), una.en(x, y));
    EXPECT_EQ(distintos, 0) << columnas << " × " << filas << " laminas";
  }
}

// A run's strokes flattened once and drawn in strips of rows, in any order
// and on several threads at once, give the bytes of drawing each stroke by
// itself over the whole image.
TEST(TrazoFino, KeptRunDrawnInStripsOnThreadsGivesTheSameBytes) {
  const int W = 97, H = 83;
  const Imagen una = en_laminas(W, H, {{0, 0, W, H}});
  for (int tiras : {1, 2, 7, 20, H}) {
    Imagen otra(W, H, 0xff102030u);
    cairo::Corrida c;
    c.empezar(otra.lamina());
    TrazoFino t;
    for (const Trazo& tr : trazos_variados(W, H)) tr.guardar(t, c);
    std::vector<int> orden(static_cast<size_t>(tiras));
    std::iota(orden.begin(), orden.end(), 0);
    std::shuffle(orden.begin(), orden.end(), std::mt19937(tiras));
    std::atomic<size_t> siguiente{0};
    auto hilo = [&] {
      for (size_t i; (i = siguiente++) < orden.size();)
        c.dibujar(H * orden[i] / tiras, H * (orden[i] + 1) / tiras);
    };
    std::vector<std::thread> hilos;
    for (int k = 0; k < 3; ++k) hilos.emplace_back(hilo);
    for (std::thread& h : hilos) h.join();
    int distintos = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (otra.en(x, y) != una.en(x, y) && distintos++ < 5)
          ADD_FAILURE() << tiras << " strips: pixel (" << x << ", " << y << ") "
                        << fmt::format("{:#010x} instead of {:#010x}", otra.en(x, y), una.en(x, y));
    EXPECT_EQ(distintos, 0) << tiras << " strips";
  }
}

// The straight rows taken four or two at a time with AVX2 give the bytes of
// the rows taken without it: the varied strokes, then wires of the large
// graph's kind (steep S-curves one or two pairs of pixels wide), opaque and
// translucent, drawn twice so that the second pass finds many pixels of its
// own colour.
TEST(TrazoFino, Avx2RowsGiveTheBytesOfTheOthers) {
  TrazoFino::usar_avx2(true);
  if (!TrazoFino::con_avx2()) GTEST_SKIP() << "no AVX2 on this processor";
  const int W = 160, H = 120;
  auto dibujar = [&](bool avx2) {
    TrazoFino::usar_avx2(avx2);
    Imagen im(W, H, 0xff102030u);
    TrazoFino t;
    for (const Trazo& tr : trazos_variados(W, H)) tr.dibujar(t, im.lamina());
    for (int vuelta = 0; vuelta < 2; ++vuelta)
      for (int i = 0; i < 28; ++i) {
        const double x0 = 3.3 + 5.37 * i, x1 = x0 + (i % 7 - 3) * 4.9;
        const double ancho = std::array{0.3, 0.4, 0.7, 1.0, 1.3, 1.6, 1.8}[size_t(i) % 7];
        t.empezar(ancho, im.lamina());
        t.mover({x0, -2});
        t.cubica({x0, H * 0.5}, {x1, H * 0.5}, {x1, H + 2.0});
        if (i % 3 == 2)
          t.pintar(0.2f, 0.4f, 0.6f, 0.6f);
        else
          t.pintar(0.43f, 0.55f, 0.86f, 1);
      }
    return im;
  };
  const Imagen sin = dibujar(false), con = dibujar(true);
  TrazoFino::usar_avx2(true);
  int distintos = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (con.en(x, y) != sin.en(x, y) && distintos++ < 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") "
                      << fmt::format("{:#010x} with AVX2, {:#010x} without", con.en(x, y), sin.en(x, y));
  EXPECT_EQ(distintos, 0);
}

// A pixel every piece covers fully gets the colour once, not once per piece.
TEST(TrazoFino, OverlappingPiecesAreCompositedOnce) {
  const uint32_t fondo = prueba::word(255, 0x20, 0x40, 0x60);
  const double r = 1, g = 0.5, b = 0.25, alfa = 0.5;
  // Premultiplied bytes of the colour, then the colour over a word.
  auto q = [](double v) { return uint32_t(std::lround(v * 255)); };
  const uint32_t color = prueba::word(q(alfa), q(r * alfa), q(g * alfa), q(b * alfa));
  auto encima = [&](uint32_t d) {
    uint32_t w = 0;
    for (int sh = 0; sh < 32; sh += 8) {
      const uint32_t c = (color >> sh) & 0xff, v = (d >> sh) & 0xff;
      w |= (c + uint32_t(std::lround(v * (255.0 - (color >> 24)) / 255))) << sh;
    }
    return w;
  };
  const uint32_t una_vez = encima(fondo), dos_veces = encima(una_vez);
  ASSERT_GE(std::abs(int((una_vez >> 16) & 0xff) - int((dos_veces >> 16) & 0xff)), 8);
  struct Caso {
    const char* que;
    std::vector<Point> puntos;  // a polyline, or one cubic's four points
    bool curva;
  };
  const Caso casos[] = {
      {"a sharp V", {{24, 50}, {30.3, 6.2}, {36.5, 50}}, false},
      {"a curve crossing itself", {{10, 40}, {75, 2}, {-5, 2}, {60, 40}}, true},
  };
  for (const Caso& c : casos) {
    const double ancho = 3.8;
    Imagen im(64, 56, fondo);
    TrazoFino t;
    t.empezar(ancho, im.lamina());
    t.mover(c.puntos[0]);
    if (c.curva) t.cubica(c.puntos[1], c.puntos[2], c.puntos[3]);
    else
      for (size_t i = 1; i < c.puntos.size(); ++i) t.linea(c.puntos[i]);
    t.pintar(float(r), float(g), float(b), float(alfa));
    // The true centre line with a parameter along it, for telling far
    // apart parts of it that come near one pixel.
    const std::vector<Point> linea =
        c.curva ? muestras(c.puntos[0], c.puntos[1], c.puntos[2], c.puntos[3]) : c.puntos;
    int llenos = 0, solapados = 0;
    for (int y = 0; y < im.alto; ++y)
      for (int x = 0; x < im.ancho; ++x) {
        // Fully covered: the square (√½ from its centre) lies within the
        // strip, with room for the flattening.
        const double dentro = ancho / 2 - std::numbers::sqrt2 / 2 - 0.15;
        double primero = -1, ultimo = -1;
        for (size_t i = 0; i + 1 < linea.size(); ++i)
          if (distancia_a_segmento(x + 0.5, y + 0.5, linea[i], linea[i + 1]) <= dentro) {
            const double s = double(i) / double(linea.size() - 2);
            if (primero < 0) primero = s;
            ultimo = s;
          }
        if (primero < 0) continue;
        ++llenos;
        // Within both arms of the V, or near two far apart stretches of the
        // curve (not merely one piece and the next about their joint).
        solapados += ultimo - primero > (c.curva ? 0.3 : 0.5);
        EXPECT_PRED_FORMAT3(CercaDe, im.en(x, y), una_vez, 1) << c.que << " pixel (" << x << ", " << y << ")";
      }
    EXPECT_GT(llenos, 20) << c.que;
    EXPECT_GT(solapados, 2) << c.que;
  }
}

// A stroke over pixels that already hold its colour, some pairs of them
// whole, some halves, some one level off, composites as over any other
// pixel: each pixel is the colour at the pixel's coverage over what it
// held (the coverage read off the same stroke in opaque white over nothing).
TEST(TrazoFino, PixelsOfTheStrokesOwnColourCompositeAsAnyOther) {
  auto q = [](double v) { return uint32_t(std::lround(v * 255)); };
  auto encima = [](uint32_t d, uint32_t cobertura, uint32_t color) {
    uint32_t fuente = 0, w = 0;
    for (int sh = 0; sh < 32; sh += 8)
      fuente |= uint32_t(std::lround(((color >> sh) & 0xff) * cobertura / 255.0)) << sh;
    for (int sh = 0; sh < 32; sh += 8)
      w |= (((fuente >> sh) & 0xff) + uint32_t(std::lround(((d >> sh) & 0xff) * (255.0 - (fuente >> 24)) / 255))) << sh;
    return w;
  };
  struct Color4 {
    double r, g, b, a;
  };
  // A wire down the image, one across it, and a straight slanting one whose
  // ends leave it at the sides (the rows that cross many columns, and those
  // that meet the image's edges, take other paths).
  const std::array<std::array<Point, 4>, 3> cables{{{{{20.3, -3}, {20.3, 30}, {41.7, 30}, {41.7, 67}}},
                                                    {{{-3, 20.3}, {30, 20.3}, {30, 41.7}, {67, 41.7}}},
                                                    {{{-3, 10}, {20.3, 23.3}, {43.7, 36.7}, {67, 50}}}}};
  for (const Color4 c : {Color4{0.431373, 0.54902, 0.862745, 1}, Color4{0.2, 0.4, 0.6, 0.6}})
    for (const auto& p : cables)
      for (const double ancho : {0.4, 1.0, 1.6, 3.0}) {
        const uint32_t color = prueba::word(q(c.a), q(c.r * c.a), q(c.g * c.a), q(c.b * c.a));
        auto trazar = [&](Imagen& im, double r, double g, double b, double a) {
          TrazoFino t;
          t.empezar(ancho, im.lamina());
          t.mover(p[0]);
          t.cubica(p[1], p[2], p[3]);
          t.pintar(float(r), float(g), float(b), float(a));
        };
        Imagen cobertura(64, 64);
        trazar(cobertura, 1, 1, 1, 1);
        Imagen im(64, 64);
        for (int y = 0; y < 64; ++y)
          for (int x = 0; x < 64; ++x) {
            const int k = (x / 2 + y) % 5;
            const uint32_t otro = prueba::word(255, uint32_t(x * 4), uint32_t(y * 4), 90);
            im.px[size_t(y) * 64 + size_t(x)] = k < 2                   ? color
                                                : k == 2 && x % 2 == 0 ? color
                                                : k == 3               ? (color & 0xffffff00u) | ((color + 1) & 0xff)
                                                                       : otro;
          }
        const Imagen antes = im;
        trazar(im, c.r, c.g, c.b, c.a);
        int cubiertos = 0;
        for (int y = 0; y < 64; ++y)
          for (int x = 0; x < 64; ++x) {
            const uint32_t k = cobertura.en(x, y) >> 24;
            cubiertos += k > 0;
            ASSERT_EQ(im.en(x, y), k ? encima(antes.en(x, y), k, color) : antes.en(x, y))
                << "wire from " << p[0].x << "," << p[0].y << " width " << ancho << " alpha " << c.a << " pixel (" << x
                << ", " << y << ") coverage " << k;
          }
        EXPECT_GT(cubiertos, 64) << ancho;
      }
}

// Through the replay: a thin round stroke under a similarity is the
// rasteriser's, at top level and inside a clipped layer alike; strokes it
// does not draw (a non-uniform scale, a wide pen) are still Cairo's.
const Color NEGRO{0, 0, 0, 1}, NARANJA{0.9f, 0.6f, 0.2f, 1};

BezPath ese() {
  BezPath p;
  p.move_to({2, 3});
  p.curve_to({14, 3}, {8, 17}, {22, 17});
  return p;
}

TEST(TrazoFino, ReplayDrawsThinRoundStrokesTheSameInAndOutOfAClipLayer) {
  const uint32_t W = 48, H = 40;
  Stroke k;
  k.width = 1.3;
  const Affine xf = Affine::translate(6.2, 3.7) * Affine::rotate(0.35) * Affine::scale(1.5);
  Scene suelta, recortada;
  suelta.stroke(k, xf, NARANJA, std::nullopt, ese());
  const Rect clip{12, 10, 30, 26};
  recortada.push_layer({}, 1.0f, Affine{}, clip);
  recortada.stroke(k, xf, NARANJA, std::nullopt, ese());
  recortada.pop_layer();
  auto a = prueba::pintar(suelta, W, H, NEGRO), b = prueba::pintar(recortada, W, H, NEGRO);
  // The same stroke drawn straight into an image of the background.
  Imagen propia(int(W), int(H), prueba::premult(NEGRO));
  TrazoFino t;
  t.empezar(k.width * 1.5, propia.lamina());
  t.mover(xf * Point{2, 3});
  t.cubica(xf * Point{14, 3}, xf * Point{8, 17}, xf * Point{22, 17});
  t.pintar(NARANJA.r, NARANJA.g, NARANJA.b, NARANJA.a);
  int dentro = 0;
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      EXPECT_EQ(a->pixel(x, y), propia.en(int(x), int(y))) << "top level (" << x << ", " << y << ")";
      const bool en_clip = x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1;
      EXPECT_PRED_FORMAT3(CercaDe, b->pixel(x, y), en_clip ? a->pixel(x, y) : prueba::premult(NEGRO), 0)
          << "in the layer (" << x << ", " << y << ")";
      dentro += en_clip && a->pixel(x, y) != prueba::premult(NEGRO);
    }
  EXPECT_GT(dentro, 10);
}

TEST(TrazoFino, StrokesItDoesNotDrawStillMatchTheirShape) {
  struct Caso {
    const char* que;
    double ancho;
    Affine xf;
  };
  const Caso casos[] = {
      {"a thin stroke under a non-uniform scale", 1.0, Affine::translate(3.3, 2.1) * Affine::scale_non_uniform(2.5, 1)},
      {"a stroke 5 device pixels wide", 2.5, Affine::translate(4.1, 1.3) * Affine::rotate(0.2) * Affine::scale(2)},
  };
  for (const Caso& c : casos) {
    Scene s;
    Stroke k;
    k.width = c.ancho;
    BezPath p;
    const Point a{2, 4}, b{16, 14};
    p.move_to(a);
    p.line_to(b);
    s.stroke(k, c.xf, NARANJA, std::nullopt, p);
    auto l = prueba::pintar(s, 64, 40, NEGRO);
    // The pen is round where the path is drawn, before the transform. Cairo
    // comes within 9 levels of this here; 12 is its tolerance elsewhere.
    const auto& m = c.xf.m;
    const double det = m[0] * m[3] - m[1] * m[2];
    auto dentro = [&](double x, double y) {
      const double dx = x - m[4], dy = y - m[5];
      const double ux = (m[3] * dx - m[2] * dy) / det, uy = (-m[1] * dx + m[0] * dy) / det;
      return distancia_a_segmento(ux, uy, a, b) <= c.ancho / 2;
    };
    for (uint32_t y = 0; y < l->alto(); ++y)
      for (uint32_t x = 0; x < l->ancho(); ++x)
        EXPECT_PRED_FORMAT3(CercaDe, l->pixel(x, y),
                            prueba::sobre(prueba::premult(NEGRO), NARANJA, cobertura(dentro, int(x), int(y), 32)), 12)
            << c.que << " (" << x << ", " << y << ")";
  }
}

}  // namespace
}  // namespace tessuri_raster
