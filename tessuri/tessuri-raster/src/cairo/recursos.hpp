#pragma once
// What the replay keeps between frames: images as premultiplied Cairo
// surfaces and fonts as cairo-ft faces, both keyed by the data identifier of
// their Blob. Looking up an image or a font is safe from the bands of one
// replay at once; the rest is UI thread only.
#include <cairo.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "tessuri_raster/blob.hpp"
#include "tessuri_raster/pincel.hpp"

namespace tessuri_raster::cairo {

// How long and how much the image surfaces are kept: an image not drawn in
// the last `reproducciones` replays is released, and after a replay the
// least recently drawn go until the rest fit in `bytes`.
struct LimitesImagenes {
  uint32_t reproducciones = 120;
  size_t bytes = size_t{256} << 20;
};

class Recursos {
 public:
  Recursos() = default;
  ~Recursos();
  Recursos(const Recursos&) = delete;
  Recursos& operator=(const Recursos&) = delete;

  // The image's surface, made on first use or after `marcar_sucia`; null
  // when the image is empty, too large or its data too short.
  cairo_surface_t* imagen(const Image& im);
  // The next use of that image's surface rebuilds it from its pixels.
  void marcar_sucia(uint64_t id);
  // Drops every image surface (each is rebuilt at its next use).
  void soltar_imagenes();

  // A face for the font (collection index, normalised variation
  // coordinates); null when FreeType cannot read it.
  cairo_font_face_t* fuente(const Blob& font, uint32_t index, std::span<const int16_t> coords);

  // Brackets one replay: what it draws counts as drawn now; at its end the
  // surfaces past the limits are released.
  void empezar_reproduccion() { ++reproduccion_; }
  void terminar_reproduccion();
  void limitar(LimitesImagenes l) { limites_ = l; }

  size_t imagenes_guardadas() const { return imagenes_.size(); }
  size_t bytes_guardados() const { return bytes_; }
  bool guarda(uint64_t id) const { return imagenes_.contains(id); }

 private:
  struct Guardada {
    cairo_surface_t* superficie;
    size_t bytes;
    uint64_t uso;  // the replay that last drew it
  };
  void soltar(std::unordered_map<uint64_t, Guardada>::iterator it);

  std::mutex cerrojo_;  // held by `imagen` and `fuente`
  std::unordered_map<uint64_t, Guardada> imagenes_;
  uint64_t reproduccion_ = 0;
  size_t bytes_ = 0;
  LimitesImagenes limites_;
  std::map<std::tuple<uint64_t, uint32_t, std::vector<int16_t>>, cairo_font_face_t*> fuentes_;
};

}  // namespace tessuri_raster::cairo
