#pragma once
// The compositing passes that work on a frame's first intermediate texture
// after the scene is rasterised: a separable Gaussian blur of a rectangle, a
// 4×5 colour matrix over a rectangle, and an over layer drawn onto a
// rectangle. Each is created once per device and records into an encoder the
// caller owns and submits; none submits.
//
//   auto blur = BlurCompositor::create(hal.device);
//   auto filtro = ColorFilterCompositor::create(hal.device);
//   auto over = OverlayCompositor::create(hal.device);
//   auto enc = hal.device.create_command_encoder({"tessuri-frame"});
//   blur.blur(hal.device, hal.queue, enc, frame.intermediate_view, w, h, {x, y, bw, bh}, 12.0f);
//   filtro.apply(hal.device, hal.queue, enc, frame.intermediate_view, w, h, {x, y, bw, bh}, matriz);
//   over.composite_rect(hal.device, hal.queue, enc, frame.intermediate_view, capa, {0, 0, w, h}, w, h);
//   hal.queue.submit(enc.finish());
//
// Targets are views of Rgba8Unorm textures with render-attachment usage; the
// blur and the colour filter sample theirs too (texture-binding usage), and
// the width and height passed are its size. Degenerate input records nothing;
// GPU faults go to the device's error handler. UI thread only.
//
// TESSURI_OVERLAY_BLEND, read at every OverlayCompositor::create: "straight"
// (trimmed, ASCII case ignored) blends the over layer with straight alpha;
// anything else, unset, empty or not UTF-8, premultiplied.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tessuri_hal/gpu/dispositivo.hpp"

namespace tessuri_hal {

// x, y, width, height in pixels of the target; origin top-left, y downward.
struct Rectangulo {
  float x = 0, y = 0, width = 0, height = 0;
};

// A scissor in whole pixels.
struct Tijera {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Tijera&) const = default;
};

// A float to an unsigned 32-bit bound: truncated toward zero; below zero or
// not a number gives 0, above the range the largest value.
uint32_t a_u32(float v);
// The rectangle's pixels inside a W × H target, or none when that is empty.
std::optional<Tijera> tijera_de(const Rectangulo& r, uint32_t ancho, uint32_t alto);

// min(ceil(3 σ), 32) for σ > 0.
uint32_t radio_blur(float sigma);

// Uniform bytes, little-endian floats.
// `Uniforms`: x0, y0, x1, y1 in normalised device coordinates.
std::array<std::byte, 16> bytes_overlay(float x0, float y0, float x1, float y1);
// `BlurParams`: direction, (1/W, 1/H), sigma, radius, two zero floats.
std::array<std::byte, 32> bytes_blur(float dx, float dy, uint32_t ancho, uint32_t alto, float sigma);
// `ColorParams`: rows r, g, b, a of the row-major 4×5 matrix, then its fifth
// column as `bias`.
std::array<std::byte, 80> bytes_color(const std::array<float, 20>& m);
inline constexpr std::array<float, 20> MATRIZ_IDENTIDAD = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                                            0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

// Whether TESSURI_OVERLAY_BLEND selects straight alpha now.
bool overlay_straight();

// The scratch a blur or colour filter renders its first pass into: the
// target's size, Rgba8Unorm, texture binding and render attachment.
struct BlurScratch {
  gpu::Texture texture;
  gpu::TextureView view;
};

class OverlayCompositor {
 public:
  static OverlayCompositor create(const gpu::Device& device);

  // Draws the source stretched over (x0, y0)-(x1, y1) in normalised device
  // coordinates, top-left to bottom-right, blended over the target. The
  // rectangle goes through the queue into the one uniform buffer, so only
  // the last call before a submit counts: record one per submission.
  void composite_ndc(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                     const gpu::TextureView& destino, const gpu::TextureView& origen, float x0, float y0,
                     float x1, float y1) const;
  // The same with a pixel rectangle of a W × H target (sides below 1 count
  // as 1); nothing is clipped.
  void composite_rect(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                      const gpu::TextureView& destino, const gpu::TextureView& origen, const Rectangulo& r,
                      uint32_t ancho, uint32_t alto) const;
  // Over the whole target.
  void composite(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                 const gpu::TextureView& destino, const gpu::TextureView& origen) const;

  const gpu::RenderPipeline& pipeline() const { return pipeline_; }
  const gpu::Sampler& sampler() const { return sampler_; }
  const gpu::BindGroupLayout& layout() const { return layout_; }
  const gpu::Buffer& uniforms() const { return uniforms_; }
  bool straight() const { return straight_; }

 private:
  gpu::RenderPipeline pipeline_;
  gpu::Sampler sampler_;
  gpu::BindGroupLayout layout_;
  gpu::Buffer uniforms_;
  bool straight_ = false;
};

class BlurCompositor {
 public:
  static BlurCompositor create(const gpu::Device& device);

  // Blurs the rectangle of the W × H target in place: a horizontal pass into
  // the scratch, a vertical one back. Only pixels inside the rectangle's
  // scissor change in the target. Nothing when W or H is 0, sigma is not
  // above 0 (NaN included) or the scissor is empty.
  void blur(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
            const gpu::TextureView& destino, uint32_t ancho, uint32_t alto, const Rectangulo& r, float sigma);

  const gpu::RenderPipeline& pipeline() const { return pipeline_; }
  const gpu::Sampler& sampler() const { return sampler_; }
  const gpu::BindGroupLayout& layout() const { return layout_; }
  const std::optional<BlurScratch>& scratch() const { return scratch_; }
  uint32_t scratch_width() const { return ancho_; }
  uint32_t scratch_height() const { return alto_; }

 private:
  gpu::RenderPipeline pipeline_;
  gpu::Sampler sampler_;
  gpu::BindGroupLayout layout_;
  std::optional<BlurScratch> scratch_;
  uint32_t ancho_ = 0, alto_ = 0;
};

class ColorFilterCompositor {
 public:
  static ColorFilterCompositor create(const gpu::Device& device);

  // Applies the row-major 4×5 matrix (fifth column the offsets) to the
  // rectangle of the W × H target in place, each output clamped to 0..1.
  // Nothing when W or H is 0 or the scissor is empty.
  void apply(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
             const gpu::TextureView& destino, uint32_t ancho, uint32_t alto, const Rectangulo& r,
             const std::array<float, 20>& matriz);

  const gpu::RenderPipeline& pipeline() const { return pipeline_; }
  const gpu::Sampler& sampler() const { return sampler_; }
  const gpu::BindGroupLayout& layout() const { return layout_; }
  const std::optional<BlurScratch>& scratch() const { return scratch_; }
  uint32_t scratch_width() const { return ancho_; }
  uint32_t scratch_height() const { return alto_; }

 private:
  gpu::RenderPipeline pipeline_;
  gpu::Sampler sampler_;
  gpu::BindGroupLayout layout_;
  std::optional<BlurScratch> scratch_;
  uint32_t ancho_ = 0, alto_ = 0;
};

}  // namespace tessuri_hal
