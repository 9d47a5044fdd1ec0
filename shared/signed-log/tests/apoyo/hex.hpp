#pragma once
// Hex helpers for test vectors.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pruebas {

std::vector<uint8_t> de_hex(std::string_view hex);
std::string a_hex(const uint8_t* datos, size_t n);

template <size_t N>
std::array<uint8_t, N> arr_hex(std::string_view hex) {
  std::array<uint8_t, N> a{};
  auto v = de_hex(hex);
  for (size_t i = 0; i < N && i < v.size(); ++i) a[i] = v[i];
  return a;
}

template <typename C>
std::string a_hex(const C& c) {
  return a_hex(c.data(), c.size());
}

template <size_t N>
std::array<uint8_t, N> lleno(uint8_t b) {
  std::array<uint8_t, N> a{};
  a.fill(b);
  return a;
}

}  // namespace pruebas
