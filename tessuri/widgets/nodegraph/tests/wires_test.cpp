// Wire and edge geometry in screen units, and the wires layer painted by
// the compositor and rasterised: pixels on the curve computed from its
// control points carry the wire colour, pixels beside it the background.
#include "tessuri_widget_nodegraph/wires.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "apoyo/lienzo.hpp"

namespace tessuri_widget_nodegraph {
namespace {

using namespace prueba;
using namespace tessuri_layout::motor;

// Fully opaque, so a pixel deep inside a stroke takes the wire's colour with nothing of the white
// frame mixed in. Red and green are below 1, which leaves room for the flow test to see a
// lightened version of it.
const Color AZUL{0.2f, 0.4f, 1.0f, 1};
const Color ROJO{1, 0, 0, 1};
const Color BLANCO{1, 1, 1, 1};

// The pin arguments set how many pins the node has; the labels are all alike. With the default of
// none on both sides the node comes out 46 high, and the expected points below put its right side
// at x + 160.
NodeSpec nodo(uint32_t id, float x, float y, size_t entradas = 0, size_t salidas = 0) {
  NodeSpec n;
  n.id = id;
  n.x = x;
  n.y = y;
  n.entradas.assign(entradas, "in");
  n.salidas.assign(salidas, "out");
  return n;
}

// Metrics as the widget hands them over at zoom 1.
NodegraphMetrics metricas(bool handles = false, bool vertical = false) {
  // The two flags select the attachment rule: both false joins left and right sides, vertical
  // joins top and bottom, and handles gives the free form, where the ends lie on the line between
  // centres or on given anchors.
  NodegraphMetrics m;
  m.edge_handles = handles;
  m.vertical_edges = vertical;
  return m;
}

// Leaves the colour callback, the dash callback and the heights empty, so each edge comes back in
// AZUL and undashed, with node heights worked out from the pins. Tests that need any of those call
// precompute_edges directly.
std::vector<WirePainted> aristas(const std::vector<NodeSpec>& nodos, const std::vector<Edge>& edges,
                                 NodegraphMetrics m, std::function<AnclasArista(size_t)> ancla = {},
                                 std::vector<size_t>* indices = nullptr) {
  return precompute_edges(nodos, edges, m, AZUL, {}, {}, {}, ancla, indices);
}

TEST(PrecomputeEdges, GeometryTable) {
  // Node height with no pins: 22 + 18 + 6 = 46.
  struct Caso {
    const char* que;
    std::vector<NodeSpec> nodos;
    NodegraphMetrics m;
    std::function<AnclasArista(size_t)> ancla;
    WirePainted esperado;
  };
  // Each row joins node 1 to node 2. Sides are 160 wide and 46 high, so a side's middle is at y +
  // 23 and a top or bottom middle at x + 80. A sign gives the direction in which the curve leaves
  // that end: in the first row +1 goes right from x 160 and -1 goes left from x 300.
  const std::vector<Caso> casos{
      {"default: right side to left side, vertical centres",
       {nodo(1, 0, 0), nodo(2, 300, 100)},
       metricas(),
       {},
       {AZUL, {160, 23}, {300, 123}, 1, -1, false, false}},
      {"default, target to the left: left side to right side",
       {nodo(1, 300, 0), nodo(2, 0, 100)},
       metricas(),
       {},
       {AZUL, {300, 23}, {160, 123}, -1, 1, false, false}},
      {"default, same x: the source's right side joins the target's left side",
       {nodo(1, 50, 0), nodo(2, 50, 200)},
       metricas(),
       {},
       {AZUL, {210, 23}, {50, 223}, 1, -1, false, false}},
      {"vertical, target below", {nodo(1, 0, 0), nodo(2, 40, 200)}, metricas(false, true), {},
       {AZUL, {80, 46}, {120, 200}, 1, -1, true, false}},
      {"vertical, target above", {nodo(1, 0, 200), nodo(2, 40, 0)}, metricas(false, true), {},
       {AZUL, {80, 200}, {120, 46}, -1, 1, true, false}},
      {"free: on top of each other, middle of the right sides",
       {nodo(1, 10, 10), nodo(2, 10, 10)},
       metricas(true),
       {},
       {AZUL, {170, 33}, {170, 33}, 1, 1, false, false}},
      {"free: side by side, the centre line leaves through the facing sides",
       {nodo(1, 0, 0), nodo(2, 400, 0)},
       metricas(true),
       {},
       {AZUL, {160, 23}, {400, 23}, 1, -1, false, false}},
      {"free: one above the other leaves through top and bottom",
       {nodo(1, 0, 0), nodo(2, 0, 300)},
       metricas(true),
       {},
       // Bottom middle and top middle: neither on a side, so the signs
       // follow the end's x (equal: +1 and +1).
       {AZUL, {80, 46}, {80, 300}, 1, 1, false, false}},
      {"free: anchors put the ends on the rectangles",
       {nodo(1, 0, 0), nodo(2, 400, 0)},
       metricas(true),
       [](size_t) { return AnclasArista{Vec2{0, 0.5f}, Vec2{1, 0}}; },
       {AZUL, {0, 23}, {560, 0}, -1, 1, false, false}},
  };
  for (const Caso& c : casos) {
    auto r = aristas(c.nodos, {{1, 2}}, c.m, c.ancla);
    // An ASSERT because r[0] is read next; a wrong count ends the test instead of indexing an
    // empty vector.
    ASSERT_EQ(r.size(), 1u) << c.que;
    EXPECT_EQ(r[0], c.esperado) << c.que << ": start (" << r[0].start.x << ", " << r[0].start.y << ") end ("
                                << r[0].end.x << ", " << r[0].end.y << ") signs " << r[0].start_sign << " "
                                << r[0].end_sign;
  }
}

TEST(PrecomputeEdges, AnEdgeToAMissingNodeLeavesTheOthersAlone) {
  std::vector<NodeSpec> nodos{nodo(1, 0, 0), nodo(2, 300, 0), nodo(3, 600, 50)};
  std::vector<size_t> indices;
  // Node 77 does not exist, so its edge yields no record. The surviving records close up, and
  // indices maps each one back to its input edge: record 1 came from edge 2.
  auto con = aristas(nodos, {{1, 2}, {1, 77}, {2, 3}}, metricas(), {}, &indices);
  auto sin = aristas(nodos, {{1, 2}, {2, 3}}, metricas());
  EXPECT_EQ(con, sin);
  EXPECT_EQ(indices, (std::vector<size_t>{0, 2}));
}

TEST(PrecomputeEdges, HeightsCallbacksAndTheFirstNodeOfAnId) {
  // Two nodes share id 2, and the first one in the list is the one an edge finds: the end lies at
  // x 300, not 900.
  std::vector<NodeSpec> nodos{nodo(1, 0, 0), nodo(2, 300, 0), nodo(2, 900, 900)};
  // Heights run parallel to the nodes and replace the computed 46. The side middles move to 100 /
  // 2 = 50 for node 1 and 20 / 2 = 10 for node 2.
  std::vector<float> alturas{100, 20, 5};
  auto r = precompute_edges(
      nodos, std::vector<Edge>{{1, 2}}, metricas(), AZUL, [](const Edge&) { return std::optional<Color>(ROJO); },
      [](const Edge&) { return true; }, alturas, {});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], (WirePainted{ROJO, {160, 50}, {300, 10}, 1, -1, false, true}));
}

TEST(PrecomputeWires, PinsAndBackwardWires) {
  std::vector<NodeSpec> nodos{nodo(1, 400, 0, 0, 2), nodo(2, 0, 100, 3, 0)};
  // The first wire goes from pin 1 of node 1 to pin 2 of node 2, so y is 0 + 25 + 1.5 × 18 = 52
  // and 100 + 25 + 2.5 × 18 = 170. The second names the absent node 9 and is dropped, which leaves
  // one record.
  std::vector<Wire> w{{1, 2, 1, 2}, {1, 9, 0, 0}};
  auto normal = precompute_wires(nodos, w, metricas(), AZUL, {}, {});
  ASSERT_EQ(normal.size(), 1u);
  // y = node y + 22 + 3 + (pin + 0.5) × 18.
  EXPECT_EQ(normal[0], (WirePainted{AZUL, {560, 52}, {0, 170}, 1, -1, false, false}));
  NodegraphMetrics m = metricas();
  m.reverse_back_wires = true;
  // With the flag set, a wire whose target lies to the left swaps sides: it starts at the source's
  // left, x 400, and ends at the target's right, 0 + 160, with both signs turned round. The pin
  // heights stay the same. An empty optional from the colour callback falls back to AZUL.
  auto atras = precompute_wires(nodos, w, m, AZUL, [](const Wire&) { return std::optional<Color>(); },
                                [](const Wire& x) { return x.to_pin == 2; });
  EXPECT_EQ(atras[0], (WirePainted{AZUL, {400, 52}, {160, 170}, -1, 1, false, true}));
}

TEST(AnclaNormalizada, ClampsAndDegenerateSides) {
  struct Caso {
    const char* que;
    float px, py;
    float w;
    Vec2 esperado;
  };
  // The rectangle starts at (10, 20) and is 20 high. The inside row gives (15 - 10) / 20 = 0.25
  // and (30 - 20) / 20 = 0.5. Points outside are clamped to 0 or 1 on each axis separately, and a
  // side of zero length gives 0.5 rather than a division by zero.
  for (const Caso& c : std::vector<Caso>{{"inside", 15, 30, 20, {0.25f, 0.5f}},
                                         {"left of and below", -100, 500, 20, {0, 1}},
                                         {"right of and above", 100, -3, 20, {1, 0}},
                                         {"zero width", 13, 30, 0, {0.5f, 0.5f}}})
    EXPECT_EQ(ancla_normalizada(10, 20, c.w, 20, c.px, c.py), c.esperado) << c.que;
}

TEST(CurvaDe, ControlPointsAtHalfTheSpanAndNeverCloserThanTwenty) {
  WirePainted w{AZUL, {10, 10}, {110, 60}, 1, -1, false, false};
  // The span is 100, so k = 50, and each control point lies k from its end in the direction of
  // that end's sign: 10 + 50 and 110 - 50 both give 60.
  EXPECT_EQ(curva_de(w), (Curva{{10, 10}, {60, 10}, {60, 60}, {110, 60}}));
  w.end = {20, 60};  // |Δx| = 10 < 40: k = 20
  // The second argument shifts all four points by (5, 7). With k = 20 the handles cross over: p1
  // at 15 + 20 = 35 and p2 at 25 - 20 = 5.
  EXPECT_EQ(curva_de(w, {5, 7}), (Curva{{15, 17}, {35, 17}, {5, 67}, {25, 67}}));
  // For a vertical wire the span is taken in y and the handles move in y, while x stays that of
  // the nearer end.
  WirePainted v{AZUL, {10, 10}, {30, 110}, 1, -1, true, false};
  EXPECT_EQ(curva_de(v), (Curva{{10, 10}, {10, 60}, {30, 60}, {30, 110}}));
}

// ---- Pixels ----------------------------------------------------------------

tessuri_raster::Point en(const Curva& c, double t) {
  // Evaluates the cubic Bézier directly from its four control points, so the expected pixel
  // positions do not depend on how the painter or the rasteriser flattens the curve.
  double u = 1 - t;
  return {u * u * u * c.p0.x + 3 * u * u * t * c.p1.x + 3 * u * t * t * c.p2.x + t * t * t * c.p3.x,
          u * u * u * c.p0.y + 3 * u * u * t * c.p1.y + 3 * u * t * t * c.p2.y + t * t * t * c.p3.y};
}

// The layer in a box at (OX, OY) of a white frame: the painter must add the
// box's origin to every point.
constexpr float OX = 30, OY = 20;
// Lays out and returns a 320 × 240 frame. The layer is absolutely positioned with a relative
// width, so the enclosing box supplies its size as well as its origin. Wire coordinates are
// relative to the box; tests add OX and OY to find the pixel.
std::unique_ptr<Fotograma> cuadro(std::vector<WirePainted> w, float ancho, float fase) {
  AnyView raiz;
  raiz.style.size = {length(320), length(240)};
  AnyView caja;
  caja.style.position = Position::Absolute;
  caja.style.inset = {length(OX), automatica(), length(OY), automatica()};
  caja.style.size = {length(260), length(200)};
  caja.children.push_back(wires_layer(std::move(w), ancho, fase));
  raiz.children.push_back(std::move(caja));
  return Fotograma::de(std::move(raiz), 320, 240);
}

// The casts truncate, so a point selects the pixel that contains it, and coordinates must not be
// negative. The message prints the point before truncation, and a caller can stream more text
// after the macro.
#define EXPECT_PIXEL(im, x, y, esperado, tol) \
  EXPECT_PRED_FORMAT3(CercaDe, (im).pixel(uint32_t(x), uint32_t(y)), esperado, tol) << "(" << (x) << ", " << (y) << ")"

TEST(WiresLayer, TheCurveFromItsControlPointsCarriesTheColour) {
  struct Caso {
    const char* que;
    WirePainted w;
  };
  const std::vector<Caso> casos{
      {"a horizontal S", {AZUL, {20, 40}, {220, 150}, 1, -1, false, false}},
      {"a vertical S", {AZUL, {40, 20}, {200, 170}, 1, -1, true, false}},
      // Nodes at the same x: start on the source's right, end on the
      // target's left, 160 to the left of it; the curve first swings right.
      {"a loop between nodes at the same x", {AZUL, {200, 30}, {40, 160}, 1, -1, false, false}},
  };
  for (const Caso& c : casos) {
    auto f = cuadro({c.w}, 4, 0);
    auto im = f->pintar(BLANCO);
    // The same curve moved into frame coordinates, where the pixels are read.
    Curva k = curva_de(c.w, {OX, OY});
    for (double t : {0.25, 0.5, 0.75}) {
      auto p = en(k, t);
      EXPECT_PIXEL(im, p.x, p.y, palabra(AZUL), 12) << c.que << " t=" << t;
      // Six pixels off the curve, across its local direction.
      auto a = en(k, t - 0.01), b = en(k, t + 0.01);
      double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
      // The chord between two nearby points approximates the tangent; turning it by 90° and
      // dividing by its length gives a unit normal. A stroke 4 wide reaches 2 from the curve, so 6
      // is far enough out to miss the antialiased rim, which is why the background is compared
      // with tolerance 0.
      double nx = -dy / l, ny = dx / l;
      EXPECT_PIXEL(im, p.x + 6 * nx, p.y + 6 * ny, palabra(BLANCO), 0) << c.que << " t=" << t;
      EXPECT_PIXEL(im, p.x - 6 * nx, p.y - 6 * ny, palabra(BLANCO), 0) << c.que << " t=" << t;
    }
  }
}

TEST(WiresLayer, SameXNodesLoopOutAtLeastTwenty) {
  // Source at x 40 (width 160) and target at the same x: k = 80 ≥ 20, and
  // the painted curve reaches right of the source's side.
  std::vector<NodeSpec> nodos{nodo(1, 40, 10), nodo(2, 40, 140)};
  auto r = aristas(nodos, {{1, 2}}, metricas());
  ASSERT_EQ(r.size(), 1u);
  // The ends are at x 200 and 40, so k = 160 / 2 = 80, which puts p1 at x 280 and p2 at x -40,
  // outside the span on both sides.
  Curva k = curva_de(r[0]);
  EXPECT_GE(k.p1.x - k.p0.x, 20);
  EXPECT_LE(k.p2.x - k.p3.x, -20);
  auto im = cuadro(r, 4, 0)->pintar(BLANCO);
  auto p = en(curva_de(r[0], {OX, OY}), 0.1);
  // OX + 200 is the source's right side in the frame and 2 is half the stroke. At t = 0.1 the
  // curve is at about x 242.8, clearly past 232, so the pixel read next shows the outward swing
  // and not the wire's start.
  EXPECT_GT(p.x, OX + 200 + 2);
  EXPECT_PIXEL(im, p.x, p.y, palabra(AZUL), 12);
}

TEST(WiresLayer, DashesAlternateWithPeriodTwiceTheDashLength) {
  // A straight horizontal wire at a pixel row's centre. Width 4: g = 8.8,
  // round caps reach 2 past each dash.
  WirePainted w{AZUL, {10, 80.5f}, {230, 80.5f}, 1, -1, false, true};
  auto im = cuadro({w}, 4, 0)->pintar(BLANCO);
  const double g = 8.8, y = OY + 80;
  for (int i = 0; i < 8; ++i) {
    // Dash i starts 17.6 × i along the wire. Its middle is 4.4 further on and the middle of the
    // gap 13.2 further on. The caps leave the gap clear from 10.8 to 15.6, so the gap pixel is
    // pure background.
    double x0 = OX + 10 + 2 * g * i;
    EXPECT_PIXEL(im, x0 + g / 2, y, palabra(AZUL), 2) << "dash " << i;
    EXPECT_PIXEL(im, x0 + 1.5 * g, y, palabra(BLANCO), 0) << "gap " << i;
  }
  // Solid: no gaps.
  w.dashed = false;
  auto solido = cuadro({w}, 4, 0)->pintar(BLANCO);
  for (int i = 0; i < 8; ++i) EXPECT_PIXEL(solido, OX + 10 + 2 * g * i + 1.5 * g, y, palabra(AZUL), 2);
}

// Records the whole tree into a fresh scene without rasterising it and counts the draw tags, one
// for each stroke. This shows a second stroke even where its pixels would be hard to tell apart.
size_t trazos(const Fotograma& f) {
  tessuri_raster::Scene s;
  tessuri_raster::Affine xf;
  tessuri_compositor::render::rango::paint_range(s, f.m, f.capa, ts(), false, 0, false, 0, 0, f.m.nodes.size(), xf);
  return s.encoding().draw_tags.size();
}

TEST(WiresLayer, FlowStrokeOnlyAboveZeroAndOnePeriodPerUnitOfPhase) {
  std::vector<WirePainted> w{{AZUL, {10, 80.5f}, {230, 80.5f}, 1, -1, false, false},
                             {ROJO, {10, 150.5f}, {230, 150.5f}, 1, -1, false, true}};
  EXPECT_EQ(trazos(*cuadro(w, 4, 0)), 2u);
  // A phase above zero adds a flow stroke on top of each wire, the dashed one included, so two
  // wires make four strokes.
  EXPECT_EQ(trazos(*cuadro(w, 4, 0.3f)), 4u);
  auto uno = cuadro(w, 4, 1)->pintar(BLANCO);
  auto dos = cuadro(w, 4, 2)->pintar(BLANCO);
  // Whole phases shift the flow pattern by whole periods and must give identical images, so an
  // animation can wrap without a jump. Half a phase moves it by half a period and must change the
  // picture.
  EXPECT_EQ(uno.words, dos.words);
  auto medio = cuadro(w, 4, 0.5f)->pintar(BLANCO);
  EXPECT_NE(uno.words, medio.words);
  // At phase 1 the flow dashes sit where they do at offset 0: e = 12, on
  // [0, 12], off for 28.8; their colour is the wire's lightened at alpha
  // 0.5 over it.
  Color claro{(AZUL.r + 1) / 2, (AZUL.g + 1) / 2, (AZUL.b + 1) / 2, 1};
  const double y = OY + 80, x0 = OX + 10;
  EXPECT_PIXEL(uno, x0 + 6, y, palabra(claro, 0.5, AZUL), 3);
  // 12 + 14.4 is the middle of the off stretch, where the plain wire shows. The period is 12 +
  // 28.8 = 40.8, so the next check reads the middle of the second dash.
  EXPECT_PIXEL(uno, x0 + 12 + 14.4, y, palabra(AZUL), 2);
  EXPECT_PIXEL(uno, x0 + 40.8 + 6, y, palabra(claro, 0.5, AZUL), 3);
}

TEST(WiresLayer, NoRecordsNoPainterAndNoHandler) {
  // With no records the layer still keeps its absolute position and full width, but carries no
  // painter. One default record is enough to get a painter, and in neither case does the layer
  // take clicks.
  AnyView v = wires_layer({}, 2, 0);
  EXPECT_FALSE(v.painter);
  EXPECT_FALSE(v.on_click);
  EXPECT_FALSE(v.rare);
  EXPECT_EQ(v.style.position, Position::Absolute);
  EXPECT_EQ(v.style.size.width, percent(1));
  AnyView w = wires_layer({WirePainted{}}, 2, 0);
  EXPECT_TRUE(w.painter);
  EXPECT_FALSE(w.on_click);
  EXPECT_FALSE(w.rare);
}

}  // namespace
}  // namespace tessuri_widget_nodegraph
