// SDL's two-finger gestures turned into the window's pinch and rotation
// events: the phases SDL does not send, and its angle as it gives it.
#include "eventloop/sdl_gestos.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tessuri_ui::eventloop;
using F = tessuri_compositor::GesturePhase;

SDL_MultiGestureEvent gesto(SDL_TouchID dispositivo, float dist, float theta) {
  SDL_MultiGestureEvent g{};
  g.type = SDL_MULTIGESTURE;
  g.touchId = dispositivo;
  g.dDist = dist;
  g.dTheta = theta;
  g.numFingers = 2;
  return g;
}

TEST(GestosSdl, DosDedosEmpiezanMuevenYAlLevantarUnoTerminan) {
  GestosSdl g;
  EXPECT_TRUE(g.al_dedo(7, 1, true).empty());
  EXPECT_TRUE(g.al_dedo(7, 2, true).empty());
  // A quarter turn from SDL is a quarter turn in radians, not π/180 of it.
  EXPECT_EQ(g.al_gesto(gesto(7, 0.05f, 1.5707964f)),
            (std::vector<EventoVentana>{ev::PinchGesture{0, F::Started}, ev::RotationGesture{0, F::Started},
                                        ev::PinchGesture{0.05f, F::Moved}, ev::RotationGesture{1.5707964f, F::Moved}}));
  // Only what changed moves.
  EXPECT_EQ(g.al_gesto(gesto(7, 0, -0.25f)), (std::vector<EventoVentana>{ev::RotationGesture{-0.25f, F::Moved}}));
  EXPECT_EQ(g.al_dedo(7, 2, false),
            (std::vector<EventoVentana>{ev::PinchGesture{0, F::Ended}, ev::RotationGesture{0, F::Ended}}));
  // The last finger ends nothing more; the next gesture starts again.
  EXPECT_TRUE(g.al_dedo(7, 1, false).empty());
  g.al_dedo(7, 3, true);
  g.al_dedo(7, 4, true);
  auto otra = g.al_gesto(gesto(7, 0.1f, 0));
  ASSERT_EQ(otra.size(), 3u);
  EXPECT_EQ(otra[0], EventoVentana(ev::PinchGesture{0, F::Started}));
}

TEST(GestosSdl, TresDedosSiguenHastaQueQuedaUno) {
  GestosSdl g;
  for (SDL_FingerID d : {1, 2, 3}) g.al_dedo(9, d, true);
  EXPECT_EQ(g.al_gesto(gesto(9, 0.1f, 0)).size(), 3u);
  // Two fingers stay: the gesture goes on.
  EXPECT_TRUE(g.al_dedo(9, 3, false).empty());
  EXPECT_EQ(g.al_gesto(gesto(9, 0.1f, 0)), (std::vector<EventoVentana>{ev::PinchGesture{0.1f, F::Moved}}));
  EXPECT_EQ(g.al_dedo(9, 1, false).size(), 2u);
}

TEST(GestosSdl, CadaDispositivoTieneSuGesto) {
  GestosSdl g;
  for (SDL_FingerID d : {1, 2}) {
    g.al_dedo(1, d, true);
    g.al_dedo(2, d, true);
  }
  g.al_gesto(gesto(1, 0.1f, 0));
  // Lifting a finger of a device without a gesture going ends nothing.
  EXPECT_TRUE(g.al_dedo(2, 1, false).empty());
  EXPECT_EQ(g.al_dedo(1, 1, false).size(), 2u);
}

}  // namespace
