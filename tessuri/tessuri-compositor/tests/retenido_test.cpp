// The retained mount over a real layout tree: which layout nodes a frame
// creates and which it marks dirty, counted in the engine after each mount.
#include "tessuri_compositor/render/retenido.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "apoyo/medida.hpp"

namespace tessuri_compositor::render::retenido {
namespace {

using tessuri_layout::LayoutTree;
using tessuri_layout::motor::Estilo;
using tessuri_layout::motor::FlexDirection;
using tessuri_layout::motor::length;

struct Msg {};
using V = View<Msg>;
const Color ROJO{1, 0, 0, 1};
const Color AZUL{0, 0, 1, 1};

Estilo caja(float w, float h, FlexDirection d = FlexDirection::Row) {
  Estilo s;
  s.size = {length(w), length(h)};
  s.flex_direction = d;
  return s;
}

// What one frame did to the layout tree.
struct Paso {
  bool reused = false;
  size_t nodos = 0;       // mounted nodes
  size_t en_arbol = 0;    // engine nodes after the mount
  std::set<size_t> sucios;  // preorder indices whose layout node is dirty
};

// A window's frames: the retained state and the last mount handed on, and
// a layout after every mount so that the next one starts clean.
struct Ventana {
  LayoutTree arbol;
  std::optional<RetainedLayout> ret;
  std::optional<Mounted> prev;

  Paso montar(V v) {
    auto r = mount_incremental_reciclando(arbol, std::move(v).into_any(), std::move(ret), std::move(prev));
    Paso p{r.reused, r.mounted.nodes.size(), arbol.arbol().len(), {}};
    for (size_t i = 0; i < r.mounted.nodes.size(); ++i)
      if (arbol.arbol().sucio(r.mounted.nodes[i].layout_node)) p.sucios.insert(i);
    auto l = arbol.compute(r.mounted.root, 400, 300);
    EXPECT_TRUE(l.has_value());
    ret = std::move(r.retained);
    prev = std::move(r.mounted);
    return p;
  }
};

// root(a(t1, t2), b): preorder 0 root, 1 a, 2 t1, 3 t2, 4 b.
V panel(Color relleno, std::string t1, std::string t2 = "dos") {
  std::vector<V> hijos_a;
  hijos_a.push_back(V().style(caja(80, 20)).text(std::move(t1), 12, AZUL));
  hijos_a.push_back(V().style(caja(80, 20)).text(std::move(t2), 12, AZUL));
  std::vector<V> hijos;
  hijos.push_back(V().style(caja(100, 60, FlexDirection::Column)).children(std::move(hijos_a)));
  hijos.push_back(V().style(caja(50, 50)).fill(relleno));
  return V().style(caja(400, 300)).children(std::move(hijos));
}

TEST(RetainedMount, ElPrimerCuadroMontaDeNuevo) {
  Ventana v;
  Paso p = v.montar(panel(ROJO, "uno"));
  EXPECT_FALSE(p.reused);
  EXPECT_EQ(p.nodos, 5u);
  EXPECT_EQ(p.en_arbol, 5u);
  EXPECT_EQ(p.sucios, (std::set<size_t>{0, 1, 2, 3, 4}));
  ASSERT_TRUE(v.ret);
  EXPECT_EQ(v.ret->child_counts, (std::vector<size_t>{2, 2, 0, 0, 0}));
  EXPECT_EQ(v.ret->node_ids.size(), 5u);
  EXPECT_EQ(v.ret->root, v.prev->root);
}

TEST(RetainedMount, QueCambiaCadaCuadro) {
  struct Caso {
    const char* que;
    V vista;
    std::set<size_t> sucios;
  };
  Ventana v;
  v.montar(panel(ROJO, "uno"));
  std::vector<NodeId> ids = v.ret->node_ids;
  Caso casos[] = {
      {"igual", panel(ROJO, "uno"), {}},
      {"otro relleno", panel(AZUL, "uno"), {}},
      {"otro texto en t1: su camino", panel(AZUL, "unos"), {0, 1, 2}},
      {"otro texto en t2", panel(AZUL, "unos", "tres"), {0, 1, 3}},
  };
  for (auto& c : casos) {
    Paso p = v.montar(std::move(c.vista));
    EXPECT_TRUE(p.reused) << c.que;
    EXPECT_EQ(p.en_arbol, 5u) << c.que;  // no node created
    EXPECT_EQ(p.sucios, c.sucios) << c.que;
    EXPECT_EQ(v.ret->node_ids, ids) << c.que;
  }
}

TEST(RetainedMount, UnTextoConSpansEnsuciaSuNodoCadaCuadro) {
  auto vista = [] {
    TextSpec t;
    t.text = "rico";
    t.size = 12;
    tessuri_text::TextSpan negrita;
    negrita.end = 2;
    negrita.weight = 700.0f;
    t.spans = std::vector<tessuri_text::TextSpan>{negrita};
    std::vector<V> h;
    h.push_back(V().style(caja(50, 20)).text_spec(t));
    h.push_back(V().style(caja(50, 20)).fill(ROJO));
    return V().style(caja(400, 300)).children(std::move(h));
  };
  Ventana v;
  v.montar(vista());
  for (int i = 0; i < 3; ++i) {
    Paso p = v.montar(vista());
    EXPECT_TRUE(p.reused);
    EXPECT_EQ(p.sucios, (std::set<size_t>{0, 1}));
  }
}

TEST(RetainedMount, UnHijoMasMontaDeNuevo) {
  Ventana v;
  v.montar(panel(ROJO, "uno"));
  V otro = panel(ROJO, "uno");
  otro.datos.children[1].children.push_back(V().style(caja(5, 5)).into_any());
  Paso p = v.montar(std::move(otro));
  EXPECT_FALSE(p.reused);
  EXPECT_EQ(p.nodos, 6u);
  EXPECT_EQ(p.en_arbol, 6u);  // cleared, then every node new
  EXPECT_EQ(p.sucios.size(), 6u);
  EXPECT_EQ(v.ret->child_counts, (std::vector<size_t>{2, 2, 0, 0, 1, 0}));
}

TEST(RetainedMount, LasMismasCuentasConOtrasVistasSeReestilanEnSuSitio) {
  Ventana v;
  v.montar(panel(ROJO, "uno"));
  std::vector<NodeId> ids = v.ret->node_ids;
  // The same counts in preorder: b grows and t1 turns from a text into an
  // image.
  V otro = panel(ROJO, "uno");
  otro.datos.children[1].style = caja(70, 40);
  AnyView& t1 = otro.datos.children[0].children[0];
  t1.text.reset();
  t1.raro().image = tessuri_raster::Image{};
  Paso p = v.montar(std::move(otro));
  EXPECT_TRUE(p.reused);
  EXPECT_EQ(p.en_arbol, 5u);
  // b by its style; t1 by its measure (a text before, none now).
  EXPECT_EQ(p.sucios, (std::set<size_t>{0, 1, 2, 4}));
  EXPECT_EQ(v.ret->node_ids, ids);
  EXPECT_EQ(v.arbol.arbol().estilo(v.prev->nodes[4].layout_node), caja(70, 40));
  EXPECT_FALSE(v.prev->nodes[2].text);
  EXPECT_TRUE(v.prev->nodes[2].raros().image);
  EXPECT_EQ(v.arbol.arbol().layout(v.prev->nodes[4].layout_node).size.width, 70);
}

TEST(RetainedMount, DiezMilNodosYLuegoDiezDejanCapacidadVeinte) {
  auto plana = [](size_t n) {
    std::vector<V> h;
    for (size_t i = 1; i < n; ++i) h.push_back(V().style(caja(1, 1)));
    return V().style(caja(400, 300)).children(std::move(h));
  };
  Ventana v;
  v.montar(plana(10'000));
  EXPECT_GE(v.prev->nodes.capacity(), 10'000u);
  Paso p = v.montar(plana(10));
  EXPECT_EQ(p.nodos, 10u);
  EXPECT_EQ(v.prev->nodes.capacity(), 20u);
}

TEST(RetainedMount, ElMontadoAnteriorPrestaSuAlmacen) {
  Ventana v;
  v.montar(panel(ROJO, "uno"));
  const MountedNode* datos = v.prev->nodes.data();
  const uint64_t semilla = v.prev->text_measures.hash_function().semilla;
  v.montar(panel(AZUL, "otro"));
  EXPECT_EQ(v.prev->nodes.data(), datos);
  EXPECT_EQ(v.prev->text_measures.hash_function().semilla, semilla);
  EXPECT_EQ(v.prev->text_measures.size(), 2u);
  EXPECT_EQ(v.prev->text_measures.at(v.prev->nodes[2].layout_node).text, "otro");
}

// A memo host's own children are never mounted, so they do not count in
// the shape; a view that loses or gains its memo node changes shape even
// when its children stay.
TEST(RetainedMount, UnaVistaQuePierdeOGanaSuMemoMontaDeNuevo) {
  auto vista = [](bool memo) {
    std::vector<V> hijos;
    hijos.push_back(V().style(caja(10, 10)).fill(ROJO));
    hijos.push_back(V().style(caja(10, 10)).fill(AZUL));
    V host = V().style(caja(100, 100)).children(std::move(hijos));
    if (memo) host = std::move(host).memo(7, 1, [] { return V().style(caja(5, 5)); });
    std::vector<V> raiz;
    raiz.push_back(std::move(host));
    raiz.push_back(V().style(caja(30, 30)));
    return V().style(caja(400, 300)).children(std::move(raiz));
  };
  struct Caso {
    const char* que;
    bool antes, despues;
    size_t nodos;
    std::vector<size_t> cuentas;
  };
  Caso casos[] = {
      {"pierde el memo", true, false, 5, {2, 2, 0, 0, 0}},
      {"gana el memo", false, true, 3, {2, 0, 0}},
  };
  for (auto& c : casos) {
    Ventana v;
    v.montar(vista(c.antes));
    Paso p = v.montar(vista(c.despues));
    EXPECT_FALSE(p.reused) << c.que;
    EXPECT_EQ(p.nodos, c.nodos) << c.que;
    EXPECT_EQ(p.en_arbol, c.nodos) << c.que;
    EXPECT_EQ(v.ret->child_counts, c.cuentas) << c.que;
    // The sibling after the host is laid out as a sibling, not on another
    // view's node.
    const MountedNode& ultimo = v.prev->nodes.back();
    EXPECT_EQ(v.arbol.arbol().layout(ultimo.layout_node).location.x, 100) << c.que;
    EXPECT_EQ(v.arbol.arbol().layout(ultimo.layout_node).size.width, 30) << c.que;
  }
}

TEST(MeasureSig, QueEntraEnLaFirma) {
  auto firma = [](auto cambiar) {
    MountedNode n;
    n.text = TextSpec{};
    n.text->text = "hola";
    n.text->size = 12;
    cambiar(*n.text);
    return measure_sig_of(n);
  };
  const auto base = firma([](TextSpec&) {});
  ASSERT_TRUE(base.has_value());
  EXPECT_NE(*base, 0u);
  struct Caso {
    const char* que;
    void (*cambiar)(TextSpec&);
    bool cambia;
  };
  Caso casos[] = {
      {"texto", [](TextSpec& t) { t.text = "hola!"; }, true},
      {"tamaño", [](TextSpec& t) { t.size = 13; }, true},
      {"peso", [](TextSpec& t) { t.weight = 700; }, true},
      {"interlineado", [](TextSpec& t) { t.line_height = 1.5f; }, true},
      {"alineación", [](TextSpec& t) { t.alignment = 0; }, true},
      {"cursiva", [](TextSpec& t) { t.italic = true; }, true},
      {"max_lines", [](TextSpec& t) { t.max_lines = 2; }, true},
      {"elipsis", [](TextSpec& t) { t.ellipsis = true; }, true},
      {"familia", [](TextSpec& t) { t.family = "Liberation Mono"; }, true},
      {"letter_spacing", [](TextSpec& t) { t.letter_spacing = 1; }, true},
      {"word_spacing", [](TextSpec& t) { t.word_spacing = 1; }, true},
      {"no_wrap", [](TextSpec& t) { t.no_wrap = true; }, true},
      {"break_anywhere", [](TextSpec& t) { t.break_anywhere = true; }, true},
      {"features", [](TextSpec& t) { t.font_features = "liga=0"; }, true},
      {"variations", [](TextSpec& t) { t.font_variations = "wght=500"; }, true},
      {"font_width", [](TextSpec& t) { t.font_width = 75; }, true},
      {"color", [](TextSpec& t) { t.colour = Color{1, 0, 0, 1}; }, false},
      {"subrayado", [](TextSpec& t) { t.underline = true; }, false},
      {"tachado", [](TextSpec& t) { t.strikethrough = true; }, false},
  };
  for (auto& c : casos) EXPECT_EQ(firma(c.cambiar) != base, c.cambia) << c.que;
  // Every field of the measure, through the walk the signature is written
  // by, named above or not: one that can change the size changes it, a
  // decoration does not.
  ASSERT_GT(prueba::campos_de_medida(), 0u);
  for (size_t i = 0; i < prueba::campos_de_medida(); ++i) {
    bool de_tamano = false;
    const auto s = firma([&](TextSpec& t) { de_tamano = prueba::cambiar_campo(t, i); });
    EXPECT_EQ(s != base, de_tamano) << "campo " << i << " de la medida";
  }
  EXPECT_EQ(firma([](TextSpec& t) { t.runs = std::vector<tessuri_text::BrushedRun>{}; }), 0u);
  EXPECT_EQ(firma([](TextSpec& t) { t.spans = std::vector<tessuri_text::TextSpan>{}; }), std::nullopt);
  EXPECT_EQ(measure_sig_of(MountedNode{}), 0u);
}

}  // namespace
}  // namespace tessuri_compositor::render::retenido
