// Gestures through the real runtime and the scripted event source: the
// canvas as the application's whole screen, pointer and wheel events in,
// the messages the application received (with their times) out.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <vector>

#include "apoyo/tablero.hpp"
#include "tessuri_widget_nodegraph/nodegraph.hpp"

namespace tessuri_widget_nodegraph {
namespace {

using namespace tessuri_ui::pruebas;
using namespace std::chrono_literals;
using tessuri_ui::eventloop::ev::Boton;

// Wrapping the text in an optional here lets each one-line callback below deduce the return type
// its signature asks for.
std::optional<Nota> nota(std::string s) { return Nota{std::move(s)}; }

// Node 1 "a" at (100, 100) with two outputs, node 2 "b" at (500, 100) with
// two inputs, at `zoom`.
View<Nota> lienzo(float zoom) {
  // Static, so both lists are built once and outlive every call, however often the runtime asks
  // for the view.
  static const std::vector<NodeSpec> nodos{
      {"a", {}, {"o0", "o1"}, 1, 100, 100},
      {"b", {"i0", "i1"}, {}, 2, 500, 100},
  };
  static const std::vector<Edge> aristas{{1, 2}};
  NodegraphSpec<Nota> s;
  s.on_background_click = Nota{"background"};
  s.nodes = nodos;
  s.edges = aristas;
  s.zoom = zoom;
  // The phase is logged as its number and the deltas arrive in graph units: at zoom 2 a 10 px drag
  // logs as "node 1 0 5 0", and the release as phase 1 with zero deltas.
  s.on_move = compartir<std::optional<Nota>(uint32_t, DragPhase, float, float)>(
      [](uint32_t id, DragPhase f, float dx, float dy) { return nota(fmt::format("node {} {} {} {}", id, int(f), dx, dy)); });
  s.on_connect = compartir<std::optional<Nota>(uint32_t, uint16_t, uint32_t, uint16_t)>(
      [](uint32_t a, uint16_t p, uint32_t b, uint16_t q) { return nota(fmt::format("connect {} {} {} {}", a, p, b, q)); });
  s.on_select = compartir<std::optional<Nota>(uint32_t)>([](uint32_t id) { return nota(fmt::format("select {}", id)); });
  // The end of a pan yields no message, so a release after panning leaves nothing in the log and
  // the pan cases expect moves only. The return type is spelled out because the two returns differ
  // in type.
  s.on_pan = compartir<std::optional<Nota>(DragPhase, float, float)>(
      [](DragPhase f, float dx, float dy) -> std::optional<Nota> {
        if (f == DragPhase::End) return std::nullopt;
        return nota(fmt::format("pan {} {}", dx, dy));
      });
  // Adding positive zero turns a delta of -0 into 0, which would otherwise print as "-0".
  s.on_zoom = compartir<std::optional<Nota>(float)>([](float d) { return nota(fmt::format("zoom {}", d + 0.0f)); });
  std::vector<View<Nota>> hijos;
  hijos.push_back(nodegraph_view_spec_ext(s));
  return raiz(std::move(hijos));
}

TEST(Runtime, GesturesToMessages) {
  // Positions are absolute screen pixels, not offsets from the step before.
  struct Paso {
    std::chrono::milliseconds t;
    double x, y;
    int boton;  // 1 press, -1 release, 0 move
  };
  struct Caso {
    const char* que;
    float zoom;
    std::vector<Paso> guion;
    std::vector<std::string> esperado;
  };
  // Dots are hit by their geometry: node 1's right edge is x 260, and its second row is centred at
  // 100 + 22 + 18 + 9 = 149, so a press at (262, 149) takes output 1.
  const std::vector<Caso> casos{
      {"empty canvas: press, move 3 px, release: the background, no pan", 1,
       {{10ms, 50, 600, 1}, {20ms, 53, 600, 0}, {40ms, 53, 600, -1}}, {"background@40"}},
      {"empty canvas: press, move 10 px, move 5 px, release: two pans only", 1,
       {{10ms, 50, 600, 1}, {20ms, 60, 600, 0}, {30ms, 65, 600, 0}, {40ms, 65, 600, -1}},
       {"pan 10 0@20", "pan 5 0@30"}},
      {"node body: press, move 3 px, release: selects", 1,
       {{10ms, 150, 140, 1}, {20ms, 153, 140, 0}, {40ms, 153, 140, -1}}, {"select 1@40"}},
      {"node body: press, move 10 px, move 5 px: pans", 1,
       {{10ms, 150, 140, 1}, {20ms, 160, 140, 0}, {30ms, 165, 140, 0}, {40ms, 165, 140, -1}},
       {"pan 10 0@20", "pan 5 0@30"}},
      {"header drag by (10, 0) at zoom 2: moves (5, 0), then the end", 2,
       {{10ms, 250, 210, 1}, {20ms, 260, 210, 0}, {40ms, 260, 210, -1}}, {"node 1 0 5 0@20", "node 1 1 0 0@40"}},
      {"output dot dropped on another node's input dot: connect", 1,
       {{10ms, 262, 149, 1}, {20ms, 502, 149, 0}, {40ms, 502, 149, -1}}, {"connect 1 1 2 1@40"}},
  };
  for (const Caso& c : casos) {
    Tablero t;
    const float zoom = c.zoom;
    // The view function is shared by all the tests, so each case sets its own before running; zoom
    // is captured by copy.
    Pizarra::vista = [zoom](const ModeloPizarra&) { return lienzo(zoom); };
    for (const Paso& p : c.guion) {
      // The move comes first so that a button at the same time acts at this step's position.
      t.mover(p.t, p.x, p.y);
      if (p.boton != 0) t.boton(p.t, Boton::Left, p.boton > 0);
    }
    ASSERT_TRUE(t.correr()) << c.que;
    // The whole log is compared, so a stray extra message fails the case too.
    EXPECT_EQ(t.log(), c.esperado) << c.que;
  }
}

TEST(Runtime, ASidewaysWheelZoomsByZero) {
  Tablero t;
  Pizarra::vista = [](const ModeloPizarra&) { return lienzo(1); };
  t.mover(10ms, 50, 600);
  // Only the horizontal delta is non-zero, yet one zoom message is still expected.
  t.rueda(20ms, 3, 0, false);
  ASSERT_TRUE(t.correr());
  EXPECT_EQ(t.log(), (std::vector<std::string>{"zoom 0@20"}));
}

}  // namespace
}  // namespace tessuri_widget_nodegraph
