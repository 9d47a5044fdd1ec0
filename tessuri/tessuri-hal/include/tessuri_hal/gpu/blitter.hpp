#pragma once
// The texture-blit utility: copies a source view onto a target view with one
// render pass drawing a single triangle over the whole target, sampling the
// source with nearest filtering, without blending. The source's first row
// lands at the top of the target; a source of another size is stretched.
//
//   gpu::TextureBlitter blitter(device, TextureFormat::Bgra8Unorm);
//   blitter.copy(device, encoder, intermedia.view, frame.view);
//
// Blitting a source of the target's size allocates nothing after the first
// time (its bind group is kept while the source stays the same).
#include <memory>
#include <optional>

#include "tessuri_hal/gpu/dispositivo.hpp"
#include "tessuri_hal/zona.hpp"

namespace tessuri_hal::gpu {

class TextureBlitter {
 public:
  TextureBlitter() = default;
  TextureBlitter(const Device& device, TextureFormat destino);

  TextureFormat format() const { return formato_; }
  // The source needs texture-binding usage, the target render-attachment
  // usage in the blitter's format.
  // With `zona`, only its pixels of the target are written.
  void copy(const Device& device, CommandEncoder& encoder, const TextureView& origen, const TextureView& destino,
            std::optional<Zona> zona = std::nullopt);

 private:
  TextureFormat formato_ = TextureFormat::Bgra8Unorm;
  RenderPipeline pipeline_;
  BindGroupLayout layout_;
  Sampler sampler_;
  // The last source and its bind group.
  Texture ultima_;
  TextureFormat ultimo_formato_ = TextureFormat::Rgba8Unorm;
  BindGroup grupo_;
};

}  // namespace tessuri_hal::gpu
