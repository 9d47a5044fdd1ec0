// SDL's wheel events as the window's: whole notches as lines, a smooth
// source's fractions as pixels, so each meets its own natural-scroll switch.
#include "eventloop/sdl_rueda.hpp"

#include <gtest/gtest.h>

#include "eventloop/rueda_delta.hpp"

namespace {

using namespace tessuri_ui::eventloop;
using tessuri_entrada::PoliticaRueda;
using tessuri_entrada::SentidoRueda;

SDL_MouseWheelEvent rueda(float px, float py, bool volteada = false) {
  SDL_MouseWheelEvent e{};
  e.type = SDL_MOUSEWHEEL;
  e.which = 3;
  e.x = int(px);
  e.y = int(py);
  e.preciseX = px;
  e.preciseY = py;
  e.direction = volteada ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return e;
}

TEST(RuedaSdl, MuescasEnLineasYFraccionesEnPixeles) {
  struct Caso {
    const char* que;
    SDL_MouseWheelEvent e;
    ev::MouseWheel esperado;
  };
  const Caso casos[] = {
      {"a notch down (X11's button 5)", rueda(0, -1), {3, 0, -1, false}},
      {"two notches sideways", rueda(2, 0), {3, 2, 0, false}},
      {"a flipped notch is turned back", rueda(0, 1, true), {3, 0, -1, false}},
      {"a touchpad's fraction", rueda(0, -0.25f), {3, 0, -5, true}},
      {"a fraction on either axis makes both pixels", rueda(1, 0.5f), {3, 20, 10, true}},
      {"a flipped fraction", rueda(0.75f, 0, true), {3, -15, 0, true}},
  };
  for (const Caso& c : casos) EXPECT_EQ(rueda_de(c.e), c.esperado) << c.que;
}

// Natural scrolling on for the touchpad only: the smooth source turns, the
// notched one does not.
TEST(RuedaSdl, ElInterruptorDelTouchpadSoloVuelveLaFuenteSuave) {
  const PoliticaRueda politica{SentidoRueda::Clasico, SentidoRueda::Natural};
  EXPECT_EQ(delta_de_rueda(rueda_de(rueda(0, -1)), politica), (DeltaRueda{0, 1}));
  EXPECT_EQ(delta_de_rueda(rueda_de(rueda(0, -0.5f)), politica), (DeltaRueda{0, -0.5f}));
}

}  // namespace
