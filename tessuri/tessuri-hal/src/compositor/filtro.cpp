// The colour matrix: the target through the matrix into the scratch, then
// the scratch back through the identity.
#include <cmath>
#include <cstring>

#include "compositor/comun.hpp"
#include "gpu/carriles.hpp"

namespace tessuri_hal {

namespace {

using namespace gpu;

// Maps 0..1 to a byte, rounding to nearest: 0.5 becomes 127.5 + 0.5 = 128. Clamping comes first so
// that the conversion stays in range.
inline uint32_t q8(float v) {
  // NaN goes to 0, as the vector unit's max(x, 0) makes it.
  v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
  // Through int32: the same value, and a conversion the vector unit has.
  return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f + 0.5f));
}

// Shades one horizontal run of n fragments. When the run falls one to one on texels of an
// Rgba8Unorm texture, it works on the row's bytes directly; otherwise it goes through the sampler
// for each fragment.
void fragmentos(const Fragmentos& f, const Recursos& rec, std::span<const SalidaColor> out) {
  const Texeles& t = rec.textura(0, 0);
  float m[20];  // r, g, b, a rows, then bias
  const auto u = rec.uniforme(0, 2);
  // The order is the one bytes_color writes, not the five-column order that apply receives.
  std::memcpy(m, u.data(), std::min(sizeof m, u.size()));
  // An entry that is not a number weighs nothing.
  for (float& e : m)
    if (std::isnan(e)) e = 0.0f;
  const uint32_t n = f.n, ancho = t.ancho, alto = t.alto;
  uint32_t* o = out[0].rgba8;
  // The run's start in texel units. Fragments sit at pixel centres, so column 5 of an 800-wide
  // target has u = 5.5 / 800 and x = 5.5, which truncates to texel 5.
  const float x = f.valores[0] * static_cast<float>(ancho), y = f.valores[1] * static_cast<float>(alto);
  // The sign tests must precede the casts, as converting a negative float to unsigned is
  // undefined. The width test covers the whole run, because the direct path does no clamping at
  // the edges.
  const bool directo = t.formato == TextureFormat::Rgba8Unorm &&
                       std::fabs(f.paso[0] * static_cast<float>(ancho) - 1.0f) < 1e-4f && x >= 0 && y >= 0 &&
                       static_cast<uint32_t>(x) + n <= ancho && static_cast<uint32_t>(y) < alto;
  if (directo) {
    const uint32_t tx = static_cast<uint32_t>(x), ty = static_cast<uint32_t>(y);
    const std::byte* fila = t.fila(ty) + size_t{tx} * 4;
    static constexpr float IDENTIDAD[20] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    // Compares bits after the NaN entries have become 0. A -0.0 entry fails the match and merely
    // takes the general path. The copy back into the target is what this shortcut serves.
    if (std::memcmp(m, IDENTIDAD, sizeof m) == 0) {
      // Values of 8-bit texels are in 0..1 and come back as they were.
      std::memcpy(o, fila, size_t{n} * 4);
      return;
    }
    matriz_fila(reinterpret_cast<const uint32_t*>(fila), o, n, m);
    return;
  }
  const SamplerDescriptor& sd = rec.sampler(0, 1);
  for (uint32_t i = 0; i < n; ++i) {
    const Rgba c = muestrear(t, sd, f.valores[0] + static_cast<float>(i) * f.paso[0],
                             f.valores[1] + static_cast<float>(i) * f.paso[1]);
    // Each output channel is its row's dot product with the texel plus its bias, which is on the
    // 0..1 scale. With weights 0.5, 0, 0, 0 and bias 0.25, a red of 1 gives 0.75, stored as 191.
    // Alpha is an input like the others; the colour is not divided by it first.
    float r[4];
    for (int k = 0; k < 4; ++k)
      r[k] = m[k * 4] * c[0] + m[k * 4 + 1] * c[1] + m[k * 4 + 2] * c[2] + m[k * 4 + 3] * c[3] + m[16 + k];
    o[i] = q8(r[0]) | (q8(r[1]) << 8) | (q8(r[2]) << 16) | (q8(r[3]) << 24);
  }
}

// The stage names must match those crear_pipeline asks for, and the three bindings those of
// crear_layout.
ProgramaCpu programa() {
  ProgramaCpu p;
  p.vertices.push_back(compositor::vertice_pantalla());
  p.fragmentos.push_back({"fs",
                          2,
                          SalidaTipo::Rgba8,
                          {{0, 0, BindingType::SampledTexture}, {0, 1, BindingType::Sampler}, {0, 2, BindingType::UniformBuffer}},
                          fragmentos});
  return p;
}

}  // namespace

// No blend is given, so fragments replace what the attachment held; blending would mix filtered
// pixels with the old ones. The layout is kept because apply builds a new bind group for each
// pass.
ColorFilterCompositor ColorFilterCompositor::create(const Device& device) {
  ColorFilterCompositor c;
  const auto modulo = device.create_shader_module({"tessuri-color-filter-shader", programa()});
  c.layout_ = compositor::crear_layout(device, "tessuri-color-filter-bgl", ShaderStage::FRAGMENT);
  c.pipeline_ = compositor::crear_pipeline(device, modulo, {"tessuri-color-filter-pl", "tessuri-color-filter-pipe"},
                                           c.layout_, std::nullopt);
  SamplerDescriptor s;
  s.label = "tessuri-color-filter-sampler";
  c.sampler_ = device.create_sampler(s);
  return c;
}

// Records two passes into the caller's encoder and submits nothing. The detour through the scratch
// is needed because a pass cannot sample the texture it is drawing into.
void ColorFilterCompositor::apply(const Device& device, const Queue& queue, CommandEncoder& encoder,
                                  const TextureView& destino, uint32_t ancho, uint32_t alto, const Rectangulo& rect,
                                  const std::array<float, 20>& matriz) {
  if (ancho == 0 || alto == 0) return;
  const auto tijera = tijera_de(rect, ancho, alto);
  if (!tijera) return;
  compositor::actualizar_scratch(device, scratch_, ancho_, alto_, ancho, alto, "tessuri-color-filter-scratch");
  const auto pa = bytes_color(matriz), pc = bytes_color(MATRIZ_IDENTIDAD);
  auto ubo_a = compositor::buffer_uniforme(device, queue, "tessuri-color-filter-ubo-apply", pa);
  auto ubo_c = compositor::buffer_uniforme(device, queue, "tessuri-color-filter-ubo-copy", pc);
  struct Paso {
    const char* grupo;
    const char* pase;
    const TextureView* origen;
    const TextureView* destino;
    const Buffer* ubo;
  };
  // The order matters: the copy reads what the first pass wrote. The pointers to the scratch's
  // view are taken only after actualizar_scratch, which may replace the scratch.
  const Paso pasos[2] = {
      {"tessuri-color-filter-bg-apply", "tessuri-color-filter-pass-apply", &destino, &scratch_->view, &ubo_a},
      {"tessuri-color-filter-bg-copy", "tessuri-color-filter-pass-copy", &scratch_->view, &destino, &ubo_c}};
  for (const Paso& p : pasos) {
    auto grupo = device.create_bind_group({p.grupo, layout_, {{0, *p.origen}, {1, sampler_}, {2, BufferBinding{*p.ubo, 0, std::nullopt}}}});
    // Load keeps the pixels outside the scissor, so the rest of the target survives the copy back.
    const RenderPassColorAttachment a{*p.destino, {LoadOp::Load, {}, StoreOp::Store}};
    auto pase = encoder.begin_render_pass({p.pase, {&a, 1}});
    pase.set_pipeline(pipeline_);
    pase.set_bind_group(0, grupo);
    // Both passes use the same rectangle, with no margin as in the blur, since each fragment needs
    // only the texel at its own position.
    pase.set_scissor_rect(tijera->x, tijera->y, tijera->width, tijera->height);
    pase.draw(3, 1);
  }
}

}  // namespace tessuri_hal
