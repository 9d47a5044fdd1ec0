// The renderer over the software GPU device: start-up line, pixels read
// back from the target, wrong targets, and the marked-image list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tessuri_hal/hal.hpp"
#include "tessuri_hal/window.hpp"
#include "tessuri_raster/renderer.hpp"

namespace tessuri_raster {
namespace {

namespace gpu = tessuri_hal::gpu;
using tessuri_hal::Hal;

// Waits on the calling thread for the asynchronous constructor, so a test gets a ready Hal. Each
// test calls this anew instead of sharing one, which lets a test swap the device inside its own
// Hal.
Hal hal_por_defecto() {
  auto h = tessuri_hal::block_on(Hal::new_con_display(tessuri_hal::FakeWindow::create()));
  EXPECT_TRUE(h.has_value());
  return *h;
}

// Standard error while `f` runs.
template <class F>
std::string stderr_de(F&& f) {
  // Text already buffered must go to the real standard error first, or it would land in the
  // capture file.
  std::fflush(stderr);
  // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X's
  // and the same name is opened and unlinked below.
  char ruta[] = "/tmp/tessuri-raster-stderr-XXXXXX";
  int fd = mkstemp(ruta);
  // The swap is made on descriptor 2 itself, so output is caught whether it comes through stdio,
  // iostreams or plain writes. The duplicate keeps the real standard error open until it is put
  // back.
  int guardado = dup(2);
  dup2(fd, 2);
  f();
  // Flushed while descriptor 2 still points at the file; later, what `f` left in the buffer would
  // go to the real standard error and be missing from the result.
  std::fflush(stderr);
  dup2(guardado, 2);
  close(guardado);
  close(fd);
  std::ifstream in(ruta);
  std::string s{std::istreambuf_iterator<char>(in), {}};
  unlink(ruta);
  return s;
}

// The usages the tests give a render target. STORAGE_BINDING is the one the renderer's copy into
// the target demands, as WrongTargetsGiveRender shows. COPY_SRC is added only by the default of
// `textura`, because `leer` copies from the texture.
constexpr uint32_t USO_INTERMEDIA = gpu::TextureUsage::STORAGE_BINDING | gpu::TextureUsage::TEXTURE_BINDING |
                                    gpu::TextureUsage::RENDER_ATTACHMENT;

gpu::Texture textura(const Hal& h, uint32_t w, uint32_t hh, uint32_t uso = USO_INTERMEDIA | gpu::TextureUsage::COPY_SRC,
                     gpu::TextureFormat f = gpu::TextureFormat::Rgba8Unorm) {
  gpu::TextureDescriptor d;
  // This label is quoted in the error texts expected by WrongTargetsGiveRender, so changing it
  // means changing them too.
  d.label = "prueba";
  d.size = {w, hh, 1};
  d.format = f;
  d.usage = uso;
  return h.device.create_texture(d);
}

// The texels as RGBA8 words (R in the low byte), row by row.
std::vector<uint32_t> leer(const Hal& h, const gpu::Texture& t) {
  // Bytes per row, rounded up to the multiple of 256 that texture-to-buffer copies require. A
  // width of 16 gives 64 bytes, padded to 256; a width of 300 gives 1200, padded to 1280.
  uint32_t fila = (t.width() * 4 + 255) / 256 * 256;
  gpu::Buffer b = h.device.create_buffer(
      {"prueba-lectura", uint64_t(fila) * t.height(), gpu::BufferUsage::MAP_READ | gpu::BufferUsage::COPY_DST, false});
  gpu::CommandEncoder enc = h.device.create_command_encoder({"prueba"});
  enc.copy_texture_to_buffer({t, {}}, {b, {0, fila, t.height()}}, {t.width(), t.height(), 1});
  h.queue.submit(enc.finish());
  // An empty result means the mapping succeeded; a value would be the error. The copy has to be
  // submitted before this, so that the mapped bytes hold the texels.
  EXPECT_FALSE(tessuri_hal::block_on(b.map_async(gpu::MapMode::Read)).has_value());
  auto bytes = b.get_mapped_range();
  std::vector<uint32_t> out;
  for (uint32_t y = 0; y < t.height(); ++y)
    for (uint32_t x = 0; x < t.width(); ++x) {
      uint32_t v;
      // Rows are stepped by the padded `fila`, not by the width, so the padding never enters
      // `out`. On a little-endian machine the first byte, red, becomes the low byte of the word,
      // matching `rgba`.
      std::memcpy(&v, bytes.data() + size_t(y) * fila + x * 4, 4);
      out.push_back(v);
    }
  // The mapped range is valid only until here, which is why the texels were copied into `out`
  // first.
  b.unmap();
  return out;
}

// Channels are not masked, so each must be within 0 to 255 or it spills into the next one. For
// example, rgba(0, 128, 0, 128) is 0x80008000.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

TEST(Renderer, StartUpLineNamesTheDevice) {
  Hal h = hal_por_defecto();
  // Starts as an error, so the check for a value below proves that `create` ran inside the capture
  // and succeeded.
  std::expected<Renderer, RasterError> r = std::unexpected(RasterError{});
  // The whole captured text is compared, so any additional output during creation fails the test
  // too.
  EXPECT_EQ(stderr_de([&] { r = Renderer::create(h); }),
            "tessuri-raster: raster (compute) sobre Gl · tessuri-soft (Cpu)\n");
  EXPECT_TRUE(r.has_value());
  EXPECT_EQ(Renderer::options(), (RendererOptions{{true, false, false}, false, std::nullopt, false}));
}

TEST(Renderer, InitFailureComesAfterTheLine) {
  // A device without storage textures cannot hold the copy into the target.
  Hal h = hal_por_defecto();
  gpu::DeviceDescriptor d;
  d.label = "sin-almacen";
  // Starts from the limits of the working device so that the storage texture limit, lowered to
  // zero, is the one limit that differs.
  d.required_limits = h.device.limits();
  d.required_limits.max_storage_textures_per_shader_stage = 0;
  auto par = tessuri_hal::block_on(h.adapter.request_device(d));
  ASSERT_TRUE(par.has_value()) << par.error();
  // Only the device and queue are replaced. The adapter stays, and the start-up line expected
  // below is the same as for a working device.
  h.device = par->first;
  h.queue = par->second;
  std::expected<Renderer, RasterError> r = std::unexpected(RasterError{});
  // The line comes out although creation fails, and the failure itself is returned and not
  // printed.
  EXPECT_EQ(stderr_de([&] { r = Renderer::create(h); }),
            "tessuri-raster: raster (compute) sobre Gl · tessuri-soft (Cpu)\n");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(texto(r.error()),
            "raster init: Validation Error: create_bind_group_layout «tessuri-raster-copy-layout»: "
            "demasiados bindings de un tipo en una etapa");
  // `debug` wraps the message in the name of its kind and quotes it, while `texto` puts a plain
  // prefix before it. The case below shows that quotes inside the message are escaped.
  EXPECT_EQ(debug(r.error()),
            "Init(\"Validation Error: create_bind_group_layout «tessuri-raster-copy-layout»: "
            "demasiados bindings de un tipo en una etapa\")");
  EXPECT_EQ(debug(RasterError::render("a \"b\"")), "Render(\"a \\\"b\\\"\")");
  EXPECT_EQ(texto(RasterError::render("x")), "raster render: x");
}

TEST(Renderer, PixelsReachTheTargetPremultiplied) {
  Hal h = hal_por_defecto();
  auto r = Renderer::create(h);
  ASSERT_TRUE(r);
  gpu::Texture t = textura(h, 16, 16);
  Scene s;
  // The left half is opaque red, the upper right quarter is half-transparent green, and the lower
  // right quarter stays empty so that the base colour shows there.
  s.fill(Fill::NonZero, Affine{}, Color{1, 0, 0, 1}, std::nullopt, Rect{0, 0, 8, 16});
  s.fill(Fill::NonZero, Affine{}, Color{0, 1, 0, 0.5f}, std::nullopt, Rect{8, 0, 16, 8});
  for (Color base : {Color{0, 0, 0, 1}, Color{0, 0, 0, 0}}) {
    // Both bases are drawn into the same texture. On the second pass the empty quarter must become
    // fully transparent, although the first pass left opaque black there, so the base has to
    // replace old pixels and not blend over them.
    ASSERT_TRUE(r->render_to_view(h, s, t.create_view(), 16, 16, base));
    auto px = leer(h, t);
    uint32_t fondo = base.a == 1 ? rgba(0, 0, 0, 255) : 0u;
    // Half-transparent green over the base: premultiplied 128 of green.
    uint32_t verde = base.a == 1 ? rgba(0, 128, 0, 255) : rgba(0, 128, 0, 128);
    for (uint32_t y = 0; y < 16; ++y)
      for (uint32_t x = 0; x < 16; ++x) {
        uint32_t e = x < 8 ? rgba(255, 0, 0, 255) : y < 8 ? verde : fondo;
        ASSERT_EQ(px[y * 16 + x], e) << x << "," << y << " base alpha " << base.a;
      }
  }
  // `render` is render_to_view into the frame's first intermediate at the
  // frame's size: the rest of a larger target keeps what it had, and the
  // second intermediate is not touched.
  gpu::Texture primera = textura(h, 20, 20), segunda = textura(h, 20, 20);
  tessuri_hal::Frame frame;
  frame.intermediate_view = primera.create_view();
  frame.intermediate2_view = segunda.create_view();
  // Smaller than the 20x20 textures, which leaves a margin of four columns and four rows to check
  // for stray writes.
  frame.width = frame.height = 16;
  ASSERT_TRUE(r->render(h, s, frame, Color{0, 0, 1, 1}));
  auto px = leer(h, primera);
  EXPECT_EQ(px[0], rgba(255, 0, 0, 255));
  // Indices are row * 20 + column: (15, 15) is the last pixel inside the frame and shows the blue
  // base. Below, (17, 17) lies beyond both edges and (18, 3) beyond the right edge alone.
  EXPECT_EQ(px[15 * 20 + 15], rgba(0, 0, 255, 255));
  EXPECT_EQ(px[17 * 20 + 17], 0u);
  EXPECT_EQ(px[3 * 20 + 18], 0u);
  for (uint32_t v : leer(h, segunda)) ASSERT_EQ(v, 0u);
}

// Readying the renderer for a size, before any frame, changes no pixel of
// a banded frame at that size or at another.
TEST(Renderer, PreparedForASizeGivesTheSamePixels) {
  Hal h = hal_por_defecto();
  Scene s;
  for (int i = 0; i < 100; ++i) {
    BezPath p;
    p.move_to({i * 3.0, 0});
    p.curve_to({i * 3.0 + 60, 0}, {i * 2.0 - 60, 300}, {i * 2.0, 300});
    s.stroke(Stroke{}, Affine{}, Color{1, float(i % 7) / 7, 0, 1}, std::nullopt, p);
    s.fill(Fill::NonZero, Affine{}, Color{0, 0, 1, 0.5f}, std::nullopt, Rect{i * 2.9, i * 2.9, i * 2.9 + 9, i * 2.9 + 9});
  }
  auto referencia = Renderer::create(h);
  ASSERT_TRUE(referencia);
  // Guards the premise of the test: with a single band the comparisons below would say nothing
  // about banded frames. The loop above gives 200 draws, a stroke and a fill per turn.
  ASSERT_GT(referencia->bands_for(s.encoding().draw_tags.size(), 300, 300), 1u);
  gpu::Texture t = textura(h, 300, 300);
  ASSERT_TRUE(referencia->render_to_view(h, s, t.create_view(), 300, 300, Color{0, 0, 0, 1}));
  const std::vector<uint32_t> esperado = leer(h, t);
  // The size drawn, a larger one, and an empty one, which must be accepted as well. Each gets a
  // new renderer, so nothing is carried over from another preparation.
  for (auto [w, alto] : std::initializer_list<std::pair<uint32_t, uint32_t>>{{300, 300}, {1280, 800}, {0, 0}}) {
    auto r = Renderer::create(h);
    ASSERT_TRUE(r);
    r->prepare(w, alto);
    gpu::Texture u = textura(h, 300, 300);
    ASSERT_TRUE(r->render_to_view(h, s, u.create_view(), 300, 300, Color{0, 0, 0, 1}));
    EXPECT_EQ(leer(h, u), esperado) << "prepared for " << w << "x" << alto;
  }
  // Prepared and then moved, prepared twice, or gone before any frame: the
  // preparation ends with it.
  for (int caso = 0; caso < 3; ++caso) {
    // Case 0 destroys the renderer right after `prepare`, case 1 prepares it a second time for
    // another size, and case 2 moves it and draws with the new owner.
    auto r = Renderer::create(h);
    ASSERT_TRUE(r);
    r->prepare(1280, 800);
    if (caso == 1) r->prepare(300, 300);
    if (caso == 2) {
      Renderer movido = std::move(*r);
      gpu::Texture u = textura(h, 300, 300);
      ASSERT_TRUE(movido.render_to_view(h, s, u.create_view(), 300, 300, Color{0, 0, 0, 1}));
      EXPECT_EQ(leer(h, u), esperado) << "moved";
    }
  }
}

TEST(Renderer, WrongTargetsGiveRender) {
  Hal h = hal_por_defecto();
  auto r = Renderer::create(h);
  ASSERT_TRUE(r);
  Scene s;
  s.fill(Fill::NonZero, Affine{}, Color{1, 0, 0, 1}, std::nullopt, Rect{0, 0, 4, 4});
  struct Caso {
    const char* que;
    gpu::Texture t;
    const char* error;
  };
  // The first two fail when the target is bound for the copy, the third on the size check. There
  // only the width falls short, 8 against 16, so one side is enough to refuse the view.
  const Caso casos[] = {
      {"another format", textura(h, 16, 16, USO_INTERMEDIA, gpu::TextureFormat::Bgra8Unorm),
       "raster render: Validation Error: create_bind_group «tessuri-raster-copy-bind-group»: binding 0: "
       "vista Bgra8Unorm para un almacén Rgba8Unorm"},
      {"no storage usage", textura(h, 16, 16, gpu::TextureUsage::TEXTURE_BINDING | gpu::TextureUsage::RENDER_ATTACHMENT),
       "raster render: Validation Error: create_bind_group «tessuri-raster-copy-bind-group»: binding 0: "
       "«prueba» sin uso STORAGE_BINDING"},
      {"too small", textura(h, 8, 16),
       "raster render: Validation Error: la vista de «prueba» (8x16) es menor que el área 16x16"},
  };
  for (const Caso& c : casos) {
    // One renderer serves all the cases, so the good render at the end also proves that no failure
    // leaves it unusable.
    auto res = r->render_to_view(h, s, c.t.create_view(), 16, 16, Color{0, 0, 0, 1});
    ASSERT_FALSE(res.has_value()) << c.que;
    EXPECT_EQ(texto(res.error()), c.error) << c.que;
  }
  // The renderer still works afterwards.
  gpu::Texture bien = textura(h, 16, 16);
  EXPECT_TRUE(r->render_to_view(h, s, bien.create_view(), 16, 16, Color{0, 0, 0, 1}));
  EXPECT_EQ(leer(h, bien)[0], rgba(255, 0, 0, 255));
}

TEST(Renderer, MarkedImages) {
  Hal h = hal_por_defecto();
  auto r = Renderer::create(h);
  ASSERT_TRUE(r);
  gpu::Texture t = textura(h, 4, 4);
  // The blobs keep referring to these vectors instead of copying them. Assigning four new bytes to
  // `pa` later therefore changes the image's pixels while its identifier stays the same. Both
  // vectors must outlive the images.
  std::vector<uint8_t> pa{255, 0, 0, 255}, pb{0, 0, 255, 255};
  Image a{Blob::from_static(pa), ImageFormat::Rgba8, ImageAlphaType::Alpha, 1, 1, {}};
  Image b{Blob::from_static(pb), ImageFormat::Rgba8, ImageAlphaType::Alpha, 1, 1, {}};
  // Scaling by 4 makes a 1x1 image cover the whole 4x4 target. The gradient rectangle is tiny
  // because it is there only to give the scene a resource that is not an image.
  auto con = [](std::initializer_list<const Image*> imagenes, bool gradiente = false) {
    Scene s;
    for (const Image* im : imagenes) s.draw_image(*im, Affine::scale(4));
    if (gradiente)
      s.fill(Fill::NonZero, Affine{}, Gradient{LinearGradient{{0, 0}, {1, 0}}, Extend::Pad, {{0, Color{}}, {1, Color{}}}},
             std::nullopt, Rect{0, 0, 0.1, 0.1});
    return s;
  };
  auto pintar = [&](const Scene& s) {
    EXPECT_TRUE(r->render_to_view(h, s, t.create_view(), 4, 4, Color{0, 0, 0, 1}));
    // Index 5 is pixel (1, 1) of the 4x4 target, away from its edges.
    return leer(h, t)[5];
  };
  auto lista = [&] { return std::vector<uint64_t>(r->marked_images().begin(), r->marked_images().end()); };
  using V = std::vector<uint64_t>;
  EXPECT_EQ(pintar(con({&a, &a})), rgba(255, 0, 0, 255));
  EXPECT_EQ(lista(), V{a.data.id()}) << "the same image twice is marked once";
  // New pixels under the same identifier: not marked again, the old ones stay.
  pa = {0, 255, 0, 255};
  // `pa` is green by now, but the identifier is already in the list, so the pixels taken the first
  // time are drawn.
  EXPECT_EQ(pintar(con({&a})), rgba(255, 0, 0, 255));
  EXPECT_EQ(lista(), V{a.data.id()});
  EXPECT_EQ(pintar(con({&b})), rgba(0, 0, 255, 255));
  EXPECT_EQ(lista(), (V{a.data.id(), b.data.id()}));
  // Gradients or glyph runs without images keep the list.
  pintar(con({}, true));
  EXPECT_EQ(lista(), (V{a.data.id(), b.data.id()}));
  // No resource patch at all empties it; the image is marked again next
  // time, and its new pixels show.
  pintar(con({}));
  EXPECT_EQ(lista(), V{});
  EXPECT_EQ(pintar(con({&a})), rgba(0, 255, 0, 255));
  EXPECT_EQ(lista(), V{a.data.id()});
  // A failing render keeps what it appended; render and render_to_view
  // share one list.
  gpu::Texture chica = textura(h, 2, 2);
  // The 2x2 view is too small for the 4x4 area, so this fails, yet `b` is in the list afterwards:
  // images are marked before the target is refused.
  EXPECT_FALSE(r->render_to_view(h, con({&b}), chica.create_view(), 4, 4, Color{}));
  EXPECT_EQ(lista(), (V{a.data.id(), b.data.id()}));
  tessuri_hal::Frame frame;
  frame.intermediate_view = t.create_view();
  frame.width = frame.height = 4;
  // A scene without resources empties the list through `render` too, including what
  // `render_to_view` had put there.
  EXPECT_TRUE(r->render(h, con({}), frame, Color{}));
  EXPECT_EQ(lista(), V{});
}

}  // namespace
}  // namespace tessuri_raster
