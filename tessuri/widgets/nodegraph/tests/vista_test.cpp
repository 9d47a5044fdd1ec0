// The canvas's view tree, mounted and laid out with the real text measure:
// box sizes and offsets at a zoom, what is scaled and what is not, pins
// half outside the box, tints, which handlers exist, and the clipping of
// nodes panned out of the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "apoyo/grafo.hpp"
#include "tessuri_widget_nodegraph/vista.hpp"

namespace tessuri_widget_nodegraph {
namespace {

using namespace prueba;
using tessuri_compositor::TRI_FALSE;
using tessuri_compositor::TRI_TRUE;

constexpr size_t LIENZO = 1, CABLES = 2;

TEST(NodeView, AtZoomTwoLengthsDoubleButSpacingAndBorderDoNot) {
  Grafo g;
  g.nodos.push_back(nodo(1, "main", 10, 20));
  g.descripcion.pan = {5, 7};
  g.descripcion.zoom = 2;
  g.descripcion.selected = [](uint32_t) { return true; };
  auto f = g.fotograma();
  size_t c = f->caja("main");
  // Positions take pan + zoom × p; the height is 44 + 36 + 6 (the 6 is not scaled).
  EXPECT_EQ(f->rect(c), (Rect{25, 47, 320, 86}));
  EXPECT_EQ(f->rect(c + 1), (Rect{25, 47, 320, 44}));
  Rect t = f->rect(c + 2);
  EXPECT_EQ(t.x, 33);
  EXPECT_EQ(t.y, 47);
  EXPECT_EQ(t.width, 304);
  ASSERT_TRUE(f->n(c + 2).text);
  EXPECT_EQ(f->n(c + 2).text->text, "main");
  EXPECT_EQ(f->n(c + 2).text->size, 22);
  EXPECT_EQ(f->n(c + 2).text->alignment, 0);
  EXPECT_EQ(f->n(c).corner_radius, 8);
  // The border is the box's last child, over all of it.
  const size_t borde = f->n(c).subtree_end - 1;
  ASSERT_TRUE(f->n(borde).raros().border);
  EXPECT_EQ(f->n(borde).raros().border->width, 2);
  EXPECT_EQ(f->n(borde).raros().border->color, NodegraphPalette{}.wire);
  EXPECT_EQ(f->rect(borde), f->rect(c));
  EXPECT_EQ(f->n(borde).corner_radius, 8);
  ASSERT_TRUE(f->n(c).semantics);
  EXPECT_EQ(f->n(c).semantics->role, 16);
  EXPECT_EQ(*f->n(c).semantics->label, "main");
  EXPECT_EQ(f->n(c).semantics->checked, TRI_TRUE);
  EXPECT_FALSE(f->n(c).raros().shadow);
}

// The title fills the header inside its spacing whatever its length, so
// layout asks its text only for the height at that width (a zoom step
// changes every title's size, and each question shapes the title).
TEST(NodeView, TheTitleFillsTheHeaderWithoutBeingMeasured) {
  struct Caso {
    const char* que;
    std::string titulo;
    float zoom;
  };
  const std::string largo = "un_simbolo_de_nombre_mucho_mas_ancho_que_la_cabecera_del_nodo";
  for (const Caso& k : std::vector<Caso>{
           {"short at zoom 1", "main", 1}, {"long at zoom 1", largo, 1}, {"long at zoom 2", largo, 2}}) {
    Grafo g;
    g.nodos.push_back(nodo(1, k.titulo, 10, 20));
    g.descripcion.zoom = k.zoom;
    AnyView raiz;
    raiz.style.size = {tessuri_layout::motor::length(1280), tessuri_layout::motor::length(800)};
    raiz.children.push_back(g.vista());
    Fotograma f;
    f.m = tessuri_compositor::render::montaje::mount(f.arbol, std::move(raiz));
    tessuri_compositor::render::medicion::MedidaTexto texto{ts(), f.m.text_measures};
    std::vector<tessuri_layout::motor::Peticion> pedidos;
    auto medir = [&](const tessuri_layout::motor::Peticion& p) {
      pedidos.push_back(p);
      return texto(p);
    };
    auto c = f.arbol.compute_with_measure_reciclando(f.m.root, 1280, 800, medir, std::nullopt);
    ASSERT_TRUE(c.has_value()) << k.que;
    f.capa = std::move(*c);
    const size_t caja = f.caja(k.titulo), titulo = caja + 2;
    ASSERT_TRUE(f.n(titulo).text) << k.que;
    EXPECT_EQ(f.n(titulo).text->text, k.titulo) << k.que;
    EXPECT_EQ(f.rect(titulo), (Rect{10 * k.zoom + 8, 20 * k.zoom, 160 * k.zoom - 16, 22 * k.zoom})) << k.que;
    // Asked once, for its height at the width it has: never for the
    // widths its text would like.
    std::vector<tessuri_layout::motor::Peticion> del_titulo;
    for (const auto& p : pedidos)
      if (p.nodo == f.n(titulo).layout_node) del_titulo.push_back(p);
    ASSERT_EQ(del_titulo.size(), 1u) << k.que;
    EXPECT_EQ(del_titulo[0].conocido.width, std::optional<float>(160 * k.zoom - 16)) << k.que;
  }
}

TEST(NodeView, ASelectedTintedNodeShowsItsBorderOnAllFourSides) {
  const Color ROJO{1, 0, 0, 1}, VERDE{0, 1, 0, 1};
  Grafo g;
  g.nodos.push_back(nodo(1, "a", 100, 100));
  g.descripcion.tint = [&](uint32_t) -> std::optional<NodeTint> { return NodeTint{VERDE, ROJO, std::nullopt}; };
  g.descripcion.selected = [](uint32_t) { return true; };
  auto f = g.fotograma();
  ASSERT_EQ(f->rect(f->caja("a")), (Rect{100, 100, 160, 46}));
  auto im = f->pintar(Color{1, 1, 1, 1});
  const uint32_t BORDE = palabra(NodegraphPalette{}.wire);
  struct Punto {
    const char* que;
    int x, y;
    uint32_t esperado;
  };
  // Both pixel rows and columns of the 2-wide border, at the middle of each
  // edge and beside the header (y 111), where the header used to cover it.
  for (const Punto& p : std::vector<Punto>{{"top", 180, 100, BORDE},
                                           {"top, inner row", 180, 101, BORDE},
                                           {"left beside the header", 100, 111, BORDE},
                                           {"left beside the header, inner column", 101, 111, BORDE},
                                           {"left beside the body", 100, 135, BORDE},
                                           {"right beside the header", 259, 111, BORDE},
                                           {"right beside the header, inner column", 258, 111, BORDE},
                                           {"right beside the body", 259, 135, BORDE},
                                           {"bottom", 180, 145, BORDE},
                                           {"bottom, inner row", 180, 144, BORDE},
                                           {"the header inside the border", 250, 104, palabra(ROJO)},
                                           {"the body inside the border", 180, 140, palabra(VERDE)}})
    EXPECT_EQ(im.pixel(p.x, p.y), p.esperado) << p.que;
}

// A title too long for its box is cut inside the header: nothing of it
// reaches the header's right spacing or the canvas beyond the box.
TEST(NodeView, ALongTitleStaysInsideItsBox) {
  const std::string junto(60, 'W');
  std::string con_espacios;
  while (con_espacios.size() < 60) con_espacios += "WWW ";
  con_espacios.resize(60);
  for (const std::string& titulo : {junto, con_espacios}) {
    ASSERT_EQ(titulo.size(), 60u);
    Grafo g;
    g.nodos.push_back(nodo(1, titulo, 100, 100));
    auto f = g.fotograma();
    const size_t c = f->caja(titulo);
    ASSERT_TRUE(f->n(c + 2).text);
    EXPECT_EQ(f->n(c + 2).text->max_lines, std::optional<uint32_t>(1)) << titulo;
    auto im = f->pintar(Color{1, 1, 1, 1});
    const NodegraphPalette p;
    bool tinta = false;
    for (int y = 100; y < 122; ++y) {
      // The header's right spacing and the canvas to the box's right.
      for (int x = 252; x < 260; ++x) ASSERT_EQ(im.pixel(x, y), palabra(p.header_bg)) << titulo << " " << x << "," << y;
      for (int x = 260; x < 420; ++x) ASSERT_EQ(im.pixel(x, y), palabra(p.canvas_bg)) << titulo << " " << x << "," << y;
      // Ink close to the end of the room: the line is cut, not dropped.
      for (int x = 230; x < 252; ++x) tinta |= im.pixel(x, y) != palabra(p.header_bg);
    }
    // Under the header, one line only: the body stays its own colour.
    for (int x = 100; x < 260; x += 4) EXPECT_EQ(im.pixel(x, 130), palabra(p.node_bg)) << titulo << " " << x;
    EXPECT_TRUE(tinta) << titulo;
  }
}

TEST(NodeView, HeightsAndPinRows) {
  struct Caso {
    const char* que;
    size_t entradas, salidas;
    float alto;
  };
  for (const Caso& k : std::vector<Caso>{{"no pins: header + one row + 6", 0, 0, 46},
                                         {"two inputs, one output", 2, 1, 22 + 36 + 6},
                                         {"one input, three outputs", 1, 3, 22 + 54 + 6}}) {
    Grafo g;
    g.nodos.push_back(nodo(4, "n", 100, 50, k.entradas, k.salidas));
    auto f = g.fotograma();
    size_t c = f->caja("n");
    EXPECT_EQ(f->rect(c), (Rect{100, 50, 160, k.alto})) << k.que;
    EXPECT_EQ(f->rect(c + 3), (Rect{100, 72, 160, k.alto - 22})) << k.que;
    EXPECT_EQ(f->n(c).semantics->checked, TRI_FALSE) << k.que;
    // Inputs, then outputs, each counting from 0: a row, its label, its dot.
    size_t fila = c + 4;
    for (size_t i = 0; i < k.entradas + k.salidas; ++i, fila += 3) {
      const bool entrada = i < k.entradas;
      const float j = float(entrada ? i : i - k.entradas);
      EXPECT_EQ(f->rect(fila), (Rect{100, 72 + 18 * j, 160, 18})) << k.que << " row " << i;
      EXPECT_EQ(f->rect(fila + 1), (Rect{114, 72 + 18 * j, 132, 18})) << k.que << " label " << i;
      EXPECT_EQ(f->n(fila + 1).text->alignment, entrada ? 0 : 2);
      // Dots straddle the box's edge: half outside.
      EXPECT_EQ(f->rect(fila + 2), (Rect{entrada ? 95.0f : 255.0f, 72 + 18 * j + 4, 10, 10})) << k.que << " dot " << i;
      EXPECT_EQ(f->n(fila + 2).corner_radius, 5);
      if (entrada) {
        EXPECT_TRUE(f->n(fila + 2).raros().on_drop);
        EXPECT_FALSE(f->n(fila + 2).raros().draggable);
        EXPECT_EQ(f->n(fila + 2).fill, NodegraphPalette{}.pin_in);
      } else {
        EXPECT_TRUE(f->n(fila + 2).raros().draggable);
        EXPECT_EQ(f->n(fila + 2).raros().drag_payload, carga_pin(4, uint16_t(j)));
        EXPECT_FALSE(f->n(fila + 2).raros().on_drop);
      }
    }
  }
}

TEST(NodeView, AHeaderOnlyTintLeavesBodyAndTitle) {
  const Color VERDE{0, 1, 0, 1};
  Grafo g;
  g.nodos.push_back(nodo(1, "a", 0, 0));
  g.nodos.push_back(nodo(2, "b", 300, 0));
  g.descripcion.tint = [&](uint32_t id) -> std::optional<NodeTint> {
    if (id == 1) return NodeTint{std::nullopt, VERDE, std::nullopt};
    return NodeTint{VERDE, std::nullopt, VERDE};
  };
  auto f = g.fotograma();
  const NodegraphPalette p;
  size_t a = f->caja("a"), b = f->caja("b");
  EXPECT_EQ(f->n(a).fill, p.node_bg);
  EXPECT_EQ(f->n(a + 1).fill, VERDE);
  EXPECT_EQ(f->n(a + 2).text->colour, p.title_fg);
  EXPECT_EQ(f->n(b).fill, VERDE);
  EXPECT_EQ(f->n(b + 1).fill, p.header_bg);
  EXPECT_EQ(f->n(b + 2).text->colour, VERDE);
}

TEST(Canvas, WhichHandlersExist) {
  struct Caso {
    const char* que;
    bool pan, zoom;
  };
  for (const Caso& k : std::vector<Caso>{{"pan and zoom", true, true},
                                         {"no pan callback", false, true},
                                         {"no zoom callback", true, false}}) {
    Grafo g;
    g.nodos.push_back(nodo(1, "a", 0, 0));
    if (!k.pan) g.descripcion.on_pan = nullptr;
    if (!k.zoom) g.descripcion.on_zoom = nullptr;
    auto f = g.fotograma();
    const MountedNode& lienzo = f->n(LIENZO);
    EXPECT_EQ(f->rect(LIENZO), (Rect{0, 0, 1280, 800})) << k.que;
    EXPECT_TRUE(lienzo.clip_children) << k.que;
    EXPECT_EQ(lienzo.fill, NodegraphPalette{}.canvas_bg) << k.que;
    EXPECT_EQ(bool(lienzo.raros().draggable), k.pan) << k.que;
    // Without a pan callback the background is a plain click.
    EXPECT_EQ(lienzo.on_click.has_value(), !k.pan) << k.que;
    if (!k.pan) {
      EXPECT_EQ(*lienzo.on_click->get<Msg>(), "background");
    }
    EXPECT_EQ(bool(lienzo.raros().on_scroll), k.zoom) << k.que;
    // The wires layer lies first, over the whole canvas, and takes nothing.
    EXPECT_EQ(f->rect(CABLES), (Rect{0, 0, 1280, 800})) << k.que;
    EXPECT_FALSE(f->n(CABLES).on_click || f->n(CABLES).raros().draggable) << k.que;
    size_t c = f->caja("a");
    EXPECT_EQ(bool(f->n(c).raros().draggable), k.pan) << k.que;
    // The pointer drags (a drag without motion selects); the click message
    // stays for assistive technology's press, and Tab reaches the box.
    EXPECT_EQ(*f->n(c).on_click->get<Msg>(), "select 1") << k.que;
    EXPECT_TRUE(f->n(c).focus_key) << k.que;
    EXPECT_TRUE(f->n(c + 1).raros().draggable) << k.que;
    EXPECT_EQ(*f->n(c + 1).raros().on_right_click->get<Msg>(), "menu 1") << k.que;
  }
}

TEST(Canvas, EachCallbackIsAskedOncePerNode) {
  Grafo g;
  for (uint32_t i = 1; i <= 3; ++i) g.nodos.push_back(nodo(i, fmt::format("n{}", i), 200.0f * i, 0));
  g.descripcion.node_body = [c = g.llamadas](uint32_t id, float) -> std::optional<std::pair<View<Msg>, float>> {
    ++(*c)["body"][id];
    return std::nullopt;
  };
  auto f = g.fotograma();
  for (const char* que : {"select", "secondary", "tint", "selected", "body"})
    EXPECT_EQ((*g.llamadas)[que], (std::map<uint32_t, int>{{1, 1}, {2, 1}, {3, 1}})) << que;
}

TEST(Canvas, TheBodyViewSitsBelowThePinsAtItsScaledHeight) {
  Grafo g;
  g.nodos.push_back(nodo(1, "a", 10, 10, 1, 0));
  g.descripcion.zoom = 2;
  g.descripcion.node_body = [](uint32_t, float zoom) -> std::optional<std::pair<View<Msg>, float>> {
    EXPECT_EQ(zoom, 2);
    return std::pair<View<Msg>, float>{View<Msg>().fill(Color{1, 0, 0, 1}), 30};
  };
  auto f = g.fotograma();
  size_t c = f->caja("a");
  EXPECT_EQ(f->rect(c), (Rect{20, 20, 320, 44 + 36 + 6 + 60}));
  // Box, header, title, pin area, one row with label and dot, then the body.
  EXPECT_EQ(f->rect(c + 7), (Rect{20, 20 + 86, 320, 60}));
  EXPECT_EQ(f->n(c + 7).fill, (Color{1, 0, 0, 1}));
}

TEST(Canvas, ANodePannedOutNeverCoversTheNextPane) {
  // A 300-wide side pane, then the canvas. The node at canvas x −250 would
  // lie over the pane; clipped, the pane keeps its clicks.
  Grafo g;
  g.nodos.push_back(nodo(1, "fuera", -250, 100));
  g.nodos.push_back(nodo(2, "borde", -100, 300));
  using namespace tessuri_layout::motor;
  AnyView raiz;
  raiz.style.size = {length(1280), length(800)};
  AnyView panel;
  panel.style.size = {length(300), percent(1)};
  panel.style.flex_shrink = 0;
  panel.on_click = AnyMsg(Msg("panel"));
  AnyView marco;
  marco.style.flex_grow = 1;
  marco.style.size.height = percent(1);
  marco.children.push_back(g.vista());
  raiz.children.push_back(std::move(panel));
  raiz.children.push_back(std::move(marco));
  auto f = Fotograma::de(std::move(raiz), 1280, 800);
  EXPECT_EQ(f->rect(f->caja("fuera")).x, 50);
  EXPECT_EQ(gesto(*f, {100, 130}, {}), (std::vector<Msg>{"panel"}));
  EXPECT_EQ(gesto(*f, {250, 330}, {}), (std::vector<Msg>{"panel"}));
  // The part of the second node inside the canvas is the node's.
  EXPECT_EQ(gesto(*f, {320, 330}, {}), (std::vector<Msg>{"select 2"}));
  // Painted, the pane shows its own colour where the node would be.
  const Color FONDO{1, 1, 1, 1};
  auto im = f->pintar(FONDO);
  EXPECT_EQ(im.pixel(100, 130), palabra(FONDO));
  EXPECT_EQ(im.pixel(320, 330), palabra(NodegraphPalette{}.node_bg));
}

TEST(Canvas, EdgeHandlesAndThePreviewWire) {
  Grafo g;
  g.descripcion.metrics.edge_handles = true;
  g.nodos.push_back(nodo(1, "a", 0, 0));
  g.nodos.push_back(nodo(2, "b", 400, 0));
  g.nodos.push_back(nodo(3, "c", 400, 200));
  g.aristas.push_back({1, 2});
  g.aristas.push_back({1, 99});  // no record, no handles
  g.extras.on_edge_drop = compartir<std::optional<Msg>(size_t, ExtremoArista, uint32_t, Vec2)>(
      [](size_t k, ExtremoArista e, uint32_t n, Vec2 a) { return Msg(fmt::format("drop {} {} {} {} {}", k, int(e), n, a.x, a.y)); });
  auto f = g.fotograma();
  std::vector<size_t> asas;
  for (size_t i = 0; i < f->m.nodes.size(); ++i)
    if (f->n(i).semantics && f->n(i).semantics->label && *f->n(i).semantics->label == "↔") asas.push_back(i);
  ASSERT_EQ(asas.size(), 2u);
  // Free geometry: from the right side of a to the left side of b, at 23.
  EXPECT_EQ(f->rect(asas[0]), (Rect{155, 18, 10, 10}));
  EXPECT_EQ(f->rect(asas[1]), (Rect{395, 18, 10, 10}));
  EXPECT_EQ(f->n(asas[0]).corner_radius, 5);
  EXPECT_EQ(f->n(asas[0]).fill, NodegraphPalette{}.pin_out);
  // The source end dragged into c drops there, at its anchor in c.
  EXPECT_EQ(gesto(*f, {160, 23}, {{300, 210}}), (std::vector<Msg>{"drop 0 0 3 0.375 0.7173913"}));
  // The target end dragged onto a, the node at the other end: skipped; no
  // node left under it, and without a drag callback no message at all.
  EXPECT_EQ(gesto(*f, {400, 23}, {{-320, 0}}), (std::vector<Msg>{}));
  // With a drag callback every move reports the running position in graph
  // units, and so does a release that finds no node.
  g.extras.on_edge_drag = compartir<std::optional<Msg>(size_t, ExtremoArista, DragPhase, float, float)>(
      [](size_t k, ExtremoArista e, DragPhase p, float x, float y) {
        return Msg(fmt::format("edge {} {} {} {} {}", k, int(e), int(p), x, y));
      });
  g.descripcion.zoom = 2;
  auto z = g.fotograma();
  // At zoom 2 the target end sits at (800, 43): graph (400, 21.5).
  EXPECT_EQ(gesto(*z, {800, 43}, {{20, 0}, {0, -100}}),
            (std::vector<Msg>{"edge 0 1 0 410 21.5", "edge 0 1 0 410 -28.5", "edge 0 1 1 410 -28.5"}));
  // Released inside b, the end's own node: b is not skipped. (A new frame:
  // the running position lives as long as the view that made it.)
  EXPECT_EQ(gesto(*g.fotograma(), {800, 43}, {{20, -10}}), (std::vector<Msg>{"edge 0 1 0 410 16.5", "drop 0 1 2 0.0625 0.38372093"}));
  g.descripcion.zoom = 1;

  // An active drag draws its end at the pointer, and one preview wire.
  g.extras.active_drag = ArrastreArista{0, ExtremoArista::Hasta, {700, 300}};
  g.descripcion.zoom = 0.5f;
  auto h = g.fotograma();
  const MountedNode& ultimo = h->n(h->m.nodes.size() - 1);
  EXPECT_TRUE(ultimo.painter);
  EXPECT_EQ(h->rect(h->m.nodes.size() - 2), (Rect{345, 145, 10, 10}));
}

}  // namespace
}  // namespace tessuri_widget_nodegraph
