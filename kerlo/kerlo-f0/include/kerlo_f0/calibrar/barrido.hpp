#pragma once
// The threshold sweep of the score and the one-sided Clopper–Pearson bounds
// of the precision of what each threshold retains.
#include <cstdint>
#include <span>
#include <vector>

#include "kerlo_f0/calibrar/rasgos.hpp"

namespace kerlo_f0::calibrar {

struct Punto {
  uint32_t umbral = 0;       // rows with amplitud ≤ umbral are retained
  uint64_t retenidos = 0;
  uint64_t verdaderos = 0;   // retained rows labelled true
  double precision = 0.0;    // verdaderos / retenidos, 0 when nothing is retained
  double piso = 0.0;         // lower bound at confidence 1 − δ
  double techo = 1.0;        // upper bound at confidence 1 − δ
  bool operator==(const Punto&) const = default;
};

// Both bounds bisect [0, 1] exactly 200 times over the binomial tail.
// Largest p whose upper tail P[X ≥ k] does not exceed δ; 0 when k or n is 0.
double piso_clopper_pearson(uint64_t k, uint64_t n, double delta);
// Smallest p whose lower tail P[X ≤ k] does not exceed δ; 1 when n is 0 or k = n.
double techo_clopper_pearson(uint64_t k, uint64_t n, double delta);

// One Punto per threshold 0 … the highest score of the rows (0 with none).
std::vector<Punto> barrido(std::span<const Rasgos> rasgos, double delta);

}  // namespace kerlo_f0::calibrar
