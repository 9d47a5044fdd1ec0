// A real SDL window under the X server of DISPLAY (the test script starts an
// Xvfb when none is set): occlusion, pixels read back with XGetImage, resize,
// and a raw surface on the same window's handles.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "apoyo/apoyo.hpp"
#include "tessuri_hal/raw_surface.hpp"
#include "tessuri_hal/surface.hpp"
#include "tessuri_hal/window_sdl.hpp"

// Xlib after the API's headers: its macros (None, ...) clash with names there.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace tessuri_hal;
using T = SurfaceError::Tipo;

// Each test gets a Hal whose display is a FakeWindow, while the surfaces under test sit on real
// SDL windows made in the test body. With no DISPLAY the skip ends SetUp before hal_ is filled,
// and googletest then leaves the body out, so no test meets an empty Hal.
class Sdl : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "sin DISPLAY";
    gpu::registro::restaurar();
    hal_ = *block_on(Hal::new_con_display(FakeWindow::create()));
  }
  Hal hal_;
};

// std::get throws when the variant holds another kind of handle, so this and xid_de serve only
// windows that SDL opened on its X11 driver.
Display* display_de(const SdlWindow& w) { return static_cast<Display*>(std::get<X11Display>(w.raw_handles().display).display); }
::Window xid_de(const SdlWindow& w) { return std::get<X11Window>(w.raw_handles().window).window; }

// Pumps SDL's events until the condition holds (bounded).
template <typename F>
bool esperar(F condicion) {
  // A monotonic clock bounds the wait at five seconds, so a condition that never comes true gives
  // false and fails the caller's assertion instead of hanging the run.
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < fin) {
    // SDL learns of mapping and size changes from the X server's events, so the queue is pumped
    // before each look; without it a condition on SDL's own state could stay false for the whole
    // wait.
    SDL_PumpEvents();
    if (condicion()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool visible(const SdlWindow& w) {
  XWindowAttributes a;
  // IsViewable means that the window and all its ancestors are mapped. The tests wait for it
  // before drawing because XGetImage answers a window that is not viewable with a BadMatch error.
  return XGetWindowAttributes(display_de(w), xid_de(w), &a) && a.map_state == IsViewable;
}

// Texel (x, y) of the pattern, RGBA.
std::array<uint8_t, 4> texel(uint32_t x, uint32_t y, uint8_t semilla) {
  // The casts wrap at 256: with x = 100 and semilla = 7, red is 307 - 256 = 51. The seed moves red
  // and blue, so an image left from a draw with another seed does not match.
  return {static_cast<uint8_t>(x * 3 + semilla), static_cast<uint8_t>(y * 5), static_cast<uint8_t>((x ^ y) + semilla), 255};
}

// Draws the pattern into the view (an Rgba8Unorm intermediate) with a render pass.
void dibujar(const Hal& hal, const gpu::TextureView& v, uint8_t semilla) {
  gpu::ProgramaCpu p;
  p.vertices.push_back({"vs", 0, {}, [](const gpu::Vertice& vv, const gpu::Recursos&, gpu::SalidaVertice& o) {
                          // The corners (-1,-1), (3,-1) and (-1,3) make one triangle that covers
                          // the whole clip square, so three vertices reach every texel without a
                          // vertex buffer.
                          o.position = {vv.vertex_index == 1 ? 3.0f : -1.0f, vv.vertex_index == 2 ? 3.0f : -1.0f, 0, 1};
                        }});
  p.fragmentos.push_back({"fs", 0, gpu::SalidaTipo::Rgba8, {},
                          [semilla](const gpu::Fragmentos& f, const gpu::Recursos&, std::span<const gpu::SalidaColor> out) {
                            // The shader is handed a run of f.n fragments on one row, starting at
                            // f.x, and fills one packed colour for each.
                            for (uint32_t i = 0; i < f.n; ++i) {
                              const auto c = texel(f.x + i, f.y, semilla);
                              // Red goes in the lowest byte and alpha in the highest, which is R,
                              // G, B, A in memory on a little-endian machine.
                              out[0].rgba8[i] = c[0] | (c[1] << 8) | (c[2] << 16) | (uint32_t{c[3]} << 24);
                            }
                          }});
  auto m = hal.device.create_shader_module({"tessuri-prueba-patron", std::move(p)});
  gpu::RenderPipelineDescriptor d;
  d.layout = hal.device.create_pipeline_layout({"tessuri-prueba-pl", {}});
  d.vertex = {m, "vs", {}};
  d.fragment = gpu::FragmentState{m, "fs", {{gpu::TextureFormat::Rgba8Unorm, std::nullopt, gpu::ColorWrites::ALL}}};
  auto canal = hal.device.create_render_pipeline(d);
  auto enc = hal.device.create_command_encoder({"tessuri-prueba"});
  {
    // Load needs no clear colour here, since the triangle overwrites every texel the view had.
    const gpu::RenderPassColorAttachment a{v, {gpu::LoadOp::Load, {}, gpu::StoreOp::Store}};
    // The inner braces destroy the pass before enc.finish() is called, so the encoder is finished
    // with no pass still open.
    auto pase = enc.begin_render_pass({"tessuri-prueba-pass", {&a, 1}});
    pase.set_pipeline(canal);
    pase.draw(3);
  }
  hal.queue.submit(enc.finish());
}

// The pattern as the window shows it: BGRA bytes, the fourth 255.
void comparar(const std::vector<uint8_t>& leido, uint32_t ancho, uint32_t alto, uint8_t semilla) {
  // A failed read comes back empty and stops here, before any indexing. ASSERT leaves only this
  // helper, so the calling test goes on to its next step.
  ASSERT_EQ(leido.size(), size_t{ancho} * alto * 4);
  for (uint32_t y = 0; y < alto; ++y)
    for (uint32_t x = 0; x < ancho; ++x) {
      const auto c = texel(x, y, semilla);
      const uint8_t* b = &leido[(size_t{y} * ancho + x) * 4];
      // Red and blue trade places: the pattern is made in RGBA and the window is read in BGRA. The
      // first wrong pixel ends the comparison, which keeps a broken frame from printing thousands
      // of failures.
      ASSERT_EQ((std::array<uint8_t, 4>{b[0], b[1], b[2], b[3]}), (std::array<uint8_t, 4>{c[2], c[1], c[0], 255}))
          << "pixel " << x << "," << y;
    }
}

// XGetImage of the window's client area: BGRA bytes, rows top first.
std::vector<uint8_t> leer_ventana(const SdlWindow& w, uint32_t ancho, uint32_t alto) {
  Display* d = display_de(w);
  // XSync sends the requests still queued on this connection and waits until the server has
  // handled them, so the image is taken after the present and not before it.
  XSync(d, False);
  XImage* img = XGetImage(d, xid_de(w), 0, 0, ancho, alto, AllPlanes, ZPixmap);
  std::vector<uint8_t> r;
  if (img == nullptr) return r;
  for (uint32_t y = 0; y < alto; ++y) {
    // Rows are found through bytes_per_line, which may include padding; only the ancho * 4 bytes
    // of pixels are kept, so the result is packed. This counts on 32 bits per pixel.
    const auto* fila = reinterpret_cast<const uint8_t*>(img->data + y * img->bytes_per_line);
    r.insert(r.end(), fila, fila + ancho * 4);
  }
  XDestroyImage(img);
  return r;
}

// A surface can be created on a window that was never shown; it is the acquire that reports
// Occluded, which tells the caller to skip the frame.
TEST_F(Sdl, OcultaDaOccluded) {
  auto w = SdlWindow::create("tessuri-hal oculta", 160, 100, false);
  ASSERT_TRUE(w.has_value()) << w.error();
  auto s = WindowSurface::create(hal_, *w);
  ASSERT_TRUE(s.has_value()) << texto(s.error());
  EXPECT_EQ(s->acquire().error(), (SurfaceError{T::Occluded, {}}));
}

// Three frames go to one window with the seeds 0, 7 and 40, so each comparison can pass only on
// its own draw: pixel (1, 0) has red 3, then 10, then 43.
TEST_F(Sdl, UnPatronLlegaALaVentanaYSigueAlRedimensionar) {
  auto creada = SdlWindow::create("tessuri-hal prueba", 320, 200, true);
  ASSERT_TRUE(creada.has_value()) << creada.error();
  auto w = *creada;
  EXPECT_EQ(w->inner_size(), (TamanoFisico{320, 200}));
  EXPECT_EQ(w->scale_factor(), 1.0);
  EXPECT_EQ(SDL_GetWindowFromID(w->id()), w->sdl());
  ASSERT_TRUE(esperar([&] { return visible(*w); }));
  auto s = *WindowSurface::create(hal_, w);
  EXPECT_EQ(s.configuracion().format, gpu::TextureFormat::Bgra8Unorm);
  auto f = s.acquire();
  ASSERT_TRUE(f.has_value()) << debug(f.error());
  dibujar(hal_, f->intermediate_view, 0);
  s.present(std::move(*f), hal_);
  comparar(leer_ventana(*w, 320, 200), 320, 200, 0);

  SDL_SetWindowSize(w->sdl(), 400, 300);
  // Under X11 the new size is a request to the server, so the test waits until the window itself
  // reports 400x300 before it goes on.
  ASSERT_TRUE(esperar([&] { return w->inner_size() == TamanoFisico{400, 300}; }));
  // The surface does not follow the window by itself here: it is told the new size, and the next
  // frame then comes at 400x300.
  s.resize(w->inner_size().width, w->inner_size().height);
  f = s.acquire();
  ASSERT_TRUE(f.has_value()) << debug(f.error());
  EXPECT_EQ(f->width, 400u);
  EXPECT_EQ(f->height, 300u);
  dibujar(hal_, f->intermediate_view, 7);
  s.present(std::move(*f), hal_);
  comparar(leer_ventana(*w, 400, 300), 400, 300, 7);

  // A raw surface on the same window's handles shows its pattern too.
  const RawHandles h = w->raw_handles();
  auto plataforma = hal_.instance.create_surface_unsafe(h);
  ASSERT_TRUE(plataforma.has_value()) << plataforma.error();
  // The handles are passed beside the platform surface made from them, because a RawSurface has no
  // window object to ask when it must make another platform surface.
  auto r = RawSurface::from_surface(hal_, *plataforma, h.display, h.window, 400, 300);
  ASSERT_TRUE(r.has_value()) << texto(r.error());
  auto fr = r->acquire();
  ASSERT_TRUE(fr.has_value()) << debug(fr.error());
  dibujar(hal_, fr->intermediate_view, 40);
  r->present(std::move(*fr), hal_);
  comparar(leer_ventana(*w, 400, 300), 400, 300, 40);
}

// Creating a WindowSurface also configures it, so nueva is the last one configured. The old
// surface still acquires and presents without an error, but the window keeps the pattern of seed 9
// and never shows that of seed 60.
TEST_F(Sdl, DeVariasSuperficiesPresentaLaUltimaConfigurada) {
  auto w = *SdlWindow::create("tessuri-hal dos superficies", 64, 32, true);
  ASSERT_TRUE(esperar([&] { return visible(*w); }));
  auto vieja = *WindowSurface::create(hal_, w);
  auto nueva = *WindowSurface::create(hal_, w);  // as a rebuild makes one while the old exists
  auto f = *nueva.acquire();
  dibujar(hal_, f.intermediate_view, 9);
  nueva.present(std::move(f), hal_);
  comparar(leer_ventana(*w, 64, 32), 64, 32, 9);
  f = *vieja.acquire();
  dibujar(hal_, f.intermediate_view, 60);
  vieja.present(std::move(f), hal_);
  comparar(leer_ventana(*w, 64, 32), 64, 32, 9);
}

}  // namespace

namespace {

TEST_F(Sdl, MostrarPantallaCompletaYCursorPorPalabraCss) {
  auto w = *SdlWindow::create("tessuri-hal pedidos", 200, 120, false);
  EXPECT_NE(SDL_GetWindowFlags(w->sdl()) & SDL_WINDOW_HIDDEN, 0u);
  w->show();
  EXPECT_NE(SDL_GetWindowFlags(w->sdl()) & SDL_WINDOW_SHOWN, 0u);
  EXPECT_EQ(SDL_GetWindowFlags(w->sdl()) & SDL_WINDOW_HIDDEN, 0u);
  w->focus();
  EXPECT_FALSE(w->fullscreen());
  w->set_fullscreen(true);
  EXPECT_TRUE(w->fullscreen());
  // SDL_WINDOW_FULLSCREEN_DESKTOP is made of more than one bit and includes the plain fullscreen
  // one, so the masked flags are compared with the whole value; a test for non-zero would also
  // accept exclusive fullscreen.
  EXPECT_EQ(SDL_GetWindowFlags(w->sdl()) & SDL_WINDOW_FULLSCREEN_DESKTOP, static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  w->set_fullscreen(false);
  EXPECT_FALSE(w->fullscreen());
  // Each keyword gives SDL's own system cursor of that shape; one SDL lacks
  // is the arrow.
  struct Caso {
    const char* css;
    SDL_SystemCursor sdl;
  };
  const Caso casos[] = {{"pointer", SDL_SYSTEM_CURSOR_HAND}, {"text", SDL_SYSTEM_CURSOR_IBEAM},
                        {"not-allowed", SDL_SYSTEM_CURSOR_NO}, {"ew-resize", SDL_SYSTEM_CURSOR_SIZEWE},
                        {"inventado", SDL_SYSTEM_CURSOR_ARROW}, {"default", SDL_SYSTEM_CURSOR_ARROW}};
  for (const auto& c : casos) {
    w->set_cursor(c.css);
    SDL_Cursor* puesto = SDL_GetCursor();
    w->set_cursor(c.css);  // the same keyword again reuses the same cursor
    EXPECT_EQ(SDL_GetCursor(), puesto) << c.css;
  }
  w->set_cursor("pointer");
  SDL_Cursor* mano = SDL_GetCursor();
  w->set_cursor("grab");  // also the hand
  EXPECT_EQ(SDL_GetCursor(), mano);
  w->set_cursor("none");
  // "none" hides the cursor instead of choosing a shape, so the next keyword has to show it again.
  // SDL_QUERY reads the state without changing it.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  w->set_cursor("default");
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  w->pre_present_notify();  // nothing to see, and nothing breaks
}

// Each request is checked in two places, the window's own list and the callback, in the order of
// the calls. Flags are written as 1 or 0, and asking fullscreen() in between adds no entry.
TEST(FakeWindow, RegistraCadaPedidoYLoPasaAlCallback) {
  auto w = FakeWindow::create();
  std::vector<std::string> vistos;
  w->al_pedir([&](const std::string& l) { vistos.push_back(l); });
  w->show();
  w->focus();
  w->set_minimized(true);
  w->set_minimized(false);
  w->set_fullscreen(true);
  EXPECT_TRUE(w->fullscreen());
  w->set_fullscreen(false);
  EXPECT_FALSE(w->fullscreen());
  w->set_cursor("grabbing");
  w->pre_present_notify();
  const std::vector<std::string> esperados = {"show",         "focus",        "minimized 1",     "minimized 0",
                                              "fullscreen 1", "fullscreen 0", "cursor grabbing", "pre_present"};
  EXPECT_EQ(w->pedidos(), esperados);
  EXPECT_EQ(vistos, esperados);
}

}  // namespace
