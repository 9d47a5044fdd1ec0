#include "tessuri_layout/mapa_rects.hpp"

#include <algorithm>
#include <bit>

namespace tessuri_layout {

namespace {
constexpr size_t HUECOS_MINIMOS = 16;

// Slots for `n` entries at half load, a power of two.
size_t huecos_para(size_t n) { return std::bit_ceil(std::max(HUECOS_MINIMOS, 2 * n)); }
}  // namespace

void MapaRects::insertar(motor::NodeId clave, Rect r) {
  if (usados_ + 1 > capacidad()) rehacer(huecos_para(usados_ + 1));
  for (size_t i = inicio(clave);; i = (i + 1) & mascara_) {
    Hueco& h = huecos_[i];
    if (h.sello != sello_) {
      h = Hueco{clave, sello_, r};
      ++usados_;
      return;
    }
    if (h.clave == clave) {
      h.rect = r;
      return;
    }
  }
}

void MapaRects::vaciar() {
  usados_ = 0;
  if (++sello_ != 0) return;
  // The stamp went round: no old slot may carry the new one.
  for (Hueco& h : huecos_) h.sello = 0;
  sello_ = 1;
}

void MapaRects::reservar(size_t n) {
  if (n > capacidad()) rehacer(huecos_para(n));
}

void MapaRects::redimensionar(size_t n) { rehacer(huecos_para(std::max(n, usados_))); }

void MapaRects::rehacer(size_t huecos) {
  std::vector<Hueco> viejos = std::move(huecos_);
  const uint32_t sello_viejo = sello_;
  huecos_.assign(huecos, Hueco{});
  mascara_ = huecos - 1;
  desplazamiento_ = unsigned(64 - std::countr_zero(huecos));
  usados_ = 0;
  sello_ = 1;
  for (const Hueco& h : viejos)
    if (h.sello == sello_viejo) insertar(h.clave, h.rect);
}

}  // namespace tessuri_layout
