// The separable Gaussian blur: a horizontal pass from the target into the
// scratch, a vertical one from the scratch back into the target.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "compositor/comun.hpp"

namespace tessuri_hal {

namespace {

using namespace gpu;

constexpr uint32_t RADIO_MAX = 32;

// Packed RGBA8 (R low) from four values in 0..255.
inline uint32_t empacar(float r, float g, float b, float a) {
  auto q = [](float v) {
    v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
    return static_cast<uint32_t>(v + 0.5f);
  };
  return q(r) | (q(g) << 8) | (q(b) << 16) | (q(a) << 24);
}

thread_local std::vector<float> acumulado, fila_f;

// Every tap of a fragment lies on a texel centre (the fragment samples the
// texel under it, and steps are whole texels), where linear filtering takes
// that texel alone: a tap is a clamped texel load. The weights are the same
// for every fragment of a draw, so a run computes them once.
void fragmentos(const Fragmentos& f, const Recursos& rec, std::span<const SalidaColor> out) {
  const Texeles& t = rec.textura(0, 0);
  const float dx = rec.leer<float>(0, 2, 0), dy = rec.leer<float>(0, 2, 4);
  const float px = rec.leer<float>(0, 2, 8), py = rec.leer<float>(0, 2, 12);
  const float sigma = rec.leer<float>(0, 2, 16), radio_f = rec.leer<float>(0, 2, 20);
  // The radius is a whole number held as a float; bounded here so a bad
  // buffer cannot run past the weight table.
  const int r = radio_f >= 1.0f ? static_cast<int>(std::min(radio_f, static_cast<float>(RADIO_MAX))) : 0;
  float w[2 * RADIO_MAX + 1];
  float suma = 0;
  for (int i = -r; i <= r; ++i) {
    w[i + r] = std::exp(-static_cast<float>(i * i) / (2.0f * sigma * sigma));
    suma += w[i + r];
  }
  // Weights that underflowed (2σ² rounds to 0: every tap but the centre is
  // 0, the centre 0/0) leave the texel as it is.
  if (!(suma > 0.0f) || !std::isfinite(suma)) {
    std::fill(w, w + 2 * r + 1, 0.0f);
    w[r] = suma = 1.0f;
  }
  for (int i = 0; i <= 2 * r; ++i) w[i] /= suma;

  const uint32_t n = f.n, ancho = t.ancho, alto = t.alto;
  uint32_t* o = out[0].rgba8;
  const float sx = dx * px * static_cast<float>(ancho), sy = dy * py * static_cast<float>(alto);
  const float u = f.valores[0] * static_cast<float>(ancho), v = f.valores[1] * static_cast<float>(alto);
  const bool ocho = t.formato == TextureFormat::Rgba8Unorm;
  const bool un_texel = std::fabs(f.paso[0] * static_cast<float>(ancho) - 1.0f) < 1e-4f;
  const int64_t tx0 = static_cast<int64_t>(std::floor(u)), ty = static_cast<int64_t>(std::floor(v));
  const bool horizontal = std::fabs(sx - 1.0f) < 1e-4f && std::fabs(sy) < 1e-6f;
  const bool vertical = std::fabs(sx) < 1e-6f && std::fabs(sy - 1.0f) < 1e-4f;

  if (ocho && un_texel && tx0 >= 0 && tx0 + n <= ancho && ty >= 0 && ty < alto && (horizontal || vertical)) {
    acumulado.assign(size_t{n} * 4, 0.0f);
    float* acc = acumulado.data();
    if (horizontal) {
      // The row's texels from r left of the run to r right of it, clamped at
      // the edges, as floats; then one weighted sum of shifted copies per tap.
      const size_t m = size_t{n} + 2 * r;
      fila_f.resize(m * 4);
      float* fl = fila_f.data();
      const uint8_t* fila = reinterpret_cast<const uint8_t*>(t.fila(static_cast<uint32_t>(ty)));
      for (size_t k = 0; k < m; ++k) {
        const int64_t x = std::clamp<int64_t>(tx0 - r + static_cast<int64_t>(k), 0, ancho - 1);
        for (int c = 0; c < 4; ++c) fl[k * 4 + c] = fila[x * 4 + c];
      }
      for (int i = 0; i <= 2 * r; ++i) {
        const float wi = w[i];
        const float* s = fl + size_t(i) * 4;
        for (size_t j = 0; j < size_t{n} * 4; ++j) acc[j] += wi * s[j];
      }
    } else {
      for (int i = -r; i <= r; ++i) {
        const int64_t y = std::clamp<int64_t>(ty + i, 0, alto - 1);
        const uint8_t* s = reinterpret_cast<const uint8_t*>(t.fila(static_cast<uint32_t>(y))) + tx0 * 4;
        const float wi = w[i + r];
        for (size_t j = 0; j < size_t{n} * 4; ++j) acc[j] += wi * static_cast<float>(s[j]);
      }
    }
    for (uint32_t k = 0; k < n; ++k) o[k] = empacar(acc[k * 4], acc[k * 4 + 1], acc[k * 4 + 2], acc[k * 4 + 3]);
    return;
  }

  // Any other layout: sample each tap through the sampler.
  const SamplerDescriptor& s = rec.sampler(0, 1);
  for (uint32_t k = 0; k < n; ++k) {
    const float uk = f.valores[0] + static_cast<float>(k) * f.paso[0];
    const float vk = f.valores[1] + static_cast<float>(k) * f.paso[1];
    Rgba a{};
    for (int i = -r; i <= r; ++i) {
      const Rgba m = muestrear(t, s, uk + dx * px * static_cast<float>(i), vk + dy * py * static_cast<float>(i));
      for (int c = 0; c < 4; ++c) a[c] += w[i + r] * m[c];
    }
    o[k] = empacar(a[0] * 255.0f, a[1] * 255.0f, a[2] * 255.0f, a[3] * 255.0f);
  }
}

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

BlurCompositor BlurCompositor::create(const Device& device) {
  BlurCompositor b;
  const auto modulo = device.create_shader_module({"tessuri-blur-shader", programa()});
  b.layout_ = compositor::crear_layout(device, "tessuri-blur-bgl", ShaderStage::FRAGMENT);
  b.pipeline_ = compositor::crear_pipeline(device, modulo, {"tessuri-blur-pl", "tessuri-blur-pipe"}, b.layout_,
                                           std::nullopt);
  SamplerDescriptor s;
  s.label = "tessuri-blur-sampler";
  s.mag_filter = FilterMode::Linear;
  s.min_filter = FilterMode::Linear;
  s.mipmap_filter = FilterMode::Nearest;
  b.sampler_ = device.create_sampler(s);
  return b;
}

void BlurCompositor::blur(const Device& device, const Queue& queue, CommandEncoder& encoder,
                          const TextureView& destino, uint32_t ancho, uint32_t alto, const Rectangulo& rect,
                          float sigma) {
  // `!(sigma > 0)` also passes over NaN, whose weights would be undefined;
  // a σ so small that 2σ² rounds to 0 weighs the centre tap alone, which is
  // no blur at all.
  if (ancho == 0 || alto == 0 || !(sigma > 0.0f) || !(2.0f * sigma * sigma > 0.0f)) return;
  const auto tijera = tijera_de(rect, ancho, alto);
  if (!tijera) return;
  compositor::actualizar_scratch(device, scratch_, ancho_, alto_, ancho, alto, "tessuri-blur-scratch");
  const uint32_t radio = radio_blur(sigma);

  const auto ph = bytes_blur(1, 0, ancho, alto, sigma), pv = bytes_blur(0, 1, ancho, alto, sigma);
  auto ubo_h = compositor::buffer_uniforme(device, queue, "tessuri-blur-ubo-h", ph);
  auto ubo_v = compositor::buffer_uniforme(device, queue, "tessuri-blur-ubo-v", pv);

  // The vertical pass reads up to `radio` rows above and below the
  // rectangle from the scratch, so the horizontal pass fills those rows too
  // (within the target): otherwise they hold zeros or an earlier blur's pixels.
  const uint32_t arriba = tijera->y > radio ? tijera->y - radio : 0;
  const uint32_t abajo = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{tijera->y} + tijera->height + radio, alto));
  {
    auto grupo = device.create_bind_group({"tessuri-blur-bg-h", layout_, {{0, destino}, {1, sampler_}, {2, BufferBinding{ubo_h, 0, std::nullopt}}}});
    const RenderPassColorAttachment a{scratch_->view, {LoadOp::Load, {}, StoreOp::Store}};
    auto pase = encoder.begin_render_pass({"tessuri-blur-pass-h", {&a, 1}});
    pase.set_pipeline(pipeline_);
    pase.set_bind_group(0, grupo);
    pase.set_scissor_rect(tijera->x, arriba, tijera->width, abajo - arriba);
    pase.draw(3, 1);
  }
  {
    auto grupo = device.create_bind_group(
        {"tessuri-blur-bg-v", layout_, {{0, scratch_->view}, {1, sampler_}, {2, BufferBinding{ubo_v, 0, std::nullopt}}}});
    const RenderPassColorAttachment a{destino, {LoadOp::Load, {}, StoreOp::Store}};
    auto pase = encoder.begin_render_pass({"tessuri-blur-pass-v", {&a, 1}});
    pase.set_pipeline(pipeline_);
    pase.set_bind_group(0, grupo);
    pase.set_scissor_rect(tijera->x, tijera->y, tijera->width, tijera->height);
    pase.draw(3, 1);
  }
}

}  // namespace tessuri_hal
