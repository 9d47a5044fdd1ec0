#pragma once
// The scene rasterised on the CPU, by the same replay that the renderer
// runs before its copy into the GPU target, into an image of premultiplied
// 0xAARRGGBB words. For pixel checks of what other components encode
// without a device, and for snapshots.
//
//   auto im = tessuri_raster::rasterizar(escena, 64, 32, Color{1, 1, 1, 1});
//   if (im) uint32_t p = im->pixel(10, 5);
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "tessuri_raster/escena.hpp"
#include "tessuri_raster/pincel.hpp"

namespace tessuri_raster {

struct ImagenCpu {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> words;  // row by row, no padding
  uint32_t pixel(uint32_t x, uint32_t y) const { return words[size_t(y) * width + x]; }
};

// Cleared to `base`, then the scene, replayed in `bands` horizontal bands on
// threads as the renderer does (one: the plain replay). "rasterizar: tamaño
// {w}×{h} inválido" for an empty or oversized image; the replay's own text
// when it fails.
std::expected<ImagenCpu, std::string> rasterizar(const Scene& scene, uint32_t width, uint32_t height,
                                                 Color base, uint32_t bands = 1);

// The same, its replay kept from frame to frame as the renderer keeps its
// own: the thin strokes' curves flattened in a frame serve the next ones.
class Rasterizador {
 public:
  Rasterizador();
  ~Rasterizador();
  Rasterizador(const Rasterizador&) = delete;
  Rasterizador& operator=(const Rasterizador&) = delete;
  std::expected<ImagenCpu, std::string> rasterizar(const Scene& scene, uint32_t width, uint32_t height,
                                                   Color base, uint32_t bands = 1);
  // Thin strokes the last frame drew from curves kept from the frames before.
  uint64_t curvas_reusadas() const;

 private:
  struct Estado;
  std::unique_ptr<Estado> e_;
};

// Whether thin strokes draw from curves kept from earlier frames (the
// default); for tests and benchmarks, which compare the two.
void usar_curvas_guardadas(bool si);

}  // namespace tessuri_raster
