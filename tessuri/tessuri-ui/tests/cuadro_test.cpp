// The frame pipeline over the software device and the scripted surface:
// the fast path and what sends a redraw down the full pipeline, the
// acquire-failure policy, device loss and the rebuild with its back-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/apoyo.hpp"
#include "apoyo/pantalla.hpp"
#include "estado_ventana.hpp"
#include "eventloop/redraw/render_cache.hpp"
#include "tessuri_hal/gpu/superficie_guionada.hpp"

namespace tessuri_ui::pruebas {
namespace {

using namespace eventloop;
using redraw::fallo_acquire;
using tessuri_hal::SurfaceError;
using tessuri_hal::pruebas::CapturaStderr;
using tessuri_hal::pruebas::en_hijo;
using tessuri_hal::pruebas::lineas;
using tessuri_hal::pruebas::VariableTemporal;

// Opaque, so a pixel inside the box holds the same bytes whatever lies behind it.
const tessuri_raster::Color ROJO{1, 0, 0, 1};

// The runtime's own warnings among everything written.
std::vector<std::string> avisos_ui(const std::vector<std::string>& lineas) {
  // The colon and the space are part of the prefix, so the rasteriser's "render error" lines and
  // the event loop's own error line are left out. The order of the lines is kept.
  std::vector<std::string> r;
  for (const auto& l : lineas)
    if (l.starts_with("tessuri-ui: ")) r.push_back(l);
  return r;
}

// The plainest scene for these tests. It has no backdrop blur, so after one full frame the fast
// path is open and a repeated frame must give the same bytes.
Pantalla::V caja_roja() { return raiz(caja(10, 10, 40, 40).fill(ROJO)); }

// Follows the count of failed acquires to its limit of eight. Failures 1 to 3 warn, 4 to 7 are
// silent, and each of those seven asks for another redraw. The eighth warns once more, sets the
// rebuild flag, puts the count back to 0 and asks for no redraw.
TEST(Acquire, OchoTimeoutsAvisanTresVecesPidenSieteRedibujosYRehacen) {
  EventLoopGuionado bucle;
  uint32_t n = 0;
  bool rehacer = false;
  const SurfaceError timeout{SurfaceError::Tipo::Timeout, {}};
  const SurfaceError tapada{SurfaceError::Tipo::Occluded, {}};
  std::vector<size_t> redibujos;
  CapturaStderr c;
  for (int i = 1; i <= 8; ++i) {
    fallo_acquire(timeout, n, rehacer, bucle, 1);
    // Taking the requests after each call empties them, so every entry counts the redraws of one
    // failure.
    redibujos.push_back(bucle.tomar_redibujos().size());
    if (i == 5) {
      // Occluded frames between failures neither count nor reset the count.
      const uint64_t antes = redraw::OCLUIDOS.load();
      fallo_acquire(tapada, n, rehacer, bucle, 1);
      EXPECT_EQ(n, 5u);
      EXPECT_EQ(redraw::OCLUIDOS.load(), antes + 1);
      EXPECT_FALSE(bucle.hay_redibujos());
    }
    EXPECT_EQ(rehacer, i == 8) << i;
  }
  EXPECT_EQ(n, 0u);
  fallo_acquire(timeout, n, rehacer, bucle, 1);  // the count starts again
  EXPECT_EQ(redibujos, (std::vector<size_t>{1, 1, 1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(c.lineas(), (std::vector<std::string>{
                            "tessuri-ui: acquire falló (Timeout), salteo el frame (1/8)",
                            "tessuri-ui: acquire falló (Timeout), salteo el frame (2/8)",
                            "tessuri-ui: acquire falló (Timeout), salteo el frame (3/8)",
                            "tessuri-ui: 8 acquire fallidos seguidos (último: Timeout) → rehago el stack GPU",
                            "tessuri-ui: acquire falló (Timeout), salteo el frame (1/8)",
                        }));
}

// Every row starts from a fresh count. Lost, Outdated and Other are handled like a timeout and
// differ in the printed name, with the text of Other in quotes. A device loss skips the count, the
// warning and the redraw and goes straight to the rebuild flag.
TEST(Acquire, OtrosErroresMuestranSuFormaDeDepuracionYDeviceLostSoloMarca) {
  struct Caso {
    SurfaceError e;
    std::string aviso;  // empty: none
    bool cuenta;
    bool rehacer;
  };
  const std::vector<Caso> casos = {
      {{SurfaceError::Tipo::Lost, {}}, "tessuri-ui: acquire falló (Lost), salteo el frame (1/8)", true, false},
      {{SurfaceError::Tipo::Outdated, {}}, "tessuri-ui: acquire falló (Outdated), salteo el frame (1/8)", true, false},
      {{SurfaceError::Tipo::Other, "x"}, "tessuri-ui: acquire falló (Other(\"x\")), salteo el frame (1/8)", true, false},
      {{SurfaceError::Tipo::DeviceLost, {}}, "", false, true},
  };
  for (const Caso& k : casos) {
    EventLoopGuionado bucle;
    uint32_t n = 0;
    bool rehacer = false;
    CapturaStderr c;
    fallo_acquire(k.e, n, rehacer, bucle, 1);
    auto l = c.lineas();
    EXPECT_EQ(l, k.aviso.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.aviso});
    EXPECT_EQ(n, k.cuenta ? 1u : 0u);
    EXPECT_EQ(rehacer, k.rehacer);
    // A redraw is asked for exactly when the failure was counted, so the retry and the count can't
    // drift apart.
    EXPECT_EQ(bucle.hay_redibujos(), k.cuenta);
  }
}

// The first redraw builds the view and the second takes the fast path. It presents once more with
// the same bytes, and the view count stays at 1.
TEST(Cuadro, ElSegundoRedibujoSinCambiosNoLlamaAViewYPresentaLoMismo) {
  ArnesPantalla a;
  Pantalla::vista = [](const ModeloPantalla&) { return caja_roja(); };
  int v1 = 0, v2 = 0;
  size_t p1 = 0, p2 = 0;
  uint64_t r1 = 0, r2 = 0;
  std::vector<uint8_t> px1, px2;
  uint32_t ancho = 0;
  a.en(10ms, [&](Runtime<Pantalla>& rt, EventLoop& bucle) {
    v1 = Pantalla::vistas;
    p1 = a.superficie()->presentes();
    px1 = a.superficie()->ultimo_presente();
    // The counter belongs to the process and other tests raise it too, so it is read before and
    // after and the difference is what counts.
    r1 = redraw::RETENIDOS.load();
    ancho = ventana_de(rt.state).surface->width();
    // False means that a full frame ran and encoded no extra passes, which leaves the fast path
    // open for the redraw asked for below.
    EXPECT_EQ(ventana_de(rt.state).passes_encoded, std::optional<bool>(false));
    bucle.pedir_redibujo(1);
  });
  a.en(20ms, [&](Runtime<Pantalla>&, EventLoop&) {
    v2 = Pantalla::vistas;
    p2 = a.superficie()->presentes();
    px2 = a.superficie()->ultimo_presente();
    r2 = redraw::RETENIDOS.load();
  });
  ASSERT_TRUE(a.correr());
  EXPECT_EQ(v1, 1);
  EXPECT_EQ(v2, 1);
  EXPECT_EQ(p2, p1 + 1);
  EXPECT_EQ(r2, r1 + 1);
  // The pixels are indexed below, so an empty capture has to stop the test here.
  ASSERT_FALSE(px1.empty());
  EXPECT_EQ(px1, px2);
  // Red inside the box, black outside (B, G, R, A or R, G, B, A).
  auto pixel = [&](uint32_t x, uint32_t y) {
    // Rows are packed with no padding, four bytes to a pixel. With a width of 1280, pixel (20, 20)
    // starts at byte (20 * 1280 + 20) * 4 = 102480.
    size_t i = (size_t(y) * ancho + x) * 4;
    return std::vector<uint8_t>(px1.begin() + i, px1.begin() + i + 4);
  };
  // Red has two accepted forms because the surface may store blue or red first. Opaque black reads
  // the same in both, so the check outside the box needs one form.
  auto dentro = pixel(20, 20);
  EXPECT_TRUE(dentro == (std::vector<uint8_t>{0, 0, 255, 255}) || dentro == (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(100, 100), (std::vector<uint8_t>{0, 0, 0, 255}));
}

// After each provocation, the next redraw runs in full: its view calls.
// An idle redraw presents the target the last frame rasterised; whatever
// may have replaced or spoilt that target rasterises again.
TEST(Cuadro, UnRedibujoOciosoPresentaElTargetGuardadoSinRasterizar) {
  struct Caso {
    std::string nombre;
    std::function<void(Runtime<Pantalla>&, EventLoop&)> antes;  // before the redraw
    uint64_t rasterizados;  // during the redraw
    int vistas;             // views built during the redraw
  };
  const std::vector<Caso> casos = {
      {"ocioso", [](Runtime<Pantalla>&, EventLoop&) {}, 0, 0},
      {"texturas nuevas del mismo tamaño",
       [](Runtime<Pantalla>& rt, EventLoop&) {
         // Going 8 pixels wider and back replaces the textures but ends at the size of the cached
         // frame. The cached scene is still good, so it is rasterised into the new target without
         // calling the view.
         const uint32_t w = ventana_de(rt.state).surface->width(), h = ventana_de(rt.state).surface->height();
         ventana_de(rt.state).surface->resize(w + 8, h);
         ventana_de(rt.state).surface->resize(w, h);
       },
       1, 0},
      {"resize", [](Runtime<Pantalla>& rt, EventLoop&) { ventana_de(rt.state).surface->resize(640, 480); }, 1, 1},
      {"pérdida del device",
       [](Runtime<Pantalla>& rt, EventLoop&) { ventana_de(rt.state).surface->soltar_vk_surface(); }, 1, 1},
  };
  for (const Caso& c : casos) {
    ArnesPantalla a;
    Pantalla::vista = [](const ModeloPantalla&) { return caja_roja(); };
    uint64_t r0 = 0, r1 = 0;
    int v0 = 0, v1 = 0;
    std::vector<uint8_t> px0, px1;
    a.en(10ms, [&](Runtime<Pantalla>& rt, EventLoop& bucle) {
      // The case means something only if the redraw could have taken the fast path before the
      // provocation.
      ASSERT_TRUE(redraw::fast_path_possible(ventana_de(rt.state))) << c.nombre;
      px0 = a.superficie()->ultimo_presente();
      r0 = redraw::RASTERIZADOS.load();
      v0 = Pantalla::vistas;
      c.antes(rt, bucle);
      bucle.pedir_redibujo(1);
    });
    // The later step leaves room for more than one turn. After a device loss the requested redraw
    // just marks the rebuild, and the full frame comes after it.
    a.en(30ms, [&](Runtime<Pantalla>&, EventLoop&) {
      px1 = a.superficie()->ultimo_presente();
      r1 = redraw::RASTERIZADOS.load();
      v1 = Pantalla::vistas;
    });
    // The device loss case writes the rebuild's line to stderr; the capture keeps it out of the
    // test's output.
    CapturaStderr silencio;
    ASSERT_TRUE(a.correr()) << c.nombre;
    EXPECT_EQ(r1 - r0, c.rasterizados) << c.nombre;
    EXPECT_EQ(v1 - v0, c.vistas) << c.nombre;
    // A new size gives an image of other dimensions, so there is nothing to compare with. In the
    // other cases the picture must match byte for byte, whichever path drew it.
    if (c.nombre != "resize") {
      ASSERT_FALSE(px0.empty());
      EXPECT_EQ(px0, px1) << c.nombre;
    }
  }
}

// Counts the views built between a provocation and the redraw after it. The message asks for a
// redraw of its own and the step asks for another, yet one view is expected: the scene isn't built
// twice for one change.
TEST(Cuadro, TrasUnMensajeUnRebuildOUnaCacheDeHitsElCuadroEsCompleto) {
  struct Caso {
    std::string nombre;
    std::function<void(Runtime<Pantalla>&, EventLoop&)> provocar;
    int vistas;  // view calls from the provocation through the next redraw
  };
  const std::vector<Caso> casos = {
      {"nada", [](Runtime<Pantalla>&, EventLoop&) {}, 0},
      {"mensaje", [](Runtime<Pantalla>& rt, EventLoop& bucle) { rt.dispatch_model(bucle, Nota{"m"}); }, 1},
      {"rebuild", [](Runtime<Pantalla>& rt, EventLoop& bucle) { rt.rebuild_gpu_after_device_loss(bucle); }, 1},
      {"hit cache",
       [](Runtime<Pantalla>& rt, EventLoop&) {
         // Dropping the cache and building one for hit testing calls the view once, but nothing is
         // encoded for it. The empty passes_encoded is what keeps the redraw off the fast path
         // even though a cache exists, so the view runs again and the total is 2.
         ventana_de(rt.state).invalidar_render();
         input::build_hit_cache(*rt.state);
         EXPECT_EQ(ventana_de(rt.state).passes_encoded, std::nullopt);
         EXPECT_TRUE(ventana_de(rt.state).render_cache);
       },
       2},
  };
  for (const Caso& k : casos) {
    ArnesPantalla a;
    Pantalla::vista = [](const ModeloPantalla&) { return caja_roja(); };
    int antes = 0, despues = 0;
    a.en(10ms, [&](Runtime<Pantalla>& rt, EventLoop& bucle) {
      antes = Pantalla::vistas;
      k.provocar(rt, bucle);
      bucle.pedir_redibujo(1);
    });
    // By this step the redraw asked for at 10 ms has run, so the difference covers both the
    // provocation and the frame.
    a.en(20ms, [&](Runtime<Pantalla>&, EventLoop&) { despues = Pantalla::vistas; });
    ASSERT_TRUE(a.correr()) << k.nombre;
    EXPECT_EQ(despues - antes, k.vistas) << k.nombre;
  }
}

// A glyph run stroked with a negative dash: Cairo refuses the dash, so the
// rasteriser reports an error.
Pantalla::V con_fallo_de_raster() {
  // Loaded on the first call and kept for the rest of the process. Being static, it can be used
  // inside the paint closure without a capture and outlives every scene that refers to it.
  static const tessuri_raster::Blob fuente = [] {
    std::ifstream f("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", std::ios::binary);
    return tessuri_raster::Blob(std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {}));
  }();
  // The red box gives the frame valid content next to the glyph run that fails.
  return raiz(caja(10, 10, 40, 40).fill(ROJO),
              caja(0, 0, 64, 64).paint_with([](tessuri_raster::Scene& s, tessuri_text::Typesetter&,
                                               tessuri_compositor::PaintRect) {
                tessuri_raster::Stroke k;
                k.dash_pattern = {-1, 2};
                const std::vector<tessuri_raster::Glyph> g{{36, 2, 20}};
                s.draw_glyphs(fuente).font_size(12).brush(ROJO).draw(k, g);
              }));
}

// A rasteriser error doesn't stop the frame: it is reported once, the frame is presented and the
// window goes on. Three frames are drawn, for the start, a message and a plain redraw, and each
// gives one warning and one present.
TEST(Cuadro, UnFalloDeRasterAvisaUnaVezPorCuadroYElCuadroSePresenta) {
  ArnesPantalla a;
  Pantalla::vista = [](const ModeloPantalla&) { return con_fallo_de_raster(); };
  std::vector<size_t> presentes;
  CapturaStderr c;
  a.en(10ms, [&](Runtime<Pantalla>& rt, EventLoop& bucle) {
    presentes.push_back(a.superficie()->presentes());
    // No fingerprint is kept after a failed raster. With one, the next redraw could take the
    // spoilt target for a good picture of this scene and present it again.
    EXPECT_FALSE(ventana_de(rt.state).last_scene_fingerprint);
    rt.dispatch_model(bucle, Nota{"otra vez"});
  });
  a.en(20ms, [&](Runtime<Pantalla>& rt, EventLoop& bucle) {
    presentes.push_back(a.superficie()->presentes());
    EXPECT_FALSE(ventana_de(rt.state).last_scene_fingerprint);
    // The rest of the frame ran: its bookkeeping is there.
    EXPECT_TRUE(ventana_de(rt.state).render_cache);
    EXPECT_EQ(ventana_de(rt.state).passes_encoded, std::optional<bool>(false));
    bucle.pedir_redibujo(1);  // nothing changed: the fast path fails quietly, the full frame warns
  });
  a.en(30ms, [&](Runtime<Pantalla>&, EventLoop&) { presentes.push_back(a.superficie()->presentes()); });
  ASSERT_TRUE(a.correr());
  // These warnings begin with "render" and not with the runtime's prefix, so avisos_ui would drop
  // them; they are picked out here.
  std::vector<std::string> avisos;
  for (const auto& l : c.lineas())
    if (l.starts_with("render")) avisos.push_back(l);
  // One warning for each of the three full frames, each of them presented.
  EXPECT_EQ(Pantalla::vistas, 3);
  EXPECT_EQ(avisos, std::vector<std::string>(3, "render error: raster render: invalid value for a dash setting"));
  EXPECT_EQ(presentes, (std::vector<size_t>{1, 2, 3}));
}

// A backdrop blur encodes passes of its own, and a frame with passes can't be repeated by the fast
// path. Every redraw therefore calls the view although the model doesn't change.
TEST(Cuadro, UnBackdropBlurMantieneLosCuadrosCompletos) {
  ArnesPantalla a;
  Pantalla::vista = [](const ModeloPantalla&) {
    return raiz(caja(10, 10, 40, 40).fill(ROJO), caja(0, 0, 64, 64).backdrop_blur(4));
  };
  std::vector<int> vistas;
  for (int i = 1; i <= 3; ++i)
    a.en(i * 10ms, [&](Runtime<Pantalla>& rt, EventLoop& bucle) {
      // Each step reads the count before asking for the next frame, hence 1, 2, 3. The redraw
      // asked for in the last step brings the total to 4 after the run.
      vistas.push_back(Pantalla::vistas);
      EXPECT_EQ(ventana_de(rt.state).passes_encoded, std::optional<bool>(true));
      bucle.pedir_redibujo(1);
    });
  ASSERT_TRUE(a.correr());
  EXPECT_EQ(vistas, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Pantalla::vistas, 4);
}

// The resize keeps the render cache. What sends the next redraw down the full path is the cached
// frame size, which no longer matches the surface.
TEST(Cuadro, UnResizeConservaLaCacheYDibujaCompleto) {
  ArnesPantalla a;
  Pantalla::vista = [](const ModeloPantalla&) { return caja_roja(); };
  int antes = 0;
  a.en(10ms, [&](Runtime<Pantalla>&, EventLoop&) { antes = Pantalla::vistas; });
  a.ventana(20ms, ev::Resized{640, 480});
  // Scripted for the same instant as the resize and after it, so this step sees the state between
  // the event and the frame: the cache still there and the redraw still pending.
  a.en(20ms, [&](Runtime<Pantalla>& rt, EventLoop& bucle) {
    EXPECT_TRUE(ventana_de(rt.state).render_cache);
    EXPECT_TRUE(bucle.hay_redibujos());
  });
  a.en(30ms, [&](Runtime<Pantalla>& rt, EventLoop&) {
    EXPECT_EQ(Pantalla::vistas, antes + 1);
    EXPECT_EQ(ventana_de(rt.state).cached_frame_size, (std::pair<uint32_t, uint32_t>{640, 480}));
  });
  ASSERT_TRUE(a.correr());
}

// The fast path must not rebuild or fall through to a full frame when its acquire reports a loss.
// It sets rebuild_pending and returns, with no warning, no counted failure and no call to the
// view.
TEST(Cuadro, UnaPerdidaEnElCaminoRapidoSoloMarcaElRebuild) {
  ArnesPantalla a;
  Pantalla::vista = [](const ModeloPantalla&) { return caja_roja(); };
  a.en(10ms, [&](Runtime<Pantalla>& rt, EventLoop& bucle) {
    EstadoVentana& st = ventana_de(rt.state);
    ASSERT_TRUE(redraw::fast_path_possible(st));
    st.surface->soltar_vk_surface();  // the next acquire reports a device loss
    CapturaStderr c;
    // Called directly so that the flags can be read before the loop's next turn, where the pending
    // rebuild would clear them.
    redraw::handle_redraw(*rt.state, rt.handle, bucle);
    EXPECT_TRUE(st.rebuild_pending);
    EXPECT_EQ(st.acquire_failures, 0u);
    EXPECT_EQ(avisos_ui(c.lineas()), std::vector<std::string>{});
    EXPECT_EQ(Pantalla::vistas, 1);
  });
  ASSERT_TRUE(a.correr());
}

// The loss is reported outside the loop's thread and must still lead to exactly one rebuild, after
// which frames are presented as usual.
TEST(Rebuild, UnaPerdidaDesdeOtroHiloDaUnRebuildYLuegoPresentaNormal) {
  ArnesPantalla a;
  Pantalla::vista = [](const ModeloPantalla&) { return caja_roja(); };
  size_t superficies = 0;
  CapturaStderr c;
  a.en(10ms, [&](Runtime<Pantalla>& rt, EventLoop& bucle) {
    superficies = a.bucle.ventanas().at(0)->superficies().size();
    // The device is copied into the thread, which therefore doesn't touch the window's state.
    const tessuri_hal::gpu::Device device = ventana_de(rt.state).gpu->device;
    // Joining at once means the loss has already been reported when the message below asks for its
    // frame.
    std::thread([device] { device.lose(tessuri_hal::gpu::DeviceLostReason::Unknown, "prueba"); }).join();
    rt.dispatch_model(bucle, Nota{"tras la pérdida"});  // this frame's present is not presented
  });
  // These redraws give the loop turns to rebuild and then to present from the new stack.
  for (int i = 2; i <= 4; ++i) a.en(i * 10ms, [&](Runtime<Pantalla>&, EventLoop& bucle) { bucle.pedir_redibujo(1); });
  ASSERT_TRUE(a.correr());
  auto l = avisos_ui(c.lineas());
  EXPECT_EQ(std::count(l.begin(), l.end(),
                       "tessuri-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+0 "
                       "secundaria/s)."),
            1);
  // A rebuild makes a new surface on the same window, so the window's list has grown. Presents are
  // read from the current surface, not from the lost one.
  EXPECT_GT(a.bucle.ventanas().at(0)->superficies().size(), superficies);
  EXPECT_GE(a.superficie()->presentes(), 2u);
  // The global mark has to be cleared by the rebuild; left set, it would still report a lost
  // device after the recovery.
  EXPECT_FALSE(tessuri_hal::DEVICE_PERDIDO_GLOBAL.load());
}

// The pause doubles after each failed rebuild: 100, 200 and 400 ms. Starting at 10 ms, the
// attempts fall at 110, 310 and 710 ms, and the fourth succeeds.
TEST(Rebuild, TresRebuildsFallidosEsperanSuPausaConElBucleDormido) {
  ArnesPantalla a;
  Pantalla::vista = [](const ModeloPantalla&) { return caja_roja(); };
  std::vector<Reloj::duration> intentos;
  // The original function is kept by copy, so the fourth attempt can build a real stack after the
  // member has been replaced.
  auto real = a.rt->plataforma->recrear;
  a.rt->plataforma->recrear = [&, real](std::shared_ptr<tessuri_hal::Window> w)
      -> std::expected<std::pair<tessuri_hal::Hal, tessuri_hal::WindowSurface>, tessuri_hal::HalError> {
    // The instant is noted before the outcome is decided, so failed and successful attempts are
    // both in the list.
    intentos.push_back(a.bucle.ahora() - a.bucle.inicio());
    if (intentos.size() <= 3) return std::unexpected(tessuri_hal::HalError::no_adapter());
    return real(std::move(w));
  };
  size_t presentes_antes = 0;
  a.en(10ms, [&](Runtime<Pantalla>& rt, EventLoop& bucle) {
    presentes_antes = a.superficie()->presentes();
    ventana_de(rt.state).surface->soltar_vk_surface();
    bucle.pedir_redibujo(1);
  });
  bool final = false;
  a.en(2s, [&](Runtime<Pantalla>& rt, EventLoop&) {
    final = true;
    EXPECT_FALSE(ventana_de(rt.state).rebuild_pending);
    // A success puts the pause back to its initial value; otherwise the next loss would begin with
    // the long wait reached here.
    EXPECT_EQ(ventana_de(rt.state).espera_reconstruccion, ESPERA_RECONSTRUCCION_INICIAL);
  });
  CapturaStderr c;
  ASSERT_TRUE(a.correr());
  EXPECT_TRUE(final);
  EXPECT_EQ(intentos, (std::vector<Reloj::duration>{10ms, 110ms, 310ms, 710ms}));
  auto l = avisos_ui(c.lineas());
  const std::string fallo =
      "tessuri-ui: rebuild de device tras DeviceLost falló: no GPU adapter available; reintento al próximo frame";
  EXPECT_EQ(std::count(l.begin(), l.end(), fallo), 3);
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l.back(),
            "tessuri-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+0 secundaria/s).");
  // Asleep until each retry: the turns in between waited for its instant.
  const auto esperas = a.bucle.esperas();
  // Each retry instant must appear among the recorded waits. Together with the limit on turns
  // below, this shows the loop sleeping through the pauses and not polling.
  for (auto d : {110ms, 310ms, 710ms})
    EXPECT_NE(std::find(esperas.begin(), esperas.end(), Espera::wait_until(a.bucle.inicio() + d)), esperas.end())
        << d.count();
  EXPECT_LT(a.bucle.vueltas(), 40u);
  EXPECT_GE(a.superficie()->presentes(), 1u);  // the new surface presents
}

// Each simulated loss (every second acquire) leads to one rebuild.
TEST(Rebuild, CadaPerdidaSimuladaDaUnRebuild) {
  // The variable must be set before the process first reads the period, so the test runs in a
  // child. Exit code 77 tells the parent that the period had been read already, and the test is
  // then skipped, not failed.
  auto hijo = en_hijo([] {
    VariableTemporal v("TESSURI_SIMULATE_DEVICE_LOSS", "2");
    // The period is read once per process: an earlier test may have read it.
    if (tessuri_hal::simulacion::PERIOD() != std::optional<uint64_t>(2)) return 77;
    ArnesPantalla a;
    Pantalla::vista = [](const ModeloPantalla&) { return caja_roja(); };
    // The first frame makes one good acquire and each loss is followed by a full frame, so the
    // requested redraws meet acquires 2, 4 and 6, the ones that are lost.
    for (int i = 1; i <= 3; ++i) a.en(i * 10ms, [](Runtime<Pantalla>&, EventLoop& bucle) { bucle.pedir_redibujo(1); });
    return a.correr() ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(hijo.estado));
  if (WEXITSTATUS(hijo.estado) == 77) GTEST_SKIP() << "el período ya estaba leído: correr esta prueba sola";
  EXPECT_EQ(WEXITSTATUS(hijo.estado), 0);
  // The whole list is compared, so three rebuild lines and no other runtime warning are allowed: a
  // simulated loss leaves no trace of a failed acquire.
  auto l = avisos_ui(lineas(hijo.stderr_));
  EXPECT_EQ(l, std::vector<std::string>(
                   3, "tessuri-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+0 "
                      "secundaria/s)."))
      << hijo.stderr_;
}

}  // namespace
}  // namespace tessuri_ui::pruebas
