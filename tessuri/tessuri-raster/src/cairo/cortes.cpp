/*
 * Places the rows where a replay's bands meet, using measured band times. The cuts are kept
 * between calls: para resets them to an even split when the band count or height changes, and
 * medir moves the inner ones, leaving the first and last fixed.
 */
#include "cairo/cortes.hpp"

#include <algorithm>
#include <cmath>

namespace tessuri_raster::cairo {

const std::vector<int>& Cortes::para(uint32_t n, int alto) {
  if (filas_.size() != size_t(n) + 1 || alto_ != alto) {
    alto_ = alto;
    filas_.resize(size_t(n) + 1);
    for (uint32_t k = 0; k <= n; ++k) filas_[k] = int(int64_t(alto) * k / n);
  }
  return filas_;
}

void Cortes::medir(std::span<const double> tiempos) {
  const size_t n = tiempos.size();
  if (n < 2 || filas_.size() != n + 1) return;
  double total = 0;
  for (double t : tiempos)
    if (std::isfinite(t) && t > 0) total += t;
  if (!(total > 0)) return;
  // No band counts as free: its rows would all go to one neighbour.
  std::vector<double> costo(n);
  for (size_t k = 0; k < n; ++k)
    costo[k] = std::max(std::isfinite(tiempos[k]) ? tiempos[k] : 0.0, total * 0.02);
  double suma = 0;
  for (double c : costo) suma += c;
  // Cut j where the cost, spread evenly over each band's rows, reaches j/n
  // of the whole.
  std::vector<int> nuevas(filas_);
  double acumulado = 0;
  size_t k = 0;
  for (size_t j = 1; j < n; ++j) {
    const double meta = suma * double(j) / double(n);
    while (k + 1 < n && acumulado + costo[k] < meta) acumulado += costo[k++];
    const double alto_k = filas_[k + 1] - filas_[k];
    // Two bands over 100 rows taking 30 and 10: meta is 20, y is 50 * 20 / 30 = 33.3, and the cut
    // at 50 moves to 42.
    const double y = filas_[k] + alto_k * std::clamp((meta - acumulado) / costo[k], 0.0, 1.0);
    nuevas[j] = int(std::lround((filas_[j] + y) / 2));
  }
  const int minimo = std::max(1, std::min(FILAS_MINIMAS, alto_ / int(n)));
  for (size_t j = 1; j < n; ++j) nuevas[j] = std::max(nuevas[j], nuevas[j - 1] + minimo);
  // The downward pass can push cuts too close to the bottom; this one pulls them back from the
  // fixed last row.
  for (size_t j = n - 1; j >= 1; --j) nuevas[j] = std::min(nuevas[j], nuevas[j + 1] - minimo);
  filas_ = std::move(nuevas);
}

}  // namespace tessuri_raster::cairo
