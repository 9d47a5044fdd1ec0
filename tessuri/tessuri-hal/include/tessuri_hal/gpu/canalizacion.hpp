#pragma once
// Render and compute pipelines of the software GPU device.
//
// A render pipeline draws triangles: the vertex entry point places them, the
// rasteriser covers the pixels whose centres lie inside (top-left rule on the
// edges), the fragment entry point colours them, and each colour target
// blends and masks the result into its attachment's format.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tessuri_hal/gpu/programa.hpp"
#include "tessuri_hal/gpu/recursos.hpp"

namespace tessuri_hal::gpu {

namespace detalle {
// Incomplete types are enough here, because shared_ptr can hold, copy and release a pointer whose
// deleter was fixed where the object was made.
struct RenderPipelineImpl;
struct ComputePipelineImpl;
}  // namespace detalle

enum class VertexStepMode : uint8_t { Vertex, Instance };

// No attribute formats are listed: a vertex entry point receives a raw byte pointer for each slot
// and must decode the bytes itself, so its reads have to agree with this stride.
struct VertexBufferLayout {
  uint64_t array_stride = 0;
  VertexStepMode step_mode = VertexStepMode::Vertex;
};

struct VertexState {
  ShaderModule module;
  std::string entry_point = "vs";
  std::vector<VertexBufferLayout> buffers;
};

enum class PrimitiveTopology : uint8_t { TriangleList, TriangleStrip };
enum class FrontFace : uint8_t { Ccw, Cw };
enum class Face : uint8_t { None, Front, Back };

struct PrimitiveState {
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  FrontFace front_face = FrontFace::Ccw;
  Face cull_mode = Face::None;
};

struct MultisampleState {
  uint32_t count = 1;  // only 1
  uint64_t mask = ~uint64_t{0};
  bool alpha_to_coverage_enabled = false;
};

enum class BlendFactor : uint8_t {
  Zero, One, Src, OneMinusSrc, SrcAlpha, OneMinusSrcAlpha, Dst, OneMinusDst,
  DstAlpha, OneMinusDstAlpha, SrcAlphaSaturated, Constant, OneMinusConstant,
};
enum class BlendOperation : uint8_t { Add, Subtract, ReverseSubtract, Min, Max };

struct BlendComponent {
  BlendFactor src_factor = BlendFactor::One;
  BlendFactor dst_factor = BlendFactor::Zero;
  BlendOperation operation = BlendOperation::Add;
};

struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
  // The defaults amount to source * 1 + destination * 0, so the old texel drops out.
  static BlendState replace() { return {}; }
  // Expects colour already multiplied by alpha: red 0.5 at alpha 0.5 over red 1.0 gives 0.5 + 1.0
  // * 0.5 = 1.0.
  static BlendState premultiplied_alpha_blending() {
    return {{BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add},
            {BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add}};
  }
  // For colour not yet multiplied by alpha. The alpha component keeps factor One so that alpha is
  // not squared: 0.5 over 0 stays 0.5, where SrcAlpha would give 0.25.
  static BlendState alpha_blending() {
    return {{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add},
            {BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add}};
  }
};

namespace ColorWrites {
// One bit per channel, combined with |: RED | ALPHA is 9.
inline constexpr uint32_t RED = 1, GREEN = 2, BLUE = 4, ALPHA = 8, ALL = 15;
}

struct ColorTargetState {
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::optional<BlendState> blend;  // none: the fragment replaces the texel
  uint32_t write_mask = ColorWrites::ALL;
};

struct FragmentState {
  ShaderModule module;
  std::string entry_point = "fs";
  std::vector<ColorTargetState> targets;
};

struct RenderPipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  VertexState vertex;
  PrimitiveState primitive;
  MultisampleState multisample;
  std::optional<FragmentState> fragment;
};

class RenderPipeline {
 public:
  RenderPipeline() = default;
  explicit RenderPipeline(std::shared_ptr<detalle::RenderPipelineImpl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<detalle::RenderPipelineImpl>& impl() const { return impl_; }
  // Tells only whether the handle holds an object, not whether that object passed validation.
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<detalle::RenderPipelineImpl> impl_;
};

struct ComputePipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  ShaderModule module;
  std::string entry_point = "main";
};

class ComputePipeline {
 public:
  ComputePipeline() = default;
  explicit ComputePipeline(std::shared_ptr<detalle::ComputePipelineImpl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<detalle::ComputePipelineImpl>& impl() const { return impl_; }
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<detalle::ComputePipelineImpl> impl_;
};

}  // namespace tessuri_hal::gpu
