#include "tessuri_layout/mapa_rects.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace tessuri_layout {

// Empties the table and sets its stamp to `s`, as emptying it until then
// would (`s` above every stamp its slots carry).
struct PruebaSello {
  static void vaciar_con_sello(MapaRects& m, uint32_t s) {
    m.vaciar();
    m.sello_ = s;
  }
};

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

// The stamp wraps after 2^32 emptyings: no slot written at an earlier stamp
// may then carry the current one. A fresh table's first frame, two frames
// just below the wrap, then frames after it, each checked against every
// key written so far.
TEST(MapaRects, TrasLaVueltaDelSelloNadaDeUnCuadroAnteriorEsActual) {
  struct Cuadro {
    const char* que;
    std::vector<std::pair<motor::NodeId, motor::NodeId>> claves;  // [desde, hasta)
    bool antes_de_la_vuelta = false;  // emptied to just below the wrap first
  };
  const Cuadro cuadros[] = {
      {"el primero", {{0, 50}}},
      {"dos antes de la vuelta", {{100, 150}}, true},
      {"uno antes de la vuelta", {{200, 250}}},
      {"el primero tras la vuelta", {{0, 10}, {300, 310}}},
      {"el segundo tras la vuelta", {{310, 320}}},
      {"el tercero tras la vuelta", {{100, 105}, {20, 25}}},
  };
  MapaRects m;
  m.reservar(256);  // no growth below, which would restamp every slot
  const size_t huecos = m.capacidad();
  std::set<motor::NodeId> escritas;
  for (size_t f = 0; f < std::size(cuadros); ++f) {
    const Cuadro& c = cuadros[f];
    if (c.antes_de_la_vuelta)
      PruebaSello::vaciar_con_sello(m, std::numeric_limits<uint32_t>::max() - 1);
    else if (f > 0)
      m.vaciar();  // the first frame writes into the fresh table
    std::map<motor::NodeId, Rect> ref;
    for (auto [desde, hasta] : c.claves)
      for (motor::NodeId k = desde; k < hasta; ++k) {
        const Rect r{float(f), float(k), 1, 1};
        m.insertar(k, r);
        ref[k] = r;
        escritas.insert(k);
      }
    ASSERT_EQ(m.capacidad(), huecos) << c.que;
    EXPECT_EQ(m.size(), ref.size()) << c.que;
    for (motor::NodeId k : escritas) {
      const Rect* hallado = m.buscar(k);
      if (auto it = ref.find(k); it != ref.end()) {
        ASSERT_NE(hallado, nullptr) << c.que << ": " << k;
        EXPECT_EQ(*hallado, it->second) << c.que << ": " << k;
      } else if (hallado) {
        ADD_FAILURE() << c.que << ": " << k << " reads as current, written in frame " << hallado->x;
      }
    }
  }
}

}  // namespace
}  // namespace tessuri_layout
