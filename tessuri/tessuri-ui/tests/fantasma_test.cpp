// The drag ghost's measures and placement, and the view it builds.
#include <gtest/gtest.h>

#include "fantasma.hpp"
#include "tessuri_text/typesetter.hpp"

namespace {

using namespace tessuri_ui;
using tessuri_compositor::CargaArrastre;

// The badge appears from two items on and adds the width of its number at size 11 plus a fixed 18.
// Counts of 0 and 1 give the label's width alone.
TEST(Fantasma, AnchoDelContenidoSumaLaInsigniaDesdeDosElementos) {
  struct Caso {
    const char* que;
    CargaArrastre carga;
    float esperado;
  };
  const float etiqueta = tessuri_text::text_width("informe.pdf", 12);
  // If text measured as zero, the cases for the plain label would match without proving anything.
  ASSERT_GT(etiqueta, 0);
  const Caso casos[] = {
      {"un elemento", {"informe.pdf", {}, 1}, etiqueta},
      {"ninguno", {"informe.pdf", {}, 0}, etiqueta},
      {"tres", {"informe.pdf", {}, 3}, etiqueta + tessuri_text::text_width("3", 11) + 18},
      {"doce", {"informe.pdf", {}, 12}, etiqueta + tessuri_text::text_width("12", 11) + 18},
      {"etiqueta vacia", {"", {}, 1}, 0},
  };
  for (const auto& c : casos) EXPECT_FLOAT_EQ(fantasma::ancho_contenido(c.carga), c.esperado) << c.que;
}

// The plate is the content plus 20, held between 64 and 260: 80 gives 100, 300 gives 260 and 0
// gives 64. It goes 14 right of and below the pointer, and an axis flips only when the plate would
// pass the edge. At y = 760, 760 + 14 + 26 = 800 still fits; at 761 it flips to 761 - 40 = 721. A
// flipped position below 0 becomes 0, as with 20 - 40.
TEST(Fantasma, CajaLimitaElAnchoYVolteaCadaEjePorSuCuenta) {
  struct Caso {
    const char* que;
    float px, py, contenido, ancho, alto;
    fantasma::Caja esperada;
  };
  const Caso casos[] = {
      {"abajo a la derecha", 100, 100, 80, 1280, 800, {114, 114, 100, 26}},
      {"etiqueta de 300 px: placa de 260", 100, 100, 300, 1280, 800, {114, 114, 260, 26}},
      {"etiqueta vacia: placa de 64", 100, 100, 0, 1280, 800, {114, 114, 64, 26}},
      {"a 10 px del borde derecho: a la izquierda", 1270, 100, 80, 1280, 800, {1270 - 14 - 100, 114, 100, 26}},
      {"justo cabe a la derecha", 1280 - 14 - 100, 100, 80, 1280, 800, {1280 - 100, 114, 100, 26}},
      {"superficie de 50: x = 0", 5, 10, 0, 50, 800, {0, 24, 64, 26}},
      {"a 39 px del fondo: encima", 100, 761, 80, 1280, 800, {114, 761 - 40, 100, 26}},
      {"justo cabe abajo", 100, 760, 80, 1280, 800, {114, 774, 100, 26}},
      {"encima pero nunca sobre 0", 100, 20, 80, 1280, 30, {114, 0, 100, 26}},
      {"los dos ejes volteados", 1270, 790, 80, 1280, 800, {1156, 750, 100, 26}},
  };
  for (const auto& c : casos)
    EXPECT_EQ(fantasma::caja(c.px, c.py, c.contenido, c.ancho, c.alto), c.esperada) << c.que;
}

// The view must place the plate exactly where caja says, through its inset and width. The counts 1
// and 2 sit on either side of the point where the badge appears.
TEST(Fantasma, VistaConPlacaEtiquetaEInsigniaSoloDesdeDos) {
  const fantasma::Caja caja{30, 40, 120, 26};
  for (uint64_t count : {0u, 1u, 2u, 7u}) {
    CargaArrastre carga{"notas.txt", {"/tmp/notas.txt"}, count};
    auto v = fantasma::vista(carga, caja);
    ASSERT_EQ(v.children.size(), 1u);
    const auto& placa = v.children[0];
    EXPECT_EQ(placa.fill, fantasma::PLACA);
    EXPECT_EQ(placa.corner_radius, 7);
    ASSERT_TRUE(placa.rare && placa.rare->border);
    EXPECT_EQ(placa.rare->border->color, fantasma::BORDE_PLACA);
    EXPECT_EQ(placa.rare->border->width, 1);
    EXPECT_EQ(placa.style.inset.left, tessuri_layout::motor::length(30));
    EXPECT_EQ(placa.style.inset.top, tessuri_layout::motor::length(40));
    EXPECT_EQ(placa.style.size.width, tessuri_layout::motor::length(120));
    // Has to stop the test on failure, since the children are indexed below and the badge is read
    // only when count is 2 or more.
    ASSERT_EQ(placa.children.size(), count >= 2 ? 2u : 1u) << count;
    ASSERT_TRUE(placa.children[0].text);
    EXPECT_EQ(placa.children[0].text->text, "notas.txt");
    EXPECT_EQ(placa.children[0].text->size, 12);
    // The plate's width is capped, so a long label has to be cut with an ellipsis on its single
    // line instead of wrapping.
    EXPECT_TRUE(placa.children[0].text->ellipsis);
    EXPECT_EQ(placa.children[0].text->max_lines, 1u);
    if (count >= 2) {
      const auto& insignia = placa.children[1];
      EXPECT_EQ(insignia.fill, fantasma::INSIGNIA);
      EXPECT_EQ(insignia.corner_radius, 9);
      ASSERT_TRUE(insignia.text);
      EXPECT_EQ(insignia.text->text, std::to_string(count));
      EXPECT_EQ(insignia.text->size, 11);
      // The badge does not shrink, so when space is short the label gives way and the number stays
      // whole.
      EXPECT_EQ(insignia.style.flex_shrink, 0);
    }
  }
}

}  // namespace
