// A canvas that knows its size builds in full only what meets it (plus a
// margin), and every other node as its accessible box alone: a large graph
// mostly off the canvas gives the same pixels, the same click targets and
// the same accessible names as its whole description, with far fewer
// nodes; the accessibility tree still holds every node, off the canvas
// too, and Tab reaches each one.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <set>

#include "a11y.hpp"
#include "apoyo/grafo.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_widget_nodegraph/viewport.hpp"

namespace tessuri_widget_nodegraph {
namespace {

using namespace prueba;
namespace rango = tessuri_compositor::render::rango;

constexpr float ANCHO = 640, ALTO = 400;

// A 40 × 40 grid of nodes 240 apart with two pins each, every node wired
// to its right neighbour and edged to the one below, node 0 selected and
// tinted, shadows on: far more graph than canvas at zoom 1.
Grafo rejilla() {
  Grafo g;
  for (uint32_t i = 0; i < 1600; ++i)
    g.nodos.push_back(nodo(i, fmt::format("n{}", i), float(i % 40) * 240, float(i / 40) * 120, 1, 1));
  for (uint32_t i = 0; i < 1600; ++i) {
    if (i % 40 != 39) g.cables.push_back({i, i + 1, 0, 0});
    if (i + 40 < 1600) g.aristas.push_back({i, i + 40});
  }
  g.descripcion.metrics.shadow_blur = 6;
  g.descripcion.selected = [](uint32_t id) { return id == 0; };
  g.descripcion.tint = [](uint32_t id) -> std::optional<NodeTint> {
    if (id % 7 != 0) return std::nullopt;
    return NodeTint{std::nullopt, Color{0.6f, 0.2f, 0.2f, 1}, std::nullopt};
  };
  return g;
}

struct Cuadro {
  std::unique_ptr<Fotograma> f;
  tessuri_raster::ImagenCpu im;
};

// The canvas as the whole screen, painted as a frame paints it: culled to
// the screen, or (culling off) whole.
Cuadro cuadro(Grafo& g, bool culling) {
  rango::set_culling(culling);
  g.descripcion.visible = Vec2{ANCHO, ALTO};
  AnyView raiz;
  raiz.style.size = {tessuri_layout::motor::length(ANCHO), tessuri_layout::motor::length(ALTO)};
  raiz.children.push_back(g.vista());
  Cuadro c{Fotograma::de(std::move(raiz), ANCHO, ALTO), {}};
  {
    rango::VisibleClip recorte(tessuri_raster::Rect{0, 0, ANCHO, ALTO});
    c.im = c.f->pintar(Color{1, 1, 1, 1});
  }
  rango::set_culling(true);
  return c;
}

bool es_caja(const MountedNode& n) { return n.semantics && n.semantics->label && n.semantics->role == 16; }

std::set<std::string> nombres(const Fotograma& f) {
  std::set<std::string> r;
  for (const auto& n : f.m.nodes)
    if (es_caja(n)) r.insert(*n.semantics->label);
  return r;
}

// The node boxes built in full: the painted ones.
std::set<std::string> dibujados(const Fotograma& f) {
  std::set<std::string> r;
  for (const auto& n : f.m.nodes)
    if (es_caja(n) && n.fill) r.insert(*n.semantics->label);
  return r;
}

TEST(Visible, CulledCanvasMatchesTheWholeOne) {
  struct Caso {
    const char* que;
    Vec2 pan;
    float zoom;
  };
  const std::vector<Caso> casos{
      {"zoom 1 at the origin", {0, 0}, 1},
      {"panned into the middle", {-4000, -2000}, 1},
      {"panned so the graph's corner sits mid-canvas", {320, 200}, 1},
      {"zoomed out to the minimum", {-100, -50}, ZOOM_MIN},
      {"zoomed in on one node", {-2 * 2400 * 2 + 100, -2 * 600 * 2 + 50}, 4},
      {"fractional pan and zoom", {-1234.56f, -789.01f}, 0.731f},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Grafo g = rejilla();
    g.descripcion.pan = c.pan;
    g.descripcion.zoom = c.zoom;
    Cuadro entero = cuadro(g, false), recortado = cuadro(g, true);
    ASSERT_EQ(entero.im.words.size(), recortado.im.words.size());
    size_t distintos = 0;
    for (size_t i = 0; i < entero.im.words.size(); ++i) distintos += entero.im.words[i] != recortado.im.words[i];
    EXPECT_EQ(distintos, 0u);
    // Every node is named as before, and only those that could show are
    // built in full.
    std::set<std::string> todos = nombres(*entero.f), dibujos = dibujados(*recortado.f);
    EXPECT_EQ(todos.size(), 1600u);
    EXPECT_EQ(nombres(*recortado.f), todos);
    EXPECT_LT(dibujos.size(), todos.size());
    for (const std::string& n : dibujos) EXPECT_TRUE(todos.count(n)) << n;
    // And beyond one box a node, far fewer nodes are mounted, except zoomed
    // out.
    if (c.zoom >= 1) {
      EXPECT_LT((recortado.f->m.nodes.size() - 1600) * 10, entero.f->m.nodes.size());
    }
    EXPECT_LT(recortado.f->m.nodes.size(), entero.f->m.nodes.size());
  }
}

TEST(Visible, ClicksAndDragsOnACulledCanvasMatchTheWholeOne) {
  Grafo g = rejilla();
  g.descripcion.pan = {-1234.5f, -777.25f};
  g.descripcion.zoom = 1.25f;
  Cuadro entero = cuadro(g, false), recortado = cuadro(g, true);
  // A lattice of presses over the canvas and its edges: the same message
  // from each, a header drag included.
  for (float y = 2; y < ALTO; y += 23)
    for (float x = 2; x < ANCHO; x += 37) {
      SCOPED_TRACE(fmt::format("press at {} {}", x, y));
      EXPECT_EQ(gesto(*recortado.f, {x, y}, {{2, 1}}), gesto(*entero.f, {x, y}, {{2, 1}}));
      EXPECT_EQ(gesto(*recortado.f, {x, y}, {{12, 5}}), gesto(*entero.f, {x, y}, {{12, 5}}));
    }
}

TEST(Visible, WithoutASizeOrWithCullingOffEverythingIsDescribed) {
  Grafo g = rejilla();
  g.descripcion.pan = {-4000, -2000};
  auto todo = g.fotograma();
  const size_t nodos = todo->m.nodes.size();
  EXPECT_EQ(nombres(*todo).size(), 1600u);
  g.descripcion.visible = Vec2{ANCHO, ALTO};
  EXPECT_LT(g.fotograma()->m.nodes.size(), nodos);
  rango::set_culling(false);
  EXPECT_EQ(g.fotograma()->m.nodes.size(), nodos);
  rango::set_culling(true);
}

// Panned far into the graph, the accessibility tree built from the culled
// frame holds one list item per node, named by its title; a node off the
// canvas keeps its bounds there, checked when selected, not in sight, and
// its press selects it; Tab's order holds every node's box.
TEST(Visible, EveryNodeStaysInTheAccessibilityTreeAndTabOrder) {
  namespace a11y = tessuri_ui::a11y;
  using tessuri_ui::eventloop::AccionAccesible;
  using tessuri_ui::eventloop::RolAccesible;
  Grafo g = rejilla();
  g.descripcion.pan = {-4000, -2000};
  Cuadro c = cuadro(g, true);
  const Fotograma& f = *c.f;
  const auto u = a11y::build_tree(f.m.nodes, f.capa, std::nullopt, "t", a11y::ID_ARBOL);
  std::map<std::string, const tessuri_ui::eventloop::NodoA11y*> items;
  for (const auto& [id, n] : u.nodos)
    if (n.rol == RolAccesible::Listitem && n.etiqueta) items[*n.etiqueta] = &n;
  ASSERT_EQ(items.size(), 1600u);

  // Node 0, selected, lies at the graph's origin: (-4000, -2000) on screen.
  const float alto = NodegraphMetrics{}.node_height(1, 1);
  const auto& n0 = *items.at("n0");
  EXPECT_EQ(n0.limites, (tessuri_ui::eventloop::Limites{-4000, -2000, -4000 + 160, -2000 + double(alto)}));
  EXPECT_EQ(n0.marcado, std::optional<bool>(true));
  EXPECT_FALSE(n0.en_vista);
  EXPECT_TRUE(n0.ofrece(AccionAccesible::Click));
  EXPECT_TRUE(n0.ofrece(AccionAccesible::Focus));
  // Node 697 sits at (80, 40), on the canvas.
  const auto& dentro = *items.at("n697");
  EXPECT_EQ(dentro.marcado, std::optional<bool>(false));
  EXPECT_TRUE(dentro.en_vista);
  size_t en_vista = 0;
  for (const auto& [nombre, n] : items) en_vista += n->en_vista;
  EXPECT_LT(en_vista, 40u);
  EXPECT_GT(en_vista, 0u);

  // The press of node 1599, far off the canvas: its click message.
  const size_t ultimo = f.caja("n1599");
  ASSERT_FALSE(f.n(ultimo).fill);
  auto m = a11y::accion_propia(f.m.nodes, f.capa, ultimo, AccionAccesible::Click);
  ASSERT_TRUE(m);
  EXPECT_EQ(std::move(*m).unbox<Msg>(), "select 1599");

  // Tab goes through every node box, in node order.
  std::vector<uint64_t> claves;
  for (const auto& n : f.m.nodes)
    if (es_caja(n) && n.focus_key) claves.push_back(*n.focus_key);
  EXPECT_EQ(claves.size(), 1600u);
  EXPECT_EQ(tessuri_compositor::render::hit::focus_order(f.m.nodes, f.capa), claves);
}

// Only a node whose box, pins or shadow could reach the canvas is built in
// full: one just inside the margin is, one past it is its accessible box
// alone.
TEST(Visible, TheMarginKeepsWhatCouldReachTheCanvas) {
  Grafo g;
  const float alto = NodegraphMetrics{}.node_height(1, 1);
  g.nodos.push_back(nodo(1, "cerca", ANCHO + VISIBLE_MARGIN - 1, 10, 1, 1));
  g.nodos.push_back(nodo(2, "lejos", ANCHO + VISIBLE_MARGIN + NodegraphMetrics{}.pin_radius + 1, 10, 1, 1));
  g.nodos.push_back(nodo(3, "arriba", 10, -alto - VISIBLE_MARGIN + 1, 1, 1));
  g.nodos.push_back(nodo(4, "muy arriba", 10, -alto - VISIBLE_MARGIN - NodegraphMetrics{}.pin_radius - 1, 1, 1));
  g.descripcion.visible = Vec2{ANCHO, ALTO};
  auto f = g.fotograma();
  EXPECT_EQ(dibujados(*f), (std::set<std::string>{"arriba", "cerca"}));
  EXPECT_EQ(nombres(*f), (std::set<std::string>{"arriba", "cerca", "lejos", "muy arriba"}));
}

}  // namespace
}  // namespace tessuri_widget_nodegraph
