// Inputs a program can produce by mistake (coordinates that are not
// numbers, lines far longer than any target, dashes finer than a pixel):
// each ends in its stated encoding, in a forked child under an alarm so a
// regression fails instead of hanging the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "tessuri_raster/escena.hpp"

namespace tessuri_raster {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

std::vector<float> numeros(const std::vector<uint32_t>& d) {
  std::vector<float> v;
  for (uint32_t w : d) v.push_back(std::bit_cast<float>(w));
  return v;
}

Scene con_dashes(const BezPath& p, std::vector<double> patron, const Affine& t = Affine{}) {
  Scene s;
  Stroke k;
  k.width = 1;
  k.dash_pattern = std::move(patron);
  s.stroke(k, t, Color{0, 0, 0, 1}, std::nullopt, p);
  return s;
}

BezPath linea(Point a, Point b) {
  BezPath p;
  p.move_to(a);
  p.line_to(b);
  return p;
}

// Runs `prueba` in a child with a ten-second alarm; the child exits 0 when
// it holds.
void en_hijo(const char* que, const std::function<bool()>& prueba) {
  EXPECT_EXIT(
      {
        alarm(10);
        _exit(prueba() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "")
      << que;
}

TEST(Extremos, DashedPathsEndInTheirStatedEncoding) {
  // The finite subpath alone, dashed: what a path with a bad subpath
  // besides it must give.
  const std::vector<float> solo_finito = numeros(con_dashes(linea({0, 5}, {4, 5}), {1, 1}).encoding().path_data);
  ASSERT_EQ(solo_finito, (std::vector<float>{0, 5, 1, 5, 2, 5, 3, 5}));
  auto junto_a = [&](Point a, Point b) {
    BezPath p;
    p.move_to(a);
    p.line_to(b);
    p.line_to({3, 3});
    p.move_to({0, 5});
    p.line_to({4, 5});
    return numeros(con_dashes(p, {1, 1}).encoding().path_data) == solo_finito;
  };
  struct Caso {
    const char* que;
    std::function<bool()> prueba;
  };
  const Caso casos[] = {
      {"a NaN end point drops its subpath only", [&] { return junto_a({0, 0}, {NaN, 0}); }},
      {"a NaN start point drops its subpath only", [&] { return junto_a({NaN, NaN}, {1, 0}); }},
      {"an infinite end point drops its subpath only", [&] { return junto_a({0, 0}, {INF, 0}); }},
      {"an infinite start drops its subpath only", [&] { return junto_a({-INF, 0}, {1, 0}); }},
      {"a NaN control point drops its curve's subpath",
       [&] {
         BezPath p;
         p.move_to({0, 0});
         p.curve_to({NaN, 1}, {2, 2}, {3, 0});
         p.move_to({0, 5});
         p.line_to({4, 5});
         return numeros(con_dashes(p, {1, 1}).encoding().path_data) == solo_finito;
       }},
      {"a closed subpath after a bad one does not start from it",
       [&] {
         BezPath p;
         p.move_to({NaN, 0});
         p.line_to({1, 1});
         p.close_path();
         p.line_to({4, 4});
         return con_dashes(p, {1, 1}).encoding().path_data.empty();
       }},
      {"a 1e9 px line keeps the dashes near its start, a bounded number of them",
       [&] {
         auto d = numeros(con_dashes(linea({0, 0}, {1e9, 0}), {1, 1}).encoding().path_data);
         std::vector<float> inicio(d.begin(), d.begin() + 8);
         return inicio == std::vector<float>{0, 0, 1, 0, 2, 0, 3, 0} && d.size() < 200'000;
       }},
      {"a line from -1e9 to 1e9 keeps its pattern's phase where it shows",
       [&] {
         // Dashes start at even x: the one over [0, 1] must be there.
         auto d = numeros(con_dashes(linea({-1e9, 0}, {1e9, 0}), {1, 1}).encoding().path_data);
         bool hay = false;
         for (size_t i = 0; i + 3 < d.size(); i += 4)
           hay = hay || (std::abs(d[i]) < 1e-3 && std::abs(d[i + 2] - 1) < 1e-3);
         return hay && d.size() < 200'000;
       }},
      {"a 1e9 px curve makes a bounded number of dashes",
       [&] {
         BezPath p;
         p.move_to({0, 0});
         p.curve_to({3e8, 100}, {6e8, -100}, {1e9, 0});
         auto d = con_dashes(p, {1, 1}).encoding().path_data;
         return !d.empty() && d.size() < 400'000;
       }},
      {"a 1e9 line shrunk to a pixel is one stroke, not 5e8 dashes",
       [&] {
         auto d = con_dashes(linea({0, 0}, {1e9, 0}), {1, 1}, Affine::scale(1e-9)).encoding().path_data;
         return d.size() == 4;
       }},
      {"a huge but finite coordinate draws nothing where it cannot show",
       [&] { return con_dashes(linea({1e300, 0}, {-1e300, 0}), {1, 1}).encoding().path_data.size() < 200'000; }},
      {"an infinite transform dashes nothing",
       [&] {
         return con_dashes(linea({0, 0}, {10, 0}), {1, 1}, Affine::scale(INF)).encoding().path_data.empty();
       }},
  };
  for (const Caso& c : casos) en_hijo(c.que, c.prueba);
}

}  // namespace
}  // namespace tessuri_raster
