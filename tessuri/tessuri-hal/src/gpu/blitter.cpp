/*
 * Copies a source texture onto a target by drawing one oversized triangle, optionally limited to a
 * scissor rectangle. The constructor ties the pipeline to one target format and to the matching
 * byte order of the fragment output. Each copy then records one render pass, reusing the bind
 * group of the previous call while the source's texture and format stay the same.
 */
#include "tessuri_hal/gpu/blitter.hpp"

#include <cmath>
#include <cstring>

namespace tessuri_hal::gpu {

namespace {

// For a Bgra8Unorm target the program writes BGRA itself, straight into the
// target's rows; otherwise RGBA.
ProgramaCpu programa(bool salida_bgra) {
  ProgramaCpu p;
  // One triangle at (-1, -1), (3, -1), (-1, 3) covers the target; (u, v) is
  // (0, 0) at its top-left corner.
  p.vertices.push_back({"vs", 2, {}, [](const Vertice& v, const Recursos&, SalidaVertice& o) {
                          const float x = v.vertex_index == 1 ? 3.0f : -1.0f;
                          const float y = v.vertex_index == 2 ? 3.0f : -1.0f;
                          o.position = {x, y, 0, 1};
                          // The far vertices overshoot so that the visible part spans exactly 0 to
                          // 1: x = 3 gives u = 2, and x = 1, the right edge, gives u = 1. v is
                          // flipped because clip space points up: y = 1 gives 0 and y = -1 gives
                          // 1.
                          o.variables[0] = (x + 1) / 2;
                          o.variables[1] = (1 - y) / 2;
                        }});
  p.fragmentos.push_back(
      {"fs", 2, salida_bgra ? SalidaTipo::Bgra8 : SalidaTipo::Rgba8,
       {{0, 0, BindingType::SampledTexture}, {0, 1, BindingType::Sampler}},
       [salida_bgra](const Fragmentos& f, const Recursos& r, std::span<const SalidaColor> out) {
         muestras_cercanas(r.textura(0, 0), f, out[0].rgba8, salida_bgra);
       }});
  return p;
}

}  // namespace

TextureBlitter::TextureBlitter(const Device& device, TextureFormat destino) : formato_(destino) {
  layout_ = device.create_bind_group_layout(
      {"tessuri-blit-bgl",
       {{0, ShaderStage::FRAGMENT, BindingType::SampledTexture}, {1, ShaderStage::FRAGMENT, BindingType::Sampler}}});
  // The byte order is fixed with the module, so a blitter serves only targets of the format it was
  // built for.
  auto modulo = device.create_shader_module({"tessuri-blit-shader", programa(destino == TextureFormat::Bgra8Unorm)});
  RenderPipelineDescriptor d;
  d.label = "tessuri-blit-pipe";
  d.layout = device.create_pipeline_layout({"tessuri-blit-pl", {layout_}});
  d.vertex = {modulo, "vs", {}};
  // No blend state: the source replaces the target's pixels, alpha included.
  d.fragment = FragmentState{modulo, "fs", {{destino, std::nullopt, ColorWrites::ALL}}};
  pipeline_ = device.create_render_pipeline(d);
  SamplerDescriptor s;
  s.label = "tessuri-blit-sampler";
  sampler_ = device.create_sampler(s);
}

void TextureBlitter::copy(const Device& device, CommandEncoder& encoder, const TextureView& origen,
                          const TextureView& destino, std::optional<Zona> zona) {
  // The format is compared as well as the texture, since two views of one texture may differ in
  // format and a group built for one would not suit the other.
  if (!grupo_ || !(ultima_ == origen.texture()) || ultimo_formato_ != origen.format()) {
    grupo_ = device.create_bind_group({"tessuri-blit-bg", layout_, {{0, origen}, {1, sampler_}}});
    ultima_ = origen.texture();
    ultimo_formato_ = origen.format();
  }
  // Every pixel is written: nothing to clear first.
  const RenderPassColorAttachment a{destino, {LoadOp::Load, {}, StoreOp::Store}};
  auto pase = encoder.begin_render_pass({"tessuri-blit-pass", {&a, 1}});
  pase.set_pipeline(pipeline_);
  pase.set_bind_group(0, grupo_);
  // The scissor limits which pixels are written but does not move the triangle, so a pixel inside
  // the zone gets the same texel as in a full copy.
  if (zona) pase.set_scissor_rect(zona->x0, zona->y0, zona->ancho(), zona->alto());
  pase.draw(3);
}

}  // namespace tessuri_hal::gpu
