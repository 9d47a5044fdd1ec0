// Hit tests, cursor, focus order and the scroll chain on hand-made lists.
#include <gtest/gtest.h>

#include <numbers>

#include "apoyo/lista.hpp"
#include "tessuri_compositor/render/capas.hpp"
#include "tessuri_compositor/render/hit.hpp"

namespace tessuri_compositor::render::hit {
namespace {

using prueba::Lista;
using Opt = std::optional<size_t>;

// Runs hit tests, cursor lookup, focus order and scroll chains on small lists built by hand. Nodes
// are numbered in the order they are opened or added, starting at 0, and hit tests return that
// index; the number in a click message plays no part in the result. Tables pair a function that
// builds a list with a point and the expected index. Scroll chains are tested in two steps, first
// which nodes are found and then how a delta is shared among them. The last test compares hits
// with rasterized pixels. This handler yields no message, since only its presence matters.
PointHandler punto() {
  return std::make_shared<const PointHandler::element_type>([](float, float, float, float) { return std::optional<AnyMsg>(); });
}

TEST(HitTest, EmptyList) {
  Lista l;
  // With no nodes, each query has an empty answer: no index, the no-cursor value, or an empty
  // list.
  EXPECT_EQ(hit_test_click(l.m.nodes, l.layout, 1, 1), std::nullopt);
  EXPECT_EQ(hit_test_cursor(l.m.nodes, l.layout, 1, 1), CURSOR_NONE);
  EXPECT_EQ(hit_test_focusable(l.m.nodes, l.layout, 1, 1), std::nullopt);
  EXPECT_TRUE(focus_order(l.m.nodes, l.layout).empty());
  EXPECT_TRUE(hit_test_scroll_chain(l.m.nodes, l.layout, 1, 1).empty());
}

// Each named test qualifies exactly the nodes carrying its slot.
TEST(HitTest, TheTwelveNamedTests) {
  using Test = std::optional<size_t> (*)(Nodos, const ComputedLayout&, float, float);
  // A case pairs one named test with the slot that should make a node qualify for it; several
  // slots can share a test, as the six for clicks do.
  struct Caso {
    const char* que;
    Test test;
    std::function<void(MountedNode&)> poner;
  };
  // These handlers are never called here; filling the slot is enough for the node to qualify.
  auto drag = std::make_shared<const DragHandler::element_type>([](DragPhase, float, float) { return std::optional<AnyMsg>(); });
  auto drag_ext = std::make_shared<const DragExtHandler::element_type>(
      [](DragPhase, float, float, float, float) { return std::optional<AnyMsg>(); });
  auto gesto = std::make_shared<const GestureHandler::element_type>(
      [](GesturePhase, float, float, float) { return std::optional<AnyMsg>(); });
  auto drop = std::make_shared<const DropHandler::element_type>([](uint64_t) { return std::optional<AnyMsg>(); });
  const Caso casos[] = {
      {"click: message", hit_test_click, [](MountedNode& n) { n.on_click = AnyMsg(1); }},
      {"click: on_click_at", hit_test_click, [](MountedNode& n) { n.raro().on_click_at = punto(); }},
      {"click: on_click_screen", hit_test_click, [](MountedNode& n) { n.raro().on_click_screen = punto(); }},
      {"click: draggable", hit_test_click, [&](MountedNode& n) { n.raro().draggable = drag; }},
      {"click: draggable_grab", hit_test_click, [&](MountedNode& n) { n.raro().draggable_grab = drag_ext; }},
      {"click: draggable_fling", hit_test_click, [&](MountedNode& n) { n.raro().draggable_fling = drag_ext; }},
      {"right click: message", hit_test_right_click, [](MountedNode& n) { n.raro().on_right_click = AnyMsg(1); }},
      {"right click: at", hit_test_right_click, [](MountedNode& n) { n.raro().on_right_click_at = punto(); }},
      {"right click: screen", hit_test_right_click, [](MountedNode& n) { n.raro().on_right_click_screen = punto(); }},
      {"middle click", hit_test_middle_click, [](MountedNode& n) { n.raro().on_middle_click = AnyMsg(1); }},
      {"double tap: message", hit_test_double_tap, [](MountedNode& n) { n.raro().on_double_tap = AnyMsg(1); }},
      {"double tap: handler", hit_test_double_tap, [](MountedNode& n) { n.raro().on_double_tap_at = punto(); }},
      {"long press: message", hit_test_long_press, [](MountedNode& n) { n.raro().on_long_press = AnyMsg(1); }},
      {"long press: handler", hit_test_long_press, [](MountedNode& n) { n.raro().on_long_press_at = punto(); }},
      {"drop", hit_test_drop, [&](MountedNode& n) { n.raro().on_drop = drop; }},
      {"hover", hit_test_hover, [](MountedNode& n) { n.hover_fill = prueba::ROJO; }},
      {"pointer move", hit_test_pointer_move, [](MountedNode& n) { n.raro().on_pointer_move = punto(); }},
      {"scale", hit_test_scale, [&](MountedNode& n) { n.raro().on_scale = gesto; }},
      {"rotate", hit_test_rotate, [&](MountedNode& n) { n.raro().on_rotate = gesto; }},
      {"ripple with a duration", hit_test_ripple,
       [](MountedNode& n) { n.raro().ripple = RippleSpec{prueba::ROJO, 3, std::chrono::milliseconds(200)}; }},
      {"selectable", hit_test_selectable, [](MountedNode& n) { n.raro().selectable_key = 4; }},
  };
  for (const Caso& c : casos) {
    Lista l;
    l.abrir({0, 0, 100, 100});
    c.poner(l.hoja({10, 10, 20, 20}));
    // Takes index 2. It shows that a click slot does not make a node qualify for the other tests.
    l.hoja({50, 50, 20, 20}).on_click = AnyMsg(2);  // qualifies only for clicks
    l.cerrar();
    EXPECT_EQ(c.test(l.m.nodes, l.layout, 15, 15), Opt(1)) << c.que;
    // The point is inside the root but outside both leaves, and the root carries no slot.
    EXPECT_EQ(c.test(l.m.nodes, l.layout, 5, 5), std::nullopt) << c.que;
    // Left out for the click test, which would rightly find node 2 at that point.
    if (c.test != hit_test_click) {
      EXPECT_EQ(c.test(l.m.nodes, l.layout, 55, 55), std::nullopt) << c.que;
    }
  }
  Lista sin;
  // A ripple that gives no duration does not qualify, unlike the one of 200 ms in the table.
  sin.hoja({0, 0, 10, 10}).raro().ripple = RippleSpec{prueba::ROJO, 3, std::nullopt};
  EXPECT_EQ(hit_test_ripple(sin.m.nodes, sin.layout, 5, 5), std::nullopt) << "a ripple without duration";
}

TEST(HitTest, EdgesOfTheRectangle) {
  Lista l;
  l.hoja({10, 20, 30, 40}).on_click = AnyMsg(1);
  struct Caso {
    float x, y;
    bool hit;
  };
  // The rectangle is half open: x from 10 up to but not including 40, y from 20 up to but not
  // including 60. Two nodes sharing an edge therefore never both contain a point on it.
  for (Caso c : {Caso{10, 20, true}, Caso{39.99f, 59.99f, true}, Caso{40, 30, false}, Caso{20, 60, false},
                 Caso{9.99f, 30, false}, Caso{20, 19.99f, false}})
    EXPECT_EQ(hit_test_click(l.m.nodes, l.layout, c.x, c.y).has_value(), c.hit) << c.x << "," << c.y;
}

TEST(HitTest, WalkEdgeCases) {
  struct Caso {
    const char* que;
    std::function<void(Lista&)> armar;
    float x, y;
    Opt esperado;
  };
  const Caso casos[] = {
      {"an unplaced node is never hit, its laid-out child is",
       [](Lista& l) {
         // This node takes index 0 and has a click message but no rectangle, so the expected hit
         // is its child, index 1.
         l.n(l.abrir_sin_layout()).on_click = AnyMsg(0);
         l.hoja({0, 0, 10, 10}).on_click = AnyMsg(1);
         l.cerrar();
       },
       5, 5, Opt(1)},
      {"a node scaled to zero hides its subtree, even a child undoing it",
       [](Lista& l) {
         size_t p = l.abrir({0, 0, 50, 50});
         // A zero scale flattens the subtree and can't be inverted. The child's factor of 1e12
         // can't bring it back, since 0 times anything finite is still 0.
         l.n(p).raro().transform = Affine::scale_non_uniform(1, 0);
         auto& h = l.hoja({0, 0, 50, 50});
         h.on_click = AnyMsg(1);
         h.raro().transform = Affine::scale_non_uniform(1, 1e12);
         l.cerrar();
       },
       25, 25, std::nullopt},
      {"a child overflowing a clipping parent, outside it",
       [](Lista& l) {
         // The child covers 10 to 40 but the clip ends at 20, so the point (30, 30) is in the
         // child and still misses. The next cases move the point inside the clip, then drop the
         // clip.
         l.n(l.abrir({0, 0, 20, 20})).clip_children = true;
         l.hoja({10, 10, 30, 30}).on_click = AnyMsg(1);
         l.cerrar();
       },
       30, 30, std::nullopt},
      {"the same child inside the clipping parent",
       [](Lista& l) {
         l.n(l.abrir({0, 0, 20, 20})).clip_children = true;
         l.hoja({10, 10, 30, 30}).on_click = AnyMsg(1);
         l.cerrar();
       },
       15, 15, Opt(1)},
      {"outside a non-clipping parent the child is hit",
       [](Lista& l) {
         l.abrir({0, 0, 20, 20});
         l.hoja({10, 10, 30, 30}).on_click = AnyMsg(1);
         l.cerrar();
       },
       30, 30, Opt(1)},
      {"a clipping node without a rectangle does not cut its subtree",
       [](Lista& l) {
         // With no rectangle there is nothing to clip against, so the flag has no effect on the
         // child.
         l.n(l.abrir_sin_layout()).clip_children = true;
         l.hoja({10, 10, 30, 30}).on_click = AnyMsg(1);
         l.cerrar();
       },
       30, 30, Opt(1)},
      {"of two overlapping siblings the later wins",
       [](Lista& l) {
         l.abrir({0, 0, 50, 50});
         // Later siblings are painted on top, so the hit goes to the last one in list order that
         // contains the point.
         l.hoja({0, 0, 30, 30}).on_click = AnyMsg(1);
         l.hoja({10, 10, 30, 30}).on_click = AnyMsg(2);
         l.cerrar();
       },
       20, 20, Opt(2)},
      {"a qualifying child wins over its qualifying parent",
       [](Lista& l) {
         l.n(l.abrir({0, 0, 50, 50})).on_click = AnyMsg(0);
         l.hoja({10, 10, 10, 10}).on_click = AnyMsg(1);
         l.cerrar();
       },
       15, 15, Opt(1)},
      {"a hit in an over layer wins over a later one outside",
       [](Lista& l) {
         l.abrir({0, 0, 50, 50});
         // The layer is node 1 and its leaf node 2. Node 3 comes later and contains the point too,
         // but over layers are drawn above the main scene and so win.
         l.n(l.abrir({0, 0, 50, 50})).over_layer = true;
         l.hoja({0, 0, 30, 30}).on_click = AnyMsg(2);
         l.cerrar();
         l.hoja({0, 0, 50, 50}).on_click = AnyMsg(3);
         l.cerrar();
       },
       10, 10, Opt(2)},
      {"an unplaced over-layer node still marks its subtree",
       [](Lista& l) {
         l.abrir({0, 0, 50, 50});
         // The mark comes from the node's place in the tree, not from its rectangle, so the leaf
         // still counts as part of an over layer.
         l.n(l.abrir_sin_layout()).over_layer = true;
         l.hoja({0, 0, 30, 30}).on_click = AnyMsg(2);
         l.cerrar();
         l.hoja({0, 0, 50, 50}).on_click = AnyMsg(3);
         l.cerrar();
       },
       10, 10, Opt(2)},
      {"a translated parent moves its subtree",
       [](Lista& l) {
         // The fraction is of the node's own width, 1 · 20 = 20, so the child laid out at 0 to 20
         // is hit from 20 to 40. The second leaf starts at 40 and does not interfere.
         l.n(l.abrir({0, 0, 20, 20})).raro().translate_fraction = std::array<double, 2>{1, 0};
         l.hoja({0, 0, 20, 20}).on_click = AnyMsg(1);
         l.cerrar();
         l.hoja({40, 0, 10, 10}).on_click = AnyMsg(2);
       },
       25, 5, Opt(1)},
      {"a transform ends with its subtree",
       [](Lista& l) {
         l.abrir({0, 0, 100, 100});
         l.n(l.abrir({0, 0, 20, 20})).raro().translate_fraction = std::array<double, 2>{1, 0};
         l.hoja({0, 0, 20, 20});
         l.cerrar();
         // Index 3, added after the moved subtree was closed. If the shift of 20 leaked out, this
         // node would be found at 20 to 30 and the point (5, 5) would miss.
         l.hoja({0, 0, 10, 10}).on_click = AnyMsg(2);
         l.cerrar();
       },
       5, 5, Opt(3)},
  };
  for (const Caso& c : casos) {
    Lista l;
    c.armar(l);
    EXPECT_EQ(hit_test_click(l.m.nodes, l.layout, c.x, c.y), c.esperado) << c.que;
  }
}

TEST(HitTest, ARotatedNodeIsHitInsideItsOutlineOnly) {
  Lista l;
  auto& n = l.hoja({0, 0, 40, 40});
  // Turned by 45° about its centre (20, 20), the square becomes a diamond with half-diagonals of
  // 20 · √2 ≈ 28.3. A point is inside when its horizontal and vertical distances from the centre
  // add up to less than that.
  n.raro().transform = Affine::rotate(std::numbers::pi / 4);
  n.on_click = AnyMsg(1);
  EXPECT_EQ(hit_test_click(l.m.nodes, l.layout, 20, 20), Opt(0));
  EXPECT_EQ(hit_test_click(l.m.nodes, l.layout, 20, 1), Opt(0));  // the diamond's top reaches y −8.3
  // The distances add up to 18 + 18 = 36, more than 28.3, so the point misses although it lies in
  // the layout rectangle; the opposite corner does the same.
  EXPECT_EQ(hit_test_click(l.m.nodes, l.layout, 2, 2), std::nullopt);
  EXPECT_EQ(hit_test_click(l.m.nodes, l.layout, 38, 38), std::nullopt);
}

TEST(HitTest, CursorAndFocus) {
  Lista l;
  l.abrir({0, 0, 100, 100});
  l.n(0).raro().cursor = 2;
  l.n(0).focus_key = 7;
  auto& a = l.hoja({10, 10, 20, 20});
  a.raro().cursor = 1;
  a.focus_key = 9;
  l.n(l.abrir_sin_layout()).focus_key = 11;  // not laid out: not in the order
  l.cerrar();
  l.hoja({50, 50, 20, 20}).focus_key = 4;
  l.cerrar();
  EXPECT_EQ(hit_test_cursor(l.m.nodes, l.layout, 15, 15), 1);
  // The node under the point sets no cursor, so the lookup goes on to the root and finds 2.
  EXPECT_EQ(hit_test_cursor(l.m.nodes, l.layout, 55, 55), 2);
  EXPECT_EQ(hit_test_cursor(l.m.nodes, l.layout, 150, 5), CURSOR_NONE);
  EXPECT_EQ(hit_test_focusable(l.m.nodes, l.layout, 15, 15), std::optional<uint64_t>(9));
  EXPECT_EQ(hit_test_focusable(l.m.nodes, l.layout, 55, 55), std::optional<uint64_t>(4));
  // The order is that of the tree, not of the keys: the root's 7, then 9, then 4.
  EXPECT_EQ(focus_order(l.m.nodes, l.layout), (std::vector<uint64_t>{7, 9, 4}));
}

TEST(NextFocus, Steps) {
  const std::vector<uint64_t> o{7, 9, 4};
  struct Caso {
    std::optional<uint64_t> actual;
    bool atras;
    std::optional<uint64_t> esperado;
  };
  // Steps wrap at both ends: forward from 4 goes to 7, and back from 7 goes to 4. With no current
  // key, or one not in the order such as 5, a forward step starts at the first key and a backward
  // step at the last.
  for (Caso c : {Caso{7, false, 9}, Caso{4, false, 7}, Caso{7, true, 4}, Caso{9, true, 7}, Caso{std::nullopt, false, 7},
                 Caso{std::nullopt, true, 4}, Caso{5, false, 7}, Caso{5, true, 4}})
    EXPECT_EQ(next_focus(o, c.actual, c.atras), c.esperado) << c.actual.value_or(0) << " " << c.atras;
  EXPECT_EQ(next_focus({}, 7, false), std::nullopt);
  // The position is looked up by key, so the first 3 is taken as current and the step lands on the
  // second 3. Repeated keys therefore hold the focus on the same value.
  EXPECT_EQ(next_focus(std::vector<uint64_t>{3, 3, 5}, 3, false), std::optional<uint64_t>(3)) << "first occurrence";
}

// Scroll handlers that record what they were offered.
struct Registro {
  std::vector<std::string> llamadas;
  // The returned handlers keep a pointer to this record, so it has to outlive the list that holds
  // them. The tests declare the record first, which means it is destroyed last.
  ScrollHandler plano(std::string nombre, bool con_mensaje) {
    return std::make_shared<const ScrollHandler::element_type>([this, nombre, con_mensaje](float dx, float dy) {
      llamadas.push_back(fmt::format("{} {} {}", nombre, dx, dy));
      return con_mensaje ? std::optional<AnyMsg>(AnyMsg(nombre)) : std::nullopt;
    });
  }
  // Reports a fixed rest whatever it is offered, so a case can also give back an impossible one,
  // of the wrong sign or larger than the delta.
  ScrollRestHandler resto(std::string nombre, float rx, float ry, bool con_mensaje = true) {
    return std::make_shared<const ScrollRestHandler::element_type>([=, this](float dx, float dy) {
      llamadas.push_back(fmt::format("{} {} {}", nombre, dx, dy));
      ScrollRest<AnyMsg> r;
      if (con_mensaje) r.msg = AnyMsg(nombre);
      r.rest_x = rx;
      r.rest_y = ry;
      return r;
    });
  }
};

std::vector<std::string> nombres(const std::vector<AnyMsg>& m) {
  std::vector<std::string> v;
  // Works only for messages that carry a string, as those made by the handlers above do: each
  // one's message is its own name.
  for (const AnyMsg& a : m) v.push_back(*a.get<std::string>());
  return v;
}

TEST(ScrollChain, InnermostFirst) {
  Registro r;
  Lista l;
  l.n(l.abrir({0, 0, 100, 100})).raro().on_scroll = r.plano("raiz", false);
  l.n(l.abrir({0, 0, 50, 50})).raro().on_scroll_rest = r.resto("hijo", 0, 0);
  // Node 2 has no scroll handler, so it does not appear in any of the chains.
  l.hoja({0, 0, 10, 10});
  l.cerrar();
  l.hoja({0, 0, 30, 30}).raro().on_scroll = r.plano("a", false);
  l.hoja({10, 10, 30, 30}).raro().on_scroll = r.plano("b", false);
  l.n(l.abrir({60, 60, 10, 10})).clip_children = true;
  l.hoja({0, 0, 100, 100}).raro().on_scroll = r.plano("cortado", false);
  l.cerrar();
  l.cerrar();
  // Siblings that overlap at the point all take part, the last one first: b is 4, a is 3, then
  // hijo is 1 and the root 0. The chain is thus not limited to the ancestors of a single node.
  EXPECT_EQ(hit_test_scroll_chain(l.m.nodes, l.layout, 20, 20), (std::vector<size_t>{4, 3, 1, 0}));
  // Node 6 covers the point with its own rectangle, but its parent clips it to 60 through 70.
  EXPECT_EQ(hit_test_scroll_chain(l.m.nodes, l.layout, 5, 80), (std::vector<size_t>{0})) << "clipped away";
  EXPECT_TRUE(hit_test_scroll_chain(l.m.nodes, l.layout, 150, 5).empty());
}

// Scroll deltas go from the inner node to the outer one, each being offered what the previous one
// left. A case checks both the messages produced and the exact offers made, since a handler can be
// called without giving a message.
TEST(ScrollChain, Consume) {
  struct Caso {
    const char* que;
    std::function<void(Lista&, Registro&)> interno;  // the inner node's handler
    std::function<void(Lista&, Registro&)> externo;
    float dx, dy;
    std::vector<std::string> mensajes, llamadas;
  };
  // Puts a plain handler on node 0, the outer one; it ends the chain only when told to return a
  // message.
  auto externo_plano = [](bool msg) {
    return [msg](Lista& l, Registro& r) { l.n(0).raro().on_scroll = r.plano("externo", msg); };
  };
  // The rest a handler returns is limited to the range between 0 and what it was offered. Offered
  // −30, a rest of −20 passes on unchanged, 5 becomes 0 and −50 becomes −30. A rest of 0 on both
  // axes stops the chain.
  const Caso casos[] = {
      {"a delta inside the dead zone calls nobody",
       [](Lista& l, Registro& r) { l.n(1).raro().on_scroll_rest = r.resto("interno", 0, 0); },
       externo_plano(true),
       0.00005f,
       -0.00005f,
       {},
       {}},
      {"all used by the inner node: the outer is not called",
       [](Lista& l, Registro& r) { l.n(1).raro().on_scroll_rest = r.resto("interno", 0, 0); },
       externo_plano(true),
       0,
       -30,
       {"interno"},
       {"interno 0 -30"}},
      {"10 of −30 used: the outer is offered −20",
       [](Lista& l, Registro& r) { l.n(1).raro().on_scroll_rest = r.resto("interno", 0, -20); },
       externo_plano(true),
       0,
       -30,
       {"interno", "externo"},
       {"interno 0 -30", "externo 0 -20"}},
      {"a rest pointing the other way passes on 0",
       [](Lista& l, Registro& r) { l.n(1).raro().on_scroll_rest = r.resto("interno", 0, 5); },
       externo_plano(true),
       0,
       -30,
       {"interno"},
       {"interno 0 -30"}},
      {"a rest larger than offered passes on what was offered",
       [](Lista& l, Registro& r) { l.n(1).raro().on_scroll_rest = r.resto("interno", 0, -50, false); },
       externo_plano(true),
       0,
       -30,
       {"externo"},
       {"interno 0 -30", "externo 0 -30"}},
      {"a plain handler without a message lets the delta go on",
       [](Lista& l, Registro& r) { l.n(1).raro().on_scroll = r.plano("interno", false); },
       externo_plano(true),
       3,
       4,
       {"externo"},
       {"interno 3 4", "externo 3 4"}},
      {"a plain handler's message ends the chain",
       [](Lista& l, Registro& r) { l.n(1).raro().on_scroll = r.plano("interno", true); },
       externo_plano(true),
       3,
       4,
       {"interno"},
       {"interno 3 4"}},
      {"the rest-aware handler takes precedence",
       [](Lista& l, Registro& r) {
         // Both slots are filled on the same node, and the plain one must stay silent: no entry
         // named plano is expected. Of the offer (3, 4) a rest of (2, 0) remains, and that is what
         // the outer node gets.
         l.n(1).raro().on_scroll = r.plano("plano", true);
         l.n(1).raro().on_scroll_rest = r.resto("interno", 2, 0);
       },
       externo_plano(false),
       3,
       4,
       {"interno"},
       {"interno 3 4", "externo 2 0"}},
  };
  for (const Caso& c : casos) {
    Registro r;
    Lista l;
    l.abrir({0, 0, 100, 100});
    l.hoja({0, 0, 50, 50});
    l.cerrar();
    // Handlers are attached only after both nodes exist, because the cases reach them by index: 1
    // is the inner node and 0 the outer.
    c.interno(l, r);
    c.externo(l, r);
    auto cadena = hit_test_scroll_chain(l.m.nodes, l.layout, 10, 10);
    // The offers below make sense only if the chain runs from the inner node to the outer, so a
    // different chain ends the test here.
    ASSERT_EQ(cadena, (std::vector<size_t>{1, 0})) << c.que;
    EXPECT_EQ(nombres(consume_scroll_chain(l.m.nodes, cadena, c.dx, c.dy)), c.mensajes) << c.que;
    EXPECT_EQ(r.llamadas, c.llamadas) << c.que;
  }
}

TEST(ClampRest, BothSigns) {
  struct Caso {
    float v, limite, esperado;
  };
  // The limit can have either sign, and the result stays between 0 and it: 15 is cut to 10, −1
  // against 10 gives 0, and −15 against −10 gives −10. A limit of 0 leaves only 0.
  for (Caso c : {Caso{5, 10, 5}, Caso{15, 10, 10}, Caso{-1, 10, 0}, Caso{-5, -10, -5}, Caso{-15, -10, -10},
                 Caso{3, -10, 0}, Caso{2, 0, 0}})
    EXPECT_EQ(clamp_rest(c.v, c.limite), c.esperado) << c.v << " " << c.limite;
}

// Clicks land where the pixels are: on a grid over the window, a point
// hits the blue target exactly where the painted frame (the main scene, or
// the over scene for an over layer) is blue.
TEST(HitTest, ClicksFindNodesWhereTheyAreDrawn) {
  struct Caso {
    const char* que;
    std::function<size_t(Lista&)> armar;  // gives the target's index
    bool over;
    std::vector<std::pair<float, float>> dentro, fuera;  // spot checks
  };
  const Caso casos[] = {
      {"an over layer under a translated, clipping parent: moved with it, cut by its clip",
       [](Lista& l) {
         l.abrir({0, 0, 200, 120});
         size_t p = l.abrir({20, 10, 100, 60});
         l.n(p).raro().transform = Affine::translate(40, 20);
         l.n(p).clip_children = true;
         // The parent's move puts this node at 130 to 190 by 60 to 90, and the moved clip ends at
         // x = 160, so 130 to 160 remains. The outside point (100, 50) is where the node would be
         // without the translation, and (165, 65) is in the part cut off.
         size_t t = l.abrir({90, 40, 60, 30});  // overflows the parent's clip
         l.n(t).over_layer = true;
         l.cerrar();
         l.cerrar();
         l.cerrar();
         return t;
       },
       true, {{135, 65}, {159, 89}}, {{100, 50}, {165, 65}, {135, 95}}},
      {"a sticky header shifted down 50 by its scrolled clipping container",
       [](Lista& l) {
         l.abrir({0, 0, 200, 120});
         size_t c = l.abrir({0, 20, 200, 100});
         l.n(c).clip_children = true;
         size_t t = l.abrir({10, -30, 180, 20});
         // Held at the container's top edge, y = 20, so the header shows from 20 to 40. The
         // outside point at y = −25 is its layout position.
         l.n(t).raro().sticky = Sticky{.top = 0};
         l.cerrar();
         l.hoja({0, 40, 200, 60});
         l.cerrar();
         l.cerrar();
         return t;
       },
       false, {{20, 25}, {180, 39}}, {{20, -25}, {20, 45}}},
      {"a button inside a sticky header held at the bottom, under a translated parent",
       [](Lista& l) {
         size_t p = l.abrir({0, 0, 200, 120});
         l.n(p).raro().transform = Affine::translate(0, 10);
         size_t c = l.abrir({0, 0, 200, 100});
         l.n(c).clip_children = true;
         size_t h = l.abrir({0, 150, 200, 20});
         // The container ends at 100, so the header, 20 high, is held at 80, a shift of −70. The
         // button inside goes from 155 to 85, and the outer translation of 10 brings it to 95. The
         // outside points are its layout position and its position without that translation.
         l.n(h).raro().sticky = Sticky{.bottom = 0};
         size_t t = l.abrir({50, 155, 40, 10});
         l.cerrar();
         l.cerrar();
         l.cerrar();
         l.cerrar();
         return t;
       },
       false, {{60, 95}, {89, 104}}, {{60, 160}, {60, 85}}},
      {"a sticky over layer kept inside its clipping container",
       [](Lista& l) {
         l.abrir({0, 0, 200, 120});
         size_t c = l.abrir({0, 30, 200, 90});
         l.n(c).clip_children = true;
         size_t t = l.abrir({100, 0, 50, 20});
         // The container starts at 30, so the node is held 5 below, at 35 to 55. Being an over
         // layer must not detach it from that container.
         l.n(t).raro().sticky = Sticky{.top = 5};
         l.n(t).over_layer = true;
         l.cerrar();
         l.cerrar();
         l.cerrar();
         return t;
       },
       true, {{110, 40}, {149, 54}}, {{110, 10}, {110, 56}}},
  };
  for (const Caso& c : casos) {
    Lista l;
    const size_t t = c.armar(l);
    // The colour and the message go on the same node, after the case has built its list, so
    // painted pixels and hits speak of the same target.
    l.n(t).fill = prueba::AZUL;
    l.n(t).on_click = AnyMsg(1);
    tessuri_raster::Scene s;
    // Over layers go into a separate scene, so the frame has to come from the pass that draws the
    // target.
    if (c.over) capas::paint_over_layers_at(s, l.m, l.layout, Lista::ts(), false, 0, false, 0, 0, 0);
    else s = l.escena();
    auto im = tessuri_raster::rasterizar(s, 200, 120, prueba::BLANCO);
    ASSERT_TRUE(im.has_value()) << c.que;
    const uint32_t azul = prueba::palabra(prueba::AZUL);
    size_t pintados = 0;
    // Samples every fifth pixel, starting at 2. The targets' visible edges fall on multiples of 5,
    // so no sample sits on an edge, where blended colours could make the comparison ambiguous.
    for (uint32_t y = 2; y < 120; y += 5)
      for (uint32_t x = 2; x < 200; x += 5) {
        const bool pintado = prueba::CercaDe("", "", "", im->pixel(x, y), azul, 1);
        pintados += pintado;
        // Adds half a pixel to ask about the centre of the pixel that was read.
        const bool acierto = hit_test_click(l.m.nodes, l.layout, x + 0.5f, y + 0.5f) == Opt(t);
        EXPECT_EQ(acierto, pintado) << c.que << " at (" << x << ", " << y << ")";
      }
    // If the target were neither painted nor hit, the grid would agree everywhere; this makes sure
    // that some samples were blue.
    EXPECT_GT(pintados, 0u) << c.que;
    // The grid only shows that painting and hits agree. These fixed points also pin down where the
    // target should be, so a shift common to both would be noticed.
    for (auto [x, y] : c.dentro) EXPECT_EQ(hit_test_click(l.m.nodes, l.layout, x, y), Opt(t)) << c.que << " " << x << ", " << y;
    for (auto [x, y] : c.fuera)
      EXPECT_EQ(hit_test_click(l.m.nodes, l.layout, x, y), std::nullopt) << c.que << " " << x << ", " << y;
  }
}

}  // namespace
}  // namespace tessuri_compositor::render::hit
