// The wheel over the scripted source: lines and pixels with their natural
// switches as a scroll handler receives them, Ctrl over a scale handler,
// and deltas that came before the first frame replayed once, summed.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "apoyo/tablero.hpp"
#include "estado_ventana.hpp"
#include "tessuri_entrada/rueda.hpp"

namespace {

using namespace tessuri_ui;
using namespace tessuri_ui::eventloop;
using namespace tessuri_ui::pruebas;
using namespace std::chrono_literals;
using tessuri_compositor::GesturePhase;
using tessuri_compositor::View;

// (100,100) 300×300 scrolls; inside it (150,150) 100×100 also scales.
View<Nota> pantalla(const ModeloPizarra&) {
  std::vector<View<Nota>> dentro;
  // The position is relative to the parent, so this box lies at (150, 150) in the window. The
  // handler gets the pointer relative to the box: (170, 180) arrives as (20, 30).
  dentro.push_back(caja(50, 50, 100, 100).on_scale([](GesturePhase f, float k, float x, float y) {
    return std::optional<Nota>(Nota{fmt::format("escala {} {:.4f} {} {}", int(f), k, x, y)});
  }));
  std::vector<View<Nota>> v;
  v.push_back(caja(100, 100, 300, 300)
                  .on_scroll([](float dx, float dy) {
                    // + 0 writes a negated zero as 0.
                    return std::optional<Nota>(Nota{fmt::format("rueda {} {}", dx + 0.0f, dy + 0.0f)});
                  })
                  .children(std::move(dentro)));
  return raiz(std::move(v));
}

// The wheel policy is shared by the whole process, so it goes back to classic after each test;
// otherwise a natural switch would leak into the next one.
class Rueda : public ::testing::Test {
 protected:
  void TearDown() override { tessuri_entrada::fijar_politica_rueda(false, false); }
};

// The number after @ in the log is the time of the event in ms. The deltas follow the same
// arithmetic as the pure rule, 40 and -60 pixels becoming 2 and 3, but here they have passed
// through the window and the scroll handler.
TEST_F(Rueda, LineasYPixelesConSuInterruptorNatural) {
  struct Caso {
    const char* que;
    bool raton_natural, touchpad_natural;
    float dx, dy;
    bool pixeles;
    const char* esperado;
  };
  const Caso casos[] = {
      {"raton clasico", false, false, 0, -1, false, "rueda 0 1@10"},
      {"raton natural", true, false, 0, -1, false, "rueda 0 -1@10"},
      {"touchpad clasico", false, false, 40, -60, true, "rueda 2 3@10"},
      {"touchpad natural", false, true, 40, -60, true, "rueda -2 -3@10"},
      {"touchpad: el interruptor del raton no lo toca", true, false, 40, -60, true, "rueda 2 3@10"},
  };
  for (const auto& c : casos) {
    tessuri_entrada::fijar_politica_rueda(c.raton_natural, c.touchpad_natural);
    Tablero t;
    Pizarra::vista = pantalla;
    // A wheel event carries no position, so the pointer has to be placed first. (120, 120) is
    // inside the scrolling box and outside the scaling one, which starts at 150.
    t.mover(5ms, 120, 120);
    t.rueda(10ms, c.dx, c.dy, c.pixeles);
    ASSERT_TRUE(t.correr()) << c.que;
    EXPECT_EQ(t.log(), std::vector<std::string>{c.esperado}) << c.que;
  }
}

// Two equal notches go in at 10 and 20 ms with the switch flipped between them at 15 ms. The
// opposite signs in the log show that the policy is not cached when the window starts.
TEST_F(Rueda, ElInterruptorSeLeeEnCadaEvento) {
  Tablero t;
  Pizarra::vista = pantalla;
  t.mover(5ms, 120, 120);
  t.rueda(10ms, 0, -1, false);
  t.en(15ms, [](Runtime<Pizarra>&, EventLoop&) { tessuri_entrada::fijar_politica_rueda(true, false); });
  t.rueda(20ms, 0, -1, false);
  ASSERT_TRUE(t.correr());
  EXPECT_EQ(t.log(), (std::vector<std::string>{"rueda 0 1@10", "rueda 0 -1@20"}));
}

// The factor comes from the converted delta, not the raw line: a line of -1 is dy = +1 and gives
// 1/1.1 = 0.9091, a line of 1 gives 1.1. The 1 after "escala" is the gesture phase as an integer.
// Ctrl over a place with no scale handler still scrolls.
TEST_F(Rueda, CtrlSobreUnManejadorDeEscalaHaceZoomYNoDesplaza) {
  struct Caso {
    const char* que;
    double x, y;
    float dy_linea;
    const char* esperado;
  };
  const Caso casos[] = {
      {"dy = +1: factor 1/1.1", 170, 180, -1, "escala 1 0.9091 20 30@10"},
      {"dy = -1: factor 1.1", 170, 180, 1, "escala 1 1.1000 20 30@10"},
      {"sin manejador de escala debajo: desplaza", 120, 120, -1, "rueda 0 1@10"},
  };
  for (const auto& c : casos) {
    Tablero t;
    Pizarra::vista = pantalla;
    // The key goes down before the wheel turns, so the modifier is already held when the event at
    // 10 ms is handled.
    t.ctrl(1ms, true);
    t.mover(5ms, c.x, c.y);
    t.rueda(10ms, 0, c.dy_linea, false);
    ASSERT_TRUE(t.correr()) << c.que;
    EXPECT_EQ(t.log(), std::vector<std::string>{c.esperado}) << c.que;
  }
}

// Before the first frame there is no layout to find a handler in, so the deltas are kept in
// early_wheel and added up: 0 + 0 + 0.5 across and 1 + 1 + 1 down.
TEST_F(Rueda, TresEventosAntesDelPrimerFotogramaSeReproducenUnaVezSumados) {
  Tablero t;
  Pizarra::vista = pantalla;
  // All at the start: they come in the first turn, before its redraw.
  t.mover(0ms, 120, 120);
  t.rueda(0ms, 0, -1, false);
  t.rueda(0ms, 0, -1, false);
  t.rueda(0ms, 0.5f, -1, false);
  std::optional<std::array<float, 2>> antes;
  // Scheduled after the three notches at the same instant, this runs once they are summed and
  // before the redraw that uses the sum up.
  t.en(0ms, [&](Runtime<Pizarra>& rt, EventLoop&) { antes = ventana_de(rt.state).early_wheel; });
  ASSERT_TRUE(t.correr());
  EXPECT_EQ(antes, (std::array<float, 2>{0.5f, 3}));
  EXPECT_EQ(t.log(), (std::vector<std::string>{"rueda 0.5 3@0"}));
  // The sum must be gone after its replay, or a later frame would scroll by it again.
  EXPECT_FALSE(ventana_de(t.rt->state).early_wheel.has_value());
}

}  // namespace
