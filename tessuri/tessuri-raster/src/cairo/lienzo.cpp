/*
 * Owns one Cairo image, reuses it while the requested size holds and replaces it otherwise. The
 * overload taking a colour also repaints a reused image, while the plain one leaves its old
 * contents. Reads go through pixeles, which flushes Cairo before exposing the bytes.
 */
#include "cairo/lienzo.hpp"

#include <cstring>

#include "tessuri_hal/paginas.hpp"

namespace tessuri_raster::cairo {

Lienzo::~Lienzo() {
  if (sup_) cairo_surface_destroy(sup_);
}

bool Lienzo::preparar(uint32_t w, uint32_t h, Color base) {
  if (!preparar(w, h)) return false;
  cairo_t* cr = cairo_create(sup_);
  pintar_fondo(cr, base);
  cairo_destroy(cr);
  return true;
}

void pintar_fondo(cairo_t* cr, Color base) {
  cairo_save(cr);
  // SOURCE replaces the pixels, alpha included, so a translucent base does not blend with the
  // previous frame.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, base.r, base.g, base.b, base.a);
  cairo_paint(cr);
  cairo_restore(cr);
}

bool Lienzo::preparar(uint32_t w, uint32_t h) {
  if (!sup_ || w != w_ || h != h_) {
    // The old image goes before the new size is checked, so a failed call leaves no image and a
    // size of 0 × 0, and the next call tries again.
    if (sup_) cairo_surface_destroy(sup_);
    sup_ = nullptr;
    w_ = h_ = 0;
    if (w == 0 || h == 0 || w > 32767 || h > 32767) return false;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return false;
    }
    sup_ = s;
    w_ = w;
    h_ = h;
    tessuri_hal::poblar_paginas(cairo_image_surface_get_data(s), size_t(cairo_image_surface_get_stride(s)) * h);
  }
  return true;
}

std::span<const uint8_t> Lienzo::pixeles() const {
  if (!sup_) return {};
  cairo_surface_flush(sup_);
  return {cairo_image_surface_get_data(sup_), size_t(stride()) * h_};
}

int Lienzo::stride() const { return sup_ ? cairo_image_surface_get_stride(sup_) : 0; }

// Needs an existing image with x < ancho() and y < alto(), as nothing here checks them.
uint32_t Lienzo::pixel(uint32_t x, uint32_t y) const {
  auto p = pixeles();
  uint32_t v;
  std::memcpy(&v, p.data() + size_t(y) * size_t(stride()) + x * 4, 4);
  return v;
}

}  // namespace tessuri_raster::cairo
