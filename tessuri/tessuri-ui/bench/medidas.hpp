#pragma once
// The timing helpers of the benchmarks' reports.
//
//   double ms = bancos::ms_de([&] { trabajo(); });
//   double m = bancos::mediana(tiempos);
#include <algorithm>
#include <chrono>
#include <vector>

namespace bancos {

// The middle element (the upper one of an even count).
template <class T>
T mediana(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Wall-clock milliseconds of one call of f.
template <class F>
double ms_de(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace bancos
