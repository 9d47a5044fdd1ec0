/*
 * Collects thin round strokes bound for one image and draws them together, straight into its
 * pixels. guardar_fino opens a run on the current group target and adds strokes to tanda_;
 * dibujar_corrida draws the run and ends it. corrida_en_ is non-null only while a run is open.
 */
#include "cairo/paseo/paseo.hpp"

#include <algorithm>
#include <cmath>

#include "cairo/trazo_fino.hpp"

namespace tessuri_raster::cairo {
namespace {

// Whether the transform only turns, mirrors, scales uniformly and moves, so
// a stroke's width is the same in every direction on the device.
bool semejanza(const Affine& t) {
  const double a = t.m[0], b = t.m[1], c = t.m[2], d = t.m[3];
  const double e = 1e-6 * std::max({std::abs(a), std::abs(b), std::abs(c), std::abs(d)});
  // A quarter turn scaled by 2, (0, 2, -2, 0), passes the first test; scaling by 2 and 3 fails
  // both.
  return (std::abs(a - d) <= e && std::abs(b + c) <= e) || (std::abs(a + d) <= e && std::abs(b - c) <= e);
}

}  // namespace

bool Paseo::es_fino() const {
  if (!cursor_.style.es_stroke() || cursor_.style.join() != Join::Round || cursor_.style.start_cap() != Cap::Round ||
      cursor_.style.end_cap() != Cap::Round || !semejanza(geometria_))
    return false;
  const double ancho = ancho_en_el_dispositivo();
  return ancho > 0 && ancho <= TrazoFino::ANCHO_MAXIMO;
}

double Paseo::ancho_en_el_dispositivo() const {
  // The root of the determinant is the scale of a similarity: width 2 under scale 3 gives 2 × √9 =
  // 6 pixels.
  return std::abs(double(cursor_.style.width())) * std::sqrt(std::abs(geometria_.determinante()));
}

bool Paseo::guardar_fino() {
  cairo_surface_t* s = cairo_get_group_target(cr_);
  if (s != corrida_en_) {
    dibujar_corrida();
    double ox = 0, oy = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(s, &ox, &oy);
    cairo_surface_get_device_scale(s, &sx, &sy);
    if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32 || ox != std::floor(ox) ||
        oy != std::floor(oy) || sx != 1 || sy != 1 || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
      return false;
    // Cairo has to finish pending drawing before its pixels are touched directly; dibujar_corrida
    // marks the surface dirty afterwards.
    cairo_surface_flush(s);
    if (!cairo_image_surface_get_data(s)) return false;
    // A group with offset -40 has its first column at device column 40, hence the changed signs.
    tanda_.empezar(Lamina{cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s), -int(ox), -int(oy),
                          cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)},
                   curvas_);
    corrida_en_ = s;
  }
  // A new shape is kept by one band only: the first whose rows hold its top.
  const double arriba = std::max(y_min_, 0.0);
  // A top at row 130 belongs to the band [100, 200); one above row 0 counts as 0.
  const bool puede_guardar = !caja_ || (arriba >= caja_->y0 && arriba < caja_->y1);
  tanda_.guardar(ancho_en_el_dispositivo(), elementos_, geometria_, fw(dd_), fw(dd_ + 1), fw(dd_ + 2),
                 fw(dd_ + 3), puede_guardar);
  return true;
}

void Paseo::dibujar_corrida() {
  if (!corrida_en_) return;
  tanda_.dibujar(obreros_);
  cairo_surface_mark_dirty(corrida_en_);
  corrida_en_ = nullptr;
}

}  // namespace tessuri_raster::cairo
