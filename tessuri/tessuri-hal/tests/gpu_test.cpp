// The software device: coverage, blending and formats, staged writes,
// compute, scissor, sampling, validation.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sistema/nucleos.hpp>

#include "apoyo/apoyo.hpp"
#include "tessuri_hal/gpu/instancia.hpp"
#include "tessuri_hal/obreros.hpp"

namespace {

using namespace tessuri_hal;
using namespace tessuri_hal::gpu;
using pruebas::leer_textura;

// Draws, copies, computes and samples on the software device and compares the resulting bytes with
// values worked out by hand or on the CPU. Dispositivo opens a device and queue and gathers
// uncaptured errors, which most tests expect to be empty at the end. Render tests go through
// dibujar, which builds a whole pipeline for one draw, submits it and leaves the result in a
// texture that leer_textura reads back. Shaders are C++ lambdas inside a ProgramaCpu, so the
// compute test can also count workgroups and record the threads that ran them.
struct Dispositivo {
  Device device;
  Queue queue;
  std::vector<Error> errores;
  Dispositivo() {
    auto a = block_on(Instance({Backends::all(), nullptr}).request_adapter({}));
    auto par = block_on(a->request_device({"tessuri-prueba-device", 0, Limits{}, MemoryHints::Performance}));
    device = par->first;
    queue = par->second;
    // The callback captures this, so the object has to stay at the address where it was built;
    // copying or moving it would leave errors going to the old one.
    device.on_uncaptured_error([this](const Error& e) { errores.push_back(e); });
  }
};

// The default usages let dibujar render into the texture and let its contents be copied out again;
// tests that upload texels pass their own set.
Texture textura(const Device& d, uint32_t w, uint32_t h, TextureFormat f,
                uint32_t usos = TextureUsage::RENDER_ATTACHMENT | TextureUsage::COPY_SRC) {
  return d.create_texture({"tessuri-prueba-destino", {w, h, 1}, 1, 1, TextureDimension::D2, f, usos, {}});
}

// Vertices as pixel positions (x, y) with a colour each, over a w × h target.
struct V {
  float x, y;
  Rgba color;
};

// Draws triangles with a colour pipeline (vertex buffer, colour varyings,
// float output) into the target, cleared first.
void dibujar(Dispositivo& d, const Texture& destino, const std::vector<V>& vs, std::optional<BlendState> blend,
             Color fondo, uint32_t mascara = ColorWrites::ALL,
             std::optional<std::array<uint32_t, 4>> scissor = std::nullopt) {
  const float w = static_cast<float>(destino.width()), h = static_cast<float>(destino.height());
  std::vector<float> datos;
  for (const auto& v : vs) {
    // Pixel positions become clip coordinates with y flipped, so the origin is the top left
    // corner. On an 8 × 6 target, (2.5, 1.5) becomes (-0.375, 0.5).
    datos.push_back(2 * v.x / w - 1);
    datos.push_back(1 - 2 * v.y / h);
    for (float c : v.color) datos.push_back(c);
  }
  // A vertex is six floats, 24 bytes, which must agree with the stride in rp.vertex and the memcpy
  // in the vertex shader. With no vertices the buffer is empty and the draw leaves just the clear.
  auto vb = d.device.create_buffer({"tessuri-prueba-vb", datos.size() * 4, BufferUsage::VERTEX | BufferUsage::COPY_DST, false});
  d.queue.write_buffer(vb, 0, std::as_bytes(std::span(datos)));
  ProgramaCpu p;
  p.vertices.push_back({"vs", 4, {}, [](const Vertice& v, const Recursos&, SalidaVertice& s) {
                          float f[6];
                          std::memcpy(f, v.datos[0], sizeof f);
                          s.position = {f[0], f[1], 0, 1};
                          for (int k = 0; k < 4; ++k) s.variables[k] = f[2 + k];
                        }});
  // The shader is called for a run of n pixels, not for one: valores holds the varyings at the
  // first pixel and paso the change per pixel. In a ramp that starts at 0.0625 with step 0.125,
  // pixel 3 gets 0.4375, which is 3.5 / 8.
  p.fragmentos.push_back({"fs", 4, SalidaTipo::Float, {}, [](const Fragmentos& f, const Recursos&, std::span<const SalidaColor> out) {
                            for (uint32_t i = 0; i < f.n; ++i)
                              for (int k = 0; k < 4; ++k) out[0].rgba[4 * i + k] = f.valores[k] + i * f.paso[k];
                          }});
  auto modulo = d.device.create_shader_module({"tessuri-prueba-shader", std::move(p)});
  auto layout = d.device.create_pipeline_layout({"tessuri-prueba-pl", {}});
  RenderPipelineDescriptor rp;
  rp.label = "tessuri-prueba-pipe";
  rp.layout = layout;
  rp.vertex = {modulo, "vs", {{24, VertexStepMode::Vertex}}};
  // The format comes from the target, so the same helper serves every format tested. Without a
  // blend state the source replaces what is there, still subject to the write mask.
  rp.fragment = FragmentState{modulo, "fs", {{destino.format(), blend, mascara}}};
  auto pipe = d.device.create_render_pipeline(rp);
  auto enc = d.device.create_command_encoder({"tessuri-prueba"});
  {
    // The inner block destroys the pass object before finish is called on its encoder.
    const RenderPassColorAttachment a{destino.create_view(), {LoadOp::Clear, fondo, StoreOp::Store}};
    auto pase = enc.begin_render_pass({"tessuri-prueba-pass", {&a, 1}});
    pase.set_pipeline(pipe);
    pase.set_vertex_buffer(0, vb);
    if (scissor) pase.set_scissor_rect((*scissor)[0], (*scissor)[1], (*scissor)[2], (*scissor)[3]);
    pase.draw(static_cast<uint32_t>(vs.size()));
  }
  d.queue.submit(enc.finish());
}

// Red is used as a coverage counter. One layer stores 0.25 × 255 = 63.75 as 64; a second adds to
// the stored 64 and gives 127.75, stored as 128.
const Rgba CUARTO{0.25f, 0, 0, 0};
const BlendState SUMA{{BlendFactor::One, BlendFactor::One, BlendOperation::Add},
                      {BlendFactor::One, BlendFactor::One, BlendOperation::Add}};

// The red byte of every pixel of an Rgba8Unorm read-back, row by row.
std::vector<std::string> mapa(const std::vector<uint8_t>& px, uint32_t w, uint32_t h) {
  std::vector<std::string> filas;
  for (uint32_t y = 0; y < h; ++y) {
    std::string f;
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t r = px[(y * w + x) * 4];
      // One layer of CUARTO prints as 1, two as 2 and an untouched pixel as a dot. Other values
      // print as a question mark, so a wrong blend is not mistaken for wrong coverage.
      f += r == 0 ? '.' : (r == 64 ? '1' : (r == 128 ? '2' : '?'));
    }
    filas.push_back(f);
  }
  return filas;
}

// A few triangles over many rows are drawn in bands of rows on several
// threads: blended, colour-interpolated triangles whose edges cross the
// bands give the bytes of the same draw cut by scissors into pieces too
// short to be shared out.
TEST(Gpu, UnDibujoGrandeEnBandasDaLosMismosBytes) {
  // Several vertices lie outside the target, at x = -20 or 310 and y = -10, so the comparison also
  // takes in triangles cut by its borders.
  const uint32_t W = 300, H = 400;
  const Rgba a{0.9f, 0.1f, 0.2f, 0.5f}, b{0.1f, 0.8f, 0.3f, 0.7f}, c{0.2f, 0.3f, 0.9f, 0.4f};
  const std::vector<V> vs = {{-20, 3.3f, a},   {310, 97.6f, b},  {40, 391.2f, c},  {150.5f, -10, c},
                             {290, 380, a},    {7.7f, 250.1f, b}, {0, 0, b},        {300, 400, c},
                             {0, 400, a},      {60, 130, a},      {250, 131, b},    {155, 270.7f, c}};
  Dispositivo d;
  auto entero = textura(d.device, W, H, TextureFormat::Rgba8Unorm);
  // Additive blending makes a row drawn twice or skipped where two bands meet show up in the
  // bytes, unless the channel is already saturated.
  dibujar(d, entero, vs, SUMA, Color{0.05, 0.05, 0.05, 1});
  const auto px = leer_textura(d.device, d.queue, entero);
  // The strip height must divide H: the last scissor then ends at 300 + 100 = 400, and one row
  // more would be refused as outside the attachment.
  const uint32_t trozo = 100;  // rows a scissor: too few for bands
  for (uint32_t y0 = 0; y0 < H; y0 += trozo) {
    auto t = textura(d.device, W, H, TextureFormat::Rgba8Unorm);
    dibujar(d, t, vs, SUMA, Color{0.05, 0.05, 0.05, 1}, ColorWrites::ALL, std::array<uint32_t, 4>{0, y0, W, trozo});
    const auto parte = leer_textura(d.device, d.queue, t);
    // The read-back has no padding between rows, so the strip from row 100 runs from byte 120,000
    // to 240,000. Only that range is compared, since the rest of the second texture holds nothing
    // but the clear colour.
    const size_t desde = size_t(y0) * W * 4, hasta = size_t(y0 + trozo) * W * 4;
    EXPECT_TRUE(std::equal(px.begin() + std::ptrdiff_t(desde), px.begin() + std::ptrdiff_t(hasta),
                           parte.begin() + std::ptrdiff_t(desde)))
        << "rows " << y0 << " to " << y0 + trozo;
  }
  EXPECT_TRUE(d.errores.empty());
}

TEST(Gpu, CoberturaConLaReglaArribaIzquierda) {
  Dispositivo d;
  struct Caso {
    const char* que;
    std::vector<V> vs;
    std::vector<std::string> esperado;
  };
  // In the square, x from 2.5 to 6.5 takes pixels 2 to 5: the centre of pixel 2 lies on the left
  // edge and counts, the centre of pixel 6 lies on the right edge and does not. A diagonal counted
  // twice would print 2s, a missed one dots.
  const std::vector<Caso> casos = {
      // Edges through pixel centres: left and top ones count, right and bottom ones do not,
      // and the shared diagonal (through three centres) counts once.
      {"cuadrado en centros",
       {{2.5f, 1.5f, CUARTO}, {6.5f, 1.5f, CUARTO}, {6.5f, 5.5f, CUARTO},
        {2.5f, 1.5f, CUARTO}, {6.5f, 5.5f, CUARTO}, {2.5f, 5.5f, CUARTO}},
       {"........", "..1111..", "..1111..", "..1111..", "..1111..", "........"}},
      // The hypotenuse x + y = 4 runs through centres: a right edge of the first
      // triangle, a left edge of the second.
      {"triángulo inferior izquierdo",
       {{0, 0, CUARTO}, {4, 0, CUARTO}, {0, 4, CUARTO}},
       {"111.....", "11......", "1.......", "........", "........", "........"}},
      {"triángulo superior derecho, sentido contrario",
       {{4, 4, CUARTO}, {4, 0, CUARTO}, {0, 4, CUARTO}},
       {"...1....", "..11....", ".111....", "1111....", "........", "........"}},
      {"triángulo degenerado", {{1, 1, CUARTO}, {5, 5, CUARTO}, {3, 3, CUARTO}},
       {"........", "........", "........", "........", "........", "........"}},
  };
  for (const auto& c : casos) {
    auto t = textura(d.device, 8, 6, TextureFormat::Rgba8Unorm);
    dibujar(d, t, c.vs, SUMA, {0, 0, 0, 0});
    EXPECT_EQ(mapa(leer_textura(d.device, d.queue, t), 8, 6), c.esperado) << c.que;
  }
  EXPECT_TRUE(d.errores.empty());
}

TEST(Gpu, UnaMallaCubreCadaPixelUnaSolaVez) {
  Dispositivo d;
  const uint32_t W = 37, H = 29, N = 6;
  // Grid points; inner ones moved pseudo-randomly, some onto pixel centres.
  std::vector<std::array<float, 2>> p;
  // A fixed seed gives the same mesh on every run, so a failing pixel can be reproduced. The
  // unsigned product wraps modulo 2^32, which is well defined.
  uint32_t semilla = 12345;
  auto azar = [&] {
    semilla = semilla * 1103515245u + 12345u;
    // The low eight bits are dropped because they repeat with short periods in a generator of this
    // kind. The result lies between 0 and 0.999.
    return static_cast<float>((semilla >> 8) % 1000) / 1000.0f;
  };
  for (uint32_t j = 0; j <= N; ++j)
    for (uint32_t i = 0; i <= N; ++i) {
      float x = W * static_cast<float>(i) / N, y = H * static_cast<float>(j) / N;
      // Border points stay put so that the mesh fills the target exactly. Inner ones move by up to
      // 1.5 pixels per axis in cells of about 6.2 × 4.8; much larger moves would fold triangles
      // over each other and cover pixels twice.
      if (i > 0 && i < N && j > 0 && j < N) {
        x += (azar() - 0.5f) * 3;
        y += (azar() - 0.5f) * 3;
        // Snapping a third of the diagonals to pixel centres puts vertices exactly on sample
        // points, where the tie rule alone decides which triangle owns the pixel.
        if ((i + j) % 3 == 0) x = std::floor(x) + 0.5f, y = std::floor(y) + 0.5f;
      }
      p.push_back({x, y});
    }
  std::vector<V> vs;
  // Points were pushed row by row with N + 1 = 7 to a row, so point (i, j) is at index 7j + i.
  auto punto = [&](uint32_t i, uint32_t j) { return V{p[j * (N + 1) + i][0], p[j * (N + 1) + i][1], CUARTO}; };
  for (uint32_t j = 0; j < N; ++j)
    for (uint32_t i = 0; i < N; ++i) {
      vs.push_back(punto(i, j)), vs.push_back(punto(i + 1, j)), vs.push_back(punto(i + 1, j + 1));
      // The other half wound the other way: culling is off.
      vs.push_back(punto(i, j)), vs.push_back(punto(i, j + 1)), vs.push_back(punto(i + 1, j + 1));
    }
  auto t = textura(d.device, W, H, TextureFormat::Rgba8Unorm);
  dibujar(d, t, vs, SUMA, {0, 0, 0, 0});
  const auto px = leer_textura(d.device, d.queue, t);
  // One layer reads 64. A gap between neighbouring triangles would read 0 and an overlap 128.
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) ASSERT_EQ(px[(y * W + x) * 4], 64) << x << "," << y;
}

TEST(Gpu, LasVariablesSeInterpolanEnLosCentros) {
  Dispositivo d;
  // Red runs 0 → 1 from x = 0 to x = 8: pixel x gets (x + 0.5) / 8.
  auto t = textura(d.device, 8, 2, TextureFormat::Rgba32Float, TextureUsage::RENDER_ATTACHMENT | TextureUsage::COPY_SRC);
  const Rgba a{0, 0, 0, 1}, b{1, 0, 0, 1};
  // Two triangles form the rectangle, so the ramp must also agree across their shared diagonal.
  // The float target keeps the values free of 8-bit rounding, and a texel takes 16 bytes.
  dibujar(d, t, {{0, 0, a}, {8, 0, b}, {8, 2, b}, {0, 0, a}, {8, 2, b}, {0, 2, a}}, std::nullopt, {0, 0, 0, 0});
  const auto px = leer_textura(d.device, d.queue, t);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      float r;
      std::memcpy(&r, px.data() + (y * 8 + x) * 16, 4);
      EXPECT_NEAR(r, (x + 0.5f) / 8, 1e-5) << x << "," << y;
    }
}

uint16_t half(float f) {
  // The test's values are exact in half precision.
  const int e = std::ilogb(f);
  // Scaling by 2^-e brings f into [1, 2), and the ten mantissa bits are what remains above 1. For
  // 2.5, e is 1, 1.25 × 1024 - 1024 = 256, and the result is 16 << 10 | 256 = 0x4100. This holds
  // for positive normal values; zero and negatives need other handling, so keep them out of the
  // expected colours.
  const uint32_t mant = static_cast<uint32_t>(std::ldexp(f, -e) * 1024.0f) - 1024;
  return static_cast<uint16_t>(((e + 15) << 10) | mant);
}

TEST(Gpu, MezclaYFormatos) {
  auto u8 = [](float v) { return static_cast<uint8_t>(std::lround(v * 255)); };
  auto bytes32 = [](uint32_t v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  auto bytes_half = [&](std::array<float, 4> c) {
    std::vector<uint8_t> b(8);
    for (int k = 0; k < 4; ++k) {
      const uint16_t h = half(c[k]);
      std::memcpy(b.data() + 2 * k, &h, 2);
    }
    return b;
  };
  // Blending reads the background back from the texture, where 0.5 was rounded from 127.5 to 128.
  // Expected values therefore start from 128 / 255.
  const float d5 = 128 / 255.0f;  // 0.5 as stored in 8 bits
  struct Caso {
    const char* que;
    TextureFormat formato;
    std::optional<BlendState> blend;
    uint32_t mascara;
    Color fondo;
    Rgba fuente;
    std::vector<uint8_t> esperado;  // one texel
  };
  // Premultiplied red is 0.2 + 128/255 × 0.5, stored as 115. In BGRA the bytes begin with blue,
  // 0.75 or 191. Float16 keeps 2 + 0.5 = 2.5 unclamped, and ten bits round 511.5 up to 512. The
  // sRGB formats encode a linear 0.5 as 188 while alpha stays linear. With the red and alpha mask,
  // the background's green and blue survive.
  const std::vector<Caso> casos = {
      {"premultiplicado sobre gris", TextureFormat::Rgba8Unorm, BlendState::premultiplied_alpha_blending(),
       ColorWrites::ALL, {0.5, 0.5, 0.5, 1}, {0.2f, 0.4f, 0, 0.5f},
       {u8(0.2f + d5 * 0.5f), u8(0.4f + d5 * 0.5f), u8(d5 * 0.5f), 255}},
      {"alfa recto en BGRA", TextureFormat::Bgra8Unorm, BlendState::alpha_blending(), ColorWrites::ALL,
       {0, 0, 1, 1}, {1, 0, 0, 0.25f}, {u8(0.75f), 0, u8(0.25f), 255}},
      {"suma en float16", TextureFormat::Rgba16Float, SUMA, ColorWrites::ALL, {0.5, 0.25, 2, 1},
       {0.25f, 0.25f, 0.5f, 0}, bytes_half({0.75f, 0.5f, 2.5f, 1})},
      {"reemplazo en 10 bits", TextureFormat::Rgb10a2Unorm, std::nullopt, ColorWrites::ALL, {0, 0, 0, 0},
       {1, 0.5f, 0, 1}, bytes32(1023u | (512u << 10) | (3u << 30))},
      {"sRGB codifica", TextureFormat::Bgra8UnormSrgb, std::nullopt, ColorWrites::ALL, {0, 0, 0, 0},
       {0.5f, 0.5f, 0.5f, 1}, {188, 188, 188, 255}},
      {"sRGB mezcla en lineal", TextureFormat::Rgba8UnormSrgb, BlendState::premultiplied_alpha_blending(),
       ColorWrites::ALL, {0, 0, 0, 1}, {0.5f, 0, 0, 0.5f}, {188, 0, 0, 255}},
      {"máscara rojo y alfa", TextureFormat::Rgba8Unorm, std::nullopt, ColorWrites::RED | ColorWrites::ALPHA,
       {0, 1, 0, 1}, {1, 0, 1, 0.5f}, {255, 255, 0, 128}},
      {"un canal", TextureFormat::R8Unorm, std::nullopt, ColorWrites::ALL, {0, 0, 0, 0}, {0.6f, 1, 1, 1}, {153}},
      {"fuera de rango se satura", TextureFormat::Rgba8Unorm, std::nullopt, ColorWrites::ALL, {0, 0, 0, 0},
       {2, -1, 0.5f, 1}, {255, 0, 128, 255}},
  };
  for (const auto& c : casos) {
    Dispositivo d;
    auto t = textura(d.device, 4, 4, c.formato);
    // The triangle reaches past the 4 × 4 target: its long edge is x + y = 8 and the farthest
    // pixel centre adds up to 7, so all 16 texels are covered.
    dibujar(d, t, {{0, 0, c.fuente}, {8, 0, c.fuente}, {0, 8, c.fuente}}, c.blend, c.fondo, c.mascara);
    const auto px = leer_textura(d.device, d.queue, t);
    // The length of the expected bytes doubles as the texel size, so a case must list exactly one
    // whole texel.
    const size_t n = c.esperado.size();
    for (size_t i = 0; i < 16; ++i)
      ASSERT_EQ(std::vector<uint8_t>(px.begin() + i * n, px.begin() + (i + 1) * n), c.esperado) << c.que << " texel " << i;
    EXPECT_TRUE(d.errores.empty()) << c.que;
  }
}

TEST(Gpu, LoBorradoConCadaFormato) {
  struct Caso {
    TextureFormat f;
    std::vector<uint8_t> esperado;
  };
  const std::vector<Caso> casos = {
      {TextureFormat::R8Unorm, {255}},
      {TextureFormat::Rgba8Unorm, {255, 128, 0, 255}},
      {TextureFormat::Bgra8Unorm, {0, 128, 255, 255}},
      {TextureFormat::Rgba8UnormSrgb, {255, 188, 0, 255}},
  };
  for (const auto& c : casos) {
    Dispositivo d;
    auto t = textura(d.device, 3, 2, c.f);
    // No vertices are passed, so what is read back is the clear colour as the format stores it:
    // swapped for BGRA, cut to red for R8, and with 0.5 encoded as 188 for sRGB.
    dibujar(d, t, {}, std::nullopt, {1, 0.5, 0, 1});
    const auto px = leer_textura(d.device, d.queue, t);
    // The first and last texels stand for the whole texture; a clear that stopped short would miss
    // the last one.
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + c.esperado.size()), c.esperado) << texto(c.f);
    EXPECT_EQ(std::vector<uint8_t>(px.end() - c.esperado.size(), px.end()), c.esperado) << texto(c.f);
  }
}

TEST(Gpu, ElScissorLimitaLosPixelesTocados) {
  Dispositivo d;
  auto t = textura(d.device, 6, 4, TextureFormat::Rgba8Unorm);
  // The triangle covers all of the 6 × 4 target, so the scissor alone shapes the result: x = 1, y
  // = 2, width 3 and height 1 leave pixels 1 to 3 of row 2.
  dibujar(d, t, {{0, 0, CUARTO}, {12, 0, CUARTO}, {0, 8, CUARTO}}, std::nullopt, {0, 0, 0, 0}, ColorWrites::ALL,
          std::array<uint32_t, 4>{1, 2, 3, 1});
  EXPECT_EQ(mapa(leer_textura(d.device, d.queue, t), 6, 4), (std::vector<std::string>{"......", "......", ".111..", "......"}));
  // A scissor past the attachment is refused at finish, and nothing is drawn.
  dibujar(d, t, {{0, 0, CUARTO}, {12, 0, CUARTO}, {0, 8, CUARTO}}, std::nullopt, {0, 0, 0, 0}, ColorWrites::ALL,
          std::array<uint32_t, 4>{4, 0, 3, 1});
  ASSERT_EQ(d.errores.size(), 1u);
  EXPECT_EQ(texto(d.errores[0]),
            "Validation Error: encoder «tessuri-prueba»: scissor (4, 0, 3, 1) fuera del adjunto 6x4");
  // The refused pass would have cleared the target to zero first, so the surviving pixels show
  // that its clear did not run either.
  EXPECT_EQ(mapa(leer_textura(d.device, d.queue, t), 6, 4), (std::vector<std::string>{"......", "......", ".111..", "......"}));
}

TEST(Gpu, UnaEscrituraEscalonadaLaVeElSiguienteSubmitYNoElAnterior) {
  Dispositivo d;
  auto t = textura(d.device, 2, 1, TextureFormat::Rgba8Unorm, TextureUsage::COPY_DST | TextureUsage::COPY_SRC);
  auto buffer = [&](const char* l) {
    // A copy from texture to buffer needs rows of a multiple of 256 bytes, so the buffer holds 256
    // although the two texels fill just 8. The write_texture below passes 8 as its row size.
    return d.device.create_buffer({l, 256, BufferUsage::COPY_DST | BufferUsage::MAP_READ, false});
  };
  auto antes = buffer("antes"), despues = buffer("despues");
  auto copia = [&](const Buffer& b) {
    auto enc = d.device.create_command_encoder({"copia"});
    enc.copy_texture_to_buffer({t, {}}, {b, {0, 256, 1}}, {2, 1, 1});
    return enc.finish();
  };
  // Both copies are recorded before the write, so what they see can depend only on when they are
  // submitted.
  auto primero = copia(antes);
  auto segundo = copia(despues);  // recorded before the write, submitted after it
  d.queue.submit(primero);
  const uint8_t datos[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The write is staged and takes effect ahead of the commands of the next submit. The first copy
  // therefore reads the new texture's zeros and the second reads 1 to 8.
  d.queue.write_texture({t, {}}, std::as_bytes(std::span(datos)), {0, 8, 1}, {2, 1, 1});
  d.queue.submit(segundo);
  auto leer = [](Buffer b) {
    // An empty result from map_async means the mapping succeeded. The range may be read only
    // between this point and unmap, hence the copy into a vector.
    EXPECT_FALSE(block_on(b.map_async(MapMode::Read)).has_value());
    auto r = b.get_mapped_range();
    std::vector<uint8_t> v(8);
    std::memcpy(v.data(), r.data(), 8);
    b.unmap();
    return v;
  };
  EXPECT_EQ(leer(antes), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(leer(despues), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(d.errores.empty());
}

// Rectangles of a larger strided image (every row width a short-row copy
// can take, and long ones), many staged before one submit and the staging
// grown past its first block by a large one, each landing where the
// texels computed here say, with the bytes between its rows untouched.
TEST(Gpu, EscriturasEscalonadasDeRectangulosDeUnaImagenMayor) {
  Dispositivo d;
  struct Caso {
    TextureFormat formato;
    uint32_t bpt, lado;
  };
  for (const Caso& c : {Caso{TextureFormat::R8Unorm, 1, 300}, Caso{TextureFormat::Rgba8Unorm, 4, 300}}) {
    auto t = textura(d.device, c.lado, c.lado, c.formato, TextureUsage::COPY_DST | TextureUsage::COPY_SRC);
    const uint32_t paso = c.lado * c.bpt + 13;  // a source stride wider than the texture's rows
    std::vector<uint8_t> fuente(size_t{paso} * c.lado);
    // The first term alone repeats every 256 bytes; adding i / 251 shifts the pattern as it goes,
    // so bytes taken from a wrong row or offset are likely to differ.
    for (size_t i = 0; i < fuente.size(); ++i) fuente[i] = static_cast<uint8_t>(i * 7 + i / 251);
    std::vector<uint8_t> esperado(size_t{c.lado} * c.lado * c.bpt, 0);
    // Writes the same rectangle twice, once through the queue and once into esperado by plain row
    // copies. Coordinates are in texels and the source start is in bytes: for Rgba8, source (2, 1)
    // is 1213 + 8 = 1221. Callers must keep both rectangles inside their images.
    auto escribir = [&](uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t sx, uint32_t sy) {
      const uint64_t offset = uint64_t{sy} * paso + uint64_t{sx} * c.bpt;
      d.queue.write_texture({t, {x, y, 0}}, std::as_bytes(std::span(fuente)), {offset, paso, h}, {w, h, 1});
      for (uint32_t f = 0; f < h; ++f)
        std::memcpy(&esperado[(size_t{y + f} * c.lado + x) * c.bpt], &fuente[offset + size_t{f} * paso], size_t{w} * c.bpt);
    };
    // Widths 1 to 70 texels, one strip each.
    for (uint32_t w = 1; w <= 70; ++w) escribir(w * 3 % 200, w * 4, w, 3, w % 17, w);
    // The strips above are three rows high and start four rows apart, so the free rows between
    // them must stay zero. This block covers rows 230 to 289 and with them the last strips, so the
    // result also depends on writes being applied in call order.
    escribir(0, 230, c.lado, 60, 0, 2);  // whole rows over the strips: 72,000 bytes for Rgba8, past the first block
    escribir(250, 0, 1, 1, 299, 299);    // one texel, the source's last
    // A submit without command buffers is enough to apply the staged writes.
    d.queue.submit(std::span<CommandBuffer>{});
    EXPECT_EQ(leer_textura(d.device, d.queue, t), esperado) << c.bpt << " bytes a texel";
  }
  EXPECT_TRUE(d.errores.empty());
}

// Every workgroup of a dispatch runs once, whatever its size; a large one
// (a frame's copy) is shared out among the device's threads, and its
// texels are the same.
TEST(Gpu, UnPaseDeComputoEscribeUnaTexturaDeAlmacen) {
  struct Caso {
    uint32_t W, H;
  };
  // In groups of 8 × 8 these sizes give 6, 16,000 and 250 workgroups. The first and last have
  // widths that are not multiples of 8, so their right-hand groups hang over the edge.
  for (const Caso c : {Caso{20, 12}, Caso{1280, 800}, Caso{13, 1000}}) {
    SCOPED_TRACE(fmt::format("{}x{}", c.W, c.H));
    const uint32_t W = c.W, H = c.H;
    Dispositivo d;
    auto t = d.device.create_texture({"tessuri-prueba-almacen", {W, H, 1}, 1, 1, TextureDimension::D2,
                                      TextureFormat::Rgba8Unorm, TextureUsage::STORAGE_BINDING | TextureUsage::COPY_SRC, {}});
    auto u = d.device.create_buffer({"tessuri-prueba-uniforme", 16, BufferUsage::UNIFORM | BufferUsage::COPY_DST, false});
    const uint32_t base[4] = {7, 0, 0, 0};
    d.queue.write_buffer(u, 0, std::as_bytes(std::span(base)));
    auto bgl = d.device.create_bind_group_layout(
        {"tessuri-prueba-bgl",
         {{0, ShaderStage::COMPUTE, BindingType::StorageTexture},
          {1, ShaderStage::COMPUTE, BindingType::UniformBuffer}}});
    auto bg = d.device.create_bind_group({"tessuri-prueba-bg", bgl, {{0, t.create_view()}, {1, BufferBinding{u, 0, std::nullopt}}}});
    std::mutex m;
    // The shader can run on several threads at once, so the set of thread ids is guarded by the
    // mutex and the group counter is atomic.
    std::set<std::thread::id> hilos;
    std::atomic<uint64_t> grupos{0};
    // Rounds up so that partial groups are dispatched too: a width of 20 needs (20 + 7) / 8 = 3
    // groups.
    const uint32_t gx = (W + 7) / 8, gy = (H + 7) / 8;
    // Sharing is expected from 1,000 groups on and with more than one core, which of these sizes
    // means just 1280 × 800. Elsewhere the test neither waits for a second thread nor asks for
    // one.
    const bool repartido = uint64_t(gx) * gy >= 1000 && sistema::nucleos() > 1;
    auto otro_hilo = [&] {
      std::lock_guard l(m);
      return hilos.size() > 1;
    };
    ProgramaCpu p;
    p.computos.push_back({"main", {8, 8, 1},
                          {{0, 0, BindingType::StorageTexture}, {0, 1, BindingType::UniformBuffer}},
                          [&](const GrupoTrabajo& g, const Recursos& r) {
                            ++grupos;
                            {
                              // The inner block releases the mutex before the wait below.
                              // otro_hilo locks the same mutex, and the other threads need it to
                              // add their ids.
                              std::lock_guard l(m);
                              hilos.insert(std::this_thread::get_id());
                            }
                            // The first workgroup waits (bounded) for another thread to
                            // take part, so that one quick thread cannot run them all.
                            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                            // Without the time limit a dispatch run by a single thread would hang
                            // here; with it the wait ends and the thread-count check fails
                            // instead.
                            if (repartido && g.id[0] == 0 && g.id[1] == 0)
                              while (!otro_hilo() && std::chrono::steady_clock::now() < limite)
                                std::this_thread::yield();
                            const Texeles& tx = r.textura_almacen(0, 0);
                            const uint32_t k = r.leer<uint32_t>(0, 1);
                            for (uint32_t ly = 0; ly < g.tamano[1]; ++ly)
                              for (uint32_t lx = 0; lx < g.tamano[0]; ++lx) {
                                const uint32_t x = g.id[0] * g.tamano[0] + lx, y = g.id[1] * g.tamano[1] + ly;
                                // Groups at the edge reach past the texture: at width 20 the third
                                // group spans x from 16 to 23. Skipping 20 to 23 keeps the memcpy
                                // inside the row.
                                if (x >= tx.ancho || y >= tx.alto) continue;
                                // Red and green wrap at 256, so blue adds the number of wraps to
                                // the uniform's 7: x = 300, y = 10 gives 44, 10, 8. Without it,
                                // some texels 256 apart would look alike.
                                const uint8_t v[4] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                                      static_cast<uint8_t>(k + x / 256 + y / 256), 255};
                                // No lock is needed, because each texel belongs to exactly one
                                // group.
                                std::memcpy(tx.fila(y) + x * 4, v, 4);
                              }
                          }});
    auto pipe = d.device.create_compute_pipeline({"tessuri-prueba-cs", d.device.create_pipeline_layout({"pl", {bgl}}),
                                                  d.device.create_shader_module({"cs", std::move(p)}), "main"});
    auto enc = d.device.create_command_encoder({"tessuri-prueba"});
    {
      auto pase = enc.begin_compute_pass();
      pase.set_pipeline(pipe);
      pase.set_bind_group(0, bg);
      pase.dispatch_workgroups(gx, gy);
    }
    d.queue.submit(enc.finish());
    // The counter and the thread set are read straight after submit, which relies on submit having
    // run the whole dispatch. The lambda holds references to them, so they must outlive that run.
    EXPECT_EQ(grupos.load(), uint64_t(gx) * gy);
    if (repartido) {
      EXPECT_GT(hilos.size(), 1u);
    }
    const auto px = leer_textura(d.device, d.queue, t);
    for (uint32_t y = 0; y < H; ++y)
      for (uint32_t x = 0; x < W; ++x)
        ASSERT_EQ(std::vector<uint8_t>(px.begin() + (y * W + x) * 4, px.begin() + (y * W + x) * 4 + 4),
                  (std::vector<uint8_t>{static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                        static_cast<uint8_t>(7 + x / 256 + y / 256), 255}))
            << x << "," << y;
    EXPECT_TRUE(d.errores.empty());
  }
}

TEST(Gpu, MuestreoNearestYLinear) {
  Dispositivo d;
  // A 2 × 1 texture: black then white.
  auto fuente = d.device.create_texture({"fuente", {2, 1, 1}, 1, 1, TextureDimension::D2, TextureFormat::Rgba8Unorm,
                                         TextureUsage::TEXTURE_BINDING | TextureUsage::COPY_DST, {}});
  const uint8_t texeles[8] = {0, 0, 0, 255, 255, 255, 255, 255};
  d.queue.write_texture({fuente, {}}, std::as_bytes(std::span(texeles)), {0, 8, 1}, {2, 1, 1});
  SamplerDescriptor nearest, linear;
  linear.mag_filter = linear.min_filter = FilterMode::Linear;
  auto bgl = d.device.create_bind_group_layout({"bgl", {{0, ShaderStage::FRAGMENT, BindingType::SampledTexture},
                                                        {1, ShaderStage::FRAGMENT, BindingType::Sampler}}});
  // Pixel x samples u = (x + 0.5) / 8. Nearest switches at u = 0.5, between pixels 3 and 4. Linear
  // weighs white by 2u - 0.5: pixel 2 gets 0.125, stored as 32, and pixel 4 gets 0.625, stored as
  // 159. Below 0 and above 1 the edge texel holds, hence the flat ends.
  for (const auto& [s, esperado] : std::vector<std::pair<SamplerDescriptor, std::vector<uint8_t>>>{
           {nearest, {0, 0, 0, 0, 255, 255, 255, 255}}, {linear, {0, 0, 32, 96, 159, 223, 255, 255}}}) {
    auto bg = d.device.create_bind_group({"bg", bgl, {{0, fuente.create_view()}, {1, d.device.create_sampler(s)}}});
    ProgramaCpu p;
    p.vertices.push_back({"vs", 2, {}, [](const Vertice& v, const Recursos&, SalidaVertice& o) {
                            // One oversized triangle, (-1, 1), (3, 1), (-1, -3), covers the whole
                            // target without a vertex buffer. Its texture coordinates run from 0
                            // to 2, so the visible part gets 0 to 1.
                            const float x = v.vertex_index == 1 ? 3.0f : -1.0f, y = v.vertex_index == 2 ? -3.0f : 1.0f;
                            o.position = {x, y, 0, 1};
                            o.variables[0] = (x + 1) / 2;
                            o.variables[1] = (1 - y) / 2;
                          }});
    p.fragmentos.push_back({"fs", 2, SalidaTipo::Float,
                            {{0, 0, BindingType::SampledTexture}, {0, 1, BindingType::Sampler}},
                            [](const Fragmentos& f, const Recursos& r, std::span<const SalidaColor> out) {
                              for (uint32_t i = 0; i < f.n; ++i) {
                                // Only u is stepped: v does not change along a row, so its value
                                // at the first pixel serves for the whole run.
                                const Rgba c = muestrear(r.textura(0, 0), r.sampler(0, 1), f.valores[0] + i * f.paso[0], f.valores[1]);
                                std::memcpy(out[0].rgba + 4 * i, c.data(), 16);
                              }
                            }});
    auto m = d.device.create_shader_module({"m", std::move(p)});
    RenderPipelineDescriptor rp;
    rp.layout = d.device.create_pipeline_layout({"pl", {bgl}});
    rp.vertex = {m, "vs", {}};
    rp.fragment = FragmentState{m, "fs", {{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrites::ALL}}};
    auto pipe = d.device.create_render_pipeline(rp);
    auto destino = textura(d.device, 8, 1, TextureFormat::Rgba8Unorm);
    auto enc = d.device.create_command_encoder({"e"});
    {
      const RenderPassColorAttachment a{destino.create_view(), {LoadOp::Clear, {0, 0, 0, 0}}};
      auto pase = enc.begin_render_pass({"p", {&a, 1}});
      pase.set_pipeline(pipe);
      pase.set_bind_group(0, bg);
      pase.draw(3);
    }
    d.queue.submit(enc.finish());
    const auto px = leer_textura(d.device, d.queue, destino);
    std::vector<uint8_t> rojos;
    for (uint32_t x = 0; x < 8; ++x) rojos.push_back(px[x * 4]);
    EXPECT_EQ(rojos, esperado);
  }
  EXPECT_TRUE(d.errores.empty());
}

TEST(Gpu, ValidacionDeBindingsYDeLaPipeline) {
  Dispositivo d;
  auto bgl = d.device.create_bind_group_layout({"bgl", {{0, ShaderStage::FRAGMENT, BindingType::UniformBuffer}}});
  auto sin_uniforme = d.device.create_buffer({"sin-uniforme", 256, BufferUsage::COPY_DST, false});
  // The buffer was created without UNIFORM usage, so this call raises the first error. It goes to
  // the callback and the test carries on.
  auto bg = d.device.create_bind_group({"bg", bgl, {{0, BufferBinding{sin_uniforme, 0, std::nullopt}}}});
  ProgramaCpu p;
  p.vertices.push_back({"vs", 0, {}, [](const Vertice&, const Recursos&, SalidaVertice&) {}});
  // The shader declares binding 1 of group 0 while the layout has binding 0, which makes the first
  // pipeline below raise the second error.
  p.fragmentos.push_back({"fs", 0, SalidaTipo::Rgba8, {{0, 1, BindingType::UniformBuffer}},
                          [](const Fragmentos&, const Recursos&, std::span<const SalidaColor>) {}});
  auto m = d.device.create_shader_module({"m", std::move(p)});
  RenderPipelineDescriptor rp;
  rp.label = "tessuri-prueba-pipe";
  rp.layout = d.device.create_pipeline_layout({"pl", {bgl}});
  rp.vertex = {m, "vs", {}};
  rp.fragment = FragmentState{m, "fs", {{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrites::ALL}}};
  auto pipe = d.device.create_render_pipeline(rp);
  // Layout and module are unchanged, yet just the missing entry point is reported for this second
  // pipeline; the binding complaint does not come again.
  rp.fragment->entry_point = "otro";
  d.device.create_render_pipeline(rp);
  std::vector<std::string> textos;
  for (const auto& e : d.errores) textos.push_back(texto(e));
  // Errors are compared as an ordered list, so creating these objects in another order would fail
  // the test.
  EXPECT_EQ(textos, (std::vector<std::string>{
                        "Validation Error: create_bind_group «bg»: binding 0: «sin-uniforme» sin uso UNIFORM",
                        "Validation Error: create_render_pipeline «tessuri-prueba-pipe»: fs usa el binding 0/1, que el layout no tiene",
                        "Validation Error: create_render_pipeline «tessuri-prueba-pipe»: no hay entrada de fragmentos «otro»",
                    }));
}

TEST(Gpu, UnDevicePerdidoNoHaceTrabajoNiInformaErrores) {
  Dispositivo d;
  int llamadas = 0;
  d.device.set_device_lost_callback([&](DeviceLostReason r, std::string_view m) {
    ++llamadas;
    EXPECT_EQ(r, DeviceLostReason::Unknown);
    EXPECT_EQ(m, "se fue");
  });
  // The callback runs before lose returns, as the count is checked on the next line.
  d.device.lose(DeviceLostReason::Unknown, "se fue");
  EXPECT_EQ(llamadas, 1);
  auto t = textura(d.device, 2, 2, TextureFormat::Rgba8Unorm);
  dibujar(d, t, {}, std::nullopt, {1, 1, 1, 1});
  // A texture of size 0 × 0 with no usages is invalid on a working device. Here it must add
  // nothing to errores, and neither must the draw before it.
  d.device.create_texture({"mala", {0, 0, 1}, 1, 1, TextureDimension::D2, TextureFormat::Rgba8Unorm, 0, {}});
  EXPECT_TRUE(d.errores.empty());
  // Losing a device that is already lost does not call back again, so the count stays at 1.
  d.device.lose(DeviceLostReason::Unknown, "se fue");
  EXPECT_EQ(llamadas, 1);
}

}  // namespace
