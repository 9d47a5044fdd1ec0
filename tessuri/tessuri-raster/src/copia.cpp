/*
 * Copies a CPU image of ARGB32 words into a texture as RGBA8, with a compute program written as a
 * C++ lambda. crear builds the pipeline once; each copiar then puts the image's pointer and stride
 * in the shared Origen, writes the zone to the uniform buffer, dispatches workgroups over it and
 * clears the pointer. The lambda reaches the image through its own reference to that Origen.
 * Because the pointer is cleared straight after submit, the program must have run by the time
 * submit returns.
 */
#include "copia.hpp"

#include <algorithm>
#include <fmt/format.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tessuri_raster {

namespace gpu = tessuri_hal::gpu;

namespace {

// 256 invocations per workgroup, each on 4 texels of one row.
constexpr uint32_t INVOCACIONES = 256;
constexpr uint32_t TEXELES_POR_GRUPO = INVOCACIONES * 4;

// Alpha and green stay put while red and blue swap: 0x80402010 becomes 0x80102040.
uint32_t rgba_de_argb(uint32_t v) { return (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16); }

// The row's swizzle: bytes 0 and 2 of every word trade places. With AVX2
// one byte shuffle does 8 texels; elsewhere a plain loop.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void copiar_fila_avx2(const uint32_t* src, uint32_t* dst, uint32_t n) {
  // The shuffle works inside each 128-bit half, so the same sixteen indices appear twice, counted
  // from the start of their half.
  const __m256i orden = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6,
                                         5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  uint32_t i = 0;
  // Loads and stores are unaligned, since a zone may start at any texel. For n = 19, two rounds do
  // 16 texels and the plain loop the last 3.
  for (; i + 8 <= n; i += 8) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_shuffle_epi8(v, orden));
  }
  for (; i < n; ++i) dst[i] = rgba_de_argb(src[i]);
}
// Asked once at start-up; copiar_fila_avx2 may run only where this is true, as other processors
// lack its instructions.
const bool CON_AVX2 = __builtin_cpu_supports("avx2");
#endif

void copiar_fila(const uint32_t* src, uint32_t* dst, uint32_t n) {
#if defined(__x86_64__)
  if (CON_AVX2) return copiar_fila_avx2(src, dst, n);
#endif
  uint32_t i = 0;
  for (; i < n; ++i) dst[i] = rgba_de_argb(src[i]);
}

// Two error scopes around device work: the first error caught, as the
// device's text.
class Alcances {
 public:
  explicit Alcances(const gpu::Device& d) : d_(d) {
    d_.push_error_scope(gpu::ErrorFilter::OutOfMemory);
    d_.push_error_scope(gpu::ErrorFilter::Validation);
  }
  // Scopes pop in reverse order of pushing, so validation comes out first. Both are popped before
  // either is looked at, which keeps the device's stack balanced; no destructor does it, so every
  // path after construction has to call this once.
  std::optional<std::string> cerrar() {
    std::optional<gpu::Error> validacion = tessuri_hal::block_on(d_.pop_error_scope());
    std::optional<gpu::Error> memoria = tessuri_hal::block_on(d_.pop_error_scope());
    if (validacion) return gpu::texto(*validacion);
    if (memoria) return gpu::texto(*memoria);
    return std::nullopt;
  }

 private:
  const gpu::Device& d_;
};

}  // namespace

std::expected<CopiaAlDestino, std::string> CopiaAlDestino::crear(const gpu::Device& d) {
  CopiaAlDestino c;
  // Held by shared_ptr so that the lambda's copy still points at the same Origen after this object
  // is moved.
  c.origen_ = std::make_shared<Origen>();
  Alcances alcances(d);
  gpu::BindGroupLayoutEntry textura{.binding = 0, .visibility = gpu::ShaderStage::COMPUTE,
                                    .type = gpu::BindingType::StorageTexture};
  textura.storage_format = gpu::TextureFormat::Rgba8Unorm;
  textura.storage_access = gpu::StorageTextureAccess::WriteOnly;
  gpu::BindGroupLayoutEntry tamano{.binding = 1, .visibility = gpu::ShaderStage::COMPUTE,
                                   .type = gpu::BindingType::UniformBuffer};
  c.layout_ = d.create_bind_group_layout({"tessuri-raster-copy-layout", {textura, tamano}});
  gpu::PipelineLayout pl = d.create_pipeline_layout({"tessuri-raster-copy-pipeline-layout", {c.layout_}});

  // One workgroup covers 1024 texels of one row: ARGB32 words (0xAARRGGBB,
  // premultiplied) become RGBA8 texels (R in the low byte), alpha untouched.
  gpu::ProgramaCpu p;
  p.computos.push_back(
      {"main",
       {INVOCACIONES, 1, 1},
       {{0, 0, gpu::BindingType::StorageTexture}, {0, 1, gpu::BindingType::UniformBuffer}},
       [origen = c.origen_](const gpu::GrupoTrabajo& g, const gpu::Recursos& r) {
         const gpu::Texeles& t = r.textura_almacen(0, 0);
         // The zone [zx0, zx1) × [zy0, zy1); the grid starts at its corner.
         uint32_t zx0 = r.leer<uint32_t>(0, 1, 0), zy0 = r.leer<uint32_t>(0, 1, 4);
         uint32_t zx1 = r.leer<uint32_t>(0, 1, 8), zy1 = r.leer<uint32_t>(0, 1, 12);
         uint32_t y = zy0 + g.id[1];
         if (y >= zy1 || y >= t.alto || !origen->datos) return;
         // For a zone from x = 100 to 2600, group 0 takes 100 to 1124, group 1 goes on to 2148 and
         // group 2 stops at 2600.
         uint32_t x0 = zx0 + g.id[0] * TEXELES_POR_GRUPO, x1 = std::min({x0 + TEXELES_POR_GRUPO, zx1, t.ancho});
         if (x1 <= x0) return;
         // The stride counts bytes, so the row is found before the cast to words.
         const auto* src = reinterpret_cast<const uint32_t*>(origen->datos + size_t(y) * origen->stride);
         copiar_fila(src + x0, reinterpret_cast<uint32_t*>(t.fila(y)) + x0, x1 - x0);
       }});
  gpu::ShaderModule modulo = d.create_shader_module({"tessuri-raster-copy-shader", std::move(p)});
  c.pipeline_ = d.create_compute_pipeline({"tessuri-raster-copy-pipeline", pl, modulo, "main"});
  // Sixteen bytes hold x0, y0, x1, y1 at offsets 0, 4, 8 and 12; copiar's array and the program's
  // reads must keep that order.
  c.uniformes_ = d.create_buffer({"tessuri-raster-copy-uniforms", 16,
                                  gpu::BufferUsage::UNIFORM | gpu::BufferUsage::COPY_DST, false});
  if (auto e = alcances.cerrar()) return std::unexpected(*e);
  return c;
}

// Needs an object made by crear, since a default one has no Origen. The image must hold the whole
// zone once cut to width × height and to the texture.
std::expected<void, std::string> CopiaAlDestino::copiar(const tessuri_hal::Hal& hal, const cairo::Lienzo& lienzo,
                                                        const gpu::TextureView& view, uint32_t width,
                                                        uint32_t height, std::optional<tessuri_hal::Zona> zona) {
  const tessuri_hal::Zona z = zona.value_or(tessuri_hal::Zona::entera(width, height));
  if (z.vacia()) return {};
  const gpu::Device& d = hal.device;
  origen_->datos = lienzo.pixeles().data();
  origen_->stride = lienzo.stride();
  Alcances alcances(d);
  uint32_t tam[4] = {z.x0, z.y0, std::min(z.x1, width), std::min(z.y1, height)};
  hal.queue.write_buffer(uniformes_, 0, std::as_bytes(std::span(tam)));
  gpu::BindGroup grupo = d.create_bind_group(
      {"tessuri-raster-copy-bind-group", layout_,
       {gpu::BindGroupEntry{0, view}, gpu::BindGroupEntry{1, gpu::BufferBinding{uniformes_, 0, std::nullopt}}}});
  gpu::CommandEncoder enc = d.create_command_encoder({"tessuri-raster-copy"});
  {
    gpu::ComputePass pase = enc.begin_compute_pass({"tessuri-raster-copy-pass"});
    pase.set_pipeline(pipeline_);
    pase.set_bind_group(0, grupo);
    // Rounded up so that a last partial group still runs: 2500 texels need 3 groups. The count
    // comes from the uncut zone, and groups beyond the cut one return without writing.
    pase.dispatch_workgroups((z.ancho() + TEXELES_POR_GRUPO - 1) / TEXELES_POR_GRUPO, z.alto(), 1);
  }
  hal.queue.submit(enc.finish());
  origen_->datos = nullptr;
  if (auto e = alcances.cerrar()) return std::unexpected(*e);
  return {};
}

}  // namespace tessuri_raster
