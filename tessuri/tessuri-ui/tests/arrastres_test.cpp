// Drags over the scripted source and clock: plain and grab drags with their
// clicks, drop before the end call, drag-hold, the drag cursors, the
// drag-out lines and the end on focus loss.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "apoyo/apoyo.hpp"
#include "apoyo/tablero.hpp"
#include "estado_ventana.hpp"
#include "fantasma.hpp"
#include "tessuri_hal/gpu/superficie_guionada.hpp"
#include <fmt/ranges.h>

namespace {

using namespace tessuri_ui;
using namespace tessuri_ui::eventloop;
using namespace tessuri_ui::pruebas;
using namespace std::chrono_literals;
using tessuri_compositor::DragPhase;
using tessuri_compositor::View;
using B = ev::Boton;

// The end note leaves out the deltas, while moves log theirs, as in "mover 10 0".
std::optional<Nota> nota_de_arrastre(DragPhase f, float dx, float dy) {
  if (f == DragPhase::End) return Nota{"fin"};
  return Nota{fmt::format("mover {} {}", dx, dy)};
}

// (100,100) 100×100 drag source; (500,100) and (700,100) 100×100 drop
// targets "B" and "C" with on_drop and on_drag_hold; the targets show the
// pointer cursor.
View<Nota> objetivos(View<Nota> fuente) {
  std::vector<View<Nota>> v;
  v.push_back(std::move(fuente));
  for (auto [x, n] : {std::pair{500.f, "B"}, std::pair{700.f, "C"}}) {
    std::string nombre = n;
    // Payload and target name both go into the message, so "soltado 7 en B" proves which source
    // value reached which target.
    v.push_back(caja(x, 100, 100, 100)
                    .cursor(1)
                    .on_drop([nombre](uint64_t p) { return std::optional<Nota>(Nota{fmt::format("soltado {} en {}", p, nombre)}); })
                    .on_drag_hold(Nota{"sostener " + nombre}));
  }
  return raiz(std::move(v));
}

// Runs each script on a fresh harness and compares the whole timed log, so an extra, missing or
// reordered message fails the case.
TEST(Arrastres, SimpleGrabYSusClics) {
  struct Paso {
    std::chrono::milliseconds t;
    double x, y;
    int boton;  // 1 press, -1 release, 0 move
  };
  struct Caso {
    const char* que;
    std::function<View<Nota>(const ModeloPizarra&)> vista;
    std::vector<Paso> guion;
    std::vector<std::string> esperado;
  };
  // Has a click handler as well as the drag: its "click" must not appear in the expected logs,
  // even though the button goes down and up.
  auto simple = [](const ModeloPizarra&) {
    return objetivos(caja(100, 100, 100, 100).on_click(Nota{"click"}).draggable(nota_de_arrastre));
  };
  // The same source with or without a payload, since the payload decides when on_click_at fires:
  // at the press without one, at the release with one.
  auto grab = [](bool con_payload) {
    return [con_payload](const ModeloPizarra&) {
      // A press at (150, 160) on this box at (100, 100) gives the local point 50 60 and the size
      // 100 100; later drag calls repeat that grab point.
      auto v = caja(100, 100, 100, 100)
                   .on_click_at([](float x, float y, float w, float h) {
                     return std::optional<Nota>(Nota{fmt::format("en {} {} {} {}", x, y, w, h)});
                   })
                   .draggable_grab([](DragPhase f, float dx, float dy, float gx, float gy) {
                     return std::optional<Nota>(
                         Nota{fmt::format("{} {} {} {} {}", f == DragPhase::End ? "fin" : "agarre", dx, dy, gx, gy)});
                   });
      if (con_payload) v = std::move(v).drag_payload(3);
      return objetivos(std::move(v));
    };
  };
  auto con_payload = [](const ModeloPizarra&) {
    return objetivos(caja(100, 100, 100, 100).draggable(nota_de_arrastre).drag_payload(7));
  };
  // Deltas count from the previous position, not from the press: 150,150 to 160,150 to 170,155
  // logs "10 0" and then "10 5". The repeated 170,155 logs nothing. With a payload, moving 4 px
  // still clicks on release, before the end call, while 7 px does not. End calls of the grab form
  // carry zero deltas and the original grab point.
  const Caso casos[] = {
      {"simple: los deltas de cada movimiento, ningun clic, el fin al soltar", simple,
       {{10ms, 150, 150, 1}, {20ms, 160, 150, 0}, {30ms, 170, 155, 0}, {30ms, 170, 155, 0}, {40ms, 170, 155, -1}},
       {"mover 10 0@20", "mover 10 5@30", "fin@40"}},
      {"grab sin payload: on_click_at al pulsar con el agarre", grab(false),
       {{10ms, 150, 160, 1}, {20ms, 154, 160, 0}, {40ms, 154, 160, -1}},
       {"en 50 60 100 100@10", "agarre 4 0 50 60@20", "fin 0 0 50 60@40"}},
      {"grab con payload: on_click_at al soltar si no se movio mas de 6 px", grab(true),
       {{10ms, 150, 160, 1}, {20ms, 154, 160, 0}, {40ms, 154, 160, -1}},
       {"agarre 4 0 50 60@20", "en 50 60 100 100@40", "fin 0 0 50 60@40"}},
      {"grab con payload movido 7 px: sin on_click_at", grab(true),
       {{10ms, 150, 160, 1}, {20ms, 157, 160, 0}, {40ms, 157, 160, -1}},
       {"agarre 7 0 50 60@20", "fin 0 0 50 60@40"}},
      {"on_drop recibe el payload antes de la llamada final", con_payload,
       {{10ms, 150, 150, 1}, {20ms, 550, 150, 0}, {40ms, 550, 150, -1}},
       {"mover 400 0@20", "soltado 7 en B@40", "fin@40"}},
      {"sin payload no hay on_drop", simple,
       {{10ms, 150, 150, 1}, {20ms, 550, 150, 0}, {40ms, 550, 150, -1}},
       {"mover 400 0@20", "fin@40"}},
  };
  for (const auto& c : casos) {
    Tablero t;
    // Set after the harness exists, because its constructor clears the view.
    Pizarra::vista = c.vista;
    for (const Paso& p : c.guion) {
      // The move comes first at the same time, so the button acts at the step's own position.
      t.mover(p.t, p.x, p.y);
      if (p.boton != 0) t.boton(p.t, B::Left, p.boton > 0);
    }
    ASSERT_TRUE(t.correr()) << c.que;
    EXPECT_EQ(t.log(), c.esperado) << c.que;
  }
}

// The hold is checked when the pointer moves, not by a timer of its own. B is entered at 20 ms, so
// the move at 570 ms is the first to reach 550 ms. C is entered at 800 ms and its last move comes
// 200 ms later, so "sostener C" never appears although the release is at 3000 ms.
TEST(Arrastres, DragHoldUnaVezTrasLos550MsEnUnMovimientoYReiniciadoPorOtroObjetivo) {
  Tablero t;
  Pizarra::vista = [](const ModeloPizarra&) {
    return objetivos(caja(100, 100, 100, 100)
                         .draggable([](DragPhase f, float, float) {
                           // Moves return no message, which leaves the log to the hold, the drop
                           // and the end.
                           return f == DragPhase::End ? std::optional<Nota>(Nota{"fin"}) : std::nullopt;
                         })
                         .drag_payload(1));
  };
  t.mover(10ms, 150, 150);
  t.boton(10ms, B::Left, true);
  t.mover(20ms, 550, 150);   // over B: the timer starts
  t.mover(300ms, 551, 150);  // 280 ms
  t.mover(569ms, 552, 150);  // 549 ms
  t.mover(570ms, 553, 150);  // 550 ms: fires
  t.mover(700ms, 554, 150);  // fired already
  t.mover(800ms, 750, 150);  // over C: restarts
  t.mover(1000ms, 751, 150);
  // The pointer rests over C well past 550 ms: nothing fires.
  t.boton(3000ms, B::Left, false);
  ASSERT_TRUE(t.correr());
  EXPECT_EQ(t.log(), (std::vector<std::string>{"sostener B@570", "soltado 1 en C@3000", "fin@3000"}));
}

// The pointer ends over B (550) or in the gap between the source and B (350). Ctrl takes
// precedence over the target's grabbing cursor. After the release the cursor comes from whatever
// lies under the pointer: B asks for the pointer shape, the gap for nothing.
TEST(Arrastres, CursoresDelArrastreYElDelNodoAlSoltar) {
  struct Caso {
    const char* que;
    bool ctrl;
    double x;  // where the pointer goes and is released
    std::vector<std::string> esperado;
  };
  const Caso casos[] = {
      {"con Ctrl: copia, y al soltar el del nodo", true, 550, {"cursor copy", "cursor pointer"}},
      {"sobre un objetivo: agarrando", false, 550, {"cursor grabbing", "cursor pointer"}},
      {"fuera de objetivos: no-drop, y al soltar el de nada", false, 350, {"cursor no-drop", "cursor default"}},
  };
  for (const auto& c : casos) {
    Tablero t;
    Pizarra::vista = [](const ModeloPizarra&) {
      return objetivos(caja(100, 100, 100, 100).draggable([](DragPhase, float, float) { return std::nullopt; }).drag_payload(1));
    };
    t.mover(10ms, 150, 150);
    t.boton(10ms, B::Left, true);
    if (c.ctrl) t.ctrl(15ms, true);
    t.mover(20ms, c.x, 150);
    // One more pixel over the same area must not record the cursor again: each case expects one
    // line for the drag and one for the release.
    t.mover(25ms, c.x + 1, 150);
    t.boton(40ms, B::Left, false);
    ASSERT_TRUE(t.correr()) << c.que;
    std::vector<std::string> cursores;
    // The record holds other entries too, so just the lines that begin with "cursor " are
    // compared.
    for (const auto& l : t.bucle.registro())
      if (l.rfind("cursor ", 0) == 0) cursores.push_back(l);
    EXPECT_EQ(cursores, c.esperado) << c.que;
  }
}

// This source has drag data but no payload. Crossing a target and leaving the window at x = -20
// must then neither change the cursor nor write the drag-out line, unlike the next test, whose
// source has both.
TEST(Arrastres, SinPayloadElCursorNoCambiaNiSaleDeLaVentana) {
  Tablero t;
  Pizarra::vista = [](const ModeloPizarra&) {
    auto carga = std::make_shared<const tessuri_compositor::CargaArrastre>(
        tessuri_compositor::CargaArrastre{"a", {"/tmp/a"}, 1});
    return objetivos(caja(100, 100, 100, 100).draggable([](DragPhase, float, float) { return std::nullopt; }).drag_data(carga));
  };
  t.mover(10ms, 150, 150);
  t.boton(10ms, B::Left, true);
  t.mover(20ms, 550, 150);
  t.mover(30ms, -20, 150);
  t.boton(40ms, B::Left, false);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(t.correr());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("tessuri: arrastre"), std::string::npos) << err;
  for (const auto& l : t.bucle.registro()) EXPECT_NE(l.rfind("cursor ", 0), 0u) << l;
}

// The pointer leaves twice, at 20 and 40 ms, with a return in between, yet the two lines are
// expected once.
TEST(Arrastres, ElArrastreFueraEscribeSusLineasUnaSolaVez) {
  Tablero t;
  Pizarra::vista = [](const ModeloPizarra&) {
    auto carga = std::make_shared<const tessuri_compositor::CargaArrastre>(
        tessuri_compositor::CargaArrastre{"dos", {"/tmp/a", "/tmp/b"}, 2});
    return objetivos(caja(100, 100, 100, 100)
                         .draggable([](DragPhase, float, float) { return std::nullopt; })
                         .drag_payload(4)
                         .drag_data(carga));
  };
  std::vector<bool> con_datos;
  t.mover(10ms, 150, 150);
  t.boton(10ms, B::Left, true);
  t.mover(20ms, -5, 150);  // out
  // Scripted after the move at the same time, so it sees the state that move left: outside the
  // window, no cursor override, and the data already gone from the drag.
  t.en(20ms, [&](Runtime<Pizarra>& rt, EventLoop&) {
    con_datos.push_back(ventana_de(rt.state).drag->drag_data != nullptr);
    EXPECT_TRUE(ventana_de(rt.state).dragged_out);
    EXPECT_EQ(ventana_de(rt.state).cursor_override, CURSOR_NONE);
  });
  t.mover(30ms, 150, 150);   // in
  t.mover(40ms, 1280, 150);  // out again (x = width counts as out)
  t.boton(50ms, B::Left, false);
  // The release must also clear the outside mark, even though the pointer is still beyond the
  // edge.
  t.en(60ms, [&](Runtime<Pizarra>& rt, EventLoop&) { EXPECT_FALSE(ventana_de(rt.state).dragged_out); });
  testing::internal::CaptureStderr();
  ASSERT_TRUE(t.correr());
  std::string err;
  // Other layers may write to stderr too; lines without this prefix are dropped before comparing.
  for (const std::string& l : tessuri_hal::pruebas::lineas(testing::internal::GetCapturedStderr()))
    if (l.rfind("tessuri: ", 0) == 0) err += l + "\n";
  EXPECT_EQ(err,
            "tessuri: arrastre entregado al compositor — 2 archivo(s)\n"
            "tessuri: …pero no hay puente (¿X11?), se queda adentro\n");
  // Comparing the whole vector also proves that the callback ran exactly once.
  EXPECT_EQ(con_datos, std::vector<bool>{false});
}

TEST(Arrastres, ElFantasmaPintaLaPlacaYLaInsigniaJuntoAlPuntero) {
  Tablero t;
  const tessuri_compositor::CargaArrastre carga{"x", {}, 3};
  Pizarra::vista = [carga](const ModeloPizarra&) {
    std::vector<View<Nota>> v;
    v.push_back(caja(100, 100, 100, 100)
                    .draggable([](DragPhase, float, float) { return std::nullopt; })
                    .drag_data(std::make_shared<const tessuri_compositor::CargaArrastre>(carga)));
    // An opaque black background makes the blended plate colour computable below.
    return raiz(std::move(v)).fill(tessuri_compositor::Color::from_rgba8(0, 0, 0));
  };
  std::vector<uint8_t> px;
  t.mover(10ms, 150, 150);
  t.boton(10ms, B::Left, true);
  t.mover(20ms, 300, 300);
  // The frame is copied at 30 ms, after the move and before the release at 40 ms, while the drag
  // is still on.
  t.en(30ms, [&](Runtime<Pizarra>&, EventLoop&) { px = t.bucle.ventanas().at(0)->superficies().back()->ultimo_presente(); });
  t.boton(40ms, B::Left, false);
  ASSERT_TRUE(t.correr());
  ASSERT_EQ(px.size(), size_t(1280) * 800 * 4);
  const fantasma::Caja c = fantasma::caja(300, 300, fantasma::ancho_contenido(carga), 1280, 800);
  // The ghost sits 14 px right of and below the pointer: 300 + 14 = 314 on both axes.
  ASSERT_EQ(c.x, 314);
  ASSERT_EQ(c.y, 314);
  // (B, G, R) of a pixel, or (R, G, B) flipped back.
  auto rgb = [&](int x, int y) {
    // Rows are 1280 pixels of four bytes: (317, 327) starts at (327 × 1280 + 317) × 4 = 1675508.
    const size_t i = (size_t(y) * 1280 + size_t(x)) * 4;
    return std::array<int, 3>{px[i + 2], px[i + 1], px[i]};
  };
  // Two levels of slack per channel absorb rounding in the blend.
  auto cerca = [](std::array<int, 3> a, std::array<int, 3> b) {
    for (int k = 0; k < 3; ++k)
      if (std::abs(a[k] - b[k]) > 2) return false;
    return true;
  };
  // The plate: (24, 24, 28) at 236/255 over black, left of the label.
  const auto k = 236.0 / 255.0;
  // Over black the blend is a plain scaling: 24 becomes 22 and 28 becomes 26.
  const std::array<int, 3> placa{int(std::lround(24 * k)), int(std::lround(24 * k)), int(std::lround(28 * k))};
  // 317 is 3 px inside the left edge, and 327 is the middle of a plate 26 px high that starts at
  // 314.
  EXPECT_TRUE(cerca(rgb(317, 327), placa)) << fmt::format("{}", rgb(317, 327));
  // The badge: 18 px at the plate's right padding, centred; 3 px into it.
  const int izquierda = int(c.x + c.width - 10 - 18);
  EXPECT_TRUE(cerca(rgb(izquierda + 3, 327), {86, 148, 246})) << fmt::format("{}", rgb(izquierda + 3, 327));
  // Outside the plate: the background.
  EXPECT_TRUE(cerca(rgb(int(c.x + c.width) + 3, 327), {0, 0, 0}));
  // Three pixels under the bottom edge, at y = 343.
  EXPECT_TRUE(cerca(rgb(317, 314 + 26 + 3), {0, 0, 0}));
}

// The drag ends at 30 ms with the pointer over B and a payload in hand, yet no "soltado" is
// logged: losing focus is not a drop. The release at 40 ms finds no drag and adds nothing, so
// "fin" appears once.
TEST(Arrastres, PerderElFocoTerminaElArrastreSinSoltar) {
  Tablero t;
  Pizarra::vista = [](const ModeloPizarra&) {
    return objetivos(caja(100, 100, 100, 100).draggable(nota_de_arrastre).drag_payload(7));
  };
  t.mover(10ms, 150, 150);
  t.boton(10ms, B::Left, true);
  t.mover(20ms, 550, 150);
  t.ventana(30ms, ev::Focused{false});
  t.boton(40ms, B::Left, false);
  ASSERT_TRUE(t.correr());
  EXPECT_EQ(t.log(), (std::vector<std::string>{"mover 400 0@20", "fin@30"}));
}

}  // namespace
