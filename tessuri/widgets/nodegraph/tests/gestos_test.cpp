// Pointer gestures on a mounted canvas → the application's messages, with
// the handlers called the way the runtime calls them: a press picks the
// click target, a drag handler gets every move and an end call with (0, 0),
// a drop target the payload before that end call, a plain click goes out
// at the release when the pointer stayed within 6 px.
#include <gtest/gtest.h>

#include "apoyo/grafo.hpp"

namespace tessuri_widget_nodegraph {
namespace {

using namespace prueba;

// Node 1 "a" at (100, 100) with two outputs, node 2 "b" at (500, 100) with
// two inputs, at `zoom` and pan (0, 0).
Grafo grafo(float zoom = 1, bool handles = false) {
  Grafo g;
  g.nodos.push_back(nodo(1, "a", 100, 100, 0, 2));
  g.nodos.push_back(nodo(2, "b", 500, 100, 2, 0));
  g.aristas.push_back({1, 2});
  g.descripcion.zoom = zoom;
  g.descripcion.metrics.edge_handles = handles;
  return g;
}

std::string mover(float dx, float dy) { return fmt::format("move 1 0 {} {}", dx, dy); }

TEST(Gestos, Table) {
  // At zoom 1: a's header spans y 100..122, its body 122..158; its output
  // dots are centred on x 260 at y 131 and 149; b's input dots on x 500.
  struct Caso {
    const char* que;
    float zoom;
    bool handles;
    Punto press;
    std::vector<Punto> moves;
    std::vector<Msg> esperado;
  };
  const std::vector<Caso> casos{
      {"empty canvas: press, 3 px, release", 1, false, {50, 600}, {{3, 0}}, {"background"}},
      {"empty canvas: press, 10 px, 5 px: two pans", 1, false, {50, 600}, {{10, 0}, {5, 0}}, {"pan 10 0", "pan 5 0"}},
      {"empty canvas: movement held back goes out as one pan", 1, false, {50, 600}, {{4, 0}, {0, 4}, {1, 1}, {2, 0}},
       {"pan 5 5", "pan 2 0"}},
      {"empty canvas: out and back is still a pan", 1, false, {50, 600}, {{7, 0}, {-7, 0}}, {"pan 7 0", "pan -7 0"}},
      {"node body: press, 3 px, release selects", 1, false, {150, 140}, {{3, 0}}, {"select 1"}},
      {"node body: press, 10 px, 5 px pans", 1, false, {150, 140}, {{10, 0}, {5, 0}}, {"pan 10 0", "pan 5 0"}},
      {"header drag at zoom 2 moves by half, in both phases", 2, false, {250, 210}, {{10, 0}},
       {mover(5, 0), "move 1 1 0 0"}},
      {"output dot dropped on another node's input dot", 1, false, {262, 149}, {{240, 0}}, {"connect 1 1 2 1"}},
      {"output dot dropped where no drop target is: nothing", 1, false, {262, 131}, {{-150, 0}}, {}},
      {"zones: a pin dropped on its own node's zone", 1, true, {263, 131}, {{-100, 10}}, {}},
      {"zones: a pin dropped on another node's zone", 1, true, {263, 131}, {{300, 10}}, {"connect 1 0 2 0"}},
      {"zones: a zone dragged onto another node's zone", 1, true, {150, 140}, {{400, 0}}, {"connect 1 0 2 0"}},
  };
  for (const Caso& c : casos) {
    Grafo g = grafo(c.zoom, c.handles);
    auto f = g.fotograma();
    EXPECT_EQ(gesto(*f, c.press, c.moves), c.esperado) << c.que;
  }
}

TEST(Gestos, AHeaderDragAtZoomZeroDividesByTheEpsilon) {
  // At zoom 0 every box is narrower than a pixel, so the header's handler
  // is called directly.
  Grafo g = grafo(0);
  auto f = g.fotograma();
  const MountedNode& cabecera = f->n(f->caja("a") + 1);
  ASSERT_TRUE(cabecera.raros().draggable);
  auto m = (*cabecera.raros().draggable)(DragPhase::Move, 10, -1);
  ASSERT_TRUE(m);
  EXPECT_EQ(std::move(*m).unbox<Msg>(), mover(10 / 1.1920929e-7f, -1 / 1.1920929e-7f));
  EXPECT_EQ(mover(10 / 1.1920929e-7f, 0), "move 1 0 83886080 0");
}

TEST(Gestos, WithoutAPanCallbackClicksArePlain) {
  Grafo g = grafo();
  g.descripcion.on_pan = nullptr;
  auto f = g.fotograma();
  EXPECT_EQ(gesto(*f, {50, 600}, {{3, 0}}), (std::vector<Msg>{"background"}));
  EXPECT_EQ(gesto(*f, {50, 600}, {{10, 0}}), (std::vector<Msg>{}));
  EXPECT_EQ(gesto(*f, {150, 140}, {{2, 2}}), (std::vector<Msg>{"select 1"}));
  EXPECT_EQ(gesto(*f, {150, 140}, {{10, 0}}), (std::vector<Msg>{}));
}

TEST(Gestos, ThePanCallbacksAnswerForTheRelease) {
  // A pan callback that also answers the end phase gets it only after a pan.
  Grafo g = grafo();
  g.descripcion.on_pan = compartir<std::optional<Msg>(DragPhase, float, float)>(
      [](DragPhase f, float dx, float dy) { return Msg(fmt::format("pan{} {} {}", int(f), dx, dy)); });
  auto f = g.fotograma();
  EXPECT_EQ(gesto(*f, {50, 600}, {{3, 0}}), (std::vector<Msg>{"background"}));
  EXPECT_EQ(gesto(*f, {50, 600}, {{9, 0}}), (std::vector<Msg>{"pan0 9 0", "pan1 0 0"}));
  // The same view again: every drag starts afresh.
  EXPECT_EQ(gesto(*f, {50, 600}, {{3, 0}}), (std::vector<Msg>{"background"}));
}

TEST(Gestos, DropPayloads) {
  Grafo g = grafo(1, true);
  auto f = g.fotograma();
  size_t a = f->caja("a"), b = f->caja("b");
  // The zone is the box's last child.
  auto zona = [&](size_t caja) -> const MountedNode& { return f->n(f->n(caja).subtree_end - 1); };
  ASSERT_TRUE(zona(b).raros().on_drop);
  EXPECT_EQ(zona(b).raros().drag_payload, carga_pin(2, 0));
  auto soltar = [](const MountedNode& n, uint64_t carga) {
    auto m = (*n.raros().on_drop)(carga);
    return m ? std::move(*m).unbox<Msg>() : Msg("nothing");
  };
  EXPECT_EQ(soltar(zona(b), carga_pin(1, 7)), "connect 1 7 2 0");
  EXPECT_EQ(soltar(zona(b), carga_pin(2, 0)), "nothing");
  EXPECT_EQ(soltar(zona(b), (uint64_t(1) << 63) | carga_pin(1, 0)), "nothing");
  // An input dot takes any payload, its own node's and top-bit ones too.
  const MountedNode& entrada = f->n(b + 6);
  ASSERT_TRUE(entrada.raros().on_drop);
  EXPECT_EQ(soltar(entrada, carga_pin(2, 3)), "connect 2 3 2 0");
  EXPECT_EQ(soltar(entrada, (uint64_t(1) << 63) | carga_pin(1, 0)), "connect 2147483649 0 2 0");
  (void)a;
}

TEST(Gestos, Wheel) {
  Grafo g = grafo();
  auto f = g.fotograma();
  EXPECT_EQ(rueda(*f, {50, 600}, 3, 0), (std::vector<Msg>{"zoom 0"}));
  EXPECT_EQ(rueda(*f, {150, 140}, 0, -2), (std::vector<Msg>{"zoom -2"}));
  g.descripcion.on_zoom = nullptr;
  EXPECT_EQ(rueda(*g.fotograma(), {50, 600}, 0, 1), (std::vector<Msg>{}));
}

}  // namespace
}  // namespace tessuri_widget_nodegraph
