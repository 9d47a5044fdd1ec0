#include "tessuri_ui/detail/eventloop/memoria.hpp"

#include <malloc.h>

namespace tessuri_ui::eventloop {

namespace {
// The largest block the heap serves itself (the allocator's ceiling), and
// the free top it keeps: twice that.
constexpr int UMBRAL_MAPEO = 32 * 1024 * 1024;
constexpr int UMBRAL_RECORTE = 2 * UMBRAL_MAPEO;
}  // namespace

void conservar_memoria_de_cuadros() {
  static const bool hecho = [] {
    mallopt(M_MMAP_THRESHOLD, UMBRAL_MAPEO);
    mallopt(M_TRIM_THRESHOLD, UMBRAL_RECORTE);
    return true;
  }();
  (void)hecho;
}

}  // namespace tessuri_ui::eventloop
