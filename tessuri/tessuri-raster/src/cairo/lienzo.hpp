#pragma once
// The ARGB32 image the scene is replayed into (premultiplied, native-endian
// 0xAARRGGBB words). It is kept while the size stays the same.
#include <cairo.h>

#include <cstdint>
#include <span>

#include "tessuri_raster/pincel.hpp"

namespace tessuri_raster::cairo {

class Lienzo {
 public:
  Lienzo() = default;
  ~Lienzo();
  Lienzo(const Lienzo&) = delete;
  Lienzo& operator=(const Lienzo&) = delete;

  // Makes the image w × h when it has another size (or none), then clears
  // it to `base`. False when Cairo cannot make an image of that size.
  bool preparar(uint32_t w, uint32_t h, Color base);
  // The same, leaving what the image holds: for a replay that clears it
  // itself (`Reproductor::reproducir_en_bandas` with a background).
  bool preparar(uint32_t w, uint32_t h);

  cairo_surface_t* superficie() const { return sup_; }
  uint32_t ancho() const { return w_; }
  uint32_t alto() const { return h_; }
  // Rows of `stride()` bytes; call after drawing (flushes Cairo).
  std::span<const uint8_t> pixeles() const;
  int stride() const;
  // The premultiplied word at (x, y).
  uint32_t pixel(uint32_t x, uint32_t y) const;

 private:
  cairo_surface_t* sup_ = nullptr;
  uint32_t w_ = 0, h_ = 0;
};

// Every pixel cr draws on becomes `base`, as the image's clear.
void pintar_fondo(cairo_t* cr, Color base);

}  // namespace tessuri_raster::cairo
