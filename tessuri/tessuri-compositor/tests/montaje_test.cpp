/*
 * Checks how mount turns a view tree into a flat preorder vector of nodes plus a matching tree of
 * engine nodes inside a LayoutTree. Text measures and intrinsic sizes land in side maps keyed by
 * engine node id, so the tests go from a vector index to a layout_node and from there to the
 * engine or the maps. Views are consumed by the mount, while a LayoutTree can take several mounts
 * in a row. The later tests mount a second tree onto the ids of a first one and look at which
 * engine nodes turn dirty, which needs a layout computed in between.
 */
#include "tessuri_compositor/render/montaje.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tessuri_compositor::render::montaje {
namespace {

using tessuri_layout::LayoutTree;
using tessuri_layout::Rect;
using tessuri_layout::motor::Estilo;
using tessuri_layout::motor::length;

struct Msg {
  int n = 0;
};
using V = View<Msg>;
const Color NEGRO{0, 0, 0, 1};

// The fixed size makes the expected rectangles simple sums of widths; the rest of the style stays
// at its defaults, so two calls with equal arguments compare equal.
Estilo caja(float w, float h) {
  Estilo s;
  s.size = {length(w), length(h)};
  return s;
}

// Takes the view by value and moves it in, because a braced vector initializer can only copy its
// elements.
std::vector<V> lista(V a) {
  std::vector<V> v;
  v.push_back(std::move(a));
  return v;
}
std::vector<V> lista(V a, V b) {
  std::vector<V> v;
  v.push_back(std::move(a));
  v.push_back(std::move(b));
  return v;
}

TEST(Mount, UnaVistaSolaEsUnaHojaRaiz) {
  LayoutTree t;
  Mounted m = mount(t, V().style(caja(10, 20)));
  ASSERT_EQ(m.nodes.size(), 1u);
  // subtree_end is exclusive: one past the last descendant, so a leaf at index 0 ends at 1.
  EXPECT_EQ(m.nodes[0].subtree_end, 1u);
  EXPECT_EQ(m.nodes[0].layout_node, m.root);
  EXPECT_EQ(t.arbol().len(), 1u);
  EXPECT_EQ(t.arbol().cantidad_hijos(m.root), 0u);
  EXPECT_EQ(t.arbol().estilo(m.root), caja(10, 20));
  EXPECT_TRUE(m.text_measures.empty());
  EXPECT_TRUE(m.intrinsic_sizes.empty());
}

// root(a(a1, a2), b): preorder root, a, a1, a2, b.
TEST(Mount, PreordenFinesDeSubarbolYNodosDelMotor) {
  LayoutTree t;
  V a = V().style(caja(50, 40)).children(lista(V().style(caja(10, 10)), V().style(caja(20, 10))));
  // The fill marks b, so that the check on nodes[4] below proves which view ended up at that
  // index.
  V b = V().style(caja(30, 30)).fill(NEGRO);
  Mounted m = mount(t, V().style(caja(200, 100)).children(lista(std::move(a), std::move(b))));
  ASSERT_EQ(m.nodes.size(), 5u);
  std::vector<size_t> fines;
  for (auto& n : m.nodes) fines.push_back(n.subtree_end);
  // Each end is the node's index plus the size of its subtree: a sits at 1 with two children, so
  // it ends at 4, which is also the index of its sibling b.
  EXPECT_EQ(fines, (std::vector<size_t>{5, 4, 3, 4, 5}));
  EXPECT_EQ(m.nodes[4].fill, NEGRO);
  auto& arbol = t.arbol();
  EXPECT_EQ(arbol.len(), 5u);
  auto hijos_raiz = arbol.hijos(m.root);
  EXPECT_EQ(std::vector<NodeId>(hijos_raiz.begin(), hijos_raiz.end()),
            (std::vector<NodeId>{m.nodes[1].layout_node, m.nodes[4].layout_node}));
  auto hijos_a = arbol.hijos(m.nodes[1].layout_node);
  EXPECT_EQ(std::vector<NodeId>(hijos_a.begin(), hijos_a.end()),
            (std::vector<NodeId>{m.nodes[2].layout_node, m.nodes[3].layout_node}));
  auto mapa = t.compute(m.root, 200, 100);
  ASSERT_TRUE(mapa);
  // a2 starts where a1's width of 10 ends, and b starts at x 50, after a's width. Both
  // expectations rest on children being laid out in a row in the order they were given.
  EXPECT_EQ(mapa->get(m.nodes[3].layout_node), (Rect{10, 0, 20, 10}));
  EXPECT_EQ(mapa->get(m.nodes[4].layout_node), (Rect{50, 0, 30, 30}));
}

TEST(Mount, UnAnfitrionDeMemoEsUnaHojaSinSusHijos) {
  LayoutTree t;
  // The host gets two children on purpose: mount must drop them, leaving three nodes (root, host,
  // sibling) instead of five.
  V memo = V().memo(7, 1, [] { return V(); }).children(lista(V(), V()));
  Mounted m = mount(t, V().children(lista(std::move(memo), V())));
  ASSERT_EQ(m.nodes.size(), 3u);
  EXPECT_EQ(m.nodes[1].memo_key, 7u);
  EXPECT_EQ(m.nodes[1].subtree_end, 2u);
  EXPECT_EQ(t.arbol().cantidad_hijos(m.nodes[1].layout_node), 0u);
  EXPECT_FALSE(m.nodes[2].memo_key);
}

TEST(Mount, MedidasDeTexto) {
  struct Caso {
    const char* que;
    V vista;
    bool con_medida;
  };
  // The third member is the optional list of runs. One run is enough for the text to get no entry
  // in text_measures.
  TextSpec con_runs{{.text = "ab", .size = 12}, NEGRO, std::vector<tessuri_text::BrushedRun>{{0, 1, {}}}};
  std::vector<Caso> casos;
  casos.push_back({"texto sin runs", V().text("ab", 12, NEGRO), true});
  casos.push_back({"texto con runs", V().text_spec(con_runs), false});
  casos.push_back({"sin texto", V(), false});
  // The reference is not const because each case's view is moved out into its mount.
  for (auto& c : casos) {
    LayoutTree t;
    Mounted m = mount(t, std::move(c.vista));
    EXPECT_EQ(m.text_measures.count(m.root), c.con_medida ? 1u : 0u) << c.que;
  }
}

// The expected measure fills in many fields, so that one lost on the way from the view to the map
// shows up in the comparison of whole structs.
TEST(Mount, LaMedidaCopiaLasEntradasDelTexto) {
  tessuri_text::TextSpan span;
  span.end = 2;
  span.weight = 900.0f;
  TextMeasure esperada{.text = "hola",
                       .size = 13,
                       .alignment = 2,
                       .italic = true,
                       .family = "Liberation Mono",
                       .weight = 700,
                       .line_height = 1.5f,
                       .max_lines = 2,
                       .ellipsis = true,
                       .underline = true,
                       .strikethrough = true,
                       .spans = std::vector<tessuri_text::TextSpan>{span},
                       .letter_spacing = 1,
                       .word_spacing = 2,
                       .no_wrap = true,
                       .break_anywhere = true,
                       .font_features = "\"liga\" 0",
                       .font_variations = "\"wght\" 500",
                       .font_width = 75};
  // The runs must be absent here, since a text with runs records no measure and the lookup by root
  // would fail.
  TextSpec s{esperada, NEGRO, std::nullopt};
  LayoutTree t;
  Mounted m = mount(t, V().text_spec(s));
  EXPECT_EQ(m.text_measures.at(m.root), esperada);
  EXPECT_EQ(m.nodes[0].text, s) << "the node keeps the whole TextSpec";
}

TEST(Mount, TamanoIntrinsecoSoloEnHojas) {
  LayoutTree t;
  // The parent declares 5×6 but has a child, so its size is ignored; the childless 30×20 view is
  // the one that gets an entry.
  V con_hijos = V().intrinsic_size(5, 6).children(lista(V().intrinsic_size(30, 20)));
  Mounted m = mount(t, std::move(con_hijos));
  EXPECT_EQ(m.intrinsic_sizes.size(), 1u);
  EXPECT_EQ(m.intrinsic_sizes.at(m.nodes[1].layout_node), (IntrinsicSize{30, 20}));
  EXPECT_EQ(m.intrinsic_sizes.count(m.root), 0u);
}

TEST(Mount, MueveLosCamposSinTocarLosContadores) {
  auto manejador = std::make_shared<const std::function<std::optional<AnyMsg>(float, float, float, float)>>(
      [](float, float, float, float) -> std::optional<AnyMsg> { return AnyMsg(Msg{9}); });
  auto carga = std::make_shared<const CargaArrastre>(CargaArrastre{"dos", {"/a", "/b"}, 2});
  auto arbol_a11y = std::make_shared<const tessuri_wire_escena::accesible::ArbolAccesible>();
  V v = V().on_click(Msg{1}).opacity(0.5f).drag_data(carga).accessibility(arbol_a11y).repaint_boundary(3)
            .layout_builder([](float, float) { return V(); }).title("t").cursor(4);
  v.raro().on_click_at = manejador;
  // Each baseline is taken once the view already holds its reference. Equal counts after the mount
  // mean that the node took over the view's references with no net addition.
  const long antes_manejador = manejador.use_count();
  const long antes_carga = carga.use_count();
  const long antes_a11y = arbol_a11y.use_count();

  LayoutTree t;
  Mounted m = mount(t, std::move(v));
  const MountedNode& n = m.nodes[0];
  EXPECT_EQ(manejador.use_count(), antes_manejador);
  EXPECT_EQ(carga.use_count(), antes_carga);
  EXPECT_EQ(arbol_a11y.use_count(), antes_a11y);
  EXPECT_EQ(n.raros().on_click_at, manejador);
  EXPECT_EQ(n.raros().drag_data, carga);
  EXPECT_EQ(n.raros().accessibility, arbol_a11y);
  EXPECT_EQ(n.on_click->get<Msg>()->n, 1);
  EXPECT_EQ(n.opacity, 0.5f);
  EXPECT_EQ(n.raros().boundary_key, 3u);
  // The node is asked only whether the view had a builder, through a flag that sits outside the
  // rare part.
  EXPECT_TRUE(n.has_layout_builder);
  EXPECT_EQ(n.raros().title, "t");
  EXPECT_EQ(n.raros().cursor, 4);
  EXPECT_EQ(n.underlay, nullptr);
}

// A focus key is not a rare field: a list of entries that Tab reaches
// mounts them without a rare part each.
TEST(Mount, LaClaveDeFocoLlegaAlNodoSinParteRara) {
  AnyView v = V().focus_key(5).into_any();
  // Checked before mounting, since the mount consumes the view: setting a focus key must not
  // allocate the rare part.
  EXPECT_EQ(v.rare, nullptr);
  LayoutTree t;
  Mounted m = mount(t, std::move(v));
  EXPECT_EQ(m.nodes[0].focus_key, std::optional<uint64_t>(5));
  // A second mount on the same tree adds its own engine nodes and returns its own node vector, so
  // index 0 here is the new root.
  Mounted sin = mount(t, V().fill(NEGRO));
  EXPECT_EQ(sin.nodes[0].focus_key, std::nullopt);
}

// raros() can be read on a node that has no rare part and then yields default values, so readers
// need no check beforehand.
TEST(Mount, SinParteRaraLosCamposRarosQuedanPorDefecto) {
  LayoutTree t;
  Mounted m = mount(t, V().fill(NEGRO));
  const MountedNode& n = m.nodes[0];
  EXPECT_EQ(n.raros().cursor, CURSOR_NONE);
  EXPECT_FALSE(n.has_layout_builder);
  EXPECT_FALSE(n.memo_key);
  EXPECT_FALSE(n.raros().shadow);
  EXPECT_EQ(n.raros().on_click_at, nullptr);
}

TEST(Mount, ElNodoTieneParteRaraSoloSiLaVistaLaTenia) {
  struct Caso {
    const char* que;
    V vista;
    bool con_raros;
    uint8_t cursor;
  };
  Caso casos[] = {
      {"sin parte rara", V().fill(NEGRO), false, CURSOR_NONE},
      {"con un cursor", V().fill(NEGRO).cursor(CURSOR_TEXT), true, CURSOR_TEXT},
  };
  for (Caso& c : casos) {
    LayoutTree t;
    Mounted m = mount(t, std::move(c.vista));
    const MountedNode& n = m.nodes[0];
    EXPECT_EQ(n.tiene_raros(), c.con_raros) << c.que;
    EXPECT_EQ(n.raros().cursor, c.cursor) << c.que;
    // An ordinary field must arrive in both cases, whether or not a rare part travels with it.
    EXPECT_EQ(n.fill, std::optional<Color>(NEGRO)) << c.que;
  }
}

TEST(Mount, CopiarUnNodoCopiaSuParteRara) {
  LayoutTree t;
  Mounted m = mount(t, V().title("uno").cursor(CURSOR_POINTER));
  const MountedNode& original = m.nodes[0];
  MountedNode copia = original;
  ASSERT_TRUE(copia.tiene_raros());
  // Different addresses show that the copy owns a separate rare part; the writes through raro()
  // below must therefore leave the original as it was.
  EXPECT_NE(&copia.raros(), &original.raros());
  copia.raro().title = "dos";
  copia.raro().cursor = CURSOR_TEXT;
  EXPECT_EQ(original.raros().title, std::optional<std::string>("uno"));
  EXPECT_EQ(original.raros().cursor, CURSOR_POINTER);
  EXPECT_EQ(copia.raros().title, std::optional<std::string>("dos"));
  // Assignment onto a default node has to duplicate the rare part just as copy construction does,
  // so resetting the title here cannot reach the original.
  MountedNode asignada;
  asignada = original;
  asignada.raro().title.reset();
  EXPECT_EQ(original.raros().title, std::optional<std::string>("uno"));
}

// Assigning a node gives it the source's rare part, whatever it held
// before: the memo splice writes kept nodes over the list's old slots.
TEST(Mount, AsignarUnNodoLeDaLaParteRaraDeLaFuente) {
  auto arbol = std::make_shared<const tessuri_wire_escena::accesible::ArbolAccesible>();
  LayoutTree t;
  Mounted fuentes = mount(t, V().children(lista(V().title("uno").cursor(CURSOR_POINTER).accessibility(arbol),
                                                V().fill(NEGRO))));
  Mounted destinos = mount(t, V().children(lista(V().title("otro").cursor(CURSOR_TEXT), V())));
  const MountedNode& con_raros = fuentes.nodes[1];
  const MountedNode& sin_raros = fuentes.nodes[2];
  // The cases hold references into the node vectors of fuentes and destinos, so both must stay
  // alive and unchanged in size during the loop.
  struct Caso {
    const char* que;
    const MountedNode& destino;
    const MountedNode& fuente;
  };
  const Caso casos[] = {
      {"sin parte rara, de una con", destinos.nodes[2], con_raros},
      {"con otra parte rara, de una con", destinos.nodes[1], con_raros},
      {"con parte rara, de una sin", destinos.nodes[1], sin_raros},
  };
  for (const Caso& c : casos) {
    // Works on a copy of the destination, because destinos.nodes[1] serves two cases and must keep
    // its own rare part for the second.
    MountedNode asignada = c.destino;
    asignada = c.fuente;
    EXPECT_EQ(asignada.tiene_raros(), c.fuente.tiene_raros()) << c.que;
    EXPECT_EQ(asignada.raros().title, c.fuente.raros().title) << c.que;
    EXPECT_EQ(asignada.raros().cursor, c.fuente.raros().cursor) << c.que;
    // The rare part is duplicated, but the accessibility tree behind its shared pointer is not:
    // both nodes point to the same one.
    EXPECT_EQ(asignada.raros().accessibility, c.fuente.raros().accessibility) << c.que;
    EXPECT_EQ(asignada.fill, c.fuente.fill) << c.que;
    // A source without a rare part has none of its own to compare addresses with.
    if (c.fuente.tiene_raros()) {
      EXPECT_NE(&asignada.raros(), &c.fuente.raros()) << c.que;
    }
  }
}

// A second mount of the same shape onto the first mount's engine nodes.
struct Reciclado {
  LayoutTree t;
  std::vector<NodeId> ids;

  // In preorder the ids are 0 for the root, 1 for the 50×50 box, 2 for its leaf of variable width
  // and 3 for the 30×30 sibling; the tests index ids by these positions.
  V arbol(float ancho_hoja) {
    return V().style(caja(200, 100)).children(lista(V().style(caja(50, 50)).children(lista(V().style(caja(ancho_hoja, 10)))),
                                               V().style(caja(30, 30))));
  }
  // Saves the ids in preorder and then computes a layout, which leaves the nodes clean, so a dirty
  // flag seen later comes from the second mount. Fatal gtest assertions cannot be used in a
  // constructor, hence EXPECT_TRUE.
  Reciclado() {
    Mounted m = mount(t, arbol(10));
    for (auto& n : m.nodes) ids.push_back(n.layout_node);
    EXPECT_TRUE(t.compute(m.root, 200, 100));
  }
  // Mounts v giving the view at preorder position i the engine node ids[i]. The measures passed in
  // are put in place first, standing for entries left by an earlier mount.
  Mounted otra_vez(V v, TextMeasures medidas = {}) {
    Mounted m;
    m.text_measures = std::move(medidas);
    std::vector<NodeId> pila;
    m.root = mount_recursive(t, std::move(v).into_any(), m.nodes, m.text_measures, m.intrinsic_sizes,
                             std::span<const NodeId>(ids), pila);
    // The stack must end up holding just the root's id: the ids of the children have been taken
    // off by their parents.
    EXPECT_TRUE(pila.size() == 1 && pila[0] == m.root);
    return m;
  }
};

TEST(MountReciclado, MismoEstiloNoEnsucia) {
  Reciclado r;
  Mounted m = r.otra_vez(r.arbol(10));
  EXPECT_EQ(r.t.arbol().len(), 4u) << "no new engine nodes";
  EXPECT_EQ(m.root, r.ids[0]);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(m.nodes[i].layout_node, r.ids[i]);
    EXPECT_FALSE(r.t.arbol().sucio(r.ids[i])) << i;
  }
}

TEST(MountReciclado, OtroEstiloEnsuciaElNodoYSusAncestros) {
  Reciclado r;
  // Only the leaf's width changes, from 10 to 25. The ancestors become dirty too, as their layout
  // may depend on it.
  Mounted m = r.otra_vez(r.arbol(25));
  auto& a = r.t.arbol();
  EXPECT_EQ(a.len(), 4u);
  EXPECT_TRUE(a.sucio(r.ids[2]));
  EXPECT_TRUE(a.sucio(r.ids[1]));
  EXPECT_TRUE(a.sucio(r.ids[0]));
  EXPECT_FALSE(a.sucio(r.ids[3])) << "the sibling stays clean";
  EXPECT_EQ(a.estilo(r.ids[2]), caja(25, 10));
  // Computing again from the same root picks up the style written onto the reused node.
  auto mapa = r.t.compute(m.root, 200, 100);
  ASSERT_TRUE(mapa);
  EXPECT_EQ(mapa->get(r.ids[2]), (Rect{0, 0, 25, 10}));
}

TEST(MountReciclado, UnaMedidaAnteriorSeReemplaza) {
  Reciclado r;
  TextMeasures viejas;
  // The old entry sits under the id that the text view will reuse, so the new measure must replace
  // it and the map keeps a single entry.
  viejas[r.ids[3]] = TextMeasure{.text = "viejo"};
  V v = V().style(caja(200, 100)).children(lista(V().style(caja(50, 50)).children(lista(V().style(caja(10, 10)))),
                                           V().style(caja(30, 30)).text("nuevo", 10, NEGRO)));
  Mounted m = r.otra_vez(std::move(v), std::move(viejas));
  EXPECT_EQ(m.text_measures.size(), 1u);
  EXPECT_EQ(m.text_measures.at(r.ids[3]).text, "nuevo");
}

TEST(MountRecicladoDeath, IdFaltanteODesconocido) {
  // The block runs in a child process, so the fixture is built inside it. With three ids for four
  // views, the last view finds no node to reuse and the process exits with code 101.
  EXPECT_EXIT(
      {
        Reciclado r;
        r.ids.pop_back();
        r.otra_vez(r.arbol(10));
      },
      testing::ExitedWithCode(101), "layout recycled: falta el nodo");
  // Here the count matches, but id 1000 belongs to no node of this four-node tree, which ends in a
  // different message.
  EXPECT_EXIT(
      {
        Reciclado r;
        r.ids[3] = 1000;
        r.otra_vez(r.arbol(10));
      },
      testing::ExitedWithCode(101), "layout recycled: nodo desconocido");
}

}  // namespace
}  // namespace tessuri_compositor::render::montaje
