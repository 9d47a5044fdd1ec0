#include "eventloop/memoria.hpp"

#include <malloc.h>

#include <cstdlib>

#include "tessuri_hal/paginas.hpp"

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

void reservar_memoria_de_cuadros(size_t bytes) {
  conservar_memoria_de_cuadros();
  // Below the mapping threshold the block is carved from the heap's top;
  // freed, it joins the top again, which is kept below the trim threshold.
  if (bytes == 0 || bytes >= size_t(UMBRAL_MAPEO)) return;
  void* p = std::malloc(bytes);
  if (p == nullptr) return;
  tessuri_hal::poblar_paginas(p, bytes);
  std::free(p);
}

}  // namespace tessuri_ui::eventloop
