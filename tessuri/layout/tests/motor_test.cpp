// Layouts whose boxes are worked out by hand from the flexbox and grid
// sizing rules; each case names the rule it shows.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "apoyo/arbol_prueba.hpp"

namespace tessuri_layout::prueba {
namespace {

// Starts from the default style, so each case shows just the fields its rule depends on.
Estilo E(const std::function<void(Estilo&)>& f) {
  Estilo s;
  f(s);
  return s;
}
Estilo tam(float w, float h) {
  return E([&](Estilo& s) { s.size = {length(w), length(h)}; });
}
Estilo tam_y(float w, float h, const std::function<void(Estilo&)>& f) {
  Estilo s = tam(w, h);
  f(s);
  return s;
}

struct Caja {
  float x, y, w, h;
};

// `ancho` and `alto` are the space offered to the root, which may differ from the root's own size.
struct Caso {
  std::string nombre;
  Desc arbol;
  float ancho, alto;
  std::vector<Caja> esperado;  // preorder, relative to the parent, before rounding
};

std::vector<Caso> casos() {
  std::vector<Caso> v;
  // The bases take 150 of 300, and the other 150 is split in four parts of 37.5: 50 + 37.5 = 87.5
  // for the first two and 50 + 75 = 125 for the last.
  v.push_back({"grow reparte el espacio libre segun los factores",
               nodo(tam(300, 100), {nodo(E([](Estilo& s) { s.size.width = length(50); s.flex_grow = 1; })),
                                    nodo(E([](Estilo& s) { s.size.width = length(50); s.flex_grow = 1; })),
                                    nodo(E([](Estilo& s) { s.size.width = length(50); s.flex_grow = 2; }))}),
               300, 100,
               {{0, 0, 300, 100}, {0, 0, 87.5, 100}, {87.5, 0, 87.5, 100}, {175, 0, 125, 100}}});
  // Both bases overflow by 100, so each would drop to 100. The first stops at its minimum of 120
  // and is frozen, and the sharing starts again with the second alone, which gets 200 - 120 = 80.
  v.push_back({"shrink congela al hijo que choca con su min-width",
               nodo(tam(200, 50), {nodo(E([](Estilo& s) { s.flex_basis = length(150); s.min_size.width = length(120); })),
                                   nodo(E([](Estilo& s) { s.flex_basis = length(150); }))}),
               200, 50, {{0, 0, 200, 50}, {0, 0, 120, 50}, {120, 0, 80, 50}}});
  // The free 200 would take both to 150. The first stops at 100 and is frozen, and the second then
  // takes the rest, 200.
  v.push_back({"grow congela al hijo que choca con su max-width",
               nodo(tam(300, 50), {nodo(E([](Estilo& s) { s.flex_basis = length(50); s.flex_grow = 1; s.max_size.width = length(100); })),
                                   nodo(E([](Estilo& s) { s.flex_basis = length(50); s.flex_grow = 1; }))}),
               300, 50, {{0, 0, 300, 50}, {0, 0, 100, 50}, {100, 0, 200, 50}}});
  // The leaf's four boxes ask for 160 next to 400, an overflow of 460. Its share would leave it
  // about 28.6, below its widest box, so it is frozen at 40 and the other item gets 60. At 40 px
  // one box fits per row, hence the height of 40. The second item has no content, so nothing holds
  // it above its share.
  v.push_back({"el minimo automatico de una hoja que envuelve es su min-content",
               nodo(tam_y(100, 50, [](Estilo& s) { s.align_items = AlignItems::FlexStart; }),
                    {hoja(Estilo{}, Cajas{4, 40, 10}), nodo(E([](Estilo& s) { s.size.width = length(400); }))}),
               100, 50, {{0, 0, 100, 50}, {0, 0, 40, 40}, {40, 0, 60, 0}}});
  // Here 160 + 80 overflows by 140, shared 2 to 1 by base size: the leaf loses 93.3 and ends at
  // 200/3, above its minimum of 40. Its height is measured at that final width, where a second 40
  // px box still does not fit, so it has four rows.
  v.push_back({"una hoja encogida envuelve a su ancho",
               nodo(tam_y(100, 50, [](Estilo& s) { s.align_items = AlignItems::FlexStart; }),
                    {hoja(Estilo{}, Cajas{4, 40, 10}), nodo(E([](Estilo& s) { s.size.width = length(80); }))}),
               100, 50, {{0, 0, 100, 50}, {0, 0, 200.0f / 3, 40}, {200.0f / 3, 0, 100.0f / 3, 0}}});
  for (auto [ac, y2, nombre] :
       {std::tuple{AlignContent::Center, 50.0f, "wrap con align-content center"},
        std::tuple{AlignContent::SpaceBetween, 80.0f, "wrap con align-content space-between"},
        std::tuple{AlignContent::Stretch, 50.0f, "wrap con align-content stretch"},
        std::tuple{AlignContent::FlexEnd, 80.0f, "wrap con align-content flex-end"}}) {
    // The y of the first line; the tuple carries that of the second.
    float y1 = ac == AlignContent::Center ? 30 : ac == AlignContent::FlexEnd ? 60 : 0;
    v.push_back({nombre,
                 nodo(tam_y(100, 100, [ac](Estilo& s) { s.flex_wrap = FlexWrap::Wrap; s.align_content = ac; }),
                      {nodo(tam(40, 20)), nodo(tam(40, 20)), nodo(tam(40, 20)), nodo(tam(40, 20))}),
                 100, 100,
                 {{0, 0, 100, 100}, {0, y1, 40, 20}, {40, y1, 40, 20}, {0, y2, 40, 20}, {40, y2, 40, 20}}});
  }
  // Two items reach 240, within the maximum of 250, and a third would reach 360, so it opens a
  // second column. Breaking at the offered 200 would leave one item per column. The root is as
  // tall as its longest column, 240, and the two columns stretch to share the width.
  v.push_back({"columna wrap sin alto definido: parte sus lineas en su max-height, no en el espacio",
               nodo(E([](Estilo& s) {
                      s.size.width = length(300);
                      s.max_size.height = length(250);
                      s.flex_direction = FlexDirection::Column;
                      s.flex_wrap = FlexWrap::Wrap;
                    }),
                    {nodo(E([](Estilo& s) { s.size.height = length(120); })),
                     nodo(E([](Estilo& s) { s.size.height = length(120); })),
                     nodo(E([](Estilo& s) { s.size.height = length(120); }))}),
               300, 200, {{0, 0, 300, 240}, {0, 0, 150, 120}, {0, 120, 150, 120}, {150, 0, 150, 120}}});
  // The items do not fit side by side. The first line sits at the bottom, 100 - 20 = 80, and the
  // second above it, 80 - 30 = 50, because flex-start is counted from the reversed edge.
  v.push_back({"wrap-reverse apila las lineas desde abajo",
               nodo(tam_y(100, 100, [](Estilo& s) { s.flex_wrap = FlexWrap::WrapReverse; s.align_content = AlignContent::FlexStart; }),
                    {nodo(tam(60, 20)), nodo(tam(60, 30))}),
               100, 100, {{0, 0, 100, 100}, {0, 80, 60, 20}, {0, 50, 60, 30}}});
  // The free width is 200 - 70 = 130, and three auto margins share it, 130/3 each: one before the
  // first item and two around the second. That puts the second at 130/3 + 50 + 130/3 = 410/3. Its
  // vertical margins centre it at (100 - 20) / 2 = 40.
  v.push_back({"margenes auto en el eje principal se reparten a partes iguales",
               nodo(tam(200, 100), {nodo(tam_y(50, 50, [](Estilo& s) { s.margin.left = automatica(); })),
                                    nodo(tam_y(20, 20, [](Estilo& s) { s.margin = {automatica(), automatica(), automatica(), automatica()}; }))}),
               200, 100, {{0, 0, 200, 100}, {130.0f / 3, 0, 50, 50}, {410.0f / 3, 40, 20, 20}}});
  // Half the free space goes on each side: (200 - 50) / 2 = 75 and (100 - 50) / 2 = 25.
  v.push_back({"margenes auto centran a un hijo solo",
               nodo(tam(200, 100), {nodo(tam_y(50, 50, [](Estilo& s) { s.margin = {automatica(), automatica(), automatica(), automatica()}; }))}),
               200, 100, {{0, 0, 200, 100}, {75, 25, 50, 50}}});
  // Insets count from inside the border, a box of 196 by 96 at (2, 2). Left 10 and right 20 give x
  // = 12 and width 166, and top -5 gives y = -3. Right 10 and bottom 10 give x = 138 and y = 68.
  // With no insets the box goes where the content starts, (12, 12), and so does the last child,
  // since absolutes take up no room.
  v.push_back({"absolutos: insets negativos, izquierda con derecha, derecha y abajo, estatico",
               nodo(tam_y(200, 100, [](Estilo& s) { s.padding = {length(10), length(10), length(10), length(10)}; s.border = {length(2), length(2), length(2), length(2)}; }),
                    {nodo(E([](Estilo& s) { s.position = Position::Absolute; s.inset = {length(10), length(20), length(-5), automatica()}; s.size.height = length(30); })),
                     nodo(E([](Estilo& s) { s.position = Position::Absolute; s.inset = {automatica(), length(10), automatica(), length(10)}; s.size = {length(50), length(20)}; })),
                     nodo(E([](Estilo& s) { s.position = Position::Absolute; s.size = {length(30), length(30)}; })),
                     nodo(tam(40, 40))}),
               200, 100,
               {{0, 0, 200, 100}, {12, -3, 166, 30}, {138, 68, 50, 20}, {12, 12, 30, 30}, {12, 12, 40, 40}}});
  // The second child has no height of its own, but the 200 it grows to serves as the base for
  // percentages below it: half of 200 is 100, and a quarter of the width is 50.
  v.push_back({"porcentajes dentro de un hijo crecido",
               nodo(tam_y(200, 300, [](Estilo& s) { s.flex_direction = FlexDirection::Column; }),
                    {nodo(E([](Estilo& s) { s.size.height = length(100); })),
                     nodo(E([](Estilo& s) { s.flex_grow = 1; }),
                          {nodo(E([](Estilo& s) { s.size = {percent(0.25f), percent(0.5f)}; }))})}),
               200, 300, {{0, 0, 200, 300}, {0, 0, 200, 100}, {0, 100, 200, 200}, {0, 0, 50, 100}}});
  // The hidden node and its child keep their places in the preorder with boxes of zeros, and the
  // next visible item follows the first directly at x = 100.
  v.push_back({"display none no ocupa sitio y queda a cero",
               nodo(tam(300, 100), {nodo(tam(100, 10)),
                                    nodo(tam_y(100, 10, [](Estilo& s) { s.display = Display::None; }), {nodo(tam(5, 5))}),
                                    nodo(tam(100, 10))}),
               300, 100, {{0, 0, 300, 100}, {0, 0, 100, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}, {100, 0, 100, 10}}});
  // The first item starts from the right edge, 300 - 50 = 250, and the next goes to its left past
  // the gap, 250 - 10 - 100 = 140. Centering is on the other axis: (100 - 20) / 2 = 40 and (100 -
  // 40) / 2 = 30.
  v.push_back({"row-reverse y gap",
               nodo(tam_y(300, 100, [](Estilo& s) { s.flex_direction = FlexDirection::RowReverse; s.gap.width = length(10); s.align_items = AlignItems::Center; }),
                    {nodo(tam(50, 20)), nodo(tam(100, 40))}),
               300, 100, {{0, 0, 300, 100}, {250, 40, 50, 20}, {140, 30, 100, 40}}});
  // Space-around gives each item 30 of the free 60, half on either side: the first starts at 15
  // and the second at 15 + 20 + 30 = 65. Align end pushes each to the right edge.
  v.push_back({"justify-content space-between y space-around",
               nodo(tam_y(300, 100, [](Estilo& s) { s.flex_direction = FlexDirection::Column; s.justify_content = AlignContent::SpaceAround; s.align_items = AlignItems::End; }),
                    {nodo(tam(50, 20)), nodo(tam(100, 20))}),
               300, 100, {{0, 0, 300, 100}, {250, 15, 50, 20}, {200, 65, 100, 20}}});
  // The padding leaves 80 px of width, where two boxes of 30 fit per row, so five boxes take three
  // rows. Measured at the leaf's full width of 150, it would come out as a single row.
  v.push_back({"columna: la altura de una hoja sale de su ancho estirado",
               nodo(tam_y(100, 300, [](Estilo& s) { s.flex_direction = FlexDirection::Column; s.padding.left = length(20); }),
                    {hoja(Estilo{}, Cajas{5, 30, 10})}),
               100, 300, {{0, 0, 100, 300}, {20, 0, 80, 30}}});
  // The inner column would be 80 tall and is cut to 50; the missing 30 is then taken equally from
  // its two children, 40 - 15 = 25.
  v.push_back({"max-height recorta una columna y sus hijos encogen",
               nodo(tam_y(200, 200, [](Estilo& s) { s.flex_direction = FlexDirection::Column; }),
                    {nodo(E([](Estilo& s) { s.flex_direction = FlexDirection::Column; s.max_size.height = length(50); }),
                          {nodo(E([](Estilo& s) { s.size.height = length(40); })),
                           nodo(E([](Estilo& s) { s.size.height = length(40); }))})}),
               200, 200, {{0, 0, 200, 200}, {0, 0, 200, 50}, {0, 0, 200, 25}, {0, 25, 200, 25}}});
  // A percentage margin is taken from the container's width on both axes: 10% of 300 is 30 at the
  // top as well, not 10. The second child thus starts at x = 120 + 30.
  v.push_back({"min-width ensancha a un hijo de contenido estrecho; margen en porcentaje del ancho",
               nodo(tam(300, 100), {nodo(E([](Estilo& s) { s.min_size.width = length(120); }), {nodo(tam(50, 10))}),
                                    nodo(tam_y(50, 50, [](Estilo& s) { s.margin.left = percent(0.1f); s.margin.top = percent(0.1f); }))}),
               300, 100, {{0, 0, 300, 100}, {0, 0, 120, 100}, {0, 0, 50, 10}, {150, 30, 50, 50}}});
  v.push_back({"grid: una linea antes de la rejilla explicita abre una pista implicita",
               nodo(tam_y(100, 20, [](Estilo& s) {
                      s.display = Display::Grid;
                      s.grid_template_columns = {track_length(40)};
                      s.grid_auto_columns = {track_length(25)};
                      s.grid_template_rows = {track_length(20)};
                      s.justify_content = AlignContent::Start;
                    }),
                    {nodo(E([](Estilo& s) { s.grid_column = {linea(-3), span(1)}; })), nodo(Estilo{})}),
               100, 20, {{0, 0, 100, 20}, {0, 0, 25, 20}, {25, 0, 40, 20}}});
  // The fixed track takes 100 and the auto track its content of 30; the flexible one gets the
  // remaining 170, above its minimum of 50.
  v.push_back({"grid: fr con minmax y una pista auto",
               nodo(tam_y(300, 100, [](Estilo& s) {
                      s.display = Display::Grid;
                      s.grid_template_columns = {track_length(100), minmax({MinTrack::Tipo::Length, 50}, {MaxTrack::Tipo::Fr, 1}), track_auto()};
                    }),
                    {nodo(Estilo{}), nodo(Estilo{}), hoja(Estilo{}, Cajas{1, 30, 10})}),
               300, 100, {{0, 0, 300, 100}, {0, 0, 100, 100}, {100, 0, 170, 100}, {270, 0, 30, 100}}});
  // An equal split would give 100 each, less than the 150 px box in the first column. That track
  // is fixed at 150 and the other takes the 50 left.
  v.push_back({"grid: el minimo auto de 1fr deja una pista inflexible",
               nodo(tam_y(200, 40, [](Estilo& s) {
                      s.display = Display::Grid;
                      s.grid_template_columns = {track_fr(1), track_fr(1)};
                      s.grid_template_rows = {track_length(40)};
                    }),
                    {hoja(Estilo{}, Cajas{1, 150, 10}), nodo(Estilo{})}),
               200, 40, {{0, 0, 200, 40}, {0, 0, 150, 40}, {150, 0, 50, 40}}});
  v.push_back({"grid: spans, lineas negativas, gap y filas implicitas",
               nodo(tam_y(170, 200, [](Estilo& s) {
                      s.display = Display::Grid;
                      s.grid_template_columns = {track_length(50), track_length(50), track_length(50)};
                      s.gap = {length(10), length(5)};
                      s.grid_auto_rows = {track_length(20)};
                      s.align_content = AlignContent::Start;
                    }),
                    {nodo(E([](Estilo& s) { s.grid_column = {span(2), {}}; })),
                     nodo(Estilo{}),
                     nodo(E([](Estilo& s) { s.grid_column = {linea(1), linea(-1)}; })),
                     nodo(E([](Estilo& s) { s.grid_column = {linea(-2), linea(-1)}; s.grid_row = {linea(4), {}}; }))}),
               170, 200,
               {{0, 0, 170, 200}, {0, 0, 110, 20}, {120, 0, 50, 20}, {0, 25, 170, 20}, {120, 75, 50, 20}}});
  // The fixed item holds the middle of the first row, and the automatic ones fill the free cells
  // around it in order. The expected boxes follow the order of the children, not of the cells.
  v.push_back({"grid: auto-colocacion por filas alrededor de un item fijo",
               nodo(tam_y(90, 60, [](Estilo& s) {
                      s.display = Display::Grid;
                      s.grid_template_columns = {track_length(30), track_length(30), track_length(30)};
                      s.grid_template_rows = {track_length(20), track_length(20)};
                    }),
                    {nodo(E([](Estilo& s) { s.grid_column = {linea(2), {}}; s.grid_row = {linea(1), {}}; })),
                     nodo(Estilo{}), nodo(Estilo{}), nodo(Estilo{}), nodo(Estilo{})}),
               90, 60,
               {{0, 0, 90, 60}, {30, 0, 30, 20}, {0, 0, 30, 20}, {60, 0, 30, 20}, {0, 20, 30, 20}, {30, 20, 30, 20}}});
  // The first column is a quarter of 200, 50, and the auto one stretches over the other 150.
  // Centered, the items sit at (50 - 10) / 2 = 20 and 50 + (150 - 20) / 2 = 115. The auto row
  // stretches to 100, so align-self end gives y = 80.
  v.push_back({"grid: percent, auto estirada y alineacion de items",
               nodo(tam_y(200, 100, [](Estilo& s) {
                      s.display = Display::Grid;
                      s.grid_template_columns = {track_percent(0.25f), track_auto()};
                      s.grid_template_rows = {track_auto()};
                      s.justify_items = AlignItems::Center;
                    }),
                    {nodo(tam(10, 10)), nodo(E([](Estilo& s) { s.size = {length(20), length(20)}; s.align_self = AlignItems::End; }))}),
               200, 100, {{0, 0, 200, 100}, {20, 0, 10, 10}, {115, 80, 20, 20}}});
  return v;
}

TEST(Motor, CadaLayoutSigueLasReglas) {
  for (const Caso& c : casos()) {
    SCOPED_TRACE(c.nombre);
    ArbolPrueba t(c.arbol);
    t.calcular(c.ancho, c.alto);
    // Must hold before the loop, which uses the tree's indices on the expected list.
    ASSERT_EQ(t.len(), c.esperado.size());
    for (size_t i = 0; i < t.len(); ++i) {
      SCOPED_TRACE("nodo " + std::to_string(i));
      // Unrounded boxes, since rounding to whole pixels would hide values such as 87.5 or 200/3;
      // the tolerance absorbs float error in the thirds.
      Layout l = t.sin_redondear(i);
      EXPECT_NEAR(l.location.x, c.esperado[i].x, 1.0 / 32);
      EXPECT_NEAR(l.location.y, c.esperado[i].y, 1.0 / 32);
      EXPECT_NEAR(l.size.width, c.esperado[i].w, 1.0 / 32);
      EXPECT_NEAR(l.size.height, c.esperado[i].h, 1.0 / 32);
    }
  }
}

TEST(Motor, RedondeaLosBordesAbsolutos) {
  // Three 100/3 px children: edges 0, 33, 67, 100, so widths 33, 34, 33.
  auto crece = E([](Estilo& s) { s.flex_grow = 1; });
  // The third child holds one that fills it, to show that a nested box, spanning the same absolute
  // edges as its parent, rounds to the same width.
  ArbolPrueba t(nodo(tam(100, 10), {nodo(crece), nodo(crece), nodo(crece, {nodo(crece)})}));
  t.calcular(100, 10);
  struct {
    size_t i;
    float x, w;
  } esperado[] = {{1, 0, 33}, {2, 33, 34}, {3, 67, 33}, {4, 0, 33}};
  for (auto e : esperado) {
    SCOPED_TRACE(e.i);
    EXPECT_EQ(t.redondeado(e.i).location.x, e.x);
    EXPECT_EQ(t.redondeado(e.i).size.width, e.w);
  }
}

TEST(Motor, UnGrandeDesplazamientoRedondeaElHijoSobreElPadreRedondeado) {
  // The parent at 10.4 rounds to 10 and its child at 10.4 + 10.4 = 20.8 to
  // 21: the child's rounded position is 11 relative to the parent.
  ArbolPrueba t(nodo(tam_y(100, 100, [](Estilo& s) { s.padding.left = length(10.4f); }),
                     {nodo(tam_y(50, 50, [](Estilo& s) { s.padding.left = length(10.4f); }),
                           {nodo(tam(10.3f, 10))})}));
  t.calcular(100, 100);
  EXPECT_EQ(t.redondeado(1).location.x, 10);
  EXPECT_EQ(t.redondeado(2).location.x, 11);
  EXPECT_EQ(t.redondeado(2).size.width, 10);  // 20.8 .. 31.1 -> 21 .. 31
}

TEST(Motor, UnHijoLimpioQueNoSeMueveSigueAlPadreRedondeadoQueSeMueve) {
  // P moves from 50 to 45 while its child C stays at 60 in absolute terms
  // (T grows from 10 to 15): C's rounded position relative to P becomes 15.
  ArbolPrueba t(nodo(tam(300, 100), {nodo(tam(50, 10)),
                                     nodo(tam(100, 10), {nodo(tam(10, 10)), nodo(tam(10, 10))})}));
  t.calcular(300, 100);
  ASSERT_EQ(t.redondeado(4).location.x, 10);
  // In preorder, node 1 is the first child, 2 is P, 3 is T and 4 is C. Just 1 and 3 are restyled,
  // so C's rounded position has to be worked out again although C itself was never marked.
  t.arbol.fijar_estilo(t.id(1), tam(45, 10));
  t.arbol.fijar_estilo(t.id(3), tam(15, 10));
  t.calcular(300, 100);
  EXPECT_FALSE(t.arbol.sucio(t.id(4)));
  EXPECT_EQ(t.redondeado(2).location.x, 45);
  EXPECT_EQ(t.redondeado(4).location.x, 15);  // absolute 60, as a fresh layout gives
}

// A random tree of flex and grid containers and measured leaves, with
// fractional sizes, paddings and gaps so that rounding matters, and now and
// then an absolute or a hidden node.
struct Azar {
  std::mt19937 g;
  // A fixed seed repeats the same tree within one build. The standard leaves the results of
  // uniform_int_distribution to the library, so another one may give other trees; the test
  // compares layouts of the same tree and does not depend on that.
  explicit Azar(uint32_t semilla) : g(semilla) {}
  // Both ends are included.
  int entero(int a, int b) { return std::uniform_int_distribution<int>(a, b)(g); }
  // Quarters shifted by 0.3, so the result is never a whole number: from 0.3 to 4.3 for a range of
  // 0 to 4.
  float fraccion(float a, float b) { return float(entero(int(a * 4), int(b * 4))) / 4 + 0.3f; }
  bool moneda() { return entero(0, 1) == 1; }
  // One side in four is auto, one in four a percentage from 10 to 60, and the rest are lengths.
  Dimension lado() {
    switch (entero(0, 3)) {
      case 0: return automatica();
      case 1: return percent(float(entero(10, 60)) / 100);
      default: return length(fraccion(5, 120));
    }
  }
  Estilo estilo(bool hoja) {
    Estilo s;
    // One container in five is a grid; leaves are left out because the columns would have no
    // children to place.
    if (!hoja && entero(0, 4) == 0) {
      s.display = Display::Grid;
      // One to three columns. The two nested draws give auto, flexible and fixed tracks a third of
      // the chance each.
      for (int i = entero(1, 3); i > 0; --i)
        s.grid_template_columns.push_back(entero(0, 2) == 0   ? track_auto()
                                          : entero(0, 1) == 0 ? track_fr(float(entero(1, 2)))
                                                              : track_length(fraccion(10, 60)));
    }
    s.flex_direction = moneda() ? FlexDirection::Row : FlexDirection::Column;
    if (entero(0, 3) == 0) s.flex_wrap = FlexWrap::Wrap;
    s.size = {lado(), lado()};
    s.flex_grow = float(entero(0, 2));
    s.flex_shrink = float(entero(0, 2));
    s.padding = {length(fraccion(0, 4)), length(0), length(fraccion(0, 4)), length(0)};
    s.margin.left = length(fraccion(0, 3));
    s.gap = {length(fraccion(0, 3)), length(fraccion(0, 3))};
    if (moneda()) s.align_items = AlignItems::Center;
    if (moneda()) s.justify_content = AlignContent::SpaceAround;
    // Of ten draws one gives an absolute node and one a hidden node. This comes last because
    // hiding has to replace a grid display chosen above.
    switch (entero(0, 9)) {
      case 0:
        s.position = Position::Absolute;
        s.inset = {lado(), automatica(), length(fraccion(0, 20)), lado()};
        // Has an effect only when the parent turns out to be a grid.
        s.grid_column = {linea(int16_t(entero(1, 3))), {}};
        break;
      case 1: s.display = Display::None; break;
      default: break;
    }
    return s;
  }
  // `hondura` drops by one per level and a leaf is forced at 0, which bounds the tree; one node in
  // four above that is a leaf anyway.
  Desc arbol(int hondura) {
    if (hondura == 0 || entero(0, 3) == 0)
      return hoja(estilo(true), Cajas{entero(0, 4), fraccion(5, 30), fraccion(5, 12)});
    std::vector<Desc> hijos;
    for (int i = entero(1, 4); i > 0; --i) hijos.push_back(arbol(hondura - 1));
    return nodo(estilo(false), std::move(hijos));
  }
};

// Gives the nodes in the order in which ArbolPrueba numbers them, so that index i means the same
// node in both. The pointers go into the `hijos` vectors and hold as long as no child is added or
// removed; the test below changes styles alone.
void preorden(Desc& d, std::vector<Desc*>& v) {
  v.push_back(&d);
  for (Desc& h : d.hijos) preorden(h, v);
}

TEST(Motor, UnaRelayoutIncrementalIgualaAUnaNueva) {
  // Each frame restyles a few nodes of the retained tree and lays it out
  // again; a tree built afresh from the same description must give the
  // same boxes, rounded and unrounded.
  const int FOTOGRAMAS = 20;
  for (uint32_t semilla = 1; semilla <= 40; ++semilla) {
    SCOPED_TRACE("semilla " + std::to_string(semilla));
    Azar azar(semilla);
    // The root has a fixed style and is never restyled: the draw of nodes below starts at index 1.
    Desc d = nodo(tam(400.5f, 300.25f), {azar.arbol(4), azar.arbol(3)});
    std::vector<Desc*> nodos;
    preorden(d, nodos);
    ArbolPrueba viva(d);
    viva.calcular(400.5f, 300.25f);
    for (int f = 0; f < FOTOGRAMAS; ++f) {
      SCOPED_TRACE("fotograma " + std::to_string(f));
      for (int k = azar.entero(1, 3); k > 0; --k) {
        size_t i = size_t(azar.entero(1, int(nodos.size()) - 1));
        // Whether the node is a leaf comes from its boxes, so a restyle never turns a measured
        // leaf into a grid.
        Estilo s = azar.estilo(nodos[i]->cajas.has_value());
        // The description and the retained tree must get the same style, because the fresh tree is
        // built from the description.
        nodos[i]->estilo = s;
        viva.arbol.fijar_estilo(viva.id(i), s);
      }
      viva.calcular(400.5f, 300.25f);
      ArbolPrueba nueva(d);
      nueva.calcular(400.5f, 300.25f);
      for (size_t i = 0; i < nodos.size(); ++i) {
        // Exact equality, with no tolerance: results kept from earlier frames must be the very
        // floats a fresh layout computes. It stops at the first mismatch, since later frames would
        // build on it.
        ASSERT_EQ(viva.sin_redondear(i), nueva.sin_redondear(i)) << "nodo " << i;
        ASSERT_EQ(viva.redondeado(i), nueva.redondeado(i)) << "nodo " << i;
      }
    }
  }
}

// Ten rows of ten fixed-width cells, each a measured leaf.
Desc filas_de_celdas() {
  // In preorder the root is 0, row f is 1 + 11 * f, and cell c of that row is 2 + 11 * f + c.
  std::vector<Desc> filas;
  for (int f = 0; f < 10; ++f) {
    std::vector<Desc> celdas;
    for (int c = 0; c < 10; ++c)
      celdas.push_back(hoja(E([](Estilo& s) { s.size.width = length(30); }), Cajas{3, 10, 8}));
    filas.push_back(nodo(Estilo{}, std::move(celdas)));
  }
  return nodo(tam_y(400, 800, [](Estilo& s) { s.flex_direction = FlexDirection::Column; }), std::move(filas));
}

TEST(Motor, UnaRelayoutLimpiaNoMideNada) {
  ArbolPrueba t(filas_de_celdas());
  t.calcular(400, 800);
  // Shows that measuring is recorded at all; otherwise the empty record after the second layout
  // would prove nothing.
  EXPECT_FALSE(t.llamadas.empty());
  t.llamadas.clear();
  t.calcular(400, 800);
  EXPECT_TRUE(t.llamadas.empty());
}

TEST(Motor, SoloLaCeldaSuciaSeMideOtraVez) {
  ArbolPrueba t(filas_de_celdas());
  t.calcular(400, 800);
  Layout antes = t.sin_redondear(2 + 11 * 3);
  t.llamadas.clear();
  NodeId sucia = t.id(2 + 11 * 3);  // fourth row, first cell
  // Marks the cell without changing its style, so it is measured again and must give the same box.
  t.arbol.marcar_sucio(sucia);
  EXPECT_TRUE(t.arbol.sucio(t.id(0)));
  // The first cell of the first row stays clean: the mark climbs to the ancestors and does not
  // spread to other branches.
  EXPECT_FALSE(t.arbol.sucio(t.id(2)));
  t.calcular(400, 800);
  ASSERT_EQ(t.llamadas.size(), 1u);
  EXPECT_EQ(t.llamadas.begin()->first, sucia);
  EXPECT_EQ(t.sin_redondear(2 + 11 * 3), antes);
}

TEST(Motor, UnCambioDeEstiloMarcaSoloCuandoDifiere) {
  ArbolPrueba t(nodo(tam(100, 100), {nodo(tam(10, 10), {hoja(Estilo{}, Cajas{1, 5, 5})})}));
  t.calcular(100, 100);
  // Equal to the style the leaf already has, so nothing is marked, not even the root.
  t.arbol.fijar_estilo(t.id(2), Estilo{});
  EXPECT_FALSE(t.arbol.sucio(t.id(0)));
  Estilo s = t.arbol.estilo(t.id(2));
  s.size.width = length(7);
  t.arbol.fijar_estilo(t.id(2), s);
  // A real change marks the leaf and its ancestors up to the root, which is how the next layout
  // finds its way down to it.
  EXPECT_TRUE(t.arbol.sucio(t.id(2)));
  EXPECT_TRUE(t.arbol.sucio(t.id(1)));
  EXPECT_TRUE(t.arbol.sucio(t.id(0)));
  EXPECT_EQ(t.arbol.estilo(t.id(2)), s);
  t.calcular(100, 100);
  EXPECT_EQ(t.sin_redondear(2).size.width, 7);
  // The layout clears the marks again, so the next frame starts clean.
  EXPECT_FALSE(t.arbol.sucio(t.id(0)));
}

TEST(Motor, ErroresDelArbol) {
  Arbol a;
  NodeId h = *a.nueva_hoja(Estilo{});
  NodeId otro = *a.nueva_hoja(Estilo{});
  NodeId n = *a.nuevo_nodo(Estilo{}, std::vector<NodeId>{h});
  EXPECT_EQ(a.nuevo_nodo(Estilo{}, std::vector<NodeId>{99}).error(), "nodo: hijo desconocido: 99");
  // The 0 in the message is the id of `h`, the first node created, and not its position in the
  // list, which is 1.
  EXPECT_EQ(a.nuevo_nodo(Estilo{}, std::vector<NodeId>{otro, h}).error(), "nodo: el hijo 0 ya tiene padre");
  EXPECT_EQ(a.hijo(n, 1).error(), "hijo 1 fuera de la lista de 1");
  EXPECT_EQ(*a.hijo(n, 0), h);
  EXPECT_EQ(a.calcular(50, {10, 10}).error(), "calcular: nodo desconocido: 50");
  EXPECT_EQ(*a.padre(h), n);
  // A node that has not been given to another has no parent, and asking for it is not an error.
  EXPECT_FALSE(a.padre(n).has_value());
}

TEST(Motor, LimpiarGuardaElEspacio) {
  Arbol a(16);
  // More leaves than the 16 given to the constructor, so the tree has to grow before it is
  // emptied.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(a.nueva_hoja(Estilo{}).has_value());
  a.limpiar();
  EXPECT_EQ(a.len(), 0u);
  EXPECT_FALSE(a.contiene(0));
  EXPECT_EQ(*a.nueva_hoja(Estilo{}), 0u);  // ids start again from the bottom
}

TEST(MotorMuerte, UnIdDesconocidoEsFatal) {
  Arbol a;
  // Reading the box of an unknown id ends the process, whereas calcular returns an error for one.
  EXPECT_EXIT(a.layout(3), ::testing::ExitedWithCode(101), "layout: nodo desconocido");
}

}  // namespace
}  // namespace tessuri_layout::prueba
