// Replay into real Cairo pixels, against values computed here.
#include <gtest/gtest.h>

#include <numbers>

#include "apoyo/pixeles.hpp"

namespace tessuri_raster {
namespace {

using prueba::CercaDe;
using prueba::cobertura;
using prueba::pintar;
using prueba::premult;
using prueba::sobre;
using prueba::word;

const Color ROJO{1, 0, 0, 1}, AZUL{0, 0, 1, 1}, NEGRO{0, 0, 0, 1}, TRANSPARENTE{0, 0, 0, 0};

// Compares each pixel with what esperado gives for its column and row. It stops comparing after
// five failures, so a shape that is wholly wrong gives five messages and not 256.
void todos(const cairo::Lienzo& l, const std::function<uint32_t(int, int)>& esperado, int tol,
           const std::string& que) {
  int fallos = 0;
  for (uint32_t y = 0; y < l.alto(); ++y)
    for (uint32_t x = 0; x < l.ancho(); ++x)
      if (fallos < 5) {
        // CercaDe is called as a plain function, not through the gtest macro, so that failures can
        // be counted and reported with their position.
        auto r = CercaDe("pixel", "esperado", "tol", l.pixel(x, y), esperado(int(x), int(y)), tol);
        if (!r) {
          ++fallos;
          ADD_FAILURE() << que << " at (" << x << ", " << y << "): " << r.message();
        }
      }
}

TEST(Pixeles, BaseColours) {
  struct Caso {
    const char* que;
    Color base;
  };
  for (const Caso& c : {Caso{"opaque black", NEGRO}, Caso{"transparent", TRANSPARENTE},
                        Caso{"half-transparent colour", Color{0.2f, 0.4f, 0.6f, 0.5f}}}) {
    Scene vacia;
    auto l = pintar(vacia, 16, 16, c.base);
    todos(*l, [&](int, int) { return premult(c.base); }, 0, c.que);
  }
  // Literal values for premult, which gives the expected side of the loop above.
  EXPECT_EQ(premult(NEGRO), 0xff000000u);
  EXPECT_EQ(premult(TRANSPARENTE), 0u);
}

TEST(Pixeles, SelfCrossingStarUnderBothFillRules) {
  std::vector<Point> estrella;
  BezPath p;
  for (int k = 0; k < 5; ++k) {
    // Each step turns 4π/5, or 144 degrees, from the top point (8, 0.5). It skips a corner each
    // time, which makes the five sides cross.
    double a = -std::numbers::pi / 2 + k * 4 * std::numbers::pi / 5;
    Point q{8 + 7.5 * std::cos(a), 8 + 7.5 * std::sin(a)};
    estrella.push_back(q);
    k == 0 ? p.move_to(q) : p.line_to(q);
  }
  p.close_path();
  for (Fill regla : {Fill::NonZero, Fill::EvenOdd}) {
    Scene s;
    s.fill(regla, Affine{}, ROJO, std::nullopt, p);
    auto l = pintar(s, 16, 16, NEGRO);
    auto dentro = [&](double x, double y) {
      // The centre is wound twice: nonzero fills it, and 2 % 2 = 0 leaves it empty under even-odd.
      // A negative odd count still passes, as -1 % 2 is -1 in C++.
      int w = prueba::vueltas(estrella, x, y);
      return regla == Fill::NonZero ? w != 0 : (w % 2) != 0;
    };
    // The tolerance of 12 leaves room for Cairo's antialiasing to measure a slanted edge a little
    // differently from cobertura.
    todos(*l, [&](int x, int y) { return sobre(0xff000000u, ROJO, cobertura(dentro, x, y)); }, 12,
          regla == Fill::NonZero ? "nonzero" : "evenodd");
    // The centre pentagon tells the rules apart.
    EXPECT_EQ(l->pixel(7, 7), regla == Fill::NonZero ? 0xffff0000u : 0xff000000u);
  }
}

TEST(Pixeles, CapsStartAndEnd) {
  // A horizontal line from (4, 8) to (12, 8), 4 wide.
  struct Caso {
    const char* que;
    Cap inicio, fin;
  };
  const Caso casos[] = {
      {"butt/butt", Cap::Butt, Cap::Butt},       {"square/square", Cap::Square, Cap::Square},
      {"round/round", Cap::Round, Cap::Round},   {"butt/square", Cap::Butt, Cap::Square},
      {"round/butt", Cap::Round, Cap::Butt},     {"square/round", Cap::Square, Cap::Round},
  };
  for (const Caso& c : casos) {
    Scene s;
    Stroke k;
    k.width = 4;
    k.start_cap = c.inicio;
    k.end_cap = c.fin;
    BezPath p;
    p.move_to({4, 8});
    p.line_to({12, 8});
    s.stroke(k, Affine{}, ROJO, std::nullopt, p);
    auto l = pintar(s, 16, 16, NEGRO);
    // Builds the inside test for the body plus one end: cx is where that end lies and dir points
    // away from the line, -1 at the start and 1 at the finish. The caller joins the two tests, so
    // each cap is judged separately.
    auto forma = [&](Cap cap, double cx, double dir) {
      return [=](double x, double y) {
        if (y < 6 || y > 10) return false;
        // The product is negative or zero exactly from 4 to 12: x = 3 gives (-1) * (-9) = 9.
        if ((x - 4) * (x - 12) <= 0) return true;  // the body
        // At the start end x = 3 gives (3 - 4) * -1 = 1, one unit outside the line; a negative
        // result means the point is on the other side of this end.
        double fuera = (x - cx) * dir;            // beyond this end
        if (fuera < 0 || (dir > 0 ? x < 4 : x > 12)) return false;
        // A square cap reaches half the width, 2, beyond the end; a round one is a half disc of
        // that radius, and a butt cap adds nothing.
        if (cap == Cap::Square) return fuera <= 2;
        if (cap == Cap::Round) return std::hypot(x - cx, y - 8) <= 2;
        return false;
      };
    };
    auto cuerpo_inicio = forma(c.inicio, 4, -1), cuerpo_fin = forma(c.fin, 12, 1);
    auto dentro = [&](double x, double y) { return cuerpo_inicio(x, y) || cuerpo_fin(x, y); };
    todos(*l, [&](int x, int y) { return sobre(0xff000000u, ROJO, cobertura(dentro, x, y)); }, 8, c.que);
  }
}

TEST(Pixeles, Joins) {
  // An L from (4, 14) up to (4, 4) and right to (14, 4), 4 wide: the outer
  // corner is around (2, 2).
  struct Caso {
    const char* que;
    Join join;
    // A value of -1 skips the exact check: a round join covers part of that pixel, and dentro
    // already covers it with a tolerance.
    double esquina;  // coverage of pixel (2, 2)
    // The default is well over the √2 of a right angle, so a miter is kept unless a case lowers
    // it.
    double miter_limit = 4;
    // Follows join unless a case names another, as the miter cut down to a bevel does.
    Join se_ve = join;  // the join drawn
  };
  const Caso casos[] = {{"miter", Join::Miter, 1.0},
                        {"bevel", Join::Bevel, 0.0},
                        {"round", Join::Round, -1},
                        // A right angle's miter is √2 widths long: over a limit of 1.2 it is cut.
                        {"miter over its limit", Join::Miter, 0.0, 1.2, Join::Bevel},
                        {"miter within its limit", Join::Miter, 1.0, 1.5, Join::Miter}};
  for (const Caso& c : casos) {
    Scene s;
    Stroke k;
    k.width = 4;
    k.join = c.join;
    k.miter_limit = c.miter_limit;
    k.start_cap = k.end_cap = Cap::Butt;
    BezPath p;
    p.move_to({4, 14});
    p.line_to({4, 4});
    p.line_to({14, 4});
    s.stroke(k, Affine{}, ROJO, std::nullopt, p);
    auto l = pintar(s, 16, 16, NEGRO);
    auto dentro = [&](double x, double y) {
      // The two arms leave out the square from (2, 2) to (4, 4), where the joins differ.
      bool brazos = (x >= 2 && x <= 6 && y >= 4 && y <= 14) || (y >= 2 && y <= 6 && x >= 4 && x <= 14);
      if (brazos) return true;
      if (x > 4 || y > 4 || x < 2 || y < 2) return false;
      switch (c.se_ve) {
        case Join::Miter: return true;
        // The bevel's edge runs from (2, 4) to (4, 2). Pixel (2, 2) touches it just at its corner
        // (3, 3), so its coverage is 0.
        case Join::Bevel: return x + y >= 6;
        default: return std::hypot(x - 4, y - 4) <= 2;
      }
    };
    todos(*l, [&](int x, int y) { return sobre(0xff000000u, ROJO, cobertura(dentro, x, y)); }, 8, c.que);
    if (c.esquina >= 0) {
      EXPECT_EQ(l->pixel(2, 2), sobre(0xff000000u, ROJO, c.esquina)) << c.que;
    }
    // Pixel (3, 3) is full whatever the join: its farthest corner has x + y = 6, on the bevel's
    // edge, and is √2 from (4, 4), within the round join's radius of 2.
    EXPECT_EQ(l->pixel(3, 3), 0xffff0000u) << c.que;
  }
}

TEST(Pixeles, Dashes) {
  struct Caso {
    const char* que;
    std::vector<double> patron;
    // How far into the pattern the line begins: 2 into 4 on, 4 off leaves 2 drawn, then the gap of
    // 4.
    double offset;
    const char* fila;  // x = 0..15, '#' drawn
  };
  const Caso casos[] = {
      {"4 on, 4 off", {4, 4}, 0, "####....####...."},
      {"offset 2", {4, 4}, 2, "##....####....##"},
      {"1 on, 3 off", {1, 3}, 0, "#...#...#...#..."},
  };
  for (const Caso& c : casos) {
    Scene s;
    Stroke k;
    k.width = 2;
    k.start_cap = k.end_cap = Cap::Butt;
    k.dash_pattern = c.patron;
    k.dash_offset = c.offset;
    BezPath p;
    p.move_to({0, 8});
    p.line_to({16, 8});
    s.stroke(k, Affine{}, ROJO, std::nullopt, p);
    auto l = pintar(s, 16, 16, NEGRO);
    for (int x = 0; x < 16; ++x) {
      uint32_t e = c.fila[x] == '#' ? 0xffff0000u : 0xff000000u;
      // A width of 2 around y = 8 fills rows 7 and 8 whole, and the dashes end on pixel edges, so
      // the colours are exact. Row 6 shows that nothing spills over.
      EXPECT_EQ(l->pixel(x, 7), e) << c.que << " x " << x;
      EXPECT_EQ(l->pixel(x, 8), e) << c.que << " x " << x;
      EXPECT_EQ(l->pixel(x, 6), 0xff000000u) << c.que << " x " << x;
    }
  }
}

TEST(Pixeles, FourClipShapes) {
  BezPath triangulo;
  triangulo.move_to({1, 15});
  triangulo.line_to({8, 1});
  triangulo.line_to({15, 15});
  triangulo.close_path();
  std::vector<Point> tri{{1, 15}, {8, 1}, {15, 15}};
  struct Caso {
    const char* que;
    std::function<void(Scene&)> clip;
    std::function<bool(double, double)> dentro;
  };
  const Caso casos[] = {
      {"rectangle", [](Scene& s) { s.push_layer({}, 1, Affine{}, Rect{3, 4, 11, 13}); },
       [](double x, double y) { return x >= 3 && x <= 11 && y >= 4 && y <= 13; }},
      {"rounded rectangle",
       [](Scene& s) { s.push_layer({}, 1, Affine{}, RoundedRect{{2, 2, 14, 14}, {5, 5, 5, 5}}); },
       [](double x, double y) {
         if (x < 2 || x > 14 || y < 2 || y > 14) return false;
         // The corner arcs are centred at 7 and 9 on both axes. Clamping finds the nearest point
         // of that inner square, and the shape is what lies within 5 of it: (8, 2) is at distance
         // 5 and inside, (2, 2) is at about 7.07 and outside.
         double cx = std::clamp(x, 7.0, 9.0), cy = std::clamp(y, 7.0, 9.0);
         return std::hypot(x - cx, y - cy) <= 5;
       }},
      {"ellipse", [](Scene& s) { s.push_layer({}, 1, Affine{}, Ellipse{{8, 8}, 7, 4, 0}); },
       [](double x, double y) { return std::pow((x - 8) / 7, 2) + std::pow((y - 8) / 4, 2) <= 1; }},
      {"path", [&](Scene& s) { s.push_layer({}, 1, Affine{}, triangulo); },
       [&](double x, double y) { return prueba::vueltas(tri, x, y) != 0; }},
  };
  for (const Caso& c : casos) {
    Scene s;
    c.clip(s);
    // The fill covers the whole canvas, so the visible shape comes from the clip alone.
    s.fill(Fill::NonZero, Affine{}, ROJO, std::nullopt, Rect{0, 0, 16, 16});
    s.pop_layer();
    auto l = pintar(s, 16, 16, NEGRO);
    todos(*l, [&](int x, int y) { return sobre(0xff000000u, ROJO, cobertura(c.dentro, x, y)); }, 12, c.que);
  }
}

TEST(Pixeles, HalfAlphaLayerExactBytes) {
  // Over transparent the result keeps the layer's half alpha; over opaque blue it must come back
  // to full alpha.
  for (Color base : {TRANSPARENTE, AZUL}) {
    Scene s;
    s.push_layer({}, 0.5f, Affine{}, Rect{0, 0, 16, 16});
    s.fill(Fill::NonZero, Affine{}, ROJO, std::nullopt, Rect{0, 0, 16, 16});
    s.pop_layer();
    auto l = pintar(s, 16, 16, base);
    // The layer's alpha as a byte, then the source-over of a byte mask.
    uint32_t m = prueba::byte16(0.5);
    // Gives a * b / 255 rounded to nearest without a division: 255 * 128 + 128 = 32768, plus its
    // own high byte 128 is 32896, and shifted by 8 that is 128.
    auto mul = [](uint32_t a, uint32_t b) {
      uint32_t t = a * b + 0x80;
      return (t + (t >> 8)) >> 8;
    };
    uint32_t r = mul(255, m), a = mul(255, m);
    uint32_t fondo = premult(base);
    uint32_t inv = 255 - a;
    // With m = 128 the backdrop keeps 127 of 255, so over blue the word is 0xff80007f.
    uint32_t e = word(a + mul(fondo >> 24, inv), r + mul((fondo >> 16) & 0xff, inv),
                      mul((fondo >> 8) & 0xff, inv), mul(fondo & 0xff, inv));
    todos(*l, [&](int, int) { return e; }, 0, base.a == 0 ? "over transparent" : "over blue");
  }
  // The same scene against a literal, so that the arithmetic above is not the one witness.
  EXPECT_EQ(pintar([] {
              Scene s;
              s.push_layer({}, 0.5f, Affine{}, Rect{0, 0, 16, 16});
              s.fill(Fill::NonZero, Affine{}, ROJO, std::nullopt, Rect{0, 0, 16, 16});
              s.pop_layer();
              return s;
            }(), 16, 16, TRANSPARENTE)->pixel(5, 5),
            0x80800000u);
}

// Porter-Duff with opaque or empty pixels: (Fa, Fb) of the operator.
uint32_t componer(Compose c, Mix mix, Color s, Color b) {
  // fa and fb are the shares kept of the source and the backdrop. With alphas of 0 or 1 each share
  // is 0 or 1 too: xor of two opaque pixels gives 0 and 0, an empty pixel.
  double as = s.a, ab = b.a, fa = 0, fb = 0;
  switch (c) {
    case Compose::SrcOver: fa = 1, fb = 1 - as; break;
    case Compose::SrcIn: fa = ab, fb = 0; break;
    case Compose::SrcOut: fa = 1 - ab, fb = 0; break;
    case Compose::DestIn: fa = 0, fb = as; break;
    case Compose::Xor: fa = 1 - ab, fb = 1 - as; break;
    // An operator without a case fails the test, and both shares stay 0.
    default: ADD_FAILURE() << "operator not in the table";
  }
  Color cs = s;
  // The mix changes the source colour before the operator weighs it. Red times blue is black where
  // the backdrop is opaque; where it is empty, ab = 0 leaves the red as it was.
  if (mix == Mix::Multiply)  // (1 − αb)·Cs + αb·Cb·Cs
    cs = {float((1 - ab) * s.r + ab * b.r * s.r), float((1 - ab) * s.g + ab * b.g * s.g),
          float((1 - ab) * s.b + ab * b.b * s.b), s.a};
  return prueba::word_de(as * fa + ab * fb, as * fa * cs.r + ab * fb * b.r, as * fa * cs.g + ab * fb * b.g,
                         as * fa * cs.b + ab * fb * b.b);
}

TEST(Pixeles, BlendTable) {
  // Backdrop: blue on the left half. Layer: red on the top half.
  struct Caso {
    const char* que;
    BlendMode modo;
  };
  const Caso casos[] = {
      {"multiply", {Mix::Multiply, Compose::SrcOver}},
      {"source-in", {Mix::Normal, Compose::SrcIn}},
      {"source-out", {Mix::Normal, Compose::SrcOut}},
      {"destination-in", {Mix::Normal, Compose::DestIn}},
      {"xor", {Mix::Normal, Compose::Xor}},
      {"multiply then source-in", {Mix::Multiply, Compose::SrcIn}},
      {"multiply then xor", {Mix::Multiply, Compose::Xor}},
  };
  for (const Caso& c : casos) {
    Scene s;
    // The two halves cross and give four quadrants: both colours at the top left, red alone at the
    // top right, blue alone at the bottom left and nothing at the bottom right.
    s.fill(Fill::NonZero, Affine{}, AZUL, std::nullopt, Rect{0, 0, 8, 16});
    // The layer spans the whole canvas because some operators also act where it is empty:
    // source-in has to clear the blue at the bottom left.
    s.push_layer(c.modo, 1, Affine{}, Rect{0, 0, 16, 16});
    s.fill(Fill::NonZero, Affine{}, ROJO, std::nullopt, Rect{0, 0, 16, 8});
    s.pop_layer();
    auto l = pintar(s, 16, 16, TRANSPARENTE);
    todos(*l,
          [&](int x, int y) {
            return componer(c.modo.compose, c.modo.mix, y < 8 ? ROJO : TRANSPARENTE, x < 8 ? AZUL : TRANSPARENTE);
          },
          0, c.que);
  }
}

TEST(Pixeles, LuminanceMask) {
  Scene s;
  s.push_layer({}, 1, Affine{}, Rect{0, 0, 16, 16});
  s.fill(Fill::NonZero, Affine{}, ROJO, std::nullopt, Rect{0, 0, 16, 16});
  // Pushed while the red layer is still open, so the first pop applies the mask to that layer's
  // red and the second one puts the masked result on the canvas.
  s.push_luminance_mask_layer(1, Affine{}, Rect{0, 0, 16, 16});
  s.fill(Fill::NonZero, Affine{}, Color{1, 1, 1, 1}, std::nullopt, Rect{0, 0, 8, 16});
  s.fill(Fill::NonZero, Affine{}, Color{0.5f, 0.5f, 0.5f, 1}, std::nullopt, Rect{8, 0, 16, 8});
  s.pop_layer();
  s.pop_layer();
  auto l = pintar(s, 16, 16, TRANSPARENTE);
  // The luminance weights add up to 1, so a grey's luminance is its own value. It scales alpha and
  // premultiplied red alike, hence the same byte in both.
  uint32_t gris = prueba::byte16(0.5);
  todos(*l,
        [&](int x, int y) {
          if (x < 8) return 0xffff0000u;  // white: luminance 1
          if (y < 8) return word(gris, gris, 0, 0);  // luminance of grey
          return 0u;                                 // nothing drawn: masked out
        },
        1, "luminance");
}

TEST(Pixeles, Gradients) {
  std::vector<ColorStop> stops{{0, ROJO}, {1, AZUL}};
  // Red at 0 to blue at 1, opaque all along; the clamp is what padded ends do beyond the stops.
  auto rojo_azul = [](double t) {
    t = std::clamp(t, 0.0, 1.0);
    return prueba::word_de(1, 1 - t, 0, t);
  };
  struct Caso {
    const char* que;
    Gradient g;
    std::function<double(double, double)> t;  // t at a pixel centre
    int tol;
  };
  const Caso casos[] = {
      {"linear with padded ends", {LinearGradient{{4, 0}, {12, 0}}, Extend::Pad, stops},
       [](double x, double) { return (x - 4) / 8; }, 1},
      {"radial", {RadialGradient{{8, 8}, 0, {8, 8}, 8}, Extend::Pad, stops},
       [](double x, double y) { return std::hypot(x - 8, y - 8) / 8; }, 1},
      {"sweep", {SweepGradient{{8, 8}, 0, float(2 * std::numbers::pi)}, Extend::Pad, stops},
       [](double x, double y) {
         // atan2 gives -π to π, and as y grows downward the angle turns clockwise on screen.
         // Negative angles move up by a full turn: straight up is -π/2, which becomes 3π/2 and t =
         // 0.75.
         double a = std::atan2(y - 8, x - 8);
         return (a < 0 ? a + 2 * std::numbers::pi : a) / (2 * std::numbers::pi);
       },
       1},
  };
  for (const Caso& c : casos) {
    Scene s;
    s.fill(Fill::NonZero, Affine{}, c.g, std::nullopt, Rect{0, 0, 16, 16});
    auto l = pintar(s, 16, 16, NEGRO);
    todos(*l, [&](int x, int y) { return rojo_azul(c.t(x + 0.5, y + 0.5)); }, c.tol, c.que);
  }
  // A brush transform maps gradient space 0..1 across a box, as the
  // compositor's node gradients do.
  {
    // Scaling by 8 and then moving by 4 takes gradient x from 0..1 to 4..12, the line that b gives
    // directly.
    Scene a, b;
    a.fill(Fill::NonZero, Affine{}, Gradient{LinearGradient{{0, 0}, {1, 0}}, Extend::Pad, stops},
           Affine::translate(4, 0) * Affine::scale_non_uniform(8, 16), Rect{0, 0, 16, 16});
    b.fill(Fill::NonZero, Affine{}, Gradient{LinearGradient{{4, 0}, {12, 0}}, Extend::Pad, stops}, std::nullopt,
           Rect{0, 0, 16, 16});
    auto la = pintar(a, 16, 16, NEGRO), lb = pintar(b, 16, 16, NEGRO);
    todos(*la, [&](int x, int y) { return lb->pixel(x, y); }, 1, "brush transform");
  }
  // Ends and midpoint of the linear one, exactly.
  Scene s;
  s.fill(Fill::NonZero, Affine{}, Gradient{LinearGradient{{4, 0}, {12, 0}}, Extend::Pad, stops},
         std::nullopt, Rect{0, 0, 16, 16});
  auto l = pintar(s, 16, 16, NEGRO);
  // Columns 0 and 15 lie outside 4..12, in the padded ends, where the stop colours are exact.
  EXPECT_EQ(l->pixel(0, 3), 0xffff0000u);
  EXPECT_EQ(l->pixel(15, 3), 0xff0000ffu);
  // Pixel 7 has its centre at 7.5, so t = (7.5 - 4) / 8 = 3.5 / 8; pixel 8 is one step of 1 / 8
  // further.
  EXPECT_PRED_FORMAT3(CercaDe, l->pixel(7, 3), rojo_azul(3.5 / 8), 1);
  EXPECT_PRED_FORMAT3(CercaDe, l->pixel(8, 3), rojo_azul(4.5 / 8), 1);
  // Sweep at four angles: right, down, left, up.
  Scene b;
  // The last stop repeats the first, so the colour doesn't jump where the sweep closes, at the
  // pixels to the right of the centre.
  b.fill(Fill::NonZero, Affine{}, Gradient{SweepGradient{{8, 8}, 0, float(2 * std::numbers::pi)}, Extend::Pad,
                                           {{0, ROJO}, {0.25f, Color{0, 1, 0, 1}}, {0.5f, AZUL}, {0.75f, Color{1, 1, 1, 1}}, {1, ROJO}}},
         std::nullopt, Rect{0, 0, 16, 16});
  auto lb = pintar(b, 16, 16, NEGRO);
  struct Angulo {
    int x, y;
    uint32_t cerca_de;
  };
  // The pixel centres are half a unit off the axes: (15, 8) lies about 3.8 degrees past the right,
  // which is 4.2% of the way to the next stop or about 11 of 255, hence the tolerance of 12.
  for (Angulo a : {Angulo{15, 8, 0xffff0000u}, Angulo{8, 15, 0xff00ff00u}, Angulo{0, 8, 0xff0000ffu},
                   Angulo{8, 0, 0xffffffffu}}) {
    double ang = std::atan2(a.y + 0.5 - 8, a.x + 0.5 - 8);
    (void)ang;
    EXPECT_PRED_FORMAT3(CercaDe, lb->pixel(a.x, a.y), a.cerca_de, 12) << a.x << "," << a.y;
  }
  // Repeat and reflect of the linear one past its end.
  for (Extend e : {Extend::Repeat, Extend::Reflect}) {
    Scene r;
    r.fill(Fill::NonZero, Affine{}, Gradient{LinearGradient{{0, 0}, {8, 0}}, e, stops}, std::nullopt,
           Rect{0, 0, 16, 16});
    auto lr = pintar(r, 16, 16, NEGRO);
    // Pixel 12 has its centre 4.5 beyond the end at 8, so t = 0.5625. Repeat starts again at red
    // and uses t itself; reflect runs back from blue and uses 0.4375.
    double t = (12.5 - 8) / 8;
    EXPECT_PRED_FORMAT3(CercaDe, lr->pixel(12, 0), rojo_azul(e == Extend::Repeat ? t : 1 - t), 1);
  }
}

TEST(Pixeles, ScaledImage) {
  // 2 × 2: red, green / blue, half-transparent white (straight alpha).
  std::vector<uint8_t> px{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  Image im{Blob(px), ImageFormat::Rgba8, ImageAlphaType::Alpha, 2, 2, {}};
  // Low quality takes the nearest texel, so the 8 × 8 quadrants have hard edges and can be checked
  // without tolerance.
  im.sampler.quality = ImageQuality::Low;
  Scene s;
  s.draw_image(im, Affine::scale(8));
  auto l = pintar(s, 16, 16, TRANSPARENTE);
  todos(*l,
        [](int x, int y) {
          if (y < 8) return x < 8 ? 0xffff0000u : 0xff00ff00u;
          // Straight white with alpha 128 becomes 0x80 in all four channels once premultiplied.
          return x < 8 ? 0xff0000ffu : 0x80808080u;
        },
        0, "nearest");
  // The same image in BGRA order, premultiplied, bilinear: quadrant
  // centres keep their colours.
  std::vector<uint8_t> bgra{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 128, 128, 128, 128};
  // Bytes go blue, green, red, alpha, so the first texel is red. The last one is premultiplied
  // already and must stay at 128; multiplying it again would give about 64.
  Image im2{Blob(bgra), ImageFormat::Bgra8, ImageAlphaType::AlphaPremultiplied, 2, 2, {}};
  Scene s2;
  s2.draw_image(im2, Affine::scale(8));
  auto l2 = pintar(s2, 16, 16, TRANSPARENTE);
  // Scaled by 8, the texel centres lie at 4 and 12. The pixels checked are on the outer side of
  // them, where bilinear filtering has no neighbour to mix in.
  EXPECT_EQ(l2->pixel(1, 1), 0xffff0000u);
  EXPECT_EQ(l2->pixel(14, 1), 0xff00ff00u);
  EXPECT_EQ(l2->pixel(1, 14), 0xff0000ffu);
  EXPECT_EQ(l2->pixel(14, 14), 0x80808080u);
  // Data shorter than its size draws nothing.
  Image corta{Blob(std::vector<uint8_t>(8, 255)), ImageFormat::Rgba8, ImageAlphaType::Alpha, 2, 2, {}};
  Scene s3;
  // Two by two texels of four bytes need 16 bytes, and corta has 8.
  s3.draw_image(corta, Affine::scale(8));
  EXPECT_EQ(pintar(s3, 16, 16, TRANSPARENTE)->pixel(3, 3), 0u);
}

TEST(Pixeles, BadTransformsDrawNothingAndTheRestDraws) {
  const double nan = std::nan("");
  // A zero scale, a NaN, an infinity, and a matrix whose determinant is 1 * 4 - 2 * 2 = 0: none of
  // them has a usable inverse.
  const Affine malas[] = {Affine::scale(0), Affine{{1, 0, 0, 1, nan, 0}},
                          Affine{{std::numeric_limits<double>::infinity(), 0, 0, 1, 0, 0}},
                          Affine{{1, 2, 2, 4, 0, 0}}};
  for (const Affine& t : malas) {
    Scene s;
    // These calls would each paint over the left half if their bad transform were ignored.
    s.fill(Fill::NonZero, t, ROJO, std::nullopt, Rect{0, 0, 16, 16});
    s.fill(Fill::NonZero, Affine{}, Gradient{LinearGradient{{0, 0}, {16, 0}}, Extend::Pad, {{0, AZUL}, {1, AZUL}}},
           t, Rect{0, 0, 8, 16});  // a bad brush transform
    s.push_layer({}, 1, t, Rect{0, 0, 16, 16});  // a bad clip hides its layer
    s.fill(Fill::NonZero, Affine{}, ROJO, std::nullopt, Rect{0, 0, 16, 16});
    s.pop_layer();
    // A Cairo context given a matrix without an inverse goes into an error state and ignores later
    // drawing, so this fill would be missing if a bad transform had reached it. It also shows that
    // the hidden layer was closed properly.
    s.fill(Fill::NonZero, Affine{}, AZUL, std::nullopt, Rect{8, 0, 16, 16});
    auto l = pintar(s, 16, 16, NEGRO);
    todos(*l, [](int x, int) { return x < 8 ? 0xff000000u : 0xff0000ffu; }, 0, "bad transform");
  }
}

}  // namespace
}  // namespace tessuri_raster
