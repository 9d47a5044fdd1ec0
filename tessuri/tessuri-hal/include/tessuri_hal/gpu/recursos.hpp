#pragma once
// Resources of the software GPU device: buffers, textures and their views,
// samplers, bind group layouts, bind groups and pipeline layouts.
//
// Every object is a shared handle: copying it shares the object, which lives
// while any handle does (a frame's view keeps its texture alive). Objects are
// made by a Device (dispositivo.hpp); one made from a descriptor that fails
// validation exists but is invalid, and using it is a validation error of its
// own, as in WebGPU. Storage is CPU memory; textures and buffers start zeroed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tessuri_hal/gpu/pendiente.hpp"
#include "tessuri_hal/gpu/tipos.hpp"

namespace tessuri_hal::gpu {

namespace detalle {
struct BufferImpl;
struct TextureImpl;
struct SamplerImpl;
struct BindGroupLayoutImpl;
struct BindGroupImpl;
struct PipelineLayoutImpl;
}  // namespace detalle

enum class MapMode : uint8_t { Read, Write };

struct BufferDescriptor {
  std::string label;
  uint64_t size = 0;
  uint32_t usage = 0;  // BufferUsage bits
  bool mapped_at_creation = false;
};

class Buffer {
 public:
  Buffer() = default;
  explicit Buffer(std::shared_ptr<detalle::BufferImpl> impl) : impl_(std::move(impl)) {}
  uint64_t size() const;
  uint32_t usage() const;
  const std::string& label() const;
  bool valido() const;

  // Maps the buffer for reading (usage MAP_READ) or writing (MAP_WRITE). The
  // answer is none on success, or the validation error (also reported to the
  // device). Work submitted before the call is complete by then.
  Pendiente<std::optional<Error>> map_async(MapMode modo);
  // The mapped bytes; empty when the buffer is not mapped.
  std::span<std::byte> get_mapped_range() const;
  void unmap();

  const std::shared_ptr<detalle::BufferImpl>& impl() const { return impl_; }
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<detalle::BufferImpl> impl_;
};

enum class TextureDimension : uint8_t { D1, D2, D3 };

// Only 2D textures with one mip level, one layer and one sample are made;
// anything else is refused by validation.
struct TextureDescriptor {
  std::string label;
  Extent3d size;
  uint32_t mip_level_count = 1;
  uint32_t sample_count = 1;
  TextureDimension dimension = TextureDimension::D2;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  uint32_t usage = 0;  // TextureUsage bits
  // Other formats views may take: only the sRGB twin of the format.
  std::vector<TextureFormat> view_formats;
};

class TextureView;

struct TextureViewDescriptor {
  std::string label;
  // Another format than the texture's own: one of its view_formats.
  std::optional<TextureFormat> format;
};

class Texture {
 public:
  Texture() = default;
  explicit Texture(std::shared_ptr<detalle::TextureImpl> impl) : impl_(std::move(impl)) {}
  uint32_t width() const;
  uint32_t height() const;
  TextureFormat format() const;
  uint32_t usage() const;
  const std::string& label() const;
  bool valido() const;
  // A view of the whole texture; allocates nothing.
  TextureView create_view(const TextureViewDescriptor& desc = {}) const;

  const std::shared_ptr<detalle::TextureImpl>& impl() const { return impl_; }
  explicit operator bool() const { return impl_ != nullptr; }
  bool operator==(const Texture& o) const { return impl_ == o.impl_; }

 private:
  std::shared_ptr<detalle::TextureImpl> impl_;
};

// A view holds its texture.
class TextureView {
 public:
  TextureView() = default;
  TextureView(Texture textura, TextureFormat formato) : textura_(std::move(textura)), formato_(formato) {}
  const Texture& texture() const { return textura_; }
  TextureFormat format() const { return formato_; }
  uint32_t width() const { return textura_.width(); }
  uint32_t height() const { return textura_.height(); }
  explicit operator bool() const { return static_cast<bool>(textura_); }

 private:
  Texture textura_;
  TextureFormat formato_ = TextureFormat::Rgba8Unorm;
};

enum class AddressMode : uint8_t { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode : uint8_t { Nearest, Linear };

struct SamplerDescriptor {
  std::string label;
  AddressMode address_mode_u = AddressMode::ClampToEdge;
  AddressMode address_mode_v = AddressMode::ClampToEdge;
  AddressMode address_mode_w = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0.0f;
  float lod_max_clamp = 32.0f;
  uint16_t anisotropy_clamp = 1;
};

class Sampler {
 public:
  Sampler() = default;
  explicit Sampler(std::shared_ptr<detalle::SamplerImpl> impl) : impl_(std::move(impl)) {}
  const SamplerDescriptor& descriptor() const;
  const std::shared_ptr<detalle::SamplerImpl>& impl() const { return impl_; }
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<detalle::SamplerImpl> impl_;
};

// What a binding of a bind group layout holds.
enum class BindingType : uint8_t {
  UniformBuffer,
  StorageBuffer,          // read and write
  ReadOnlyStorageBuffer,
  SampledTexture,
  StorageTexture,
  Sampler,
};
enum class TextureSampleType : uint8_t { Float, UnfilterableFloat, Uint, Sint };
enum class StorageTextureAccess : uint8_t { WriteOnly, ReadOnly, ReadWrite };
enum class SamplerBindingType : uint8_t { Filtering, NonFiltering };

struct BindGroupLayoutEntry {
  uint32_t binding = 0;
  uint32_t visibility = 0;  // ShaderStage bits
  BindingType type = BindingType::UniformBuffer;
  // Buffers:
  bool has_dynamic_offset = false;  // not supported: refused by validation
  uint64_t min_binding_size = 0;    // 0: no minimum
  // Sampled textures:
  TextureSampleType sample_type = TextureSampleType::Float;
  bool multisampled = false;
  // Storage textures:
  TextureFormat storage_format = TextureFormat::Rgba8Unorm;
  StorageTextureAccess storage_access = StorageTextureAccess::WriteOnly;
  // Samplers:
  SamplerBindingType sampler_type = SamplerBindingType::Filtering;
  bool operator==(const BindGroupLayoutEntry&) const = default;
};

struct BindGroupLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

class BindGroupLayout {
 public:
  BindGroupLayout() = default;
  explicit BindGroupLayout(std::shared_ptr<detalle::BindGroupLayoutImpl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<detalle::BindGroupLayoutImpl>& impl() const { return impl_; }
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<detalle::BindGroupLayoutImpl> impl_;
};

struct BufferBinding {
  Buffer buffer;
  uint64_t offset = 0;
  std::optional<uint64_t> size;  // none: to the end of the buffer
};

struct BindGroupEntry {
  uint32_t binding = 0;
  std::variant<BufferBinding, Sampler, TextureView> resource;
};

struct BindGroupDescriptor {
  std::string label;
  BindGroupLayout layout;
  std::vector<BindGroupEntry> entries;
};

class BindGroup {
 public:
  BindGroup() = default;
  explicit BindGroup(std::shared_ptr<detalle::BindGroupImpl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<detalle::BindGroupImpl>& impl() const { return impl_; }
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<detalle::BindGroupImpl> impl_;
};

struct PipelineLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayout> bind_group_layouts;  // group i at index i
};

class PipelineLayout {
 public:
  PipelineLayout() = default;
  explicit PipelineLayout(std::shared_ptr<detalle::PipelineLayoutImpl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<detalle::PipelineLayoutImpl>& impl() const { return impl_; }
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<detalle::PipelineLayoutImpl> impl_;
};

}  // namespace tessuri_hal::gpu
