#pragma once
// Plain vocabulary of the software GPU device (tessuri_hal::gpu): back ends,
// adapter kinds, formats, usages, limits, errors. Names follow the WebGPU
// model; the debug names are those the back end prints in its messages.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessuri_hal::gpu {

// One GPU back end.
enum class Backend : uint8_t { Noop, Vulkan, Metal, Dx12, Gl, BrowserWebGpu };
// "Noop", "Vulkan", "Metal", "Dx12", "Gl", "BrowserWebGpu".
std::string_view texto(Backend b);

// A set of back ends: bit set NOOP 1, VULKAN 2, METAL 4, DX12 8, GL 16,
// BROWSER_WEBGPU 32.
struct Backends {
  uint32_t bits = 0;
  static constexpr uint32_t NOOP = 1, VULKAN = 2, METAL = 4, DX12 = 8, GL = 16,
                            BROWSER_WEBGPU = 32;
  static constexpr Backends primary() { return {VULKAN | METAL | DX12 | BROWSER_WEBGPU}; }
  static constexpr Backends all() { return {63}; }
  static constexpr uint32_t bit(Backend b) { return 1u << static_cast<uint32_t>(b); }
  constexpr bool contiene(Backend b) const { return (bits & bit(b)) != 0; }
  bool operator==(const Backends&) const = default;
};
// "Backends(VULKAN | GL)": the flags of the set in the order NOOP, VULKAN,
// GL, METAL, DX12, BROWSER_WEBGPU (not bit order); "Backends()" when empty.
std::string debug(Backends b);

enum class DeviceType : uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
// "Other", "IntegratedGpu", "DiscreteGpu", "VirtualGpu", "Cpu".
std::string_view texto(DeviceType t);

enum class PowerPreference : uint8_t { None, LowPower, HighPerformance };
std::string_view texto(PowerPreference p);  // "None", "LowPower", "HighPerformance"

enum class MemoryHints : uint8_t { Performance, MemoryUsage };
std::string_view texto(MemoryHints m);  // "Performance", "MemoryUsage"

struct AdapterInfo {
  std::string name;
  uint32_t vendor = 0;
  uint32_t device = 0;
  DeviceType device_type = DeviceType::Other;
  std::string driver;
  std::string driver_info;
  Backend backend = Backend::Noop;
  bool operator==(const AdapterInfo&) const = default;
};

// Device limits. The defaults are WebGPU's; the fields past
// max_compute_workgroups_per_dimension are the API's own extensions.
struct Limits {
  uint32_t max_texture_dimension_1d = 8192;
  uint32_t max_texture_dimension_2d = 8192;
  uint32_t max_texture_dimension_3d = 2048;
  uint32_t max_texture_array_layers = 256;
  uint32_t max_bind_groups = 4;
  uint32_t max_bindings_per_bind_group = 1000;
  uint32_t max_dynamic_uniform_buffers_per_pipeline_layout = 8;
  uint32_t max_dynamic_storage_buffers_per_pipeline_layout = 4;
  uint32_t max_sampled_textures_per_shader_stage = 16;
  uint32_t max_samplers_per_shader_stage = 16;
  uint32_t max_storage_buffers_per_shader_stage = 8;
  uint32_t max_storage_textures_per_shader_stage = 4;
  uint32_t max_uniform_buffers_per_shader_stage = 12;
  uint64_t max_uniform_buffer_binding_size = 65536;
  uint64_t max_storage_buffer_binding_size = 134217728;
  uint32_t max_vertex_buffers = 8;
  uint64_t max_buffer_size = 268435456;
  uint32_t max_vertex_attributes = 16;
  uint32_t max_vertex_buffer_array_stride = 2048;
  uint32_t max_inter_stage_shader_variables = 16;
  uint32_t min_uniform_buffer_offset_alignment = 256;
  uint32_t min_storage_buffer_offset_alignment = 256;
  uint32_t max_color_attachments = 8;
  uint32_t max_color_attachment_bytes_per_sample = 32;
  uint32_t max_compute_workgroup_storage_size = 16384;
  uint32_t max_compute_invocations_per_workgroup = 256;
  uint32_t max_compute_workgroup_size_x = 256;
  uint32_t max_compute_workgroup_size_y = 256;
  uint32_t max_compute_workgroup_size_z = 64;
  uint32_t max_compute_workgroups_per_dimension = 65535;
  uint32_t max_non_sampler_bindings = 1000000;
  uint32_t max_binding_array_elements_per_shader_stage = 0;
  uint32_t max_immediate_size = 0;
  uint32_t max_blas_geometry_count = 0;
  uint32_t max_blas_primitive_count = 0;
  uint32_t max_tlas_instance_count = 0;
  uint32_t max_acceleration_structures_per_shader_stage = 0;
  bool operator==(const Limits&) const = default;
};

// Texture formats the back end uses. Every one can be sampled, rendered to,
// copied and (all but the sRGB ones) bound as a storage texture.
enum class TextureFormat : uint8_t {
  R8Unorm,
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Bgra8Unorm,
  Bgra8UnormSrgb,
  Rgb10a2Unorm,
  Rgba16Float,
  Rgba32Float,
};
// The API's names: "R8Unorm", "Rgba8Unorm", ..., "Rgba32Float".
std::string_view texto(TextureFormat f);
uint32_t bytes_por_texel(TextureFormat f);
bool es_srgb(TextureFormat f);

// Texture usages (bits as in WebGPU).
namespace TextureUsage {
inline constexpr uint32_t COPY_SRC = 1, COPY_DST = 2, TEXTURE_BINDING = 4, STORAGE_BINDING = 8,
                          RENDER_ATTACHMENT = 16;
}
// Buffer usages (bits as in WebGPU).
namespace BufferUsage {
inline constexpr uint32_t MAP_READ = 1, MAP_WRITE = 2, COPY_SRC = 4, COPY_DST = 8, INDEX = 16,
                          VERTEX = 32, UNIFORM = 64, STORAGE = 128, INDIRECT = 256,
                          QUERY_RESOLVE = 512;
}
// Shader stages, for binding visibility.
namespace ShaderStage {
inline constexpr uint32_t VERTEX = 1, FRAGMENT = 2, COMPUTE = 4;
}

struct Extent3d {
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t depth_or_array_layers = 1;
  bool operator==(const Extent3d&) const = default;
};

struct Origin3d {
  uint32_t x = 0, y = 0, z = 0;
  bool operator==(const Origin3d&) const = default;
};

// Straight RGBA, 64-bit floats as in WebGPU's clear colour.
struct Color {
  double r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Color&) const = default;
};

// A GPU error: what the API hands an error scope or the uncaptured handler.
enum class ErrorFilter : uint8_t { Validation, OutOfMemory, Internal };
struct Error {
  ErrorFilter tipo = ErrorFilter::Validation;
  std::string mensaje;
  bool operator==(const Error&) const = default;
};
// "Validation Error: {mensaje}", "Out of Memory: {mensaje}", "Internal Error: {mensaje}".
std::string texto(const Error& e);

enum class DeviceLostReason : uint8_t { Unknown, Destroyed };
std::string_view texto(DeviceLostReason r);  // "Unknown", "Destroyed"

enum class PresentMode : uint8_t { AutoVsync, AutoNoVsync, Fifo, FifoRelaxed, Immediate, Mailbox };
std::string_view texto(PresentMode m);

enum class CompositeAlphaMode : uint8_t { Auto, Opaque, PreMultiplied, PostMultiplied, Inherit };
std::string_view texto(CompositeAlphaMode m);

}  // namespace tessuri_hal::gpu
