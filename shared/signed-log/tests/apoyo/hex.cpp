#include "apoyo/hex.hpp"

namespace pruebas {

std::vector<uint8_t> de_hex(std::string_view hex) {
  auto nibble = [](char c) -> uint8_t {
    if (c >= '0' && c <= '9') return uint8_t(c - '0');
    if (c >= 'a' && c <= 'f') return uint8_t(c - 'a' + 10);
    return uint8_t(c - 'A' + 10);
  };
  std::vector<uint8_t> v;
  std::string limpio;
  for (char c : hex)
    if (c != ' ' && c != '\n') limpio.push_back(c);
  for (size_t i = 0; i + 1 < limpio.size(); i += 2)
    v.push_back(uint8_t(nibble(limpio[i]) << 4 | nibble(limpio[i + 1])));
  return v;
}

std::string a_hex(const uint8_t* datos, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s.push_back(d[datos[i] >> 4]);
    s.push_back(d[datos[i] & 15]);
  }
  return s;
}

}  // namespace pruebas
