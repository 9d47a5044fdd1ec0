#pragma once
// The copy of the replayed image into the target through a compute pass of
// the device: the target has storage usage and no copy-destination usage,
// so a queue write could not reach it.
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "cairo/lienzo.hpp"
#include "tessuri_hal/hal.hpp"
#include "tessuri_hal/zona.hpp"

namespace tessuri_raster {

class CopiaAlDestino {
 public:
  // The pipeline, its layout and its small uniform buffer; the error is the
  // device's text.
  static std::expected<CopiaAlDestino, std::string> crear(const tessuri_hal::gpu::Device& d);

  // Premultiplied ARGB32 words become RGBA8 texels of `view` over
  // width × height, or only over `zona` of it; the work is submitted before
  // this returns. The error is the device's text (a view of another
  // format, without storage usage).
  std::expected<void, std::string> copiar(const tessuri_hal::Hal& hal, const cairo::Lienzo& lienzo,
                                          const tessuri_hal::gpu::TextureView& view, uint32_t width,
                                          uint32_t height, std::optional<tessuri_hal::Zona> zona = std::nullopt);

  CopiaAlDestino() = default;

 private:
  struct Origen {
    const uint8_t* datos = nullptr;
    int stride = 0;
  };
  tessuri_hal::gpu::BindGroupLayout layout_;
  tessuri_hal::gpu::ComputePipeline pipeline_;
  tessuri_hal::gpu::Buffer uniformes_;
  // What the copy program reads; set only while a copy is submitted.
  std::shared_ptr<Origen> origen_;
};

}  // namespace tessuri_raster
