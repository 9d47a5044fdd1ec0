#include "kerlo_f0/calibrar/barrido.hpp"

#include <algorithm>
#include <cmath>

namespace kerlo_f0::calibrar {

namespace {

constexpr int MITADES = 200;

// Up to this n every term that matters stays within the range of a double,
// so the direct product is kept; beyond it p^i (1−p)^(n−i) underflows and
// the running binomial factor overflows, and the terms go to log space.
constexpr uint64_t N_DIRECTO = 1000;

// exp of anything below this is exactly 0.
constexpr double EXP_CERO = -746.0;

// p^e by repeated squaring.
double potencia(double p, uint64_t e) {
  double r = 1.0;
  for (;;) {
    if (e & 1) r *= p;
    e >>= 1;
    if (e == 0) return r;
    p *= p;
  }
}

// Σ over i = desde … n of p^i (1−p)^(n−i) C(n, i), term by term: the two
// powers multiplied, then the product multiplied in turn by (n − j + 1)/j
// for j = 1 … i. The factors do not depend on p, so they are divided once
// per bound; four terms run side by side (each still multiplied in its own
// order) because one chain of dependent products leaves the core idle.
class ColaDirecta {
 public:
  ColaDirecta(uint64_t desde, uint64_t n) : desde_(desde), n_(n), factor_(n + 1) {
    for (uint64_t j = 1; j <= n; ++j)
      factor_[j] = static_cast<double>(n - j + 1) / static_cast<double>(j);
  }

  double operator()(double p) const {
    const double q = 1.0 - p;
    double suma = 0.0;
    uint64_t i = desde_;
    for (; i + 3 <= n_; i += 4) {
      double t[4];
      for (int a = 0; a < 4; ++a) t[a] = potencia(p, i + a) * potencia(q, n_ - i - a);
      for (uint64_t j = 1; j <= i; ++j)
        for (int a = 0; a < 4; ++a) t[a] *= factor_[j];
      for (int a = 1; a < 4; ++a)
        for (uint64_t j = i + 1; j <= i + a; ++j) t[a] *= factor_[j];
      for (int a = 0; a < 4; ++a) suma += t[a];
    }
    for (; i <= n_; ++i) {
      double t = potencia(p, i) * potencia(q, n_ - i);
      for (uint64_t j = 1; j <= i; ++j) t *= factor_[j];
      suma += t;
    }
    return suma;
  }

 private:
  uint64_t desde_, n_;
  std::vector<double> factor_;
};

// The same tail with each term exp(ln C(n, i) + i ln p + (n−i) ln(1−p)); the
// log binomials do not depend on p, so they are taken once per bound. The
// exponent is concave in i, so the terms that are not exactly 0 form one
// run around the mode: only that run is summed, in ascending i, which gives
// the same sum as adding every term.
class ColaLog {
 public:
  ColaLog(uint64_t desde, uint64_t n) : desde_(desde), n_(n) {
    const double ln_n = std::lgamma(static_cast<double>(n) + 1.0);
    ln_c_.reserve(n - desde + 1);
    for (uint64_t i = desde; i <= n; ++i)
      ln_c_.push_back(ln_n - std::lgamma(static_cast<double>(i) + 1.0) -
                      std::lgamma(static_cast<double>(n - i) + 1.0));
  }

  double operator()(double p) const {
    const double ln_p = std::log(p), ln_q = std::log1p(-p);
    auto exponente = [&](uint64_t i) {
      return ln_c_[i - desde_] + static_cast<double>(i) * ln_p + static_cast<double>(n_ - i) * ln_q;
    };
    const double moda = std::floor((static_cast<double>(n_) + 1.0) * p);
    const uint64_t m = std::clamp(static_cast<uint64_t>(std::max(moda, 0.0)), desde_, n_);
    if (!(exponente(m) > EXP_CERO)) return 0.0;
    uint64_t a = m, b = m;
    while (a > desde_ && exponente(a - 1) > EXP_CERO) --a;
    while (b < n_ && exponente(b + 1) > EXP_CERO) ++b;
    double suma = 0.0;
    for (uint64_t i = a; i <= b; ++i) suma += std::exp(exponente(i));
    return suma;
  }

 private:
  uint64_t desde_, n_;
  std::vector<double> ln_c_;
};

// lo after 200 halvings of [0, 1]: the upper end moves while the tail from
// `desde` exceeds δ.
template <class Cola>
double biseccion(const Cola& cola, double delta) {
  double lo = 0.0, hi = 1.0;
  for (int paso = 0; paso < MITADES; ++paso) {
    const double mid = (lo + hi) * 0.5;
    if (cola(mid) > delta) hi = mid;
    else lo = mid;
  }
  return lo;
}

double cota_baja(uint64_t desde, uint64_t n, double delta) {
  // k above n: the tail is empty, never above δ, so the halvings end at 1.
  if (desde > n) return 1.0;
  if (n <= N_DIRECTO)
    return biseccion(ColaDirecta(desde, n), delta);
  return biseccion(ColaLog(desde, n), delta);
}

}  // namespace

double piso_clopper_pearson(uint64_t k, uint64_t n, double delta) {
  if (k == 0 || n == 0) return 0.0;
  return cota_baja(k, n, delta);
}

double techo_clopper_pearson(uint64_t k, uint64_t n, double delta) {
  if (n == 0 || k == n) return 1.0;
  return 1.0 - cota_baja(n - k, n, delta);
}

std::vector<Punto> barrido(std::span<const Rasgos> rasgos, double delta) {
  std::vector<uint32_t> puntaje;
  puntaje.reserve(rasgos.size());
  for (const auto& r : rasgos) puntaje.push_back(amplitud(r));
  const uint32_t maximo = puntaje.empty() ? 0 : *std::max_element(puntaje.begin(), puntaje.end());

  std::vector<Punto> out;
  for (uint32_t t = 0; t <= maximo; ++t) {
    Punto p;
    p.umbral = t;
    for (size_t i = 0; i < rasgos.size(); ++i) {
      if (puntaje[i] > t) continue;
      ++p.retenidos;
      if (rasgos[i].verdadero) ++p.verdaderos;
    }
    if (p.retenidos > 0) {
      p.precision = static_cast<double>(p.verdaderos) / static_cast<double>(p.retenidos);
      if (p.verdaderos > 0) p.piso = piso_clopper_pearson(p.verdaderos, p.retenidos, delta);
      if (p.verdaderos < p.retenidos) p.techo = techo_clopper_pearson(p.verdaderos, p.retenidos, delta);
    }
    out.push_back(p);
  }
  return out;
}

}  // namespace kerlo_f0::calibrar
