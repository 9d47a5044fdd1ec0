// The banded replay: each band on a thread of its own, over a view of its
// rows of the same destination.
#include <algorithm>
#include <vector>

#include "cairo/lienzo.hpp"
#include "cairo/paseo/paseo.hpp"
#include "cairo/reproductor.hpp"

namespace tessuri_raster::cairo {
namespace {

// One band: columns [x0, x1) of rows [y0, y1) of the destination's buffer as
// an image of their own, shifted so that the scene's device coordinates
// still land on the same pixels. Whole-pixel shifts keep every coverage the
// same as the full replay, and nothing is drawn outside the band's image.
cairo_status_t reproducir_banda(const Encoding& enc, cairo_surface_t* destino, int x0, int y0, int x1, int y1,
                                Recursos& rec, Curvas::Banda& curvas, tessuri_hal::Obreros& obreros,
                                std::optional<Color> fondo) {
  uint8_t* datos = cairo_image_surface_get_data(destino);
  int stride = cairo_image_surface_get_stride(destino);
  cairo_surface_t* vista = cairo_image_surface_create_for_data(
      datos + size_t(y0) * size_t(stride) + size_t(x0) * 4, CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0, stride);
  cairo_surface_set_device_offset(vista, -x0, -y0);
  cairo_t* cr = cairo_create(vista);
  if (fondo) pintar_fondo(cr, *fondo);
  Paseo(enc, cr, rec, &curvas, CajaBanda{double(x0), double(y0), double(x1), double(y1)}, &obreros).correr();
  cairo_status_t st = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(vista);
  cairo_surface_destroy(vista);
  return st;
}

}  // namespace

void Reproductor::preparar_bandas(uint32_t bandas) {
  if (bandas > 1) obreros_.correr(bandas, [](uint32_t) { tanda_del_hilo(); });
}

std::expected<void, std::string> Reproductor::reproducir_en_bandas(const Encoding& enc,
                                                                   cairo_surface_t* destino,
                                                                   uint32_t bandas, std::optional<Color> fondo,
                                                                   std::optional<tessuri_hal::Zona> zona) {
  const int ancho = cairo_image_surface_get_width(destino), alto = cairo_image_surface_get_height(destino);
  tessuri_hal::Zona z = tessuri_hal::Zona::entera(uint32_t(std::max(ancho, 0)), uint32_t(std::max(alto, 0)));
  if (zona) {
    z = {std::min(zona->x0, z.x1), std::min(zona->y0, z.y1), std::min(zona->x1, z.x1), std::min(zona->y1, z.y1)};
    if (z.vacia()) return {};
  }
  const bool entera = z.es_entera(uint32_t(std::max(ancho, 0)), uint32_t(std::max(alto, 0)));
  uint32_t n = std::clamp<uint32_t>(bandas, 1, std::max(z.alto(), 1u));
  if (n == 1 && entera) return reproducir(enc, destino, fondo);
  cairo_surface_flush(destino);
  std::vector<cairo_status_t> estados(n, CAIRO_STATUS_SUCCESS);
  auto fila = [&](uint32_t k) { return int(z.y0) + int(int64_t(z.alto()) * k / n); };
  recursos_.empezar_reproduccion();
  curvas_.empezar_cuadro(n);
  obreros_.correr(n, [&](uint32_t k) {
    estados[k] = reproducir_banda(enc, destino, int(z.x0), fila(k), int(z.x1), fila(k + 1), recursos_,
                                  curvas_.banda(k), obreros_, fondo);
  });
  curvas_.terminar_cuadro();
  recursos_.terminar_reproduccion();
  cairo_surface_mark_dirty(destino);
  for (cairo_status_t st : estados)
    if (st != CAIRO_STATUS_SUCCESS) return std::unexpected(std::string(cairo_status_to_string(st)));
  return {};
}

}  // namespace tessuri_raster::cairo
