/*
 * Checks the Clopper-Pearson bounds against closed forms, against a log-space binomial tail and
 * against a hand-written bisection that must agree bit for bit, then checks the threshold sweep
 * that attaches those bounds to labelled rows. The bounds come first because the sweep tests take
 * their expected floors and ceilings from the same two functions. Rows are built by fila, whose
 * citas value alone decides the score here.
 */
#include "kerlo_f0/calibrar/barrido.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace kerlo_f0;
using namespace kerlo_f0::calibrar;

namespace {

constexpr double DELTA = 0.1;

// Upper binomial tail P[X >= k], summed in log space at long double
// precision: the test's own reference for large n.
double cola_superior(uint64_t k, uint64_t n, double p) {
  long double s = 0;
  // Each term is the exponential of log C(n,i) + i·log p + (n−i)·log(1−p), so the huge factorials
  // exist only as logarithms. p must lie strictly between 0 and 1; k above n gives an empty sum of
  // 0.
  for (uint64_t i = k; i <= n; ++i)
    s += std::exp(std::lgamma((long double)n + 1) - std::lgamma((long double)i + 1) -
                  std::lgamma((long double)(n - i) + 1) + i * std::log((long double)p) +
                  (n - i) * std::log1p(-(long double)p));
  return static_cast<double>(s);
}

// The bounds term by term exactly as written down, for comparing bits.
double potencia(double p, uint64_t e) {
  double r = 1.0;
  for (;;) {
    // Square and multiply: for e = 5 (binary 101) r takes p, skips p², then takes p⁴. The order of
    // the products fixes the rounding, so std::pow could differ in the last bit.
    if (e & 1) r *= p;
    e >>= 1;
    if (e == 0) return r;
    p *= p;
  }
}

double piso_a_mano(uint64_t k, uint64_t n, double delta) {
  double lo = 0.0, hi = 1.0;
  // Two hundred halvings are more than a double can resolve, so lo has settled well before the
  // end.
  for (int paso = 0; paso < 200; ++paso) {
    const double mid = (lo + hi) * 0.5;
    double cola = 0.0;
    for (uint64_t i = k; i <= n; ++i) {
      double t = potencia(mid, i) * potencia(1.0 - mid, n - i);
      // C(n,i) is multiplied into the power one ratio at a time: C(5,2) enters as 5/1, then 4/2.
      // Computing the coefficient apart would round differently and break the exact comparison.
      for (uint64_t j = 1; j <= i; ++j) t *= static_cast<double>(n - j + 1) / static_cast<double>(j);
      cola += t;
    }
    // The tail grows with mid, so a tail above delta means mid is too high. lo keeps a tail of at
    // most delta, which makes it the value to return.
    if (cola > delta) hi = mid;
    else lo = mid;
  }
  return lo;
}

// With citas varied alone, 1 scores 0, 2 scores 1, and 5 and 20 both score 2.
Rasgos fila(bool verdadero, uint64_t citas = 1) {
  Rasgos r;
  r.verdadero = verdadero;
  r.citas = citas;
  return r;
}

}  // namespace

TEST(ClopperPearson, Extremos) {
  EXPECT_EQ(piso_clopper_pearson(0, 10, DELTA), 0.0);
  EXPECT_EQ(piso_clopper_pearson(0, 0, DELTA), 0.0);
  EXPECT_EQ(techo_clopper_pearson(10, 10, DELTA), 1.0);
  EXPECT_EQ(techo_clopper_pearson(0, 0, DELTA), 1.0);
  // One false row alone: the ceiling is exactly the objective, not below it.
  EXPECT_EQ(techo_clopper_pearson(0, 1, DELTA), 0.9);
  // With no true row in ten the ceiling solves (1 − p)^10 = 0.1, which gives p ≈ 0.206.
  EXPECT_NEAR(techo_clopper_pearson(0, 10, DELTA), 1.0 - std::pow(0.1, 0.1), 1e-12);
  EXPECT_NEAR(techo_clopper_pearson(0, 10, DELTA), 0.206, 5e-4);
}

TEST(ClopperPearson, TotalesAunConKMayorQueN) {
  // More successes than trials still gives a defined answer, for n below and above one thousand,
  // where the method of calculation changes.
  EXPECT_EQ(piso_clopper_pearson(5, 3, DELTA), 1.0);
  EXPECT_EQ(piso_clopper_pearson(2000, 1500, DELTA), 1.0);
  EXPECT_EQ(techo_clopper_pearson(2000, 1500, DELTA), 0.0);
}

TEST(ClopperPearson, TodosVerdaderosTiendenADeltaALaUnoSobreN) {
  // When every row is true the floor solves p^n = 0.1: about 0.9006 for 22 rows and 0.8962 for 21,
  // so 22 is the smallest count that clears 0.9.
  const double p22 = piso_clopper_pearson(22, 22, DELTA);
  const double p21 = piso_clopper_pearson(21, 21, DELTA);
  EXPECT_GT(p22, 0.9);
  EXPECT_LT(p21, 0.9);
  EXPECT_NEAR(p22, std::pow(0.1, 1.0 / 22), 1e-12);
  EXPECT_NEAR(p21, std::pow(0.1, 1.0 / 21), 1e-12);
}

TEST(ClopperPearson, ConjuntosGrandesEncierranLaProporcion) {
  struct Caso { uint64_t k, n; double piso, techo; };
  const Caso casos[] = {
      {550, 1100, 0.4807, 0.5193},
      {1095, 1100, 0.9921, 0.9974},
      {2700, 3000, 0.8930, 0.9069},
      {999, 1000, 0.9961, 0.99989},  // the last size done term by term
  };
  for (const auto& c : casos) {
    const double piso = piso_clopper_pearson(c.k, c.n, DELTA);
    const double techo = techo_clopper_pearson(c.k, c.n, DELTA);
    const double p = static_cast<double>(c.k) / static_cast<double>(c.n);
    EXPECT_LE(piso, p) << c.k << "/" << c.n;
    EXPECT_GE(techo, p) << c.k << "/" << c.n;
    EXPECT_NEAR(piso, c.piso, 1e-3) << c.k << "/" << c.n;
    EXPECT_NEAR(techo, c.techo, 1e-3) << c.k << "/" << c.n;
    // The floor is where the upper tail reaches δ.
    EXPECT_NEAR(cola_superior(c.k, c.n, piso), DELTA, 1e-6) << c.k << "/" << c.n;
    // The ceiling is where the lower tail P[X <= k] = 1 − P[X >= k+1] reaches δ.
    EXPECT_NEAR(1.0 - cola_superior(c.k + 1, c.n, techo), DELTA, 1e-6) << c.k << "/" << c.n;
  }
}

TEST(ClopperPearson, HastaMilElProductoTerminoATermino) {
  struct Caso { uint64_t k, n; };
  const Caso casos[] = {{1, 1}, {3, 7}, {5, 6}, {21, 21}, {40, 97}, {550, 600}, {900, 1000}};
  for (const auto& c : casos) {
    EXPECT_EQ(piso_clopper_pearson(c.k, c.n, DELTA), piso_a_mano(c.k, c.n, DELTA)) << c.k << "/" << c.n;
    // The ceiling mirrors the floor with true and false swapped: for {3, 7}, the ceiling of 2 in 7
    // is one minus the floor of 5 in 7. Each case needs k of at least 1, or the unsigned k - 1
    // wraps.
    EXPECT_EQ(techo_clopper_pearson(c.k - 1, c.n, DELTA), 1.0 - piso_a_mano(c.n - c.k + 1, c.n, DELTA))
        << c.k - 1 << "/" << c.n;
  }
}

TEST(Barrido, SinFilas) {
  const auto b = barrido({}, DELTA);
  ASSERT_EQ(b.size(), 1u);
  // No rows still yield the point for threshold 0, with precision 0 instead of 0/0 and the widest
  // interval, 0 to 1.
  EXPECT_EQ(b[0], (Punto{0, 0, 0, 0.0, 0.0, 1.0}));
}

TEST(Barrido, UnPuntoPorUmbralHastaElMaximo) {
  // Scores: 0 (true), 1 (false), 2 (true), 2 (true).
  const std::vector<Rasgos> filas = {fila(true, 1), fila(false, 2), fila(true, 5), fila(true, 20)};
  const auto b = barrido(filas, DELTA);
  // Points are cumulative: thresholds 0, 1 and 2 keep 1, 2 and 4 rows, of which 1, 1 and 3 are
  // true.
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0], (Punto{0, 1, 1, 1.0, piso_clopper_pearson(1, 1, DELTA), 1.0}));
  EXPECT_EQ(b[1], (Punto{1, 2, 1, 0.5, piso_clopper_pearson(1, 2, DELTA),
                         techo_clopper_pearson(1, 2, DELTA)}));
  EXPECT_EQ(b[2], (Punto{2, 4, 3, 0.75, piso_clopper_pearson(3, 4, DELTA),
                         techo_clopper_pearson(3, 4, DELTA)}));
  EXPECT_NEAR(b[0].piso, 0.1, 1e-12);
}

TEST(Barrido, SoloFalsos) {
  const std::vector<Rasgos> filas(3, fila(false));
  const auto b = barrido(filas, DELTA);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].piso, 0.0);
  EXPECT_EQ(b[0].precision, 0.0);
  EXPECT_EQ(b[0].techo, techo_clopper_pearson(0, 3, DELTA));
}
