// The compositing passes on the software device: blur, colour matrix and
// over layer, read back from the textures they draw into.
#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "apoyo/apoyo.hpp"
#include "gpu/carriles.hpp"
#include "gpu/internos.hpp"
#include "tessuri_hal/compositor.hpp"
#include "tessuri_hal/gpu/instancia.hpp"

namespace {

using namespace tessuri_hal;
using namespace tessuri_hal::gpu;
using pruebas::leer_textura;
using pruebas::VariableTemporal;

// Opens a device and queue for one test and collects the errors that no scope caught. Declare it
// before the objects that use it, so that its destructor reports after theirs have run.
struct Dispositivo {
  Device device;
  Queue queue;
  std::vector<Error> errores;
  Dispositivo() {
    auto a = block_on(Instance({Backends::all(), nullptr}).request_adapter({}));
    auto par = block_on(a->request_device({"tessuri-prueba-device", 0, Limits{}, MemoryHints::Performance}));
    device = par->first;
    queue = par->second;
    // The callback keeps this object's address, so a Dispositivo must stay where it was built; the
    // tests hold it as a local and pass it by reference.
    device.on_uncaptured_error([this](const Error& e) { errores.push_back(e); });
  }
  ~Dispositivo() {
    // A test whose pixels come out right still fails if the device reported an error. ADD_FAILURE
    // is used since the ASSERT macros return from the function, which a destructor does not allow.
    for (const auto& e : errores) ADD_FAILURE() << texto(e);
  }
};

using Pixeles = std::vector<uint8_t>;  // RGBA rows, top first

// An Rgba8Unorm target as the frame's first intermediate is, holding `px`.
struct Objetivo {
  Texture textura;
  TextureView vista;
  uint32_t w, h;
  // px must hold w * h * 4 bytes, rows packed without padding, as the upload below gives w * 4 as
  // the row pitch.
  Objetivo(Dispositivo& d, uint32_t w_, uint32_t h_, const Pixeles& px) : w(w_), h(h_) {
    // Each usage has a user here: the passes draw into the target and sample it, write_texture
    // needs COPY_DST and leer_textura copies out of it.
    textura = d.device.create_texture({"tessuri-prueba-objetivo", {w, h, 1}, 1, 1, TextureDimension::D2,
                                       TextureFormat::Rgba8Unorm,
                                       TextureUsage::RENDER_ATTACHMENT | TextureUsage::TEXTURE_BINDING |
                                           TextureUsage::COPY_SRC | TextureUsage::COPY_DST,
                                       {}});
    vista = textura.create_view();
    d.queue.write_texture({textura, {}}, std::as_bytes(std::span(px)), {0, w * 4, h}, {w, h, 1});
  }
};

Pixeles uniforme(uint32_t w, uint32_t h, std::array<uint8_t, 4> c) {
  Pixeles p(size_t{w} * h * 4);
  for (size_t i = 0; i < p.size(); ++i) p[i] = c[i % 4];
  return p;
}

// A fixed seed gives the same bytes on every run. Alpha is drawn apart from the colours, so a
// colour may exceed its alpha and the texels are not premultiplied in general.
Pixeles ruido(uint32_t w, uint32_t h, uint32_t semilla) {
  std::mt19937 g(semilla);
  Pixeles p(size_t{w} * h * 4);
  for (auto& b : p) b = static_cast<uint8_t>(g() & 0xffu);
  return p;
}

// Counts the render passes recorded in a finished command buffer, without submitting it. This is
// how the tests tell a call that did nothing from one that drew the same pixels again.
size_t pases(const CommandBuffer& cb) {
  size_t n = 0;
  for (const auto& c : cb.impl()->comandos) n += std::holds_alternative<detalle::CmdPaseRender>(c.v);
  return n;
}

uint8_t at(const Pixeles& p, uint32_t w, uint32_t x, uint32_t y, int c) { return p[(size_t{y} * w + x) * 4 + c]; }

// Builds the value from the lowest byte up, so the check is for little-endian data whatever the
// host's order. At least four bytes must follow offset.
float f32(std::span<const std::byte> b, size_t offset) {
  uint32_t u = 0;
  for (int k = 0; k < 4; ++k) u |= uint32_t(std::to_integer<uint8_t>(b[offset + k])) << (8 * k);
  return std::bit_cast<float>(u);
}

// --- blur -------------------------------------------------------------------

TEST(Blur, ImpulsoDaLosPesosNormalizadosEnAmbosEjes) {
  Dispositivo d;
  // The wider kernel reaches 8 texels, so it covers columns 12 to 28 and rows 10 to 26. That stays
  // inside the image, and no edge handling enters the sums.
  const uint32_t W = 48, H = 40, cx = 20, cy = 18;
  for (float sigma : {1.0f, 2.5f}) {
    Pixeles px(size_t{W} * H * 4, 0);
    for (int c = 0; c < 4; ++c) px[(size_t{cy} * W + cx) * 4 + c] = 255;
    Objetivo t(d, W, H, px);
    auto blur = BlurCompositor::create(d.device);
    auto enc = d.device.create_command_encoder({"prueba"});
    blur.blur(d.device, d.queue, enc, t.vista, W, H, {0, 0, float(W), float(H)}, sigma);
    d.queue.submit(enc.finish());
    const auto out = leer_textura(d.device, d.queue, t.textura);
    // The kernel ends at three sigmas, rounded up: 3 texels for sigma 1 and 8 for 2.5, which makes
    // 7 and 17 weights.
    const int r = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> w(2 * r + 1);
    double suma = 0;
    for (int i = -r; i <= r; ++i) suma += w[i + r] = std::exp(-double(i * i) / (2.0 * sigma * sigma));
    // Dividing by the sum makes up for the cut tails, so the weights add up to 1. For sigma 1 the
    // sum is about 2.506 and the middle weight about 0.399.
    for (auto& x : w) x /= suma;
    for (uint32_t y = 0; y < H; ++y)
      for (uint32_t x = 0; x < W; ++x) {
        const int i = int(x) - int(cx), j = int(y) - int(cy);
        // The blur is separable, so a single lit texel spreads as the product of a column and a
        // row weight. For sigma 1 the centre becomes 255 * 0.399 * 0.399, about 40.6.
        const double esperado = (std::abs(i) <= r && std::abs(j) <= r) ? 255.0 * w[i + r] * w[j + r] : 0.0;
        // One step of tolerance covers the rounding to 8 bits, which happens in the scratch and
        // again in the target.
        for (int c = 0; c < 4; ++c)
          ASSERT_LE(std::fabs(at(out, W, x, y, c) - esperado), 1.0)
              << "sigma " << sigma << " en (" << x << ", " << y << ") canal " << c;
      }
  }
}

TEST(Blur, TablaDeRadios) {
  const float justo = 31.0f / 3.0f;  // the float nearest 31/3, just below it
  // The radius is 3 sigma rounded up, with a ceiling of 32: 0.2 gives 0.6 and so 1, while the
  // float just above 31/3 already gives 32. Infinity has to meet the ceiling before it becomes an
  // integer, since C++ leaves that conversion undefined.
  struct Caso {
    float sigma;
    uint32_t radio;
  } casos[] = {{10.0f, 30}, {std::nextafter(justo, 100.0f), 32}, {justo, 31}, {0.2f, 1}, {1.0f, 3},
               {1e6f, 32}, {std::numeric_limits<float>::infinity(), 32}};
  for (const auto& c : casos) EXPECT_EQ(radio_blur(c.sigma), c.radio) << c.sigma;
}

TEST(Blur, BytesDeLosParametros) {
  const auto b = bytes_blur(0, 1, 400, 250, 10.0f);
  // Direction, size of a texel in texture coordinates, sigma, radius as a float, and two zeros
  // that fill the block to 32 bytes. The comparison is exact, so the reciprocals must be computed
  // in float as they are here.
  const float esperado[8] = {0, 1, 1.0f / 400, 1.0f / 250, 10.0f, 30.0f, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f32(b, i * 4), esperado[i]) << i;
}

// A rectangle inside a uniform field stays that colour to its edge rows,
// with a fresh scratch (zeros above and below) and with one that holds an
// earlier blur's pixels of another colour.
TEST(Blur, CampoUniformeQuedaUniformeHastaSusBordes) {
  Dispositivo d;
  const uint32_t W = 100, H = 100;
  const std::array<uint8_t, 4> c1{200, 100, 50, 255}, c2{10, 220, 130, 255};
  Objetivo t(d, W, H, uniforme(W, H, c1));
  auto blur = BlurCompositor::create(d.device);
  // Blurs with the one shared compositor, so its scratch lives on between calls, then requires
  // every texel of the target to be exactly c. Weights that did not sum to 1, or a sample from a
  // stale or empty row, would shift some byte.
  auto comprobar = [&](const Rectangulo& r, std::array<uint8_t, 4> c) {
    auto enc = d.device.create_command_encoder({"prueba"});
    blur.blur(d.device, d.queue, enc, t.vista, W, H, r, 3.0f);
    d.queue.submit(enc.finish());
    const auto out = leer_textura(d.device, d.queue, t.textura);
    for (uint32_t y = 0; y < H; ++y)
      for (uint32_t x = 0; x < W; ++x)
        for (int k = 0; k < 4; ++k) ASSERT_EQ(at(out, W, x, y, k), c[k]) << x << ", " << y;
  };
  // Sigma 3 reaches 9 texels, so the vertical pass over rows 10 to 39 reads scratch rows 1 to 48.
  // The horizontal pass has to fill those extra rows too.
  comprobar({10, 10, 30, 30}, c1);
  // The scratch now holds c1 in rows 1..48; the field turns c2 and the next
  // blur sits right below.
  const auto campo2 = uniforme(W, H, c2);
  d.queue.write_texture({t.textura, {}}, std::as_bytes(std::span(campo2)), {0, W * 4, H}, {W, H, 1});
  // This blur covers rows 45 to 74 and reads scratch rows 36 to 83. Rows 36 to 48 still hold the
  // first colour, which would bleed into the top edge if they were not drawn again.
  comprobar({10, 45, 30, 30}, c2);
}

TEST(Blur, SoloCambiaLoDeDentroDeLaTijera) {
  Dispositivo d;
  const uint32_t W = 64, H = 48;
  const auto antes = ruido(W, H, 7);
  Objetivo t(d, W, H, antes);
  auto blur = BlurCompositor::create(d.device);
  auto enc = d.device.create_command_encoder({"prueba"});
  blur.blur(d.device, d.queue, enc, t.vista, W, H, {10.5f, 7.2f, 20, 15}, 4.0f);  // columns 10..29, rows 7..21
  d.queue.submit(enc.finish());
  const auto out = leer_textura(d.device, d.queue, t.textura);
  size_t cambiados = 0;
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      const bool dentro = x >= 10 && x < 30 && y >= 7 && y < 22;
      for (int k = 0; k < 4; ++k) {
        if (!dentro) {
          ASSERT_EQ(at(out, W, x, y, k), at(antes, W, x, y, k)) << x << ", " << y;
        }
        // Adds 1 for each channel inside the rectangle that differs from the input.
        cambiados += dentro && at(out, W, x, y, k) != at(antes, W, x, y, k);
      }
    }
  // There are 20 * 15 * 4 = 1200 channel values inside and 1080 must have changed. Not all are
  // required, as a blurred value can happen to equal the noise it replaces.
  EXPECT_GT(cambiados, 20u * 15 * 4 * 9 / 10);
}

TEST(Blur, SigmaNoPositivaONanYTamanoCeroNoGrabanNada) {
  Dispositivo d;
  Objetivo t(d, 16, 16, ruido(16, 16, 1));
  auto blur = BlurCompositor::create(d.device);
  // NaN has its own row because it compares false with everything: a guard written as sigma <= 0
  // would let it through.
  struct Caso {
    const char* que;
    uint32_t w, h;
    float sigma;
  } casos[] = {{"sigma 0", 16, 16, 0.0f}, {"sigma negativa", 16, 16, -2.0f},
               {"sigma NaN", 16, 16, std::numeric_limits<float>::quiet_NaN()}, {"ancho 0", 0, 16, 2.0f},
               {"alto 0", 16, 0, 2.0f}};
  for (const auto& c : casos) {
    auto enc = d.device.create_command_encoder({"prueba"});
    blur.blur(d.device, d.queue, enc, t.vista, c.w, c.h, {0, 0, 16, 16}, c.sigma);
    EXPECT_EQ(pases(enc.finish()), 0u) << c.que;
    // The call must give up before it creates the scratch, not just before it records a pass.
    EXPECT_FALSE(blur.scratch().has_value()) << c.que;
  }
}

TEST(Blur, SigmaCuyosPesosSeAnulanNoDesenfoca) {
  Dispositivo d;
  // 2σ² rounds to 0 in float for all of these: the weights would be 0/0.
  for (float sigma : {1e-25f, 1e-30f, std::numeric_limits<float>::denorm_min()}) {
    // For 1e-25 the square is 1e-50, far below the smallest float above zero (about 1.4e-45).
    // These sigmas are positive, so a test of the sign alone does not stop them.
    const auto antes = ruido(16, 16, 3);
    Objetivo t(d, 16, 16, antes);
    auto blur = BlurCompositor::create(d.device);
    auto enc = d.device.create_command_encoder({"prueba"});
    blur.blur(d.device, d.queue, enc, t.vista, 16, 16, {0, 0, 16, 16}, sigma);
    auto cb = enc.finish();
    EXPECT_EQ(pases(cb), 0u) << sigma;
    // Submitting the empty buffer and reading back shows that the target keeps its bytes exactly,
    // beyond the pass count.
    d.queue.submit(std::move(cb));
    EXPECT_EQ(leer_textura(d.device, d.queue, t.textura), antes) << sigma;
  }
}

// --- scissor ----------------------------------------------------------------

TEST(Tijera, Conversion) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Truncates toward zero and saturates at both ends, with NaN going to 0; a bare cast of such
  // values is undefined in C++. 4294967040 is the largest float below 2^32, as floats are 256
  // apart there, so it must come through unsaturated.
  struct Caso {
    float v;
    uint32_t u;
  } casos[] = {{10.7f, 10}, {-0.5f, 0}, {-1e9f, 0}, {nan, 0}, {4294967040.0f, 4294967040u},
               {4294967296.0f, UINT32_MAX}, {1e20f, UINT32_MAX}, {std::numeric_limits<float>::infinity(), UINT32_MAX}};
  for (const auto& c : casos) EXPECT_EQ(a_u32(c.v), c.u) << c.v;
}

TEST(Tijera, TablaYPasesGrabados) {
  Dispositivo d;
  const uint32_t W = 100, H = 80;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The expected scissor is the truncated rectangle cut to the target, or nullopt when nothing is
  // left. An origin of -5 with size 20 keeps its far edge at 15, so the size shrinks to 15; 90 +
  // 50 is cut at 100, leaving 10. A rectangle that starts exactly at x = 100 is already empty.
  struct Caso {
    const char* que;
    Rectangulo r;
    std::optional<Tijera> t;
  } casos[] = {
      {"borde fraccionario", {10.7f, 3.2f, 5, 10}, Tijera{10, 3, 5, 10}},
      {"ancho negativo", {10, 10, -5, 10}, std::nullopt},
      {"alto negativo", {10, 10, 5, -10}, std::nullopt},
      {"x NaN", {nan, 10, 5, 10}, std::nullopt},
      {"ancho NaN", {10, 10, nan, 10}, std::nullopt},
      {"y NaN", {10, nan, 5, 10}, std::nullopt},
      {"alto NaN", {10, 10, 5, nan}, std::nullopt},
      {"x enorme", {1e20f, 10, 5, 10}, std::nullopt},
      {"a la izquierda", {-50, 10, 20, 10}, std::nullopt},
      {"arriba", {10, -50, 20, 10}, std::nullopt},
      {"a la derecha", {100, 10, 20, 10}, std::nullopt},
      {"abajo", {10, 80, 20, 10}, std::nullopt},
      {"en parte fuera, arriba a la izquierda", {-5, -5, 20, 20}, Tijera{0, 0, 15, 15}},
      {"en parte fuera, abajo a la derecha", {90, 70, 50, 50}, Tijera{90, 70, 10, 10}},
      {"tamaño enorme", {0, 0, 1e20f, 1e20f}, Tijera{0, 0, W, H}},
  };
  Objetivo t(d, W, H, ruido(W, H, 3));
  auto blur = BlurCompositor::create(d.device);
  auto filtro = ColorFilterCompositor::create(d.device);
  for (const auto& c : casos) {
    EXPECT_EQ(tijera_de(c.r, W, H), c.t) << c.que;
    auto enc = d.device.create_command_encoder({"prueba"});
    blur.blur(d.device, d.queue, enc, t.vista, W, H, c.r, 2.0f);
    filtro.apply(d.device, d.queue, enc, t.vista, W, H, c.r, MATRIZ_IDENTIDAD);
    auto cb = enc.finish();
    // Blur and filter take two passes each, one into their scratch and one back into the target,
    // hence 4. Without a scissor neither may record anything.
    EXPECT_EQ(pases(cb), c.t ? 4u : 0u) << c.que;
    // Submitted so that a scissor outside the target would surface as a device error, which
    // Dispositivo turns into a failure.
    d.queue.submit(cb);
  }
}

// --- scratch ----------------------------------------------------------------

TEST(Scratch, UnoPorTamano) {
  Dispositivo d;
  auto blur = BlurCompositor::create(d.device);
  auto filtro = ColorFilterCompositor::create(d.device);
  EXPECT_FALSE(blur.scratch().has_value());
  EXPECT_FALSE(filtro.scratch().has_value());
  // The scratch handle of each round is kept, so that after the loop neighbouring rounds can be
  // compared for being the same texture.
  std::vector<Texture> vistas_b, vistas_f;
  // The steps repeat a size, change only the width, change only the height, and at the end go back
  // to the first size.
  const std::pair<uint32_t, uint32_t> tamanos[] = {{32, 24}, {32, 24}, {32, 24}, {20, 24}, {20, 10}, {20, 10}, {32, 24}};
  for (auto [w, h] : tamanos) {
    Objetivo t(d, w, h, ruido(w, h, w + h));
    auto enc = d.device.create_command_encoder({"prueba"});
    blur.blur(d.device, d.queue, enc, t.vista, w, h, {0, 0, 8, 8}, 1.0f);
    filtro.apply(d.device, d.queue, enc, t.vista, w, h, {0, 0, 8, 8}, MATRIZ_IDENTIDAD);
    d.queue.submit(enc.finish());
    for (auto* c : {&blur.scratch(), &filtro.scratch()}) {
      ASSERT_TRUE(c->has_value());
      EXPECT_EQ((*c)->texture.width(), w);
      EXPECT_EQ((*c)->texture.height(), h);
      EXPECT_EQ((*c)->texture.format(), TextureFormat::Rgba8Unorm);
      // The scratch is only drawn into and sampled, so it carries no copy usage.
      EXPECT_EQ((*c)->texture.usage(), TextureUsage::TEXTURE_BINDING | TextureUsage::RENDER_ATTACHMENT);
    }
    EXPECT_EQ(blur.scratch_width(), w);
    EXPECT_EQ(blur.scratch_height(), h);
    vistas_b.push_back(blur.scratch()->texture);
    vistas_f.push_back(filtro.scratch()->texture);
  }
  EXPECT_EQ(blur.scratch()->texture.label(), "tessuri-blur-scratch");
  EXPECT_EQ(filtro.scratch()->texture.label(), "tessuri-color-filter-scratch");
  // Same size: the same texture; each change of size: a new one.
  const bool mismo[] = {true, true, false, false, true, false};
  // Seven rounds give six neighbouring pairs; entry i compares round i with round i + 1.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(vistas_b[i + 1] == vistas_b[i], mismo[i]) << i;
    EXPECT_EQ(vistas_f[i + 1] == vistas_f[i], mismo[i]) << i;
  }
  // Coming back to 32 by 24 makes a new texture: a compositor keeps the scratch of its latest
  // size, not one for each size seen.
  EXPECT_FALSE(vistas_b[6] == vistas_b[0]);
}

// --- colour filter ----------------------------------------------------------

Pixeles filtrar(Dispositivo& d, const Pixeles& antes, uint32_t W, uint32_t H, const Rectangulo& r,
                const std::array<float, 20>& m) {
  // Uses a new target and compositor for each call, so no scratch contents pass from one matrix to
  // the next.
  Objetivo t(d, W, H, antes);
  auto filtro = ColorFilterCompositor::create(d.device);
  auto enc = d.device.create_command_encoder({"prueba"});
  filtro.apply(d.device, d.queue, enc, t.vista, W, H, r, m);
  d.queue.submit(enc.finish());
  return leer_textura(d.device, d.queue, t.textura);
}

TEST(Filtro, MatricesSobreElRectangulo) {
  Dispositivo d;
  const uint32_t W = 40, H = 30;
  const auto antes = ruido(W, H, 11);
  // Each output channel is a row of five: weights for red, green, blue and alpha, then a bias,
  // where 1 stands for a full 255. The bias of 2 saturates red whatever the input is, and the
  // negative rows push many values below 0.
  struct Caso {
    const char* que;
    std::array<float, 20> m;
  } casos[] = {
      {"identidad", MATRIZ_IDENTIDAD},
      {"offsets sobre 1 saturan", {1, 0, 0, 0, 2, 0, 1, 0, 0, 1.5f, 0, 0, 1, 0, 3, 0, 0, 0, 1, 1.01f}},
      {"gris con alfa a la mitad", {0.3f, 0.59f, 0.11f, 0, 0, 0.3f, 0.59f, 0.11f, 0, 0, 0.3f, 0.59f, 0.11f, 0, 0,
                                    0, 0, 0, 0.5f, 0}},
      {"negativo recorta a 0", {-1, 0, 0, 0, 0.5f, 0, -2, 0, 0, 0, 0, 0, 1, 0, -0.25f, 0, 0, 0, 1, 0}},
  };
  for (const auto& c : casos) {
    const auto out = filtrar(d, antes, W, H, {5, 4, 20, 10}, c.m);
    for (uint32_t y = 0; y < H; ++y)
      for (uint32_t x = 0; x < W; ++x) {
        const bool dentro = x >= 5 && x < 25 && y >= 4 && y < 14;
        for (int k = 0; k < 4; ++k) {
          // Outside the rectangle the expected value stays the input itself.
          double v = at(antes, W, x, y, k);
          if (dentro) {
            double s = c.m[k * 5 + 4];
            for (int j = 0; j < 4; ++j) s += c.m[k * 5 + j] * at(antes, W, x, y, j) / 255.0;
            // Clamping comes before rounding. With the last matrix a red of 200 gives 0.5 -
            // 200/255, about -0.28, and so 0.
            v = std::round(std::clamp(s, 0.0, 1.0) * 255.0);
          }
          // One step of tolerance, since the sum here is in double and a value near a half may
          // round the other way in float.
          ASSERT_LE(std::fabs(at(out, W, x, y, k) - v), 1.0) << c.que << " (" << x << ", " << y << ") " << k;
        }
      }
  }
}

TEST(Filtro, EntradasNanCuentanComoCero) {
  Dispositivo d;
  // 23 texels a row: the vector unit's groups of four and the scalar tail.
  const uint32_t W = 40, H = 12;
  const auto antes = ruido(W, H, 5);
  const float N = std::numeric_limits<float>::quiet_NaN();
  struct Caso {
    const char* que;
    std::array<float, 20> m;
  } casos[] = {
      {"offset de alfa NaN", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, N}},
      {"peso de alfa NaN", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, N, 0, 0, 1, 0}},
      {"fila roja NaN", {N, N, N, N, N, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}},
      {"todo NaN", {N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N}},
  };
  for (const auto& c : casos) {
    // Columns 5 to 27 make five groups of four and a tail of three, so both paths meet the NaN
    // entries.
    const auto out = filtrar(d, antes, W, H, {5, 1, 23, 10}, c.m);
    for (uint32_t y = 0; y < H; ++y)
      for (uint32_t x = 0; x < W; ++x) {
        const bool dentro = x >= 5 && x < 28 && y >= 1 && y < 11;
        for (int k = 0; k < 4; ++k) {
          double v = at(antes, W, x, y, k);
          if (dentro) {
            // Each NaN entry counts as 0 by itself and the rest of its row still applies, so a row
            // of NaN gives 0 and not the input. Left in the sum, one NaN would spoil the whole
            // channel, and std::clamp does not remove it.
            auto e = [&](int i) { return std::isnan(c.m[i]) ? 0.0 : double(c.m[i]); };
            double s = e(k * 5 + 4);
            for (int j = 0; j < 4; ++j) s += e(k * 5 + j) * at(antes, W, x, y, j) / 255.0;
            v = std::round(std::clamp(s, 0.0, 1.0) * 255.0);
          }
          ASSERT_LE(std::fabs(at(out, W, x, y, k) - v), 1.0) << c.que << " (" << x << ", " << y << ") " << k;
        }
      }
  }
}

TEST(Filtro, LosOchentaBytes) {
  std::array<float, 20> m;
  // All twenty values differ and are exact in float, so any swapped pair shows up in an exact
  // comparison.
  for (int i = 0; i < 20; ++i) m[i] = float(i) + 0.25f;
  const auto b = bytes_color(m);
  // The sixteen weights come first, row by row, and then the four biases, taken from entries 4, 9,
  // 14 and 19. The biases therefore start at byte 64.
  const int orden[20] = {0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 18, 4, 9, 14, 19};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(f32(b, i * 4), m[orden[i]]) << i;
  // Little-endian: 0.25 is 0x3e800000.
  EXPECT_EQ(std::to_integer<int>(b[0]), 0x00);
  EXPECT_EQ(std::to_integer<int>(b[3]), 0x3e);
}

TEST(Filtro, TamanoCeroNoGrabaNada) {
  Dispositivo d;
  Objetivo t(d, 8, 8, ruido(8, 8, 2));
  auto filtro = ColorFilterCompositor::create(d.device);
  for (auto [w, h] : {std::pair{0u, 8u}, std::pair{8u, 0u}}) {
    auto enc = d.device.create_command_encoder({"prueba"});
    filtro.apply(d.device, d.queue, enc, t.vista, w, h, {0, 0, 8, 8}, MATRIZ_IDENTIDAD);
    EXPECT_EQ(pases(enc.finish()), 0u);
  }
  // Checked once after both sizes, as a scratch made by either call would still be there.
  EXPECT_FALSE(filtro.scratch().has_value());
}

// --- overlay ----------------------------------------------------------------

TEST(Overlay, RectanguloCompletoEsComposite) {
  Dispositivo d;
  const uint32_t W = 30, H = 20;
  auto over = OverlayCompositor::create(d.device);
  Objetivo fuente(d, W, H, ruido(W, H, 5));
  std::vector<Pixeles> resultados;
  for (int modo = 0; modo < 2; ++modo) {
    Objetivo t(d, W, H, uniforme(W, H, {0, 0, 0, 0}));
    auto enc = d.device.create_command_encoder({"prueba"});
    // The same layer is drawn once through an explicit full rectangle and once through composite,
    // which takes no rectangle; uniforms and pixels must agree.
    if (modo == 0) over.composite_rect(d.device, d.queue, enc, t.vista, fuente.vista, {0, 0, float(W), float(H)}, W, H);
    else over.composite(d.device, d.queue, enc, t.vista, fuente.vista);
    auto cb = enc.finish();
    EXPECT_EQ(pases(cb), 1u);
    d.queue.submit(cb);
    // The four floats are left, top, right and bottom in clip space, where y points up. Pixel (0,
    // 0) becomes (-1, 1) and the far corner (30, 20) becomes (1, -1).
    const auto u = std::span<const std::byte>(over.uniforms().impl()->datos(), 16);
    EXPECT_EQ(f32(u, 0), -1.0f);
    EXPECT_EQ(f32(u, 4), 1.0f);
    EXPECT_EQ(f32(u, 8), 1.0f);
    EXPECT_EQ(f32(u, 12), -1.0f);
    resultados.push_back(leer_textura(d.device, d.queue, t.textura));
  }
  EXPECT_EQ(resultados[0], resultados[1]);
}

TEST(Overlay, LaEsquinaDeLaFuenteCaeEnX0Y0) {
  Dispositivo d;
  const uint32_t W = 12, H = 10;
  auto over = OverlayCompositor::create(d.device);
  auto px = ruido(4, 3, 9);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // opaque: the copy shows through unchanged
  Objetivo fuente(d, 4, 3, px);
  const auto fondo = uniforme(W, H, {1, 2, 3, 255});
  Objetivo t(d, W, H, fondo);
  auto enc = d.device.create_command_encoder({"prueba"});
  // The rectangle has the source's own size, 4 by 3, so each target pixel takes exactly one source
  // texel and the bytes can be compared without tolerance.
  over.composite_rect(d.device, d.queue, enc, t.vista, fuente.vista, {5, 2, 4, 3}, W, H);
  d.queue.submit(enc.finish());
  const auto out = leer_textura(d.device, d.queue, t.textura);
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x)
      for (int k = 0; k < 4; ++k) {
        const bool dentro = x >= 5 && x < 9 && y >= 2 && y < 5;
        // Target pixel (5, 2) must show source texel (0, 0). As the source is noise, a flip or a
        // shift by one texel would not go unnoticed.
        const uint8_t e = dentro ? at(px, 4, x - 5, y - 2, k) : at(fondo, W, x, y, k);
        ASSERT_EQ(at(out, W, x, y, k), e) << x << ", " << y;
      }
}

TEST(Overlay, PremultiplicadoYRecto) {
  const std::array<uint8_t, 4> s{128, 64, 0, 128}, dst{20, 40, 255, 255};
  for (bool recto : {false, true}) {
    // Must be set before the compositor is created, because the blend is fixed in its pipeline at
    // that point. The spaces and the capital also exercise the trimming and the case folding.
    VariableTemporal v("TESSURI_OVERLAY_BLEND", recto ? std::optional<std::string>(" Straight ") : std::nullopt);
    Dispositivo d;
    auto over = OverlayCompositor::create(d.device);
    EXPECT_EQ(over.straight(), recto);
    Objetivo fuente(d, 2, 2, uniforme(2, 2, s));
    Objetivo t(d, 2, 2, uniforme(2, 2, dst));
    auto enc = d.device.create_command_encoder({"prueba"});
    over.composite(d.device, d.queue, enc, t.vista, fuente.vista);
    d.queue.submit(enc.finish());
    const auto out = leer_textura(d.device, d.queue, t.textura);
    const double sa = s[3] / 255.0;
    for (int k = 0; k < 4; ++k) {
      // Straight mode scales the colours by the source alpha but never the alpha itself. Red gives
      // 128 + 20 * 0.498, about 138, when premultiplied, and 64.3 + 10, about 74, when straight;
      // alpha is 255 both ways.
      const double factor = (recto && k < 3) ? sa : 1.0;
      const double e = std::round((s[k] / 255.0 * factor + dst[k] / 255.0 * (1 - sa)) * 255.0);
      EXPECT_EQ(out[k], e) << (recto ? "recto" : "premultiplicado") << " canal " << k;
    }
  }
}

TEST(Overlay, TablaDeLaVariable) {
  // Only the word itself selects straight, after trimming white space and ignoring case; an unset
  // or empty variable, a prefix or a longer word means premultiplied. Bytes above 0x7f are
  // negative where char is signed, and the C character functions must not be given such values
  // directly.
  struct Caso {
    std::optional<std::string> valor;
    bool recto;
  } casos[] = {{" Straight ", true},         {"straight", true},  {"STRAIGHT", true},
               {"\tstraight\n", true},        {"straight-x", false}, {"straigh", false},
               {std::nullopt, false},         {"", false},          {"premultiplied", false},
               {"\xff" "straight", false},    {"stra\xc3ight", false}};
  Dispositivo d;
  for (const auto& c : casos) {
    VariableTemporal v("TESSURI_OVERLAY_BLEND", c.valor);
    EXPECT_EQ(overlay_straight(), c.recto) << c.valor.value_or("(sin fijar)");
    const auto over = OverlayCompositor::create(d.device);
    EXPECT_EQ(over.straight(), c.recto);
    // Looks into the pipeline as well, since the flag alone would not show that the choice reached
    // the blend state.
    const auto& blend = over.pipeline().impl()->targets.at(0).blend;
    ASSERT_TRUE(blend.has_value());
    EXPECT_EQ(blend->color.src_factor, c.recto ? BlendFactor::SrcAlpha : BlendFactor::One);
  }
}

// --- objects ----------------------------------------------------------------

TEST(Objetos, EtiquetasSamplersYMezclas) {
  Dispositivo d;
  const auto over = OverlayCompositor::create(d.device);
  const auto blur = BlurCompositor::create(d.device);
  const auto filtro = ColorFilterCompositor::create(d.device);
  // Holds pointers into the three compositors above, which therefore have to outlive the table.
  struct Caso {
    const RenderPipeline* p;
    const Sampler* s;
    const BindGroupLayout* l;
    const char* pipe;
    const char* pl;
    const char* bgl;
    const char* sampler;
    const char* modulo;
    FilterMode filtro;
    // The overlay reads its uniforms in the vertex stage, to place the rectangle; the other two
    // read theirs in the fragment stage.
    uint32_t vis_uniforme;
  } casos[] = {
      {&over.pipeline(), &over.sampler(), &over.layout(), "tessuri-overlay-pipe", "tessuri-overlay-pl",
       "tessuri-overlay-bgl", "tessuri-overlay-sampler", "tessuri-overlay-composite", FilterMode::Nearest,
       ShaderStage::VERTEX},
      {&blur.pipeline(), &blur.sampler(), &blur.layout(), "tessuri-blur-pipe", "tessuri-blur-pl", "tessuri-blur-bgl",
       "tessuri-blur-sampler", "tessuri-blur-shader", FilterMode::Linear, ShaderStage::FRAGMENT},
      {&filtro.pipeline(), &filtro.sampler(), &filtro.layout(), "tessuri-color-filter-pipe", "tessuri-color-filter-pl",
       "tessuri-color-filter-bgl", "tessuri-color-filter-sampler", "tessuri-color-filter-shader", FilterMode::Nearest,
       ShaderStage::FRAGMENT},
  };
  for (const auto& c : casos) {
    const auto& p = *c.p->impl();
    EXPECT_TRUE(p.valido) << c.pipe;
    EXPECT_EQ(p.label, c.pipe);
    EXPECT_EQ(p.layout->label, c.pl);
    ASSERT_EQ(p.layout->grupos.size(), 1u);
    EXPECT_EQ(p.layout->grupos[0]->label, c.bgl);
    // Compares the object, not its contents: the pipeline must be built on the very layout that
    // the compositor hands out.
    EXPECT_EQ(p.layout->grupos[0], c.l->impl());
    EXPECT_EQ(p.modulo_v->label, c.modulo);
    EXPECT_EQ(p.vs->nombre, "vs");
    EXPECT_EQ(p.fs->nombre, "fs");
    EXPECT_EQ(p.primitive.topology, PrimitiveTopology::TriangleList);
    EXPECT_EQ(p.primitive.front_face, FrontFace::Ccw);
    EXPECT_EQ(p.primitive.cull_mode, Face::None);
    ASSERT_EQ(p.targets.size(), 1u);
    EXPECT_EQ(p.targets[0].format, TextureFormat::Rgba8Unorm);
    EXPECT_EQ(p.targets[0].write_mask, ColorWrites::ALL);
    // The binding order is fixed as texture, sampler, uniform buffer. The size check has to be an
    // ASSERT, as the indexing after it relies on three entries.
    const auto& e = c.l->impl()->entries;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].type, BindingType::SampledTexture);
    EXPECT_EQ(e[0].sample_type, TextureSampleType::Float);
    EXPECT_FALSE(e[0].multisampled);
    EXPECT_EQ(e[0].visibility, ShaderStage::FRAGMENT);
    EXPECT_EQ(e[1].type, BindingType::Sampler);
    EXPECT_EQ(e[1].sampler_type, SamplerBindingType::Filtering);
    EXPECT_EQ(e[1].visibility, ShaderStage::FRAGMENT);
    EXPECT_EQ(e[2].type, BindingType::UniformBuffer);
    EXPECT_EQ(e[2].visibility, c.vis_uniforme);
    EXPECT_EQ(e[2].min_binding_size, 0u);
    EXPECT_FALSE(e[2].has_dynamic_offset);
    const auto& s = c.s->descriptor();
    EXPECT_EQ(s.label, c.sampler);
    EXPECT_EQ(s.mag_filter, c.filtro);
    EXPECT_EQ(s.min_filter, c.filtro);
    EXPECT_EQ(s.mipmap_filter, FilterMode::Nearest);
    EXPECT_EQ(s.address_mode_u, AddressMode::ClampToEdge);
    EXPECT_EQ(s.address_mode_v, AddressMode::ClampToEdge);
    EXPECT_EQ(s.address_mode_w, AddressMode::ClampToEdge);
    EXPECT_EQ(s.lod_min_clamp, 0.0f);
    EXPECT_EQ(s.lod_max_clamp, 32.0f);
    EXPECT_EQ(s.anisotropy_clamp, 1);
  }
  // Without a blend state these two passes replace the texels in the scissor, which lets a blurred
  // or filtered alpha below 255 land as it is.
  EXPECT_FALSE(blur.pipeline().impl()->targets[0].blend.has_value());
  EXPECT_FALSE(filtro.pipeline().impl()->targets[0].blend.has_value());
  // The colour source factor is left out here because it depends on the environment variable;
  // TablaDeLaVariable checks it.
  const auto& b = *over.pipeline().impl()->targets[0].blend;
  EXPECT_EQ(b.color.dst_factor, BlendFactor::OneMinusSrcAlpha);
  EXPECT_EQ(b.alpha.src_factor, BlendFactor::One);
  EXPECT_EQ(b.alpha.dst_factor, BlendFactor::OneMinusSrcAlpha);
  EXPECT_EQ(b.color.operation, BlendOperation::Add);
  EXPECT_EQ(b.alpha.operation, BlendOperation::Add);
  const auto& u = over.uniforms();
  EXPECT_EQ(u.label(), "tessuri-overlay-uniforms");
  EXPECT_EQ(u.size(), 16u);
  EXPECT_EQ(u.usage(), BufferUsage::UNIFORM | BufferUsage::COPY_DST);
}


// --- whole passes against the plain per-pixel loops --------------------------

// Whole frames, from one texel to more than a screen, give exactly the bytes
// of the plain loop over every row.
struct TamanoPase {
  uint32_t w, h;
};
// Widths 9 and 33 leave one texel after the groups of eight, and 1281 by 801 is odd both ways,
// with a little over a million texels.
constexpr TamanoPase TAMANOS_PASE[] = {{1, 1}, {9, 3}, {33, 17}, {800, 400}, {1281, 801}};

// Random premultiplied texels; one in four clear and one in four opaque.
Pixeles ruido_premultiplicado(uint32_t w, uint32_t h, uint32_t semilla) {
  std::mt19937 g(semilla);
  Pixeles p(size_t{w} * h * 4);
  for (size_t i = 0; i < p.size(); i += 4) {
    const uint32_t tipo = g() & 3u, a = tipo == 0 ? 0 : tipo == 1 ? 255 : g() & 0xffu;
    // Scaling by alpha and rounding down keeps every colour at or below its alpha: 200 with alpha
    // 128 gives 100.
    for (int c = 0; c < 3; ++c) p[i + c] = static_cast<uint8_t>((g() & 0xffu) * a / 255);
    p[i + 3] = static_cast<uint8_t>(a);
  }
  return p;
}

// The matrix as the loop takes it: four rows of four weights, then the four
// biases (the compositor's rows are of five, the bias last).
std::array<float, 20> de_filas_de_cinco(const std::array<float, 20>& m) {
  std::array<float, 20> v{};
  for (int f = 0; f < 4; ++f) {
    // Row 1, for example, moves its weights from entries 5 to 8 into 4 to 7, and its bias from
    // entry 9 into 17.
    for (int c = 0; c < 4; ++c) v[f * 4 + c] = m[f * 5 + c];
    v[16 + f] = m[f * 5 + 4];
  }
  return v;
}

TEST(PasesEnteros, MatrizDeColorIgualQueElBucleSimple) {
  Dispositivo d;
  auto filtro = ColorFilterCompositor::create(d.device);
  const std::array<float, 20> sepia = {0.393f, 0.769f, 0.189f, 0, 0, 0.349f, 0.686f, 0.168f, 0, 0,
                                       0.272f, 0.534f, 0.131f, 0, 0, 0, 0, 0, 1, 0};
  // Negative weights and row sums well above 1 drive the result past both ends, so the clamping
  // has to match too.
  const std::array<float, 20> mezcla = {-0.5f, 1.25f, 0.3f, 0.1f, 0.7f, 0.2f, -1.0f, 0.9f, 0.4f, 0.0f,
                                        1.5f, 0.25f, 0.5f, -0.2f, 0.3f, 0.6f, 0.1f, -0.05f, 0.2f, 0.9f};
  for (const auto& m : {sepia, mezcla})
    for (const TamanoPase& s : TAMANOS_PASE) {
      const Pixeles px = ruido_premultiplicado(s.w, s.h, s.w + s.h);
      Pixeles esperado(px.size());
      // The rows are packed and each texel depends only on itself, so the whole image can go
      // through the loop as one long row.
      matriz_fila_escalar(reinterpret_cast<const uint32_t*>(px.data()),
                                   reinterpret_cast<uint32_t*>(esperado.data()), s.w * s.h, de_filas_de_cinco(m).data());
      Objetivo t(d, s.w, s.h, px);
      auto enc = d.device.create_command_encoder({"prueba"});
      filtro.apply(d.device, d.queue, enc, t.vista, s.w, s.h, {0, 0, float(s.w), float(s.h)}, m);
      d.queue.submit(enc.finish());
      // Equality must hold to the byte, unlike the tolerance of one in the Filtro tests.
      // EXPECT_TRUE on the comparison keeps a failure from printing the vectors, over four million
      // bytes at the largest size.
      EXPECT_TRUE(leer_textura(d.device, d.queue, t.textura) == esperado) << s.w << "×" << s.h;
    }
}

TEST(PasesEnteros, SobreIgualQueElBucleSimple) {
  for (bool recto : {false, true}) {
    VariableTemporal v("TESSURI_OVERLAY_BLEND", recto ? std::optional<std::string>("Straight") : std::nullopt);
    Dispositivo d;
    auto over = OverlayCompositor::create(d.device);
    for (const TamanoPase& s : TAMANOS_PASE) {
      const Pixeles fuente = ruido_premultiplicado(s.w, s.h, 7 + s.w), fondo = ruido_premultiplicado(s.w, s.h, 8 + s.h);
      // The loop blends in place, so esperado starts as the background and ends as the result.
      Pixeles esperado = fondo;
      // The loop's flag says premultiplied, the opposite of recto, hence the negation.
      mezclar_sobre_escalar(!recto, reinterpret_cast<const uint32_t*>(fuente.data()), esperado.data(),
                                     s.w * s.h);
      Objetivo f(d, s.w, s.h, fuente), t(d, s.w, s.h, fondo);
      auto enc = d.device.create_command_encoder({"prueba"});
      over.composite(d.device, d.queue, enc, t.vista, f.vista);
      d.queue.submit(enc.finish());
      EXPECT_TRUE(leer_textura(d.device, d.queue, t.textura) == esperado)
          << s.w << "×" << s.h << (recto ? " recto" : " premultiplicado");
    }
  }
}

}  // namespace
