/*
 * Turns a caller's floating-point rectangle, blur strength and colour matrix into the integer
 * scissor and uniform bytes that a pass needs, and builds the GPU objects around them. The blur
 * and the colour filter first ask for a scissor and record nothing when there is none. They then
 * bring their scratch up to size, pack their parameters and upload them before recording two
 * passes. No state is kept here: the scratch and its recorded size belong to the caller and are
 * updated through references.
 */
#include "compositor/comun.hpp"

#include <bit>
#include <cmath>
#include <cstring>

#include "tessuri_hal/entorno.hpp"

namespace tessuri_hal {

// Truncates towards zero and saturates at both ends, because converting an out-of-range float to
// an integer is undefined. 7.9 gives 7, -3 gives 0 and infinity gives UINT32_MAX.
uint32_t a_u32(float v) {
  if (!(v > 0.0f)) return 0;  // below zero and NaN
  // The bound is 2^32, since UINT32_MAX itself has no exact float.
  if (v >= 4294967296.0f) return UINT32_MAX;
  return static_cast<uint32_t>(v);
}

// Clips the rectangle to the target and truncates both edges. On an 800-wide target, x = -10 and
// width = 50.5 give a left edge of 0 and a right edge of 40.5, cut to 40, so the scissor is 40
// wide.
std::optional<Tijera> tijera_de(const Rectangulo& r, uint32_t ancho, uint32_t alto) {
  const uint32_t izq = a_u32(std::max(r.x, 0.0f));
  const uint32_t arriba = a_u32(std::max(r.y, 0.0f));
  // A NaN edge stays NaN through std::min and std::max (it is their first
  // argument) and converts to 0, so a rectangle with a NaN records nothing.
  const uint32_t der = a_u32(std::max(std::min(r.x + r.width, static_cast<float>(ancho)), 0.0f));
  const uint32_t abajo = a_u32(std::max(std::min(r.y + r.height, static_cast<float>(alto)), 0.0f));
  // The left and top edges are not limited to the target, so a rectangle wholly beyond it is
  // caught here; the test also keeps the subtractions below from wrapping.
  if (der <= izq || abajo <= arriba) return std::nullopt;
  return Tijera{izq, arriba, der - izq, abajo - arriba};
}

// Three sigmas rounded up: 2.5 gives 7.5, hence 8. The cap equals RADIO_MAX in blur.cpp, which
// sizes the weight table. NaN fails both comparisons and gives 0.
uint32_t radio_blur(float sigma) {
  // In double, where 3σ is exact: any σ above 31/3 gives 32.
  const double r = std::ceil(3.0 * static_cast<double>(sigma));
  return r >= 32.0 ? 32u : (r > 0.0 ? static_cast<uint32_t>(r) : 0u);
}

namespace {

// Writes each float's bits lowest byte first, whatever the host's byte order: 1.0f (0x3f800000)
// becomes 00 00 80 3f.
template <size_t N>
std::array<std::byte, N * 4> empaquetar(const std::array<float, N>& v) {
  std::array<std::byte, N * 4> b{};
  for (size_t i = 0; i < N; ++i) {
    const uint32_t u = std::bit_cast<uint32_t>(v[i]);
    for (int k = 0; k < 4; ++k) b[i * 4 + k] = static_cast<std::byte>((u >> (8 * k)) & 0xffu);
  }
  return b;
}

}  // namespace

std::array<std::byte, 16> bytes_overlay(float x0, float y0, float x1, float y1) {
  return empaquetar(std::array<float, 4>{x0, y0, x1, y1});
}

// The blur's fragment stage reads these by byte offset: direction at 0 and 4, texel size at 8 and
// 12, sigma at 16, radius at 20. Change both together. The caller must have ruled out a zero size,
// which would divide by zero.
std::array<std::byte, 32> bytes_blur(float dx, float dy, uint32_t ancho, uint32_t alto, float sigma) {
  return empaquetar(std::array<float, 8>{dx, dy, 1.0f / static_cast<float>(ancho), 1.0f / static_cast<float>(alto),
                                         sigma, static_cast<float>(radio_blur(sigma)), 0.0f, 0.0f});
}

// The input has four rows of five, each ending in its bias; the output has the sixteen weights
// first and the four biases last. So m[4] moves to v[16] and m[5] to v[4].
std::array<std::byte, 80> bytes_color(const std::array<float, 20>& m) {
  std::array<float, 20> v{};
  for (int fila = 0; fila < 4; ++fila) {
    for (int c = 0; c < 4; ++c) v[fila * 4 + c] = m[fila * 5 + c];
    v[16 + fila] = m[fila * 5 + 4];
  }
  return empaquetar(v);
}

bool overlay_straight() {
  const auto v = entorno::leer("TESSURI_OVERLAY_BLEND");
  return v && v->clave == "straight";
}

namespace compositor {

gpu::BindGroupLayout crear_layout(const gpu::Device& device, const char* label, uint32_t visibilidad_uniforme) {
  gpu::BindGroupLayoutEntry textura{0, gpu::ShaderStage::FRAGMENT, gpu::BindingType::SampledTexture};
  textura.sample_type = gpu::TextureSampleType::Float;
  gpu::BindGroupLayoutEntry sampler{1, gpu::ShaderStage::FRAGMENT, gpu::BindingType::Sampler};
  sampler.sampler_type = gpu::SamplerBindingType::Filtering;
  gpu::BindGroupLayoutEntry uniforme{2, visibilidad_uniforme, gpu::BindingType::UniformBuffer};
  return device.create_bind_group_layout({label, {textura, sampler, uniforme}});
}

gpu::EntradaVertice vertice_pantalla() {
  return {"vs", 2, {}, [](const gpu::Vertice& v, const gpu::Recursos&, gpu::SalidaVertice& o) {
            // The corners at 3 get coordinates outside the texture, (2, 1) and (0, -1), so that
            // interpolation runs exactly from 0 to 1 across the visible target. The second
            // coordinate is flipped because y grows upwards here while texture rows grow
            // downwards.
            const float x = v.vertex_index == 1 ? 3.0f : -1.0f;
            const float y = v.vertex_index == 2 ? 3.0f : -1.0f;
            o.position = {x, y, 0, 1};
            o.variables[0] = (x + 1) / 2;
            o.variables[1] = (1 - y) / 2;
          }};
}

gpu::RenderPipeline crear_pipeline(const gpu::Device& device, const gpu::ShaderModule& modulo, const Etiquetas& e,
                                   const gpu::BindGroupLayout& layout, std::optional<gpu::BlendState> blend) {
  auto pl = device.create_pipeline_layout({e.layout, {layout}});
  gpu::RenderPipelineDescriptor d;
  d.label = e.pipeline;
  d.layout = pl;
  d.vertex = {modulo, "vs", {}};
  d.primitive = {gpu::PrimitiveTopology::TriangleList, gpu::FrontFace::Ccw, gpu::Face::None};
  d.multisample = {1, ~uint64_t{0}, false};
  d.fragment = gpu::FragmentState{modulo, "fs", {{gpu::TextureFormat::Rgba8Unorm, blend, gpu::ColorWrites::ALL}}};
  return device.create_render_pipeline(d);
}

void actualizar_scratch(const gpu::Device& device, std::optional<BlurScratch>& scratch, uint32_t& ancho,
                        uint32_t& alto, uint32_t w, uint32_t h, const char* label) {
  // A kept scratch still holds the pixels of earlier calls, so a pass must fill whatever area the
  // next one reads from it.
  if (scratch && ancho == w && alto == h) return;
  gpu::TextureDescriptor d;
  d.label = label;
  d.size = {w, h, 1};
  d.format = gpu::TextureFormat::Rgba8Unorm;
  d.usage = gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::RENDER_ATTACHMENT;
  auto t = device.create_texture(d);
  // The view has to be made before the texture is moved from below.
  auto v = t.create_view();
  scratch = BlurScratch{std::move(t), std::move(v)};
  ancho = w;
  alto = h;
}

gpu::Buffer buffer_uniforme(const gpu::Device& device, const gpu::Queue& queue, const char* label,
                            std::span<const std::byte> bytes) {
  // Each call makes its own buffer, so two passes in one encoder can carry different parameters.
  auto b = device.create_buffer(
      {label, bytes.size(), gpu::BufferUsage::UNIFORM | gpu::BufferUsage::COPY_DST, false});
  queue.write_buffer(b, 0, bytes);
  return b;
}

}  // namespace compositor
}  // namespace tessuri_hal
