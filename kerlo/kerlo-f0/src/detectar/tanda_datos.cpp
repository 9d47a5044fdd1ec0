#include "kerlo_f0/detectar/tanda_datos.hpp"

namespace kerlo_f0::detectar {

std::string_view ruta_de(std::string_view linea) {
  const size_t a = linea.find(':');
  if (a == std::string_view::npos) return {};
  const size_t b = linea.find(':', a + 1);
  if (b == std::string_view::npos) return linea.substr(a + 1);
  return linea.substr(a + 1, b - a - 1);
}

std::string_view codigo_de(std::string_view linea) {
  size_t p = 0;
  for (int k = 0; k < 3; ++k) {
    p = linea.find(':', p);
    if (p == std::string_view::npos) return {};
    ++p;
  }
  return linea.substr(p);
}

}  // namespace kerlo_f0::detectar
