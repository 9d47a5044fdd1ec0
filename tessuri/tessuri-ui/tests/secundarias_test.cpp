// Secondary windows over the scripted source, on the software GPU device:
// opening and closing by key, the input steps, a message's effect on both
// windows, device loss, GPU painters, and the frames presented on each
// window's own (scripted) surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apoyo/apoyo.hpp"
#include "apoyo/arnes_de.hpp"
#include "estado_ventana.hpp"
#include "eventloop/plataforma.hpp"
#include "tessuri_hal/gpu/superficie_guionada.hpp"

namespace {

using namespace tessuri_ui;
using namespace tessuri_ui::eventloop;
using namespace tessuri_ui::pruebas;
using tessuri_layout::motor::Estilo;
using tessuri_layout::motor::length;
namespace gpu = tessuri_hal::gpu;

// For the wheel and the drag's end, a and b carry the two deltas. A drop puts its payload in a,
// converted to float, and clicks leave both at zero.
struct MsgSec {
  int que = 0;  // 1 click, 2 right, 3 middle, 4 wheel, 5 drop, 6 drag end, 7 outside
  float a = 0, b = 0;
};

// The parity of clicks picks the colour of the left half, which makes a model change visible in
// the pixels. The list keeps the message codes in order of arrival.
struct Modelo {
  int clicks = 0;
  std::vector<std::string> vistos;
};

// What the GPU painter was given in one call: the rectangle of its node and the size of the whole
// frame.
struct Pintado {
  tessuri_compositor::PaintRect rect;
  std::pair<uint32_t, uint32_t> tam;
};

Estilo caja(float w, float h) {
  Estilo s;
  s.size = {length(w), length(h)};
  return s;
}

// The channels are fully on or off, so a pixel read back can be compared exactly, with no rounding
// to allow for.
constexpr tessuri_raster::Color ROJO{1, 0, 0, 1}, VERDE{0, 1, 0, 1};

// Key 7: a 200×100 window whose left half is a button, red before the first
// click and green after, and whose right half scrolls and can be dragged
// onto the left half. Key 8 adds a GPU painter on the right half that
// clears the whole frame to blue.
struct AppSec {
  using Model = Modelo;
  using Msg = MsgSec;
  // The view's functions are static, so what they record has to be static too. It outlives a test,
  // and Banco's constructor clears it for the next one.
  static inline std::vector<Pintado> pintados;
  static inline int arrastres = 0;
  static Model init(Handle<MsgSec>&) { return {}; }
  static Model update(Model m, MsgSec msg, Handle<MsgSec>&) {
    if (msg.que == 1) ++m.clicks;
    m.vistos.push_back(std::to_string(msg.que));
    return m;
  }
  // The primary window shows nothing, so the messages in these tests come from the secondary
  // windows or from direct calls.
  static tessuri_compositor::View<MsgSec> view(const Model&) { return {}; }
  static tessuri_compositor::View<MsgSec> view_secondary(const Model& m, uint64_t key) {
    using V = tessuri_compositor::View<MsgSec>;
    // Zero clicks paint it red, one click green.
    V izquierda = V()
                      .style(caja(100, 100))
                      .fill(m.clicks % 2 == 0 ? ROJO : VERDE)
                      .on_click(MsgSec{1})
                      .on_right_click(MsgSec{2})
                      .on_middle_click(MsgSec{3})
                      .on_drop([](uint64_t p) { return std::optional<MsgSec>(MsgSec{5, float(p)}); });
    V derecha = V()
                    .style(caja(100, 100))
                    .on_scroll([](float dx, float dy) { return std::optional<MsgSec>(MsgSec{4, dx, dy}); })
                    .draggable([](tessuri_compositor::DragPhase f, float dx, float dy) -> std::optional<MsgSec> {
                      // Counts each call, moves included, while only the end of the drag yields a
                      // message. A test can therefore tell the number of handler calls from the
                      // number of messages.
                      ++arrastres;
                      if (f == tessuri_compositor::DragPhase::End) return MsgSec{6, dx, dy};
                      return std::nullopt;
                    })
                    .drag_payload(42);
    // Key 7 goes without a painter, so the two keys compare the same layout with and without GPU
    // work of its own.
    if (key == 8) {
      derecha = std::move(derecha).gpu_painter(std::make_shared<const tessuri_compositor::GpuPainter::element_type>(
          [](gpu::Device&, gpu::Queue&, gpu::CommandEncoder& enc, const gpu::TextureView& vista,
             tessuri_compositor::PaintRect r, std::pair<uint32_t, uint32_t> tam) {
            // Recorded outside the model, since the painter runs during drawing and sends no
            // message.
            pintados.push_back({r, tam});
            const gpu::RenderPassColorAttachment adjunto{vista, {gpu::LoadOp::Clear, {0, 0, 1, 1}}};
            enc.begin_render_pass({"azul", std::span(&adjunto, 1)});
          }));
    }
    std::vector<V> hijos;
    hijos.push_back(std::move(izquierda));
    hijos.push_back(std::move(derecha));
    return V().style(caja(200, 100)).children(std::move(hijos));
  }
};
static_assert(App<AppSec>);

// The test bench: the shared harness running AppSec, with access to the scripted surfaces. Windows
// are numbered here from 1 in order of creation, so 1 is the primary and 2 the first secondary.
struct Banco : ArnesDe<AppSec> {
  Banco() {
    AppSec::pintados.clear();
    AppSec::arrastres = 0;
  }
  // A window gains a surface each time one is made again for it, and the last is the one in use. A
  // closed window leaves a null entry in the list, so this may be called only while the window is
  // open.
  std::shared_ptr<gpu::SuperficieGuionada> superficie(size_t ventana) const {
    return bucle.ventanas().at(ventana - 1)->superficies().back();
  }
  // (B, G, R) of the last frame presented in that window, at (x, y).
  std::array<int, 3> pixel(size_t ventana, uint32_t x, uint32_t y) const {
    auto s = superficie(ventana);
    const auto bytes = s->ultimo_presente();
    const uint32_t ancho = s->configuraciones().back().width;
    // Rows are packed with no padding, at four bytes a pixel. In a 200-wide frame (50, 50) starts
    // at (50 × 200 + 50) × 4 = 40200.
    const size_t i = (size_t(y) * ancho + x) * 4;
    return {bytes.at(i), bytes.at(i + 1), bytes.at(i + 2)};
  }
  // Counts on the newest surface alone. A test that goes through a rebuild has to hold on to the
  // old surface to read its count.
  size_t presentes(size_t ventana) const { return superficie(ventana)->presentes(); }
};

// Blue comes first in the frame's bytes, so red reads as 0, 0, 255.
const std::array<int, 3> BGR_ROJO{0, 0, 255}, BGR_VERDE{0, 255, 0}, BGR_AZUL{255, 0, 0};

ev::MouseInput boton(ev::Boton b, bool pulsado) { return ev::MouseInput{0, pulsado, b}; }

// Keys in the order of the runtime's list, which is also what the index passed to
// handle_secondary_event refers to.
std::vector<uint64_t> claves(const Runtime<AppSec>& rt) {
  std::vector<uint64_t> r;
  for (const auto& s : secundarias_de(rt)) r.push_back(s.key);
  return r;
}

// Opening key 7 again makes no second window: the first keeps its title and size and gets the
// focus, once. Closing the unknown key 9 changes nothing. The requests take effect after the
// callback that makes them, so each step reads the result of the one before: {7}, {7}, then an
// empty list.
TEST(Secundarias, AbrirCerrarPorClave) {
  Banco b;
  std::vector<std::vector<uint64_t>> pasos;
  b.en(1ms, [](Runtime<AppSec>& rt, EventLoop&) {
    rt.handle.abrir_ventana(7, "uno", 200, 100);
    rt.handle.abrir_ventana(7, "dos", 300, 300);
  });
  b.en(5ms, [&](Runtime<AppSec>& rt, EventLoop&) {
    pasos.push_back(claves(rt));
    rt.handle.cerrar_ventana(9);
  });
  b.en(10ms, [&](Runtime<AppSec>& rt, EventLoop&) {
    pasos.push_back(claves(rt));
    rt.handle.cerrar_ventana(7);
  });
  b.en(15ms, [&](Runtime<AppSec>& rt, EventLoop&) { pasos.push_back(claves(rt)); });
  ASSERT_TRUE(b.correr());
  const std::vector<std::vector<uint64_t>> esperados = {{7}, {7}, {}};
  EXPECT_EQ(pasos, esperados);
  const auto reg = b.bucle.registro();
  std::vector<std::string> ventanas;
  for (const auto& l : reg)
    if (l.rfind("ventana ", 0) == 0) ventanas.push_back(l);
  const std::vector<std::string> esperadas = {"ventana \"tessuri\" 1280x800 oculta", "ventana \"uno\" 200x100 visible"};
  EXPECT_EQ(ventanas, esperadas);
  EXPECT_EQ(std::count(reg.begin(), reg.end(), "focus"), 1);
  ASSERT_EQ(b.bucle.ventanas().size(), 2u);
  // The closed window's slot stays as a null pointer, so the positions of the other windows do not
  // shift.
  EXPECT_EQ(b.bucle.ventanas()[1], nullptr) << "the closed window is released";
}

// The first attempt fails at the window and the second, with a window made, at its surface. Both
// must leave the list empty and write a line with the cause.
TEST(Secundarias, FallosAlAbrirSeAvisanYNoCambianLaLista) {
  Banco b;
  // A starting value of 9 can't pass for the expected 0 if one of the later steps never runs.
  size_t tras_ventana = 9, tras_surface = 9;
  b.en(1ms, [&](Runtime<AppSec>& rt, EventLoop&) {
    b.bucle.fallar_ventana("sin pantalla");
    rt.handle.abrir_ventana(7, "uno", 200, 100);
  });
  b.en(5ms, [&](Runtime<AppSec>& rt, EventLoop&) {
    tras_ventana = secundarias_de(rt).size();
    // Replaced once the primary window is already up, so the failure falls on the secondary
    // window's surface.
    rt.plataforma->crear_surface = [](const tessuri_hal::Hal&, std::shared_ptr<tessuri_hal::Window>) {
      return std::expected<tessuri_hal::WindowSurface, tessuri_hal::HalError>(
          std::unexpected(tessuri_hal::HalError::create_surface("no hay")));
    };
    rt.handle.abrir_ventana(7, "uno", 200, 100);
  });
  b.en(10ms, [&](Runtime<AppSec>& rt, EventLoop&) { tras_surface = secundarias_de(rt).size(); });
  // The capture has to start before the loop runs, because both messages are written while it
  // runs.
  tessuri_hal::pruebas::CapturaStderr c;
  ASSERT_TRUE(b.correr());
  const auto lineas = c.lineas();
  EXPECT_EQ(tras_ventana, 0u);
  EXPECT_EQ(tras_surface, 0u);
  EXPECT_NE(std::find(lineas.begin(), lineas.end(), "open_window: no pude crear la ventana: sin pantalla"),
            lineas.end());
  EXPECT_NE(std::find(lineas.begin(), lineas.end(),
                      "open_window: no pude crear la surface: create_surface failed: no hay"),
            lineas.end());
}

// A message from the secondary window changes the model they share. The primary loses its cached
// render and is asked to redraw, while the secondary is drawn and presented before the event call
// returns.
TEST(Secundarias, UnMensajeDeLaSecundariaTiraElCacheDelPrimarioYRedibujaAmbas) {
  Banco b;
  b.en(1ms, [](Runtime<AppSec>& rt, EventLoop&) { rt.handle.abrir_ventana(7, "uno", 200, 100); });
  std::array<int, 3> antes{}, despues{};
  size_t presentes_antes = 0, presentes_despues = 0;
  bool cache_primario = true;
  std::vector<uint64_t> redibujos;
  int clicks = 0;
  b.en(5ms, [&](Runtime<AppSec>& rt, EventLoop& bucle) {
    antes = b.pixel(2, 50, 50);
    presentes_antes = b.presentes(2);
    // Puts a cache in place, so that finding none after the click means the message removed it.
    ventana_de(rt.state).render_cache.emplace();
    // The 0 is the place in the list of secondary windows, not a window number. The pointer moves
    // first because a button event carries no position.
    rt.handle_secondary_event(bucle, 0, ev::CursorMoved{0, 50, 50});
    rt.handle_secondary_event(bucle, 0, boton(ev::Boton::Left, true));
    clicks = rt.state->model->clicks;
    cache_primario = ventana_de(rt.state).render_cache.has_value();
    // Only window 1 is in the list of requests: the secondary needs none, having been drawn
    // already, as its count going up by one shows.
    redibujos = bucle.tomar_redibujos();
    presentes_despues = b.presentes(2);
    despues = b.pixel(2, 50, 50);
    rt.handle_secondary_event(bucle, 0, boton(ev::Boton::Left, false));
  });
  ASSERT_TRUE(b.correr());
  EXPECT_EQ(antes, BGR_ROJO);
  EXPECT_EQ(clicks, 1) << "the click goes at the press";
  EXPECT_FALSE(cache_primario);
  EXPECT_EQ(redibujos, std::vector<uint64_t>{1});
  EXPECT_EQ(presentes_despues, presentes_antes + 1);
  EXPECT_EQ(despues, BGR_VERDE);
}

// Each row must send no message, present no frame and ask for no redraw. The view does register
// handlers for the right and middle buttons, but a secondary window sends nothing for them. The
// last row clicks at x = 250, past the 200-wide content.
TEST(Secundarias, LoQueNoHaceNada) {
  struct Caso {
    const char* que;
    bool sin_cache;
    std::vector<EventoVentana> eventos;
  };
  const std::vector<Caso> casos = {
      {"rueda antes del primer cuadro", true, {ev::CursorMoved{0, 150, 50}, ev::MouseWheel{0, 0, 3, false}}},
      {"click antes del primer cuadro",
       true,
       {ev::CursorMoved{0, 50, 50}, boton(ev::Boton::Left, true), boton(ev::Boton::Left, false)}},
      {"botón derecho",
       false,
       {ev::CursorMoved{0, 50, 50}, boton(ev::Boton::Right, true), boton(ev::Boton::Right, false)}},
      {"botón del medio",
       false,
       {ev::CursorMoved{0, 50, 50}, boton(ev::Boton::Middle, true), boton(ev::Boton::Middle, false)}},
      {"click fuera de todo", false, {ev::CursorMoved{0, 250, 50}, boton(ev::Boton::Left, true)}},
  };
  for (const Caso& c : casos) {
    Banco b;
    b.en(1ms, [](Runtime<AppSec>& rt, EventLoop&) { rt.handle.abrir_ventana(7, "uno", 200, 100); });
    size_t antes = 0, despues = 0;
    std::vector<std::string> vistos{"?"};
    // The markers "?" and 99 fail the comparison if the callback at 5 ms never runs.
    std::vector<uint64_t> redibujos{99};
    b.en(5ms, [&](Runtime<AppSec>& rt, EventLoop& bucle) {
      // The opening step has already drawn a frame, so dropping its cache brings back the state
      // before the first one. Without a cached layout there is nothing to look up a handler in.
      if (c.sin_cache) secundarias_de(rt)[0].render_cache.reset();
      antes = b.presentes(2);
      for (const auto& e : c.eventos) rt.handle_secondary_event(bucle, 0, e);
      despues = b.presentes(2);
      vistos = rt.state->model->vistos;
      redibujos = bucle.tomar_redibujos();
    });
    ASSERT_TRUE(b.correr()) << c.que;
    EXPECT_EQ(vistos, std::vector<std::string>{}) << c.que;
    EXPECT_EQ(despues, antes) << c.que;
    EXPECT_EQ(redibujos, std::vector<uint64_t>{}) << c.que;
  }
}

// The pointer presses on the right half, moves twice and is released at (40, 40), over the left
// half. The drop message goes to the target before the source's end message, so the list reads 5
// and then 6, after the wheel's 4.
TEST(Secundarias, RuedaYArrastreConSoltarSobreElDestino) {
  Banco b;
  b.en(1ms, [](Runtime<AppSec>& rt, EventLoop&) { rt.handle.abrir_ventana(7, "uno", 200, 100); });
  std::vector<std::string> vistos;
  bool arrastrando = false, sin_arrastre = false;
  b.en(5ms, [&](Runtime<AppSec>& rt, EventLoop& bucle) {
    rt.handle_secondary_event(bucle, 0, ev::CursorMoved{0, 150, 50});
    rt.handle_secondary_event(bucle, 0, ev::MouseWheel{0, 0, 3, false});
    rt.handle_secondary_event(bucle, 0, boton(ev::Boton::Left, true));
    arrastrando = secundarias_de(rt)[0].drag.has_value();
    rt.handle_secondary_event(bucle, 0, ev::CursorMoved{0, 100, 50});
    rt.handle_secondary_event(bucle, 0, ev::CursorMoved{0, 40, 40});
    rt.handle_secondary_event(bucle, 0, boton(ev::Boton::Left, false));
    sin_arrastre = !secundarias_de(rt)[0].drag.has_value();
    vistos = rt.state->model->vistos;
  });
  ASSERT_TRUE(b.correr());
  EXPECT_TRUE(arrastrando);
  EXPECT_TRUE(sin_arrastre);
  // The wheel, the drop on the left half with the payload, the drag's end.
  EXPECT_EQ(vistos, (std::vector<std::string>{"4", "5", "6"}));
  // The moves reach the drag handler without giving a message, so this count is the only trace of
  // them.
  EXPECT_EQ(AppSec::arrastres, 3) << "two moves and the end";
}

// A secondary window does not rebuild the GPU device itself. It marks the rebuild as pending in
// the primary's state and asks both windows to redraw, itself first.
TEST(Secundarias, PerdidaDelDeviceEnLaSecundariaPideElRebuildDelPrimario) {
  Banco b;
  b.en(1ms, [](Runtime<AppSec>& rt, EventLoop&) { rt.handle.abrir_ventana(7, "uno", 200, 100); });
  bool pendiente = false;
  std::vector<uint64_t> redibujos;
  size_t antes = 0, despues = 0;
  b.en(5ms, [&](Runtime<AppSec>& rt, EventLoop& bucle) {
    auto sup = b.superficie(2);
    sup->encolar_adquisicion(gpu::SurfaceStatus::Lost);
    // With two losses queued, a second attempt to acquire a frame would fail like the first.
    sup->encolar_adquisicion(gpu::SurfaceStatus::Lost);
    antes = b.presentes(2);
    rt.handle_secondary_event(bucle, 0, ev::RedrawRequested{});
    despues = b.presentes(2);
    pendiente = ventana_de(rt.state).rebuild_pending;
    redibujos = bucle.tomar_redibujos();
    // Cleared by hand so that the rest of the run does not go into a rebuild; this test is about
    // the request alone.
    ventana_de(rt.state).rebuild_pending = false;
  });
  ASSERT_TRUE(b.correr());
  EXPECT_TRUE(pendiente);
  EXPECT_EQ(redibujos, (std::vector<uint64_t>{2, 1}));
  EXPECT_EQ(despues, antes);
}

// A timeout is treated as passing: the same window is asked to redraw, nothing goes to stderr and
// no rebuild is marked.
TEST(Secundarias, AcquireQueVenceSoloPideOtroRedibujoSinAvisar) {
  Banco b;
  b.en(1ms, [](Runtime<AppSec>& rt, EventLoop&) { rt.handle.abrir_ventana(7, "uno", 200, 100); });
  std::vector<uint64_t> redibujos;
  std::string avisos = "?";
  bool pendiente = true;
  b.en(5ms, [&](Runtime<AppSec>& rt, EventLoop& bucle) {
    b.superficie(2)->encolar_adquisicion(gpu::SurfaceStatus::Timeout);
    // The capture lives inside the callback, so the text is what this one event wrote and nothing
    // from the start or the end of the run.
    tessuri_hal::pruebas::CapturaStderr c;
    rt.handle_secondary_event(bucle, 0, ev::RedrawRequested{});
    avisos = c.texto();
    redibujos = bucle.tomar_redibujos();
    pendiente = ventana_de(rt.state).rebuild_pending;
  });
  ASSERT_TRUE(b.correr());
  EXPECT_EQ(redibujos, std::vector<uint64_t>{2});
  EXPECT_EQ(avisos, "");
  EXPECT_FALSE(pendiente);
}

// Both windows have the same layout, and the painter belongs to the second one, window 3. It must
// run once, with the right half as its rectangle (100, 0, 100, 100) and the full 200×100 as the
// frame's size.
TEST(Secundarias, ElPintorGpuCorreConSuRectanguloYSinPintorNoHayNadaQueEnviar) {
  Banco b;
  b.en(1ms, [](Runtime<AppSec>& rt, EventLoop&) {
    rt.handle.abrir_ventana(7, "sin pintor", 200, 100);
    rt.handle.abrir_ventana(8, "con pintor", 200, 100);
  });
  std::array<int, 3> sin{}, con{};
  b.en(5ms, [&](Runtime<AppSec>&, EventLoop&) {
    // The sample point lies in the right half, where neither window paints anything except for the
    // GPU painter.
    sin = b.pixel(2, 150, 50);
    con = b.pixel(3, 150, 50);
  });
  ASSERT_TRUE(b.correr());
  ASSERT_EQ(AppSec::pintados.size(), 1u);
  EXPECT_EQ(AppSec::pintados[0].rect, (tessuri_compositor::PaintRect{100, 0, 100, 100}));
  EXPECT_EQ(AppSec::pintados[0].tam, (std::pair<uint32_t, uint32_t>{200, 100}));
  EXPECT_EQ(con, BGR_AZUL) << "the painter's pass was submitted before the present";
  EXPECT_EQ(sin, (std::array<int, 3>{0, 0, 0})) << "the base colour where nothing is painted";
}

// The list of secondary windows is empty, so index 5 names none. The message must still reach the
// model and the primary be asked to redraw; just the drawing of the secondary falls away.
TEST(Secundarias, DespacharConIndiceFueraDeRangoAplicaElMensaje) {
  Banco b;
  std::vector<std::string> vistos;
  std::vector<uint64_t> redibujos;
  b.en(5ms, [&](Runtime<AppSec>& rt, EventLoop& bucle) {
    // Takes out the requests left over from the start, so the later reading holds only those of
    // the dispatch.
    bucle.tomar_redibujos();
    rt.dispatch_and_render_secondary(bucle, 5, MsgSec{1});
    vistos = rt.state->model->vistos;
    redibujos = bucle.tomar_redibujos();
  });
  ASSERT_TRUE(b.correr());
  EXPECT_EQ(vistos, std::vector<std::string>{"1"});
  EXPECT_EQ(redibujos, std::vector<uint64_t>{1});
}

// Suspending empties the list and also releases the window object, which leaves a null entry in
// its slot.
TEST(Secundarias, SuspenderSueltaLasVentanas) {
  Banco b;
  b.en(1ms, [](Runtime<AppSec>& rt, EventLoop&) { rt.handle.abrir_ventana(7, "uno", 200, 100); });
  b.bucle.en(5ms, EvSuspender{});
  size_t tras = 9;
  b.en(6ms, [&](Runtime<AppSec>& rt, EventLoop&) { tras = secundarias_de(rt).size(); });
  ASSERT_TRUE(b.correr());
  EXPECT_EQ(tras, 0u);
  EXPECT_EQ(b.bucle.ventanas().at(1), nullptr);
}

// Counts the lines that report a rebuilt GPU stack, looking on from one character past each find.
size_t reconstrucciones(const std::string& err) {
  size_t n = 0;
  for (size_t i = err.find("tessuri-ui: stack GPU reconstruido"); i != std::string::npos;
       i = err.find("tessuri-ui: stack GPU reconstruido", i + 1))
    ++n;
  return n;
}

// The loss is seen on window 2, but the rebuild waits for the primary's turn: one more frame is
// presented on its old surface, then a single rebuild makes the surfaces of both windows again.
TEST(Secundarias, UnaPerdidaVistaPrimeroEnLaSecundariaDaUnSoloRebuildTrasElCuadroDelPrimario) {
  Banco b;
  b.en(1ms, [](Runtime<AppSec>& rt, EventLoop&) { rt.handle.abrir_ventana(7, "uno", 200, 100); });
  std::shared_ptr<gpu::SuperficieGuionada> primaria;
  size_t presentes_primaria = 0;
  b.en(5ms, [&](Runtime<AppSec>& rt, EventLoop& bucle) {
    // Kept from before the rebuild, since afterwards superficie(1) would return the new surface
    // with a count of its own.
    primaria = b.superficie(1);
    presentes_primaria = primaria->presentes();
    auto sup = b.superficie(2);
    sup->encolar_adquisicion(gpu::SurfaceStatus::Lost);
    sup->encolar_adquisicion(gpu::SurfaceStatus::Lost);
    rt.handle_secondary_event(bucle, 0, ev::RedrawRequested{});
  });
  size_t superficies_primaria = 0, superficies_secundaria = 0;
  bool pendiente = true;
  b.en(50ms, [&](Runtime<AppSec>& rt, EventLoop&) {
    superficies_primaria = b.bucle.ventanas()[0]->superficies().size();
    superficies_secundaria = b.bucle.ventanas()[1]->superficies().size();
    pendiente = ventana_de(rt.state).rebuild_pending;
  });
  tessuri_hal::pruebas::CapturaStderr c;
  ASSERT_TRUE(b.correr());
  const std::string err = c.texto();
  EXPECT_EQ(reconstrucciones(err), 1u) << err;
  EXPECT_EQ(primaria->presentes(), presentes_primaria + 1) << "the primary's frame comes before the rebuild";
  EXPECT_GT(superficies_primaria, 1u) << "the primary surface is made again";
  // One surface from opening the window and one from the rebuild; a third would mean a second
  // rebuild.
  EXPECT_EQ(superficies_secundaria, 2u) << "the secondary surface is made again on the new device";
  EXPECT_FALSE(pendiente);
}

// The secondary's surface can't be made again, so the window goes on reporting the loss after a
// rebuild that otherwise worked. Were the wait reset by each such rebuild, they would follow back
// to back; instead it grows from 200 ms to 400 ms.
TEST(Secundarias, UnaSecundariaSinSurfaceNuevaHaceCrecerLaEsperaEnVezDeReiniciarla) {
  Banco b;
  b.en(1ms, [](Runtime<AppSec>& rt, EventLoop&) { rt.handle.abrir_ventana(7, "uno", 200, 100); });
  b.en(5ms, [&](Runtime<AppSec>& rt, EventLoop& bucle) {
    // Replaced after the window is open, so it has an old surface to be left on when the new one
    // fails.
    rt.plataforma->crear_surface = [](const tessuri_hal::Hal&, std::shared_ptr<tessuri_hal::Window>) {
      return std::expected<tessuri_hal::WindowSurface, tessuri_hal::HalError>(
          std::unexpected(tessuri_hal::HalError::create_surface("sin surface")));
    };
    // The window left on its old surface goes on reporting the loss.
    auto sup = b.superficie(2);
    // Eight losses are more than a single redraw needs, so the later redraws find the surface
    // still lost.
    for (int i = 0; i < 8; ++i) sup->encolar_adquisicion(gpu::SurfaceStatus::Lost);
    rt.handle_secondary_event(bucle, 0, ev::RedrawRequested{});
  });
  std::chrono::milliseconds espera_50{}, espera_300{};
  tessuri_hal::pruebas::CapturaStderr c;
  b.en(50ms, [&](Runtime<AppSec>& rt, EventLoop& bucle) {
    espera_50 = ventana_de(rt.state).espera_reconstruccion;
    // A new report of the loss during the wait must not bring the next rebuild forward. The count
    // of two at the end checks this.
    rt.handle_secondary_event(bucle, 0, ev::RedrawRequested{});
  });
  // By now the 200 ms have passed and the second rebuild has run. Its failure on the secondary
  // surface has doubled the wait to 400 ms, so a third is not yet due.
  b.en(300ms, [&](Runtime<AppSec>& rt, EventLoop&) { espera_300 = ventana_de(rt.state).espera_reconstruccion; });
  ASSERT_TRUE(b.correr());
  const std::string err = c.texto();
  const size_t i = err.find("tessuri-ui: no se pudo rehacer la surface de una ventana secundaria tras DeviceLost: "
                            "create_surface failed: sin surface");
  EXPECT_NE(i, std::string::npos) << err;
  EXPECT_EQ(espera_50, std::chrono::milliseconds(200));
  EXPECT_EQ(reconstrucciones(err), 2u) << "one at once, one after the back-off; none back to back\n" << err;
  EXPECT_EQ(espera_300, std::chrono::milliseconds(400));
}

}  // namespace
