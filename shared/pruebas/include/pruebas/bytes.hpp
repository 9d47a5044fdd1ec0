#pragma once
// Byte builders for the expected encodings in the tests.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace pruebas {

inline std::array<uint8_t, 32> lleno32(uint8_t b) {
  std::array<uint8_t, 32> h;
  h.fill(b);
  return h;
}

inline std::array<uint8_t, 64> lleno64(uint8_t b) {
  std::array<uint8_t, 64> f;
  f.fill(b);
  return f;
}

inline std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> partes) {
  std::vector<uint8_t> v;
  for (const auto& p : partes) v.insert(v.end(), p.begin(), p.end());
  return v;
}

inline std::vector<uint8_t> rep(size_t n, uint8_t b) { return std::vector<uint8_t>(n, b); }

inline std::vector<uint8_t> ascii(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace pruebas
