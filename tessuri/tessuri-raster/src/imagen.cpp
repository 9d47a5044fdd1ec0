/*
 * Draws a scene into a CPU image: prepares a Cairo surface, replays the encoding on it in bands
 * and copies the pixels out. A Rasterizador keeps its surface and replayer between calls, while
 * the free function builds a new one each time.
 */
#include "tessuri_raster/imagen.hpp"

#include <fmt/format.h>

#include <cstring>

#include "cairo/lienzo.hpp"
#include "cairo/reproductor.hpp"

namespace tessuri_raster {

struct Rasterizador::Estado {
  cairo::Lienzo lienzo;
  cairo::Reproductor rep;
};

Rasterizador::Rasterizador() : e_(std::make_unique<Estado>()) {}
// Defined here because unique_ptr can delete Estado only where the type is complete.
Rasterizador::~Rasterizador() = default;

std::expected<ImagenCpu, std::string> Rasterizador::rasterizar(const Scene& scene, uint32_t width, uint32_t height,
                                                               Color base, uint32_t bands) {
  cairo::Lienzo& lienzo = e_->lienzo;
  if (!lienzo.preparar(width, height, base))
    return std::unexpected(fmt::format("rasterizar: tamaño {}×{} inválido", width, height));
  if (auto r = e_->rep.reproducir_en_bandas(scene.encoding(), lienzo.superficie(), bands); !r)
    return std::unexpected(r.error());
  ImagenCpu im{width, height, std::vector<uint32_t>(size_t(width) * height)};
  auto px = lienzo.pixeles();
  // Copied row by row because the surface's stride may exceed the width, while the result has no
  // padding.
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(im.words.data() + size_t(y) * width, px.data() + size_t(y) * size_t(lienzo.stride()),
                size_t(width) * 4);
  return im;
}

uint64_t Rasterizador::curvas_reusadas() const { return e_->rep.curvas_reusadas(); }

std::expected<ImagenCpu, std::string> rasterizar(const Scene& scene, uint32_t width, uint32_t height,
                                                 Color base, uint32_t bands) {
  return Rasterizador().rasterizar(scene, width, height, base, bands);
}

void usar_curvas_guardadas(bool si) { cairo::Curvas::usar(si); }

}  // namespace tessuri_raster
