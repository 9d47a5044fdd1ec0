// The colour matrix: the target through the matrix into the scratch, then
// the scratch back through the identity.
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "compositor/comun.hpp"

namespace tessuri_hal {

namespace {

using namespace gpu;

inline uint32_t q8(float v) {
  // NaN goes to 0, as the vector unit's max(x, 0) makes it.
  v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
  // Through int32: the same value, and a conversion the vector unit has.
  return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f + 0.5f));
}

// One run of packed texels through the matrix. Four texels at a time in the
// vector unit, with the scalar tail's operations in its order, so both give
// the same bytes. Texels are scaled by 1/255 rather than divided by 255: a
// division costs more than the rest of a texel's work, and the two differ
// by at most one float ulp, far below what the 8-bit output can show.
void matriz_fila(const uint32_t* __restrict src, uint32_t* __restrict dst, uint32_t n, const float* m) {
  float k[20];
  std::memcpy(k, m, sizeof k);
  uint32_t i = 0;
#if defined(__SSE2__)
  const __m128 k255 = _mm_set1_ps(255.0f), inv255 = _mm_set1_ps(1.0f / 255.0f), medio = _mm_set1_ps(0.5f), cero = _mm_setzero_ps(), uno = _mm_set1_ps(1.0f);
  const __m128i ff = _mm_set1_epi32(0xff);
  __m128 kv[20];
  for (int j = 0; j < 20; ++j) kv[j] = _mm_set1_ps(k[j]);
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128 c0 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(v, ff)), inv255);
    const __m128 c1 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, 8), ff)), inv255);
    const __m128 c2 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, 16), ff)), inv255);
    const __m128 c3 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(v, 24)), inv255);
    __m128i r = _mm_setzero_si128();
    for (int f = 0; f < 4; ++f) {
      __m128 x = _mm_add_ps(_mm_mul_ps(kv[f * 4], c0), _mm_mul_ps(kv[f * 4 + 1], c1));
      x = _mm_add_ps(x, _mm_mul_ps(kv[f * 4 + 2], c2));
      x = _mm_add_ps(x, _mm_mul_ps(kv[f * 4 + 3], c3));
      x = _mm_add_ps(x, kv[16 + f]);
      x = _mm_min_ps(_mm_max_ps(x, cero), uno);
      const __m128i q = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(x, k255), medio));
      r = _mm_or_si128(r, _mm_slli_epi32(q, 8 * f));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
  }
#endif
  for (; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, src + i, 4);
    constexpr float INV = 1.0f / 255.0f;
    const float c0 = static_cast<float>(v & 0xffu) * INV, c1 = static_cast<float>((v >> 8) & 0xffu) * INV,
                c2 = static_cast<float>((v >> 16) & 0xffu) * INV, c3 = static_cast<float>(v >> 24) * INV;
    uint32_t r = 0;
    for (int f = 0; f < 4; ++f)
      r |= q8(k[f * 4] * c0 + k[f * 4 + 1] * c1 + k[f * 4 + 2] * c2 + k[f * 4 + 3] * c3 + k[16 + f]) << (8 * f);
    dst[i] = r;
  }
}

void fragmentos(const Fragmentos& f, const Recursos& rec, std::span<const SalidaColor> out) {
  const Texeles& t = rec.textura(0, 0);
  float m[20];  // r, g, b, a rows, then bias
  const auto u = rec.uniforme(0, 2);
  std::memcpy(m, u.data(), std::min(sizeof m, u.size()));
  // An entry that is not a number weighs nothing.
  for (float& e : m)
    if (std::isnan(e)) e = 0.0f;
  const uint32_t n = f.n, ancho = t.ancho, alto = t.alto;
  uint32_t* o = out[0].rgba8;
  const float x = f.valores[0] * static_cast<float>(ancho), y = f.valores[1] * static_cast<float>(alto);
  const bool directo = t.formato == TextureFormat::Rgba8Unorm &&
                       std::fabs(f.paso[0] * static_cast<float>(ancho) - 1.0f) < 1e-4f && x >= 0 && y >= 0 &&
                       static_cast<uint32_t>(x) + n <= ancho && static_cast<uint32_t>(y) < alto;
  if (directo) {
    const uint32_t tx = static_cast<uint32_t>(x), ty = static_cast<uint32_t>(y);
    const std::byte* fila = t.fila(ty) + size_t{tx} * 4;
    static constexpr float IDENTIDAD[20] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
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
    float r[4];
    for (int k = 0; k < 4; ++k)
      r[k] = m[k * 4] * c[0] + m[k * 4 + 1] * c[1] + m[k * 4 + 2] * c[2] + m[k * 4 + 3] * c[3] + m[16 + k];
    o[i] = q8(r[0]) | (q8(r[1]) << 8) | (q8(r[2]) << 16) | (q8(r[3]) << 24);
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
  const Paso pasos[2] = {
      {"tessuri-color-filter-bg-apply", "tessuri-color-filter-pass-apply", &destino, &scratch_->view, &ubo_a},
      {"tessuri-color-filter-bg-copy", "tessuri-color-filter-pass-copy", &scratch_->view, &destino, &ubo_c}};
  for (const Paso& p : pasos) {
    auto grupo = device.create_bind_group({p.grupo, layout_, {{0, *p.origen}, {1, sampler_}, {2, BufferBinding{*p.ubo, 0, std::nullopt}}}});
    const RenderPassColorAttachment a{*p.destino, {LoadOp::Load, {}, StoreOp::Store}};
    auto pase = encoder.begin_render_pass({p.pase, {&a, 1}});
    pase.set_pipeline(pipeline_);
    pase.set_bind_group(0, grupo);
    pase.set_scissor_rect(tijera->x, tijera->y, tijera->width, tijera->height);
    pase.draw(3, 1);
  }
}

}  // namespace tessuri_hal
