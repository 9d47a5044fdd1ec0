// Pointer buttons over the scripted source and clock: clicks at the
// release, screen-rectangle, right and middle clicks, double taps with and
// without held clicks, long presses, and cancellation by movement.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "apoyo/tablero.hpp"
#include "estado_ventana.hpp"

namespace {

using namespace tessuri_ui;
using namespace tessuri_ui::eventloop;
using namespace tessuri_ui::pruebas;
using namespace std::chrono_literals;
using tessuri_compositor::View;
using B = ev::Boton;

// The screen of these tests, 1280 × 800:
//   (100,100) 200×50  on_click "click"
//   (400,100) 200×50  on_click_screen "pantalla l t w h"
//   (700,100) 100×50  on_right_click "derecho", on_middle_click "medio"
//   (100,200) 200×50  on_click "click", on_double_tap "doble", holds clicks
//   (400,200) 200×50  on_click "click", on_double_tap "doble"
//   (100,300) 200×50  on_long_press "largo"
View<Nota> pantalla(const ModeloPizarra&) {
  // Ignores the model, so the targets stay the same after every message and a case depends on its
  // script alone.
  std::vector<View<Nota>> v;
  v.push_back(caja(100, 100, 200, 50).on_click(Nota{"click"}));
  // Writes the rectangle it receives into the message, so the log shows the node's position and
  // size: "pantalla 400 100 200 50", not the pointer's place.
  v.push_back(caja(400, 100, 200, 50).on_click_screen([](float l, float t, float w, float h) {
    return std::optional<Nota>(Nota{fmt::format("pantalla {} {} {} {}", l, t, w, h)});
  }));
  v.push_back(caja(700, 100, 100, 50).on_right_click(Nota{"derecho"}).on_middle_click(Nota{"medio"}));
  // Same messages as the next box but with the click held back: here a single tap at 10 ms gives
  // its click at 410, there at the release, at 40.
  v.push_back(caja(100, 200, 200, 50).on_click(Nota{"click"}).on_double_tap(Nota{"doble"}).double_tap_holds_click());
  v.push_back(caja(400, 200, 200, 50).on_click(Nota{"click"}).on_double_tap(Nota{"doble"}));
  v.push_back(caja(100, 300, 200, 50).on_long_press(Nota{"largo"}));
  return raiz(std::move(v));
}

// One scripted input. Mover uses x and y; Pulsar and Soltar use just the button and act wherever
// the last move left the pointer.
struct Paso {
  std::chrono::milliseconds t;
  enum Que { Mover, Pulsar, Soltar } que;
  double x = 0, y = 0;
  B boton = B::Left;
};

// Each log entry is the message and the millisecond it arrived, so a case checks when a message is
// sent as well as which one.
TEST(Botones, ClicsToquesYPulsacionesLargasPorElGuion) {
  struct Caso {
    const char* que;
    std::vector<Paso> guion;
    std::vector<std::string> esperado;
  };
  // A left tap lasting 30 ms: with t = 10 it presses at 10 and releases at 40, which is why plain
  // clicks are expected at 40.
  auto tap = [](int t, double x, double y) {
    return std::vector<Paso>{{std::chrono::milliseconds(t), Paso::Mover, x, y},
                             {std::chrono::milliseconds(t), Paso::Pulsar},
                             {std::chrono::milliseconds(t + 30), Paso::Soltar}};
  };
  // Joins taps into one script without shifting them; times are absolute, so each tap brings its
  // own start.
  auto junto = [](std::vector<std::vector<Paso>> partes) {
    std::vector<Paso> r;
    for (auto& p : partes) r.insert(r.end(), p.begin(), p.end());
    return r;
  };
  using P = Paso;
  // Movement limits are tested from both sides: a click survives 6 px and is lost at 7, while a
  // long press survives 7 px and is lost at 9. Timers count from the press: a held click pressed
  // at 10 comes at 410, a long press at 510. In the 17 px case the move drops the first click, and
  // the second tap, pressed at 100, gives its own at 500. Without holding, the double message
  // comes at the second press, between the two clicks: 40, 200, 230. A third tap at 190 opens a
  // new sequence, so it adds a click but no second double.
  const Caso casos[] = {
      {"clic rapido: nada al pulsar, el mensaje al soltar", tap(10, 150, 120), {"click@40"}},
      {"pulsar, mover 7 px, soltar: sin clic",
       {{10ms, P::Mover, 150, 120}, {10ms, P::Pulsar}, {20ms, P::Mover, 157, 120}, {40ms, P::Soltar}},
       {}},
      {"mover 6 px justos no lo descarta",
       {{10ms, P::Mover, 150, 120}, {10ms, P::Pulsar}, {20ms, P::Mover, 156, 120}, {40ms, P::Soltar}},
       {"click@40"}},
      {"on_click_screen recibe el rectangulo del nodo", tap(10, 450, 130), {"pantalla 400 100 200 50@40"}},
      {"clic derecho al soltar",
       {{10ms, P::Mover, 720, 120}, {10ms, P::Pulsar, 0, 0, B::Right}, {60ms, P::Soltar, 0, 0, B::Right}},
       {"derecho@60"}},
      {"clic derecho movido 7 px: descartado",
       {{10ms, P::Mover, 720, 120}, {10ms, P::Pulsar, 0, 0, B::Right}, {20ms, P::Mover, 727, 120},
        {60ms, P::Soltar, 0, 0, B::Right}},
       {}},
      {"clic central al pulsar",
       {{10ms, P::Mover, 720, 120}, {10ms, P::Pulsar, 0, 0, B::Middle}, {60ms, P::Soltar, 0, 0, B::Middle}},
       {"medio@10"}},
      {"toque sobre un objetivo que retiene: el temporizador lo manda 400 ms tras pulsar", tap(10, 150, 220),
       {"click@410"}},
      {"doble toque que retiene: el mensaje doble y ningun clic", junto({tap(10, 150, 220), tap(200, 160, 225)}),
       {"doble@200"}},
      {"segundo toque pasados 400 ms: otra secuencia", junto({tap(10, 150, 220), tap(500, 150, 220)}),
       {"click@410", "click@900"}},
      {"segundo toque a 17 px: otra secuencia, y mover 17 px descarto el primer clic",
       junto({tap(10, 150, 220), tap(100, 167, 220)}), {"click@500"}},
      {"doble toque sin retener: clic, doble, clic", junto({tap(10, 450, 220), tap(200, 450, 220)}),
       {"click@40", "doble@200", "click@230"}},
      {"tres toques rapidos: el tercero empieza otra secuencia",
       junto({tap(10, 450, 220), tap(100, 450, 220), tap(190, 450, 220)}),
       {"click@40", "doble@100", "click@130", "click@220"}},
      {"pulsacion larga a los 500 ms", {{10ms, P::Mover, 150, 320}, {10ms, P::Pulsar}, {900ms, P::Soltar}},
       {"largo@510"}},
      {"pulsacion larga movida 7 px: sigue",
       {{10ms, P::Mover, 150, 320}, {10ms, P::Pulsar}, {100ms, P::Mover, 157, 320}, {900ms, P::Soltar}},
       {"largo@510"}},
      {"pulsacion larga movida 9 px: cancelada",
       {{10ms, P::Mover, 150, 320}, {10ms, P::Pulsar}, {100ms, P::Mover, 159, 320}, {900ms, P::Soltar}},
       {}},
      {"soltar antes de los 500 ms la desarma", {{10ms, P::Mover, 150, 320}, {10ms, P::Pulsar}, {300ms, P::Soltar}},
       {}},
  };
  for (const auto& c : casos) {
    // A new board per case, so neither the log nor a half-finished tap sequence reaches the next
    // one.
    Tablero t;
    Pizarra::vista = pantalla;
    // These calls put the script on the board; it plays when correr runs, below.
    for (const Paso& p : c.guion) {
      switch (p.que) {
        case Paso::Mover: t.mover(p.t, p.x, p.y); break;
        case Paso::Pulsar: t.boton(p.t, p.boton, true); break;
        case Paso::Soltar: t.boton(p.t, p.boton, false); break;
      }
    }
    // Keeps the loop (and its timers) going past the last timer.
    t.en(2000ms, [](Runtime<Pizarra>&, EventLoop&) {});
    // A fatal check: a run that does not finish ends the whole test, as its log would mean
    // nothing.
    ASSERT_TRUE(t.correr()) << c.que;
    EXPECT_EQ(t.log(), c.esperado) << c.que;
  }
}

// Looks inside the window state between press and release, which the log alone cannot show.
TEST(Botones, NadaSaleAlPulsarYElClicSaleEnElMismoTurnoQueLaSoltura) {
  Tablero t;
  Pizarra::vista = pantalla;
  // Filled by the callback at 20 ms and checked after correr, so the callback can capture it by
  // reference.
  std::vector<std::string> al_pulsar;
  t.mover(10ms, 150, 120);
  t.boton(10ms, B::Left, true);
  t.en(20ms, [&](Runtime<Pizarra>& rt, EventLoop&) {
    // Copies the log as it stands at 20 ms; by the end it also holds the click from the release.
    al_pulsar = rt.state->model->log;
    ASSERT_TRUE(ventana_de(rt.state).pending_click.has_value());
    // The target has no double tap, so its pending click has no timer and waits for the release. A
    // held click is the kind that is sent by a deadline.
    EXPECT_FALSE(ventana_de(rt.state).pending_click->deadline.has_value());
  });
  t.boton(40ms, B::Left, false);
  ASSERT_TRUE(t.correr());
  EXPECT_TRUE(al_pulsar.empty());
  EXPECT_EQ(t.log(), (std::vector<std::string>{"click@40"}));
}

// Two boxes share one rectangle, one in the view and one in the overlay, with different messages,
// so the log tells which of them took the press.
TEST(Botones, ElFocoCambiaSinPedirRedibujoYLaPulsacionNoAtraviesaElOverlay) {
  Tablero t;
  Pizarra::vista = [](const ModeloPizarra&) {
    std::vector<View<Nota>> v;
    v.push_back(caja(100, 100, 200, 50).on_click(Nota{"debajo"}));
    return raiz(std::move(v));
  };
  // An overlay box over the same place takes the press; being focusable,
  // the first press moves the focus and keeps the cache, whose overlay part
  // gives the click (the model did not change, so the tree is the same).
  Pizarra::overlay = [](const ModeloPizarra&) -> std::optional<View<Nota>> {
    // The focus key makes this box focusable, so the first press has a focus change to make
    // besides starting the click.
    std::vector<View<Nota>> v;
    v.push_back(caja(100, 100, 200, 50).on_click(Nota{"encima"}).focus_key(7));
    return raiz(std::move(v));
  };
  std::vector<std::string> redibujos_al_pulsar;
  // Starts empty, so the check for 7 also fails if the callback never runs.
  std::optional<uint64_t> foco;
  bool cache = true;
  t.mover(10ms, 150, 120);
  t.boton(10ms, B::Left, true);
  // Set for the same 10 ms as the press and added after it, to see the state the press leaves
  // before the release at 40. The focus has moved by then, yet no redraw is waiting.
  t.en(10ms, [&](Runtime<Pizarra>& rt, EventLoop& bucle) {
    foco = ventana_de(rt.state).focus;
    cache = ventana_de(rt.state).render_cache.has_value();
    EXPECT_FALSE(bucle.hay_redibujos());
  });
  t.boton(40ms, B::Left, false);
  // A second click once the box already has the focus: pressed at 100 and released at 130, it must
  // give the same message as the first.
  t.click(100ms, 150, 120);
  ASSERT_TRUE(t.correr());
  EXPECT_EQ(foco, 7u);
  EXPECT_TRUE(cache);
  // "debajo" must not appear at all, neither from the press that moves the focus nor from the
  // later one.
  EXPECT_EQ(t.log(), (std::vector<std::string>{"encima@40", "encima@130"}));
}

}  // namespace

namespace {

// A press that moves the focus keeps the rest of its steps: the first of two
// taps on a focusable target counts for the double tap.
TEST(Botones, UnToqueQueMueveElFocoCuentaParaElDobleToque) {
  // The target does not hold clicks, so both taps also give theirs, at 40 and 130.
  Tablero t;
  Pizarra::vista = [](const ModeloPizarra&) {
    std::vector<View<Nota>> v;
    v.push_back(caja(100, 100, 200, 50).on_click(Nota{"click"}).on_double_tap(Nota{"doble"}).focus_key(3));
    return raiz(std::move(v));
  };
  // This press moves the focus to key 3 and must still be remembered as a first tap. The next
  // press comes 90 ms later, well inside the 400 ms, and gives "doble@100"; if the focus change
  // ended the press early, that entry would be missing.
  t.click(10ms, 150, 120);
  t.click(100ms, 150, 120);
  ASSERT_TRUE(t.correr());
  EXPECT_EQ(t.log(), (std::vector<std::string>{"click@40", "doble@100", "click@130"}));
}

}  // namespace
