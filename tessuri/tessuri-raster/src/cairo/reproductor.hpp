#pragma once
// Replays an encoded scene with Cairo: draw tag by draw tag, each with its
// path, transform and style from the path streams and its brush from the
// draw data and resources. Layers are Cairo groups with clip, alpha and
// operator. A draw object with a singular or non-finite transform, or with
// non-finite points, draws nothing; the rest still draws.
#include <cairo.h>

#include <expected>
#include <optional>
#include <string>

#include "cairo/curvas.hpp"
#include "cairo/recursos.hpp"
#include "tessuri_hal/obreros.hpp"
#include "tessuri_hal/zona.hpp"
#include "tessuri_raster/codificacion.hpp"
#include "tessuri_raster/pincel.hpp"

namespace tessuri_raster::cairo {

class Reproductor {
 public:
  Recursos& recursos() { return recursos_; }
  // Draws `enc` over what `destino` (an ARGB32 image) already holds, or
  // over `fondo` when given. The error is Cairo's own text, should it fail.
  std::expected<void, std::string> reproducir(const Encoding& enc, cairo_surface_t* destino,
                                              std::optional<Color> fondo = std::nullopt);
  // The same replay cut into `bandas` horizontal bands of `destino`, each
  // drawn on a thread of its own (the threads are kept for the next replay)
  // through its own Cairo context on a view of the same rows, all done
  // before this returns. One band is the plain replay. With `fondo`, each
  // band first clears its rows to it, as `Lienzo::preparar` would have:
  // 4 MB cleared on one thread took half a millisecond of every frame.
  // With `zona`, only its pixels are drawn (cut into bands of its rows), and
  // every other pixel of `destino` is left as it was.
  std::expected<void, std::string> reproducir_en_bandas(const Encoding& enc, cairo_surface_t* destino,
                                                        uint32_t bandas, std::optional<Color> fondo = std::nullopt,
                                                        std::optional<tessuri_hal::Zona> zona = std::nullopt);
  // Starts the threads of `bandas` bands and makes each one's room for
  // thin strokes, as the first replay in bands would.
  void preparar_bandas(uint32_t bandas);
  // Thin strokes the last replay drew from curves kept from the frames
  // before, over its bands.
  uint64_t curvas_reusadas() const { return curvas_.reusadas(); }

 private:
  Recursos recursos_;
  Curvas curvas_;
  tessuri_hal::Obreros obreros_;
};

}  // namespace tessuri_raster::cairo
