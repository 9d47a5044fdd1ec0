#pragma once
// Command encoding: an encoder records copies and passes; `finish` gives a
// command buffer that the queue runs at `submit`.
//
//   auto enc = device.create_command_encoder({"tessuri-blit"});
//   {
//     RenderPassColorAttachment destino{vista, {LoadOp::Clear, {0, 0, 0, 1}, StoreOp::Store}};
//     auto pase = enc.begin_render_pass({"tessuri-blit-pass", {&destino, 1}});
//     pase.set_pipeline(canal);
//     pase.set_bind_group(0, grupo);
//     pase.draw(3, 1);
//   }  // the pass ends with end() or when it goes out of scope
//   queue.submit(enc.finish());
//
// Recording checks what it can (usages, formats, sizes, scissor, bindings
// against the pipeline layout); the first fault makes the encoder invalid and
// is reported at `finish`, whose command buffer then does nothing. While a
// pass is open the encoder records nothing else.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "tessuri_hal/gpu/canalizacion.hpp"
#include "tessuri_hal/gpu/recursos.hpp"

namespace tessuri_hal::gpu {

namespace detalle {
struct EncoderImpl;
}

enum class LoadOp : uint8_t { Clear, Load };
enum class StoreOp : uint8_t { Store, Discard };  // Discard leaves zeros

struct Operations {
  LoadOp load = LoadOp::Load;
  Color clear_value;  // for LoadOp::Clear
  StoreOp store = StoreOp::Store;
};

struct RenderPassColorAttachment {
  TextureView view;
  Operations ops;
};

struct RenderPassDescriptor {
  std::string_view label;
  std::span<const RenderPassColorAttachment> color_attachments;
};

struct ComputePassDescriptor {
  std::string_view label;
};

struct CommandEncoderDescriptor {
  std::string_view label;
};

class CommandBuffer {
 public:
  CommandBuffer() = default;
  explicit CommandBuffer(std::shared_ptr<detalle::EncoderImpl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<detalle::EncoderImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<detalle::EncoderImpl> impl_;
};

class RenderPass {
 public:
  explicit RenderPass(std::shared_ptr<detalle::EncoderImpl> enc) : enc_(std::move(enc)) {}
  RenderPass(RenderPass&& o) noexcept = default;
  RenderPass& operator=(RenderPass&&) = delete;
  ~RenderPass() { end(); }

  void set_pipeline(const RenderPipeline& p);
  void set_bind_group(uint32_t index, const BindGroup& g);
  void set_vertex_buffer(uint32_t slot, const Buffer& b, uint64_t offset = 0,
                         std::optional<uint64_t> size = std::nullopt);
  // Pixels outside the rectangle are left alone; it must lie inside the
  // attachments. The default is the whole attachment.
  void set_scissor_rect(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
  // Maps clip space onto this rectangle (in pixels, may be fractional).
  void set_viewport(float x, float y, float width, float height, float min_depth = 0,
                    float max_depth = 1);
  void set_blend_constant(const Color& c);
  void draw(uint32_t vertex_count, uint32_t instance_count = 1, uint32_t first_vertex = 0,
            uint32_t first_instance = 0);
  void end();

 private:
  std::shared_ptr<detalle::EncoderImpl> enc_;
};

class ComputePass {
 public:
  explicit ComputePass(std::shared_ptr<detalle::EncoderImpl> enc) : enc_(std::move(enc)) {}
  ComputePass(ComputePass&& o) noexcept = default;
  ComputePass& operator=(ComputePass&&) = delete;
  ~ComputePass() { end(); }

  void set_pipeline(const ComputePipeline& p);
  void set_bind_group(uint32_t index, const BindGroup& g);
  void dispatch_workgroups(uint32_t x, uint32_t y = 1, uint32_t z = 1);
  void end();

 private:
  std::shared_ptr<detalle::EncoderImpl> enc_;
};

struct ImageCopyTexture {
  Texture texture;
  Origin3d origin;
};

// Bytes of an image in a buffer or in memory: rows bytes_per_row apart.
struct ImageDataLayout {
  uint64_t offset = 0;
  std::optional<uint32_t> bytes_per_row;   // needed when more than one row
  std::optional<uint32_t> rows_per_image;
};

struct ImageCopyBuffer {
  Buffer buffer;
  ImageDataLayout layout;  // in encoders, bytes_per_row is a multiple of 256
};

class CommandEncoder {
 public:
  explicit CommandEncoder(std::shared_ptr<detalle::EncoderImpl> impl) : impl_(std::move(impl)) {}

  RenderPass begin_render_pass(const RenderPassDescriptor& desc);
  ComputePass begin_compute_pass(const ComputePassDescriptor& desc = {});
  void copy_buffer_to_buffer(const Buffer& origen, uint64_t offset_origen, const Buffer& destino,
                             uint64_t offset_destino, uint64_t size);
  void copy_buffer_to_texture(const ImageCopyBuffer& origen, const ImageCopyTexture& destino,
                              Extent3d size);
  void copy_texture_to_buffer(const ImageCopyTexture& origen, const ImageCopyBuffer& destino,
                              Extent3d size);
  void copy_texture_to_texture(const ImageCopyTexture& origen, const ImageCopyTexture& destino,
                               Extent3d size);
  // Ends recording. A fault met while recording is reported here, and the
  // command buffer then does nothing.
  CommandBuffer finish();

 private:
  std::shared_ptr<detalle::EncoderImpl> impl_;
};

}  // namespace tessuri_hal::gpu
