// The published geometry of measured nodes: nothing until something is
// measured, then a numbered snapshot after every frame, held snapshots
// unchanged by later ones. The counter is process-wide, so the sequence is
// one case.
#include "tessuri_ui/geometria.hpp"

#include <gtest/gtest.h>

#include "apoyo/lista_montada.hpp"

namespace {

using namespace tessuri_ui::geometria;
using tessuri_ui::pruebas::ListaMontada;

TEST(Geometria, PublicacionesEnOrden) {
  ListaMontada nada;
  nada.hoja(Rect{0, 0, 10, 10});
  publicar_de(nada.m.nodes, nada.layout);
  publicar_de(nada.m.nodes, nada.layout);
  EXPECT_EQ(geometria(), nullptr);
  EXPECT_EQ(CUADRO.load(), 0u);

  // Two marked nodes with the same key, one marked node without a layout
  // entry.
  ListaMontada dos;
  dos.abrir(Rect{0, 0, 100, 100});
  dos.hoja(Rect{1, 2, 3, 4}).raro().measure_key = 7;
  dos.hoja(std::nullopt).raro().measure_key = 8;
  dos.hoja(Rect{5, 6, 7, 8}).raro().measure_key = 7;
  dos.hoja(Rect{9, 9, 9, 9}).raro().measure_key = 9;
  dos.cerrar();
  publicar_de(dos.m.nodes, dos.layout);
  auto primera = geometria();
  ASSERT_NE(primera, nullptr);
  EXPECT_EQ(primera->cuadro, 1u);
  EXPECT_EQ(primera->medidos,
            (std::vector<Medido>{{Rect{1, 2, 3, 4}, 7, 1}, {Rect{5, 6, 7, 8}, 7, 3}, {Rect{9, 9, 9, 9}, 9, 4}}));
  EXPECT_EQ(primera->rect(7), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(primera->rect(8), std::nullopt);

  // A frame without marked nodes: an empty snapshot, number 2; the one held
  // keeps its rectangles.
  publicar_de(nada.m.nodes, nada.layout);
  auto segunda = geometria();
  ASSERT_NE(segunda, nullptr);
  EXPECT_EQ(segunda->cuadro, 2u);
  EXPECT_TRUE(segunda->medidos.empty());
  EXPECT_EQ(segunda->rect(7), std::nullopt);
  EXPECT_EQ(primera->rect(9), (Rect{9, 9, 9, 9}));
  EXPECT_EQ(CUADRO.load(), 2u);

  publicar_geometria({Medido{Rect{0, 0, 1, 1}, 3, 0}});
  EXPECT_EQ(geometria()->cuadro, 3u);
  EXPECT_EQ(geometria()->rect(3), (Rect{0, 0, 1, 1}));
}

}  // namespace
