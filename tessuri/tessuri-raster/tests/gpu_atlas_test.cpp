// The glyph atlas texture: creation and the upload of a dirty rectangle,
// read back through the atlas's own bind group as a sampling pipeline would.
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "tessuri_hal/gpu/instancia.hpp"
#include "tessuri_raster/gpu_atlas.hpp"

namespace {

using namespace tessuri_hal;
using namespace tessuri_hal::gpu;
using tessuri_raster::gpu_atlas::AtlasTextura;

// Holds a device with a pipeline that draws the atlas into a texture that can be copied out.
// Errors the device reports outside a call's result gather in errores, and the destructor turns
// each into a test failure, so a test needs no error checks of its own.
struct Banco {
  Device device;
  Queue queue;
  std::vector<Error> errores;
  BindGroupLayout layout;
  Sampler sampler;
  RenderPipeline lectora;  // copies the atlas's texels into an Rgba8Unorm target
  Banco() {
    auto a = block_on(Instance({Backends::all(), nullptr}).request_adapter({}));
    auto par = block_on(a->request_device({"tessuri-prueba-device", 0, Limits{}, MemoryHints::Performance}));
    device = par->first;
    queue = par->second;
    // The callback keeps this, so a Banco has to stay at the address where it was built.
    device.on_uncaptured_error([this](const Error& e) { errores.push_back(e); });
    // The same layout goes to AtlasTextura::create and into the pipeline below, which lets leer
    // bind the atlas's own group as group 0.
    layout = device.create_bind_group_layout(
        {"prueba-atlas-bgl",
         {{0, ShaderStage::FRAGMENT, BindingType::SampledTexture}, {1, ShaderStage::FRAGMENT, BindingType::Sampler}}});
    sampler = device.create_sampler({});
    ProgramaCpu p;
    // Vertices (-1, -1), (3, -1) and (-1, 3) make one triangle that covers the whole target. The
    // variables run from 0 to 1 across the visible part, the second one flipped so that 0 is the
    // top row.
    p.vertices.push_back({"vs", 2, {}, [](const Vertice& v, const Recursos&, SalidaVertice& o) {
                            const float x = v.vertex_index == 1 ? 3.0f : -1.0f, y = v.vertex_index == 2 ? 3.0f : -1.0f;
                            o.position = {x, y, 0, 1};
                            o.variables[0] = (x + 1) / 2;
                            o.variables[1] = (1 - y) / 2;
                          }});
    p.fragmentos.push_back(
        {"fs", 2, SalidaTipo::Rgba8, {{0, 0, BindingType::SampledTexture}},
         [](const Fragmentos& f, const Recursos& r, std::span<const SalidaColor> out) {
           const Texeles& t = r.textura(0, 0);
           // One call shades f.n fragments of a single row, so ty is worked out once and tx moves
           // on by paso[0]. Values are taken at pixel centres: column 3 of 256 gives 3.5 / 256 *
           // 256 = 3.5, cut down to texel 3.
           const uint32_t ty = static_cast<uint32_t>(f.valores[1] * t.alto);
           for (uint32_t i = 0; i < f.n; ++i) {
             const uint32_t tx = static_cast<uint32_t>((f.valores[0] + i * f.paso[0]) * t.ancho);
             // The texel comes back as a fraction of 255, and rounding restores its byte. It lands
             // in the low bits, the red channel, which leer picks out of each four-byte pixel.
             out[0].rgba8[i] = static_cast<uint32_t>(std::lround(t.cargar(tx, ty)[0] * 255.0f));
           }
         }});
    auto m = device.create_shader_module({"prueba-atlas-lectora", std::move(p)});
    RenderPipelineDescriptor d;
    d.label = "prueba-atlas-lectora";
    d.layout = device.create_pipeline_layout({"prueba-atlas-pl", {layout}});
    d.vertex = {m, "vs", {}};
    d.fragment = FragmentState{m, "fs", {{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrites::ALL}}};
    lectora = device.create_render_pipeline(d);
  }
  ~Banco() {
    for (const auto& e : errores) ADD_FAILURE() << texto(e);
  }

  // The atlas texture's texels after a submit, one byte each.
  std::vector<uint8_t> leer(const AtlasTextura& a) {
    const uint32_t s = a.side();
    auto t = device.create_texture({"prueba-atlas-copia", {s, s, 1}, 1, 1, TextureDimension::D2, TextureFormat::Rgba8Unorm,
                                    TextureUsage::RENDER_ATTACHMENT | TextureUsage::COPY_SRC, {}});
    // Copies into a buffer need rows that are a multiple of 256 bytes: a side of 32 takes 128
    // bytes and is padded to 256, while a side of 256 takes 1024 and stays.
    const uint32_t paso = (s * 4 + 255) / 256 * 256;
    auto buf = device.create_buffer({"prueba-atlas-lectura", uint64_t{paso} * s, BufferUsage::MAP_READ | BufferUsage::COPY_DST, false});
    auto enc = device.create_command_encoder({"prueba"});
    {
      // The pass has a block of its own so that it is over before the encoder records the copy.
      const RenderPassColorAttachment at{t.create_view(), {LoadOp::Clear, {}, StoreOp::Store}};
      auto pase = enc.begin_render_pass({"prueba-atlas-pase", {&at, 1}});
      pase.set_pipeline(lectora);
      pase.set_bind_group(0, a.bind_group());
      pase.draw(3);
    }
    enc.copy_texture_to_buffer({t, {}}, {buf, {0, paso, s}}, {s, s, 1});
    queue.submit(enc.finish());
    // The mapping must have finished, without an error, before the range below is read.
    EXPECT_FALSE(block_on(buf.map_async(MapMode::Read)).has_value());
    const auto bytes = buf.get_mapped_range();
    std::vector<uint8_t> r(size_t{s} * s);
    for (uint32_t y = 0; y < s; ++y)
      for (uint32_t x = 0; x < s; ++x) r[size_t{y} * s + x] = std::to_integer<uint8_t>(bytes[size_t{y} * paso + x * 4]);
    buf.unmap();
    return r;
  }
};

// Values run from 1 to 251, so an uploaded texel can't be mistaken for an untouched zero. The row
// term makes rows differ by more than their running index: with a side of 256, the first texel of
// row 1 is 1 + (1792 + 13) % 251 = 49.
std::vector<uint8_t> patron(uint32_t side) {
  std::vector<uint8_t> v(size_t{side} * side);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(1 + (i * 7 + i / side * 13) % 251);
  return v;
}

TEST(AtlasTextura, Creacion) {
  Banco b;
  struct Caso {
    // A requested side of 0 still gives a texture of one texel.
    uint32_t pedido, side;
  } casos[] = {{0, 1}, {1, 1}, {256, 256}};
  for (const auto& c : casos) {
    const auto a = AtlasTextura::create(b.device, b.layout, b.sampler, c.pedido);
    EXPECT_EQ(a.side(), c.side);
    EXPECT_EQ(a.texture().width(), c.side);
    EXPECT_EQ(a.texture().height(), c.side);
    EXPECT_EQ(a.texture().format(), TextureFormat::R8Unorm);
    EXPECT_EQ(a.texture().usage(), TextureUsage::COPY_DST | TextureUsage::TEXTURE_BINDING);
    EXPECT_EQ(a.texture().label(), "tessuri-raster-gpu-atlas");
    EXPECT_TRUE(a.texture().valido());
    EXPECT_EQ(a.view().texture(), a.texture());
    const auto t = b.leer(a);
    // A new atlas reads as zeros before anything is uploaded, which the upload tests rely on.
    EXPECT_EQ(std::count(t.begin(), t.end(), 0), c.side * c.side);
  }
}

TEST(AtlasTextura, SubeSoloElRectanguloRecortado) {
  const uint32_t S = 256;
  const auto atlas = patron(S);
  struct Caso {
    const char* que;
    tessuri_raster::gpu_atlas::RectanguloSucio r;
    // An empty range stands for an upload that must leave the texture as it was.
    uint32_t x0, y0, x1, y1;  // texels expected to change, [x0, x1) × [y0, y1)
  } casos[] = {
      {"recortado a la derecha", {254, 5, 10, 3}, 254, 5, 256, 8},
      {"recortado abajo", {7, 250, 4, 100}, 7, 250, 11, 256},
      {"dentro", {30, 40, 32, 32}, 30, 40, 62, 72},
      {"x = side", {256, 5, 10, 3}, 0, 0, 0, 0},
      {"y = side", {5, 256, 10, 3}, 0, 0, 0, 0},
      {"ancho 0", {10, 10, 0, 5}, 0, 0, 0, 0},
      {"alto 0", {10, 10, 5, 0}, 0, 0, 0, 0},
  };
  for (const auto& c : casos) {
    // A new device and atlas for each case, so no texel is left over from the case before.
    Banco b;
    const auto a = AtlasTextura::create(b.device, b.layout, b.sampler, S);
    a.subir(b.queue, atlas, c.r);
    b.queue.submit(std::span<CommandBuffer>{});
    const auto t = b.leer(a);
    for (uint32_t y = 0; y < S; ++y)
      for (uint32_t x = 0; x < S; ++x) {
        const bool dentro = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
        ASSERT_EQ(t[size_t{y} * S + x], dentro ? atlas[size_t{y} * S + x] : 0) << c.que << " (" << x << ", " << y << ")";
      }
  }
}

// The array must reach the clipped rows' last byte: one byte short is
// refused whole; exactly long enough is uploaded. The arrays are heap blocks
// of exactly that size, so a read past them is an AddressSanitizer fault.
TEST(AtlasTextura, ArregloCortoNoSubeNada) {
  const uint32_t S = 32;
  const tessuri_raster::gpu_atlas::RectanguloSucio r{10, 10, 30, 5};  // 22 columns, rows 10..14
  // Width 30 is clipped to 32 - 10 = 22, so the last byte needed ends at 14 * 32 + 10 + 22 = 480.
  // Offsets count from the start of the whole atlas, not from the rectangle.
  const size_t alcance = size_t{14} * S + 10 + 22;
  // 479 bytes are refused and 480 are taken; 0 and 10 end before the rectangle's first row.
  for (size_t tam : {alcance - 1, alcance, size_t{0}, size_t{10}}) {
    Banco b;
    const auto a = AtlasTextura::create(b.device, b.layout, b.sampler, S);
    std::vector<uint8_t> corto(tam);
    // No byte is zero, so even a partial upload would show.
    for (size_t i = 0; i < tam; ++i) corto[i] = static_cast<uint8_t>(1 + i % 200);
    a.subir(b.queue, corto, r);
    b.queue.submit(std::span<CommandBuffer>{});
    const auto t = b.leer(a);
    const bool sube = tam >= alcance;
    for (uint32_t y = 0; y < S; ++y)
      for (uint32_t x = 0; x < S; ++x) {
        const bool dentro = sube && x >= 10 && y >= 10 && y < 15;
        // corto is indexed just where the upload is expected, at most at 14 * 32 + 31 = 479, so
        // the check itself stays inside the array.
        ASSERT_EQ(t[size_t{y} * S + x], dentro ? corto[size_t{y} * S + x] : 0) << tam << " (" << x << ", " << y << ")";
      }
  }
}

}  // namespace
