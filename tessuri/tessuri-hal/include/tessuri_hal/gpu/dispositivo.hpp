#pragma once
// The software GPU device and its queue.
//
// A Device makes every object (recursos.hpp, programa.hpp, canalizacion.hpp,
// comandos.hpp); a Queue runs command buffers. Work runs on the calling
// thread at `submit`: first the writes staged by write_buffer/write_texture
// since the last submit, in their order, then the command buffers in order.
//
// Errors. A fault (a descriptor that fails validation, a bad command, an
// allocation beyond the adapter's memory) is a GPU error: it goes to the
// innermost error scope whose filter matches it, and when no scope does, to
// the uncaptured-error handler (dropped when none is set). The call itself
// returns normally, with an invalid object where it makes one.
//
// Loss. `lose(reason, message)` marks the device lost and runs the device-lost
// callback once, on a thread of its own, and returns when it has run. A lost
// device does no more work: submits are dropped, errors are not reported and
// scopes pop empty. Dropping a device never runs the callback.
//
// A Device is used from one thread at a time, except `lose`, which any
// thread may call, and the handlers, which run on whatever thread reports.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tessuri_hal/gpu/canalizacion.hpp"
#include "tessuri_hal/gpu/comandos.hpp"
#include "tessuri_hal/gpu/pendiente.hpp"
#include "tessuri_hal/gpu/programa.hpp"
#include "tessuri_hal/gpu/recursos.hpp"
#include "tessuri_hal/gpu/tipos.hpp"

namespace tessuri_hal::gpu {

namespace detalle {
struct DeviceImpl;
}

using ManejadorErrores = std::function<void(const Error&)>;
using CallbackPerdida = std::function<void(DeviceLostReason, std::string_view)>;

struct DeviceDescriptor {
  std::string label;
  uint64_t required_features = 0;  // no optional feature exists: must be 0
  Limits required_limits;
  MemoryHints memory_hints = MemoryHints::Performance;
};

class Queue;

class Device {
 public:
  Device() = default;
  explicit Device(std::shared_ptr<detalle::DeviceImpl> impl) : impl_(std::move(impl)) {}

  const Limits& limits() const;
  const std::string& label() const;
  MemoryHints memory_hints() const;

  Buffer create_buffer(const BufferDescriptor& desc) const;
  Texture create_texture(const TextureDescriptor& desc) const;
  Sampler create_sampler(const SamplerDescriptor& desc = {}) const;
  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& desc) const;
  BindGroup create_bind_group(const BindGroupDescriptor& desc) const;
  PipelineLayout create_pipeline_layout(const PipelineLayoutDescriptor& desc) const;
  ShaderModule create_shader_module(ShaderModuleDescriptor desc) const;
  RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& desc) const;
  ComputePipeline create_compute_pipeline(const ComputePipelineDescriptor& desc) const;
  CommandEncoder create_command_encoder(const CommandEncoderDescriptor& desc = {}) const;

  void push_error_scope(ErrorFilter filtro) const;
  // The first error the innermost scope caught, or none. Popping with no
  // scope open answers with a validation error.
  Pendiente<std::optional<Error>> pop_error_scope() const;

  void on_uncaptured_error(ManejadorErrores manejador) const;
  void set_device_lost_callback(CallbackPerdida callback) const;

  // Loses the device (see above). Later calls do nothing.
  void lose(DeviceLostReason razon, std::string_view mensaje) const;
  bool perdido() const;

  // Reports a GPU error as the device's own code does (scopes, then the
  // handler). For the device's companions (surfaces) and tests.
  void reportar(Error error) const;

  // Bytes of texture and buffer memory in use.
  uint64_t memoria_en_uso() const;
  // Its adapter's memory budget, which memoria_en_uso never passes.
  uint64_t presupuesto_memoria() const;

  const std::shared_ptr<detalle::DeviceImpl>& impl() const { return impl_; }
  explicit operator bool() const { return impl_ != nullptr; }
  bool operator==(const Device& o) const { return impl_ == o.impl_; }

 private:
  std::shared_ptr<detalle::DeviceImpl> impl_;
};

class Queue {
 public:
  Queue() = default;
  explicit Queue(std::shared_ptr<detalle::DeviceImpl> impl) : impl_(std::move(impl)) {}

  // Staged: the bytes are copied now and written at the next submit.
  void write_buffer(const Buffer& buffer, uint64_t offset, std::span<const std::byte> datos) const;
  void write_texture(const ImageCopyTexture& destino, std::span<const std::byte> datos,
                     const ImageDataLayout& layout, Extent3d size) const;
  void submit(std::span<CommandBuffer> buffers) const;
  void submit(CommandBuffer buffer) const { submit(std::span<CommandBuffer>(&buffer, 1)); }

  const std::shared_ptr<detalle::DeviceImpl>& impl() const { return impl_; }
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<detalle::DeviceImpl> impl_;
};

}  // namespace tessuri_hal::gpu
