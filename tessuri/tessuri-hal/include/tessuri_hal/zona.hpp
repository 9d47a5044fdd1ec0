#pragma once
// A rectangle of whole pixels, [x0, x1) × [y0, y1): the part of a frame that
// was drawn again, handed from the rasteriser to the present.
#include <algorithm>
#include <cstdint>

namespace tessuri_hal {

struct Zona {
  uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  static Zona entera(uint32_t ancho, uint32_t alto) { return {0, 0, ancho, alto}; }
  bool vacia() const { return x1 <= x0 || y1 <= y0; }
  uint32_t ancho() const { return vacia() ? 0 : x1 - x0; }
  uint32_t alto() const { return vacia() ? 0 : y1 - y0; }
  uint64_t area() const { return uint64_t(ancho()) * alto(); }
  bool es_entera(uint32_t ancho, uint32_t alto) const { return x0 == 0 && y0 == 0 && x1 >= ancho && y1 >= alto; }
  bool operator==(const Zona&) const = default;
};

// The smallest zone holding both (an empty one adds nothing).
inline Zona unir(const Zona& a, const Zona& b) {
  if (a.vacia()) return b;
  if (b.vacia()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace tessuri_hal
