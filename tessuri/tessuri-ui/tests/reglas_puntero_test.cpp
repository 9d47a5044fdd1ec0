// The pure rules of pointer input: double-tap qualification, fling
// velocity, and the wheel's delta conversion with its natural switches.
#include <gtest/gtest.h>

#include "eventloop/rueda_delta.hpp"

#include "doble_toque.hpp"
#include "velocidad.hpp"

namespace {

using namespace tessuri_ui;
using namespace std::chrono_literals;
using eventloop::ev::MouseWheel;

// Cases subtract up to 300 ms from this instant, so it sits well past the clock's epoch and no
// test time falls before it.
const Instante T0 = Instante{} + 1000s;

// The earlier tap stays at T0 and (100, 100), and each row moves the second tap in time or place.
// Both limits are inclusive: 400 ms qualifies and 400 ms + 1 ns does not, 16 px qualifies and 17
// px does not.
TEST(DobleToque, LimitesDeTiempoYDistanciaIncluidos) {
  struct Caso {
    const char* que;
    bool hay_ultimo;
    std::chrono::nanoseconds despues;
    Punto donde;
    bool califica;
  };
  // The diagonal row moves 16/√2 ≈ 11.31 px on both axes, a straight distance of 16. The 1e-9
  // taken off keeps rounding from pushing it over the limit.
  const Caso casos[] = {
      {"sin toque anterior", false, 10ms, {100, 100}, false},
      {"mismo punto enseguida", true, 10ms, {100, 100}, true},
      {"400 ms justos", true, 400ms, {100, 100}, true},
      {"1 ns de mas", true, 400ms + 1ns, {100, 100}, false},
      {"16 px justos", true, 100ms, {116, 100}, true},
      {"16 px en diagonal justos", true, 100ms, {100 + 16 / std::sqrt(2.0) - 1e-9, 100 + 16 / std::sqrt(2.0) - 1e-9},
       true},
      {"17 px", true, 100ms, {100, 117}, false},
      {"reloj hacia atras cuenta como cero", true, -50ms, {100, 100}, true},
  };
  for (const auto& c : casos) {
    std::optional<std::pair<Instante, Punto>> ultimo;
    // Without this the optional stays empty, and a tap with no predecessor must not qualify even
    // on the same point 10 ms later.
    if (c.hay_ultimo) ultimo = std::pair{T0, Punto{100, 100}};
    EXPECT_EQ(double_tap_qualifies(ultimo, T0 + c.despues, c.donde[0], c.donde[1]), c.califica) << c.que;
  }
}

// The velocity is the sum of the movements in the last 100 ms divided by the time from the oldest
// of them to now. Two movements of 4 px, the older 40 ms ago, give 8 / 0.04 = 200 px/s; the 100 px
// from 300 ms ago is left out. A span of half a millisecond gives zero instead of a huge quotient.
TEST(VelocidadDeArrastre, VentanaDe100MsYLapsoMinimo) {
  struct Caso {
    const char* que;
    std::vector<std::pair<std::chrono::nanoseconds, double>> antes_dx;  // (time before now, dx)
    std::array<float, 2> esperada;
  };
  const Caso casos[] = {
      {"sin muestras", {}, {0, 0}},
      {"la ultima hace mas de 100 ms", {{150ms, 10}, {101ms, 10}}, {0, 0}},
      {"todas en el ultimo medio ms", {{500us, 10}, {200us, 10}}, {0, 0}},
      {"30 px en tres muestras en 50 ms", {{50ms, 10}, {25ms, 10}, {0ms, 10}}, {30 / 0.05f, 0}},
      {"solo cuentan las de la ventana", {{300ms, 100}, {40ms, 4}, {20ms, 4}}, {8 / 0.04f, 0}},
      {"100 ms justos entran", {{100ms, 5}}, {5 / 0.1f, 0}},
  };
  for (const auto& c : casos) {
    std::deque<MuestraArrastre> m;
    // The rows list samples oldest first, the order in which a drag would queue them. The y
    // movement is minus half of x, so the second component is checked without a column of its own.
    for (auto [antes, dx] : c.antes_dx) m.push_back({T0 - antes, dx, -dx / 2});
    auto v = compute_drag_velocity(m, T0);
    EXPECT_FLOAT_EQ(v[0], c.esperada[0]) << c.que;
    EXPECT_FLOAT_EQ(v[1], -c.esperada[0] / 2) << c.que;
  }
}

// Vertical deltas change sign in the classic sense, so a line of -1 becomes 1, while horizontal
// ones keep it. Pixels are also divided by 20: (40, -60) gives (2, 3). Natural negates both axes
// of that result.
TEST(DeltaDeRueda, LineasDelRatonYPixelesDelTouchpadConSuSentidoNatural) {
  struct Caso {
    const char* que;
    MouseWheel e;
    tessuri_entrada::PoliticaRueda politica;
    std::array<float, 2> esperado;
  };
  constexpr auto N = tessuri_entrada::SentidoRueda::Natural, C = tessuri_entrada::SentidoRueda::Clasico;
  // The policy pair is mouse first, touchpad second. The event's last field says pixels, and that
  // flag alone picks which half of the policy applies.
  const Caso casos[] = {
      {"raton clasico", {0, 0, -1, false}, {C, C}, {0, 1}},
      {"raton natural", {0, 0, -1, false}, {N, C}, {0, -1}},
      {"raton: el touchpad natural no lo toca", {0, 0, -1, false}, {C, N}, {0, 1}},
      {"raton horizontal", {0, 2, 0, false}, {C, C}, {2, 0}},
      {"touchpad clasico", {0, 40, -60, true}, {C, C}, {2, 3}},
      {"touchpad natural", {0, 40, -60, true}, {C, N}, {-2, -3}},
      {"touchpad: el raton natural no lo toca", {0, 40, -60, true}, {N, C}, {2, 3}},
  };
  for (const auto& c : casos) EXPECT_EQ(eventloop::delta_de_rueda(c.e, c.politica), c.esperado) << c.que;
}

}  // namespace
