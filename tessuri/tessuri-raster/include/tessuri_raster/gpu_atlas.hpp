#pragma once
// The GPU side of a square one-channel atlas that its user keeps in memory:
// an R8Unorm texture, a bind group through which the user's pipeline samples
// it, and an upload of only the changed rectangle.
//
//   auto atlas = gpu_atlas::AtlasTextura::create(hal.device, layout, sampler, 1024);
//   std::vector<uint8_t> texeles(1024 * 1024);          // row after row, stride = side
//   ... draw glyphs into texeles ...
//   atlas.subir(hal.queue, texeles, {x, y, w, h});     // written at the next submit
//
// The layout must take a 2D texture view at binding 0 and a sampler at
// binding 1; both stay the caller's.
#include <cstdint>
#include <span>

#include "tessuri_hal/gpu/dispositivo.hpp"

namespace tessuri_raster::gpu_atlas {

// x, y, width, height in texels from the atlas's top-left corner.
struct RectanguloSucio {
  uint32_t x = 0, y = 0, width = 0, height = 0;
};

class AtlasTextura {
 public:
  // A side of 0 gives 1.
  static AtlasTextura create(const tessuri_hal::gpu::Device& device, const tessuri_hal::gpu::BindGroupLayout& layout,
                             const tessuri_hal::gpu::Sampler& sampler, uint32_t side);

  // Copies the rectangle, clipped at the right and bottom, from the whole
  // in-memory atlas into the texture, packed tightly; it takes effect at the
  // queue's next submit. Nothing when it is empty or starts outside the
  // texture, and nothing when `atlas` is shorter than the clipped rows reach
  // (nothing past its end is read).
  void subir(const tessuri_hal::gpu::Queue& queue, std::span<const uint8_t> atlas, const RectanguloSucio& r) const;

  const tessuri_hal::gpu::BindGroup& bind_group() const { return bind_group_; }
  const tessuri_hal::gpu::Texture& texture() const { return texture_; }
  const tessuri_hal::gpu::TextureView& view() const { return view_; }
  uint32_t side() const { return side_; }

 private:
  tessuri_hal::gpu::BindGroup bind_group_;
  tessuri_hal::gpu::Texture texture_;
  tessuri_hal::gpu::TextureView view_;
  uint32_t side_ = 1;
};

}  // namespace tessuri_raster::gpu_atlas
