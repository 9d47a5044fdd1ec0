// Where the bands are cut: evenly at first, then towards the rows whose
// bands took longest, never thinner than the minimum, back to even when the
// count or the rows change.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "cairo/cortes.hpp"

namespace tessuri_raster::cairo {
namespace {

// The time each band of `filas` takes when row y costs costo(y).
std::vector<double> tiempos_de(const std::vector<int>& filas, const std::function<double(int)>& costo) {
  std::vector<double> t;
  for (size_t k = 0; k + 1 < filas.size(); ++k) {
    double s = 0;
    for (int y = filas[k]; y < filas[k + 1]; ++y) s += costo(y);
    t.push_back(s);
  }
  return t;
}

void bien_formados(const std::vector<int>& f, uint32_t n, int alto, int minimo) {
  ASSERT_EQ(f.size(), size_t(n) + 1);
  EXPECT_EQ(f.front(), 0);
  EXPECT_EQ(f.back(), alto);
  for (size_t k = 0; k + 1 < f.size(); ++k) EXPECT_GE(f[k + 1] - f[k], minimo) << "band " << k;
}

TEST(Cortes, EvenUntilMeasured) {
  Cortes c;
  EXPECT_EQ(c.para(8, 800), (std::vector<int>{0, 100, 200, 300, 400, 500, 600, 700, 800}));
  EXPECT_EQ(c.para(3, 100), (std::vector<int>{0, 33, 66, 100}));
}

// Work crowded into some rows: the cuts move there, band times even out
// over a few replays, and no band gets thinner than the minimum.
TEST(Cortes, MoveUntilTheBandsTakeAlike) {
  struct Caso {
    const char* nombre;
    uint32_t bandas;
    int alto;
    std::function<double(int)> costo;
    double peor_razon;  // the slowest band over the mean, once settled
  };
  const std::vector<Caso> casos = {
      {"middle rows ten times dearer", 8, 800, [](int y) { return y >= 300 && y < 500 ? 10.0 : 1.0; }, 1.12},
      {"cost rising down the rows", 8, 800, [](int y) { return 1.0 + y / 100.0; }, 1.05},
      // The thinnest bands hold 16 rows: at best 40 rows go into three of them.
      {"all the work in 40 rows", 8, 800, [](int y) { return y >= 380 && y < 420 ? 100.0 : 0.0; }, 3.3},
      {"uniform", 4, 600, [](int) { return 1.0; }, 1.02},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Cortes c;
    const auto antes = tiempos_de(c.para(caso.bandas, caso.alto), caso.costo);
    for (int vuelta = 0; vuelta < 12; ++vuelta) c.medir(tiempos_de(c.para(caso.bandas, caso.alto), caso.costo));
    const std::vector<int>& f = c.para(caso.bandas, caso.alto);
    bien_formados(f, caso.bandas, caso.alto, Cortes::FILAS_MINIMAS);
    const auto despues = tiempos_de(f, caso.costo);
    auto razon = [](const std::vector<double>& t) {
      double mx = 0, s = 0;
      for (double v : t) mx = std::max(mx, v), s += v;
      return mx * double(t.size()) / s;
    };
    EXPECT_LE(razon(despues), caso.peor_razon) << "before: " << razon(antes);
    EXPECT_LE(razon(despues), razon(antes) + 1e-9);
  }
}

TEST(Cortes, OddTimesLeaveTheCuts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const std::vector<double>& t : std::vector<std::vector<double>>{
           {1, 2, 3},                    // another count
           {0, 0, 0, 0},                 // nothing measured
           {nan, nan, nan, nan},         // not numbers
           {}}) {
    Cortes c;
    const std::vector<int> parejos = c.para(4, 400);
    c.medir(t);
    EXPECT_EQ(c.para(4, 400), parejos) << t.size() << " times";
  }
  // One band's time lost among good ones counts as a small one.
  Cortes c;
  c.para(4, 400);
  c.medir(std::vector<double>{1, nan, 1, 1});
  bien_formados(c.para(4, 400), 4, 400, Cortes::FILAS_MINIMAS);
}

TEST(Cortes, AnotherCountOrHeightStartsEven) {
  Cortes c;
  c.para(4, 400);
  c.medir(std::vector<double>{10, 1, 1, 1});
  EXPECT_NE(c.para(4, 400), (std::vector<int>{0, 100, 200, 300, 400}));
  EXPECT_EQ(c.para(4, 401), (std::vector<int>{0, 100, 200, 300, 401}));
  c.medir(std::vector<double>{10, 1, 1, 1});
  EXPECT_EQ(c.para(2, 401), (std::vector<int>{0, 200, 401}));
}

// Bands too many for the minimum are cut no thinner than the even share.
TEST(Cortes, FewRowsKeepTheEvenShareAsMinimum) {
  Cortes c;
  c.para(8, 100);
  for (int vuelta = 0; vuelta < 6; ++vuelta) c.medir(std::vector<double>{100, 1, 1, 1, 1, 1, 1, 1});
  bien_formados(c.para(8, 100), 8, 100, 100 / 8);
}

}  // namespace
}  // namespace tessuri_raster::cairo
