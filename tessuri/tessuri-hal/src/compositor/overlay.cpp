// The over layer: the source drawn as two triangles over a rectangle of the
// target, blended premultiplied or straight.
#include <cmath>
#include <cstring>

#include "compositor/comun.hpp"

namespace tessuri_hal {

namespace {

using namespace gpu;

// Corner q of vertex i: (0,0) (1,0) (1,1), (0,0) (1,1) (0,1).
constexpr float QX[6] = {0, 1, 1, 0, 1, 0};
constexpr float QY[6] = {0, 0, 1, 0, 1, 1};

// The slot numbers must agree with the bind group that composite_ndc builds: texture at 0, sampler
// at 1, uniform buffer at 2, all in group 0.
ProgramaCpu programa() {
  ProgramaCpu p;
  p.vertices.push_back({"vs", 2, {{0, 2, BindingType::UniformBuffer}},
                        [](const Vertice& v, const Recursos& rec, SalidaVertice& o) {
                          // Two opposite corners in clip space, as four floats at byte offsets 0,
                          // 4, 8 and 12. They fill the 16 bytes that create gives the uniform
                          // buffer.
                          const float x0 = rec.leer<float>(0, 2, 0), y0 = rec.leer<float>(0, 2, 4);
                          const float x1 = rec.leer<float>(0, 2, 8), y1 = rec.leer<float>(0, 2, 12);
                          // The remainder keeps the index inside the six-entry corner tables
                          // whatever vertex range is drawn.
                          const uint32_t i = v.vertex_index % 6;
                          const float qx = QX[i], qy = QY[i];
                          // A corner value of 0 picks the first coordinate and 1 picks the second:
                          // with x0 = -1 and x1 = 0, qx = 1 lands on 0. The same corner goes out
                          // as the variables, so (0, 0) belongs to (x0, y0), and exchanging y0
                          // with y1 would turn the image upside down.
                          o.position = {x0 + (x1 - x0) * qx, y0 + (y1 - y0) * qy, 0, 1};
                          o.variables[0] = qx;
                          o.variables[1] = qy;
                        }});
  p.fragmentos.push_back(
      {"fs", 2, SalidaTipo::Rgba8, {{0, 0, BindingType::SampledTexture}, {0, 1, BindingType::Sampler}},
       [](const Fragmentos& f, const Recursos& rec, std::span<const SalidaColor> out) {
         // Nearest sampling; the sample goes out unchanged.
         muestras_cercanas(rec.textura(0, 0), f, out[0].rgba8, false);
       }});
  return p;
}

}  // namespace

OverlayCompositor OverlayCompositor::create(const Device& device) {
  OverlayCompositor c;
  const auto modulo = device.create_shader_module({"tessuri-overlay-composite", programa()});
  c.layout_ = compositor::crear_layout(device, "tessuri-overlay-bgl", ShaderStage::VERTEX);
  // The blend mode is read once here and baked into the pipeline, so a later change of the setting
  // does not reach a compositor that already exists.
  c.straight_ = overlay_straight();
  const BlendState blend = c.straight_ ? BlendState::alpha_blending() : BlendState::premultiplied_alpha_blending();
  c.pipeline_ = compositor::crear_pipeline(device, modulo, {"tessuri-overlay-pl", "tessuri-overlay-pipe"}, c.layout_,
                                           blend);
  SamplerDescriptor s;
  s.label = "tessuri-overlay-sampler";
  c.sampler_ = device.create_sampler(s);
  // COPY_DST is needed because composite_ndc refills this buffer through the queue.
  c.uniforms_ = device.create_buffer({"tessuri-overlay-uniforms", 16, BufferUsage::UNIFORM | BufferUsage::COPY_DST, false});
  return c;
}

void OverlayCompositor::composite_ndc(const Device& device, const Queue& queue, CommandEncoder& encoder,
                                      const TextureView& destino, const TextureView& origen, float x0, float y0,
                                      float x1, float y1) const {
  const auto b = bytes_overlay(x0, y0, x1, y1);
  // Each call overwrites the same 16 bytes, so the buffer holds only the latest rectangle.
  queue.write_buffer(uniforms_, 0, b);
  auto grupo = device.create_bind_group(
      {"tessuri-overlay-bg", layout_, {{0, origen}, {1, sampler_}, {2, BufferBinding{uniforms_, 0, std::nullopt}}}});
  // Load keeps what the target already shows: the blend reads it under the source, and pixels
  // outside the rectangle must survive.
  const RenderPassColorAttachment a{destino, {LoadOp::Load, {}, StoreOp::Store}};
  auto pase = encoder.begin_render_pass({"tessuri-overlay-composite-pass", {&a, 1}});
  pase.set_pipeline(pipeline_);
  pase.set_bind_group(0, grupo);
  pase.draw(6, 1);
}

void OverlayCompositor::composite_rect(const Device& device, const Queue& queue, CommandEncoder& encoder,
                                       const TextureView& destino, const TextureView& origen, const Rectangulo& r,
                                       uint32_t ancho, uint32_t alto) const {
  // A zero width or height counts as 1, which keeps the divisions below finite.
  const float w = static_cast<float>(std::max(ancho, 1u)), h = static_cast<float>(std::max(alto, 1u));
  // Pixels count down from the top while clip space points up, hence the reversed sign for y. On a
  // 200×100 target, a rectangle at (50, 25) sized 100×50 becomes (-0.5, 0.5) to (0.5, -0.5).
  composite_ndc(device, queue, encoder, destino, origen, 2 * r.x / w - 1, 1 - 2 * r.y / h,
                2 * (r.x + r.width) / w - 1, 1 - 2 * (r.y + r.height) / h);
}

void OverlayCompositor::composite(const Device& device, const Queue& queue, CommandEncoder& encoder,
                                  const TextureView& destino, const TextureView& origen) const {
  // Top-left to bottom-right of clip space, the same corners composite_rect gets for a rectangle
  // covering the whole target.
  composite_ndc(device, queue, encoder, destino, origen, -1, 1, 1, -1);
}

}  // namespace tessuri_hal
