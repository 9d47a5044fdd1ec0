/*
 * Replays a scene as one band on the calling thread, with the resource and curve bookkeeping
 * opened before the Paseo runs and closed after it.
 */
#include "cairo/reproductor.hpp"

#include "cairo/lienzo.hpp"
#include "cairo/paseo/paseo.hpp"

namespace tessuri_raster::cairo {

std::expected<void, std::string> Reproductor::reproducir(const Encoding& enc, cairo_surface_t* destino,
                                                        std::optional<Color> fondo) {
  cairo_t* cr = cairo_create(destino);
  if (fondo) pintar_fondo(cr, *fondo);
  recursos_.empezar_reproduccion();
  curvas_.empezar_cuadro(1);
  Paseo(enc, cr, recursos_, &curvas_.banda(0)).correr();
  curvas_.terminar_cuadro();
  recursos_.terminar_reproduccion();
  // Read before cairo_destroy, since the context holds the error.
  cairo_status_t st = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(destino);
  if (st != CAIRO_STATUS_SUCCESS) return std::unexpected(std::string(cairo_status_to_string(st)));
  return {};
}

}  // namespace tessuri_raster::cairo
