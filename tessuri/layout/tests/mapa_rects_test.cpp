#include "tessuri_layout/mapa_rects.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>

namespace tessuri_layout {
namespace {

// The table against an ordered map over frames of writes, lookups and
// emptyings, with keys as a frame gives them: engine ids counting up from 0
// and memo stand-ins counting down from the top, which crowd together.
TEST(MapaRects, DaLoMismoQueUnMapaAlLargoDeMuchosCuadros) {
  std::mt19937_64 azar(17);
  MapaRects m;
  std::map<motor::NodeId, Rect> ref;
  constexpr motor::NodeId TOPE = std::numeric_limits<motor::NodeId>::max();
  for (int cuadro = 0; cuadro < 60; ++cuadro) {
    m.vaciar();
    ref.clear();
    const size_t n = azar() % 3000;
    for (size_t i = 0; i < n; ++i) {
      const motor::NodeId clave = (azar() % 2) ? azar() % 2000 : TOPE - azar() % 2000;
      const Rect r{float(azar() % 100), float(cuadro), float(i), 1};
      m.insertar(clave, r);
      ref[clave] = r;
    }
    ASSERT_EQ(m.size(), ref.size());
    for (const auto& [clave, r] : ref) {
      const Rect* hallado = m.buscar(clave);
      ASSERT_NE(hallado, nullptr) << clave;
      EXPECT_EQ(*hallado, r);
    }
    for (int i = 0; i < 200; ++i) {
      const motor::NodeId clave = 5000 + azar() % 100000;
      EXPECT_EQ(m.buscar(clave), nullptr) << clave;
    }
  }
}

TEST(MapaRects, VaciarOlvidaLoDelCuadroAnteriorYCrecerLoConserva) {
  MapaRects m;
  EXPECT_EQ(m.buscar(3), nullptr);
  m.insertar(3, {1, 2, 3, 4});
  m.vaciar();
  EXPECT_EQ(m.buscar(3), nullptr);
  EXPECT_EQ(m.size(), 0u);
  for (motor::NodeId k = 0; k < 100; ++k) m.insertar(k, {float(k), 0, 0, 0});
  m.redimensionar(1);  // never below the use
  ASSERT_EQ(m.size(), 100u);
  for (motor::NodeId k = 0; k < 100; ++k) {
    ASSERT_NE(m.buscar(k), nullptr);
    EXPECT_EQ(m.buscar(k)->x, float(k));
  }
  m.insertar(7, {9, 9, 9, 9});
  EXPECT_EQ(m.size(), 100u);
  EXPECT_EQ(*m.buscar(7), (Rect{9, 9, 9, 9}));
}

}  // namespace
}  // namespace tessuri_layout
