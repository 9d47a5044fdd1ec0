/*
 * Checks how BezPath::from_svg turns SVG path text into elements. Small builders spell out the
 * expected elements, and tables of cases compare them with the parser's output: exactly for lines
 * and curves, within a tolerance for the inner points of arcs. Malformed text must give an error
 * that names the position where reading stopped making sense.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tessuri_raster/geometria.hpp"

namespace tessuri_raster {
namespace {

using K = PathEl::Kind;
// These builders take absolute coordinates. Relative commands and the shorthands H, V, S and T
// have no element kind of their own here; they must arrive already resolved to these five.
PathEl M(double x, double y) { return {K::MoveTo, {Point{x, y}}}; }
PathEl L(double x, double y) { return {K::LineTo, {Point{x, y}}}; }
PathEl Q(double a, double b, double x, double y) { return {K::QuadTo, {Point{a, b}, Point{x, y}}}; }
PathEl C(double a, double b, double c, double d, double x, double y) {
  return {K::CurveTo, {Point{a, b}, Point{c, d}, Point{x, y}}};
}
PathEl Z() { return {K::ClosePath, {}}; }

TEST(FromSvg, CommandsGiveTheirElements) {
  struct Caso {
    const char* que;
    const char* svg;
    std::vector<PathEl> esperado;
  };
  // S and T mirror the previous control point about the current point: after a cubic ending at (5,
  // 6) with control (3, 4), S starts with (7, 8). In the compact case "-1.5e1" ends at the second
  // dot because an exponent has no fraction, so ".5" and ".5" form an implied line-to. After Z the
  // current point is the subpath's start, so "l1 0" from (1, 1) reaches (2, 1).
  const Caso casos[] = {
      {"absolute lines and close", "M10 20 L30 40 Z", {M(10, 20), L(30, 40), Z()}},
      {"relative lines, H and V", "m10 20 l5 5 h10 v-5 z", {M(10, 20), L(15, 25), L(25, 25), L(25, 20), Z()}},
      {"absolute H and V", "M1 2 H10 V10", {M(1, 2), L(10, 2), L(10, 10)}},
      {"pairs after M are line-tos", "M0,0 10,10 20,0", {M(0, 0), L(10, 10), L(20, 0)}},
      {"pairs after m are relative line-tos", "m1 1 2 2", {M(1, 1), L(3, 3)}},
      {"S reflects the last control", "M0 0 C1 2 3 4 5 6 S9 10 11 12",
       {M(0, 0), C(1, 2, 3, 4, 5, 6), C(7, 8, 9, 10, 11, 12)}},
      {"S after a line starts at the point", "M0 0 L5 5 S9 10 11 12", {M(0, 0), L(5, 5), C(5, 5, 9, 10, 11, 12)}},
      {"relative c and s", "M1 1 c1 1 2 2 3 3 s1 1 2 2", {M(1, 1), C(2, 2, 3, 3, 4, 4), C(5, 5, 5, 5, 6, 6)}},
      {"T reflects the quad control", "M0 0 Q5 5 10 0 T20 0", {M(0, 0), Q(5, 5, 10, 0), Q(15, -5, 20, 0)}},
      {"relative q and t", "M0 0 q5 5 10 0 t10 0", {M(0, 0), Q(5, 5, 10, 0), Q(15, -5, 20, 0)}},
      {"compact numbers", "M0-1.5e1.5.5", {M(0, -15), L(0.5, 0.5)}},
      {"exponent with sign", "M1e+1 2E-1", {M(10, 0.2)}},
      {"segment after Z starts at the subpath start", "M1 1 L5 1 Z l1 0", {M(1, 1), L(5, 1), Z(), L(2, 1)}},
      {"zero radius arc is a line", "M0 0 A0 5 0 0 1 10 0", {M(0, 0), L(10, 0)}},
      {"arc to its own start is dropped", "M3 3 A5 5 0 0 1 3 3", {M(3, 3)}},
      {"empty text", "", {}},
      {"only white space", "  \n\t", {}},
  };
  for (const Caso& c : casos) {
    auto p = BezPath::from_svg(c.svg);
    ASSERT_TRUE(p.has_value()) << c.que << ": " << p.error();
    EXPECT_EQ(p->elements(), c.esperado) << c.que;
  }
}

TEST(FromSvg, ArcsBecomeCubicsOnTheCircle) {
  struct Caso {
    const char* que;
    const char* svg;
    size_t cubicas;
    Point medio;  // a point of the arc the first cubic ends on
    Point fin;
  };
  // Each cubic here spans a quarter turn, so a half circle takes two and the large arc of 270
  // degrees takes three. In the packed case each flag is a single character: "0120" reads as flag
  // 0, flag 1 and then the number 20. With radius 1 and ends 20 apart, the radius grows to 10,
  // half the distance.
  const Caso casos[] = {
      // Centre (10, 0), radius 10; the positive sweep goes through the top.
      {"half circle, positive sweep", "M0 0 A10 10 0 0 1 20 0", 2, {10, -10}, {20, 0}},
      {"half circle, negative sweep", "M0 0 A10 10 0 0 0 20 0", 2, {10, 10}, {20, 0}},
      // Radii too small are scaled up until the arc fits.
      {"radii grown to fit", "M0 0 A1 1 0 0 1 20 0", 2, {10, -10}, {20, 0}},
      {"relative, flags packed", "M0 0a10 10 0 0120 0", 2, {10, -10}, {20, 0}},
      // Large arc of a circle of radius 10 centred at (10, 10) from (0, 10) to (10, 0).
      {"large arc", "M0 10 A10 10 0 1 0 10 0", 3, {10, 20}, {10, 0}},
  };
  for (const Caso& c : casos) {
    auto p = BezPath::from_svg(c.svg);
    ASSERT_TRUE(p.has_value()) << c.que << ": " << p.error();
    const auto& e = p->elements();
    // One more than the cubics, for the leading move-to. It stops the test on a mismatch because
    // the lines below index into the elements.
    ASSERT_EQ(e.size(), 1 + c.cubicas) << c.que;
    for (size_t i = 1; i < e.size(); ++i) EXPECT_EQ(e[i].kind, K::CurveTo) << c.que;
    EXPECT_NEAR(e[1].p[2].x, c.medio.x, 1e-9) << c.que;
    EXPECT_NEAR(e[1].p[2].y, c.medio.y, 1e-9) << c.que;
    // Compared exactly, unlike the inner point: the path must end on the point written in the
    // text, without rounding from the arc's trigonometry.
    EXPECT_EQ(e.back().p[2], c.fin) << c.que;
  }
}

TEST(FromSvg, MalformedTextNamesThePosition) {
  struct Caso {
    const char* svg;
    const char* error;
  };
  // Positions count from 0. Text that ends too early reports its length, as "M10" gives 3, and a
  // bad number reports where it starts, as 1e999 gives 6. After a complete pair, a character that
  // is not a letter is read as the start of another pair, which is why '#' asks for a number and
  // not a command.
  const Caso casos[] = {
      {"L10 10", "svg: el trazado debe empezar con M o m en la posición 0"},
      {"10 10", "svg: se esperaba un comando en la posición 0"},
      {"M10", "svg: se esperaba un número en la posición 3"},
      {"M10,", "svg: se esperaba un número en la posición 4"},
      {"M0 0 X5", "svg: comando desconocido 'X' en la posición 5"},
      {"M0 0 A1 1 0 2 0 5 5", "svg: se esperaba una bandera 0 o 1 en la posición 12"},
      {"M0 0 Z 5", "svg: se esperaba un comando en la posición 7"},
      {"M0 0 L1 1 #", "svg: se esperaba un número en la posición 10"},
      {"M0 0 L.", "svg: se esperaba un número en la posición 6"},
      {"M0 0 L1e999 0", "svg: número fuera de rango en la posición 6"},
  };
  for (const Caso& c : casos) {
    auto p = BezPath::from_svg(c.svg);
    ASSERT_FALSE(p.has_value()) << c.svg;
    EXPECT_EQ(p.error(), c.error) << c.svg;
  }
}

}  // namespace
}  // namespace tessuri_raster
