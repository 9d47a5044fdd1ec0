// The accessibility tree from a mounted list: identities, roles, hidden
// subtrees, sight through clips, the click rule, grafts and focus, and a
// memoised subtree against the same built whole; the requests mapped back
// to messages; the hand-over to an active adapter only.
#include "a11y.hpp"
#include "estado_ventana.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "apoyo/arnes_de.hpp"
#include "apoyo/lista_montada.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/memo.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_raster/imagen.hpp"
#include "tessuri_text/typesetter.hpp"

namespace {

using namespace tessuri_ui;
using namespace tessuri_ui::a11y;
using namespace tessuri_ui::pruebas;
using tessuri_compositor::AnyMsg;
using tessuri_compositor::SemanticsSpec;
using tessuri_compositor::TRI_FALSE;
using tessuri_compositor::TRI_TRUE;
using tessuri_layout::Rect;
using tessuri_wire_escena::accesible::NodoAccesible;
using A = AccionAccesible;

// Grafted identities start at 2^40, far above those of mounted nodes, which are 1000 plus the
// index in the list.
constexpr uint64_t G = uint64_t{1} << 40;
// Each host owns a block of 2^24 identities: node 1 of the graft on mounted node 2 is G + 2 * H +
// 1.
constexpr uint64_t H = uint64_t{1} << 24;

// Unwraps a message for comparison, with -1 for none, so the tests give their messages other
// values. The content is read as an int, which is what the handlers here produce.
int valor(const std::optional<AnyMsg>& m) {
  if (!m || !m->has_value()) return -1;
  return *m->get<int>();
}

SemanticsSpec rol(uint8_t r) {
  SemanticsSpec s;
  s.role = r;
  return s;
}

// Builds a positional press handler that answers msg and, given a list, notes its arguments: the
// point inside the node, then the node's size. The list is captured by pointer and must outlive
// the handler.
tessuri_compositor::PointHandler punto(std::vector<std::array<float, 4>>* vistos, int msg) {
  return std::make_shared<const std::function<std::optional<AnyMsg>(float, float, float, float)>>(
      [vistos, msg](float x, float y, float w, float h) -> std::optional<AnyMsg> {
        if (vistos) vistos->push_back({x, y, w, h});
        return AnyMsg(msg);
      });
}

// The identities in list order, so comparing them checks the order of the nodes as well as their
// presence.
std::vector<uint64_t> ids(const ActualizacionArbol& u) {
  std::vector<uint64_t> r;
  for (const auto& [id, n] : u.nodos) r.push_back(id);
  return r;
}

// Finds a node by identity. The reference points into u, so u has to outlive it.
const NodoA11y& nodo(const ActualizacionArbol& u, uint64_t id) {
  for (const auto& [i, n] : u.nodos)
    if (i == id) return n;
  // Static because a reference to it is returned: a missing identity fails the test, yet the
  // caller's next checks still have a node to read.
  static NodoA11y nada;
  ADD_FAILURE() << "no node " << id;
  return nada;
}

// With nothing mounted the tree still has its own root, identity 1, which carries the window's
// title and takes the focus because no other node can.
TEST(Arbol, ListaVaciaEsLaRaizSolaConFoco) {
  ListaMontada l;
  auto u = build_tree(l.m.nodes, l.layout, std::nullopt, "Visor", ID_ARBOL);
  ASSERT_EQ(ids(u), std::vector<uint64_t>{1});
  const NodoA11y& raiz = u.nodos[0].second;
  EXPECT_EQ(raiz.rol, RolAccesible::Window);
  EXPECT_EQ(texto(raiz.rol), "window");
  EXPECT_EQ(raiz.etiqueta, "Visor");
  EXPECT_TRUE(raiz.hijos.empty());
  EXPECT_EQ(u.foco, 1u);
  ASSERT_TRUE(u.arbol);
  EXPECT_EQ(u.arbol->raiz, 1u);
  EXPECT_FALSE(u.arbol->toolkit_nombre || u.arbol->toolkit_version);
  EXPECT_EQ(u.id_arbol, (std::array<uint8_t, 16>{}));
}

// A hidden node takes its descendants with it, and the remaining nodes keep the identities their
// list positions give them.
TEST(Arbol, LosOcultosSeVanConSuSubarbol) {
  SemanticsSpec oculto;
  oculto.hidden = TRI_TRUE;
  {
    // Even the first mounted node can be hidden: its leaf goes too, and the window root is left
    // without children.
    ListaMontada l;
    l.abrir(Rect{0, 0, 10, 10});
    l.n(0).semantics = oculto;
    l.hoja(Rect{0, 0, 5, 5});
    l.cerrar();
    auto u = build_tree(l.m.nodes, l.layout, std::nullopt, "t", ID_ARBOL);
    EXPECT_EQ(ids(u), std::vector<uint64_t>{1});
    EXPECT_TRUE(u.nodos[0].second.hijos.empty());
  }
  // 0 { 1 hidden { 2 }, 3 }
  ListaMontada l;
  l.abrir(Rect{0, 0, 100, 100});
  l.abrir(Rect{0, 0, 50, 50});
  l.n(1).semantics = oculto;
  l.hoja(Rect{0, 0, 10, 10});
  l.cerrar();
  // No rectangle means no layout entry. The node stays in the tree and merely has no bounds, as
  // checked at the end.
  l.hoja(std::nullopt);
  l.cerrar();
  auto u = build_tree(l.m.nodes, l.layout, std::nullopt, "t", ID_ARBOL);
  // Nodes 1 and 2 are gone, but node 3 is still 1003: identities are not renumbered to close the
  // gap.
  EXPECT_EQ(ids(u), (std::vector<uint64_t>{1, 1000, 1003}));
  EXPECT_EQ(u.nodos[0].second.hijos, std::vector<uint64_t>{1000});
  EXPECT_EQ(nodo(u, 1000).hijos, std::vector<uint64_t>{1003});
  EXPECT_EQ(nodo(u, 1000).limites, (eventloop::Limites{0, 0, 100, 100}));
  EXPECT_EQ(nodo(u, 1003).limites, std::nullopt);
}

// Covers how role indices map to roles and names, and how the semantics, focus key and text of a
// mounted node reach its tree node.
TEST(Arbol, RolesEtiquetasEstadosYBanderas) {
  struct Caso {
    uint8_t indice;
    RolAccesible rol;
    const char* nombre;
  };
  // Different roles may share a name (1 and 29 are both "textbox"), and an index without a role,
  // such as 200, becomes Generic instead of failing.
  const Caso casos[] = {{0, RolAccesible::Button, "button"},       {1, RolAccesible::Textbox, "textbox"},
                        {4, RolAccesible::Label, "label"},         {15, RolAccesible::List, "list"},
                        {29, RolAccesible::MultilineTextbox, "textbox"}, {30, RolAccesible::Terminal, "terminal"},
                        {31, RolAccesible::Splitter, "separator"}, {32, RolAccesible::Generic, "generic"},
                        {200, RolAccesible::Generic, "generic"}};
  for (const Caso& c : casos) {
    EXPECT_EQ(rol_de(c.indice), c.rol) << int(c.indice);
    EXPECT_EQ(texto(rol_de(c.indice)), c.nombre) << int(c.indice);
  }
  ListaMontada l;
  l.abrir(Rect{1, 2, 3, 4});
  SemanticsSpec s = rol(3);
  s.label = std::make_shared<const std::string>("Aceptar");
  s.description = std::make_shared<const std::string>("desc");
  s.value = std::make_shared<const std::string>("v");
  s.pressed = TRI_TRUE;
  s.disabled = TRI_TRUE;
  // An explicit false reads the same as unset for this flag: the node is not required.
  s.required = TRI_FALSE;
  l.n(0).semantics = s;
  // The focus key alone makes the node offer Focus. It has no press handler, so Click must not be
  // offered.
  l.n(0).focus_key = 4;
  auto& t = l.hoja(Rect{0, 0, 1, 1});
  t.text = tessuri_compositor::TextSpec{};
  t.text->text = "hola";
  l.cerrar();
  auto u = build_tree(l.m.nodes, l.layout, std::nullopt, "t", ID_ARBOL);
  const NodoA11y& n = nodo(u, 1000);
  EXPECT_EQ(n.rol, RolAccesible::Checkbox);
  // Bounds are edges, not a size: x 1 with width 3 ends at 4, and y 2 with height 4 ends at 6.
  EXPECT_EQ(n.limites, (eventloop::Limites{1, 2, 4, 6}));
  EXPECT_EQ(n.etiqueta, "Aceptar");
  EXPECT_EQ(n.descripcion, "desc");
  EXPECT_EQ(n.valor, "v");
  EXPECT_EQ(n.marcado, true);  // pressed, checked being unset
  EXPECT_EQ(n.expandido, std::nullopt);
  EXPECT_TRUE(n.deshabilitado);
  EXPECT_FALSE(n.solo_lectura || n.requerido);
  EXPECT_TRUE(n.ofrece(A::Focus));
  EXPECT_FALSE(n.ofrece(A::Click));
  // Without semantics the leaf's own text becomes its label, while its role stays Generic.
  EXPECT_EQ(nodo(u, 1001).etiqueta, "hola");
  EXPECT_EQ(nodo(u, 1001).rol, RolAccesible::Generic);
}

// A button with no message of its own over `pulsables` plain pressable
// children.
ListaMontada boton(int pulsables, uint8_t expandido = tessuri_compositor::TRI_UNSET) {
  ListaMontada l;
  l.abrir(Rect{0, 0, 100, 40});
  SemanticsSpec s = rol(0);
  s.expanded = expandido;
  l.n(0).semantics = s;
  // The messages are 10, 11 and so on, so an answer of 10 shows that the first pressable child was
  // pressed.
  for (int i = 0; i < pulsables; ++i) l.hoja(Rect{0, 0, 10, 10}).on_click = AnyMsg(10 + i);
  l.hoja(Rect{0, 0, 10, 10}).semantics = rol(5);  // a link: not a candidate
  l.cerrar();
  return l;
}

// A node stays in the tree out of its clips' sight, but is not in sight: a
// clip inside another sees only what both do, a node outside every clip is
// in sight, and a graft lies under its host's clips.
TEST(Arbol, FueraDeSusRecortesNoEstaALaVista) {
  // 0 { 1 clip { 2 + graft, 3, 4 clip { 5, 6 } }, 7 }
  ListaMontada l;
  l.abrir(Rect{0, 0, 200, 200});
  l.abrir(Rect{10, 10, 100, 100});
  // This clip shows 10 to 110 on both axes. Rectangles here are in window coordinates, not
  // relative to the parent.
  l.n(1).clip_children = true;
  ArbolAccesible a;
  a.nodos.resize(2);
  a.nodos[0].hijos = {1};
  a.nodos[0].ancho = a.nodos[0].alto = 5;
  // Graft coordinates are relative to the host: x 200 on a host at 20 lands at 220, beyond the
  // clip's right edge at 110.
  a.nodos[1].x = 200;
  a.nodos[1].ancho = a.nodos[1].alto = 5;
  l.hoja(Rect{20, 20, 10, 10}).raro().accessibility = std::make_shared<const ArbolAccesible>(a);
  l.hoja(Rect{150, 20, 10, 10});
  l.abrir(Rect{90, 90, 50, 50});
  // Alone this clip would show 90 to 140, but together with the outer one it shows just 90 to 110.
  l.n(4).clip_children = true;
  l.hoja(Rect{120, 120, 10, 10});
  l.hoja(Rect{92, 92, 5, 5});
  l.cerrar();
  l.cerrar();
  l.hoja(Rect{150, 150, 10, 10});
  l.cerrar();
  auto u = build_tree(l.m.nodes, l.layout, std::nullopt, "t", ID_ARBOL);
  // The window root, eight mounted nodes and two grafted ones: being out of sight removes none of
  // them.
  ASSERT_EQ(u.nodos.size(), 11u);
  // Node 5, at 120, is inside the inner clip but outside the outer one, so it is out of sight;
  // node 6, at 92 to 97, is inside both. Node 7 lies at 150 but under no clip, so it stays in
  // sight.
  const std::vector<std::pair<uint64_t, bool>> esperado{
      {1, true},    {1000, true}, {1001, true}, {1002, true}, {G + 2 * H, true}, {G + 2 * H + 1, false},
      {1003, false}, {1004, true}, {1005, false}, {1006, true}, {1007, true}};
  for (const auto& [id, si] : esperado) EXPECT_EQ(nodo(u, id).en_vista, si) << id;
}

// Sight needs both axes: a node within its clip's columns but above or
// below its rows is out of sight, and still in the tree with its bounds.
TEST(Arbol, EnLasColumnasDelRecortePeroFueraDeSusFilasNoEstaALaVista) {
  struct Caso {
    const char* que;
    Rect r;
    bool en_vista;
  };
  // The clip's rows run from 10 to 110. A leaf starting at 110 merely touches the edge and is out
  // of sight, while one from 105 to 115 shares five rows and is in sight.
  const Caso casos[] = {
      {"dentro", Rect{20, 20, 10, 10}, true},
      {"debajo, en sus columnas", Rect{20, 150, 10, 10}, false},
      {"encima, en sus columnas", Rect{20, -40, 10, 10}, false},
      {"justo debajo de su borde", Rect{20, 110, 10, 10}, false},
      {"asoma por abajo", Rect{20, 105, 10, 10}, true},
      {"a la derecha, en sus filas", Rect{150, 20, 10, 10}, false},
  };
  // 0 clip (10, 10) to (110, 110) { one leaf per case }
  ListaMontada l;
  l.abrir(Rect{10, 10, 100, 100});
  l.n(0).clip_children = true;
  for (const Caso& c : casos) l.hoja(c.r);
  l.cerrar();
  auto u = build_tree(l.m.nodes, l.layout, std::nullopt, "t", ID_ARBOL);
  std::vector<uint64_t> hijos;
  // Leaf i is mounted node i + 1, hence identity 1001 + i; the parent must list them all, in sight
  // or not.
  for (size_t i = 0; i < std::size(casos); ++i) hijos.push_back(1001 + i);
  EXPECT_EQ(nodo(u, 1000).hijos, hijos);
  for (size_t i = 0; i < std::size(casos); ++i) {
    const Caso& c = casos[i];
    const NodoA11y& n = nodo(u, 1001 + i);
    EXPECT_EQ(n.en_vista, c.en_vista) << c.que;
    // Bounds are not cut to the clip: the leaf that peeks out below still ends at 115, not at 110.
    EXPECT_EQ(n.limites, (eventloop::Limites{c.r.x, c.r.y, c.r.x + c.r.width, c.r.y + c.r.height})) << c.que;
  }
}

// A button without a message of its own borrows the press of its pressable child when there is
// exactly one. With two the choice would be ambiguous, so it neither offers nor does anything.
TEST(Arbol, BotonConUnDescendientePulsable) {
  struct Caso {
    const char* que;
    int pulsables;
    uint8_t expandido;
    A accion;
    int msg;  // -1: none
    bool ofrece_click, ofrece_expand, ofrece_collapse;
  };
  // Expand and Collapse follow the state: each is offered and answered just in the state it would
  // change, and both go through the same borrowed press, hence message 10. An unset state offers
  // neither.
  const Caso casos[] = {
      {"one: the press goes to it", 1, tessuri_compositor::TRI_UNSET, A::Click, 10, true, false, false},
      {"two: nothing", 2, tessuri_compositor::TRI_UNSET, A::Click, -1, false, false, false},
      {"expanded offers collapse", 1, TRI_TRUE, A::Collapse, 10, true, false, true},
      {"expanded refuses expand", 1, TRI_TRUE, A::Expand, -1, true, false, true},
      {"collapsed offers expand", 1, TRI_FALSE, A::Expand, 10, true, true, false},
      {"collapsed refuses collapse", 1, TRI_FALSE, A::Collapse, -1, true, true, false},
      {"focus is not an own press", 1, tessuri_compositor::TRI_UNSET, A::Focus, -1, true, false, false},
  };
  for (const Caso& c : casos) {
    auto l = boton(c.pulsables, c.expandido);
    auto u = build_tree(l.m.nodes, l.layout, std::nullopt, "t", ID_ARBOL);
    const NodoA11y& n = nodo(u, 1000);
    EXPECT_EQ(n.ofrece(A::Click), c.ofrece_click) << c.que;
    EXPECT_EQ(n.ofrece(A::Expand), c.ofrece_expand) << c.que;
    EXPECT_EQ(n.ofrece(A::Collapse), c.ofrece_collapse) << c.que;
    // Takes the index in the mounted list, 0 for the button, not its identity 1000. What is
    // offered and what is answered are checked apart, since a request may come for an action that
    // is not offered.
    EXPECT_EQ(valor(accion_propia(l.m.nodes, l.layout, 0, c.accion)), c.msg) << c.que;
  }
}

// A press requested without a pointer needs a position, and the handler is given the node's
// centre.
TEST(Arbol, PulsacionPropiaConManejadorPosicional) {
  std::vector<std::array<float, 4>> vistos;
  ListaMontada l;
  l.hoja(Rect{5, 5, 80, 30}).raro().on_click_at = punto(&vistos, 3);
  // This node has a handler but no rectangle, so no centre can be computed for it; a press that
  // got through would answer 4.
  l.hoja(std::nullopt).raro().on_click_at = punto(&vistos, 4);
  EXPECT_EQ(valor(accion_propia(l.m.nodes, l.layout, 0, A::Click)), 3);
  // Half of 80 by 30 is (40, 15). The node's origin (5, 5) is not added, because the point is
  // relative to the node.
  EXPECT_EQ(vistos, (std::vector<std::array<float, 4>>{{40, 15, 80, 30}}));
  // No layout entry: no message.
  EXPECT_EQ(valor(accion_propia(l.m.nodes, l.layout, 1, A::Click)), -1);
}

// Mounted node 0 holds the graft at (10, 20).
ListaMontada con_injerto(ArbolAccesible a, tessuri_compositor::PointHandler click = nullptr) {
  ListaMontada l;
  auto& n = l.hoja(Rect{10, 20, 100, 50});
  n.raro().accessibility = std::make_shared<const ArbolAccesible>(std::move(a));
  n.raro().on_click_at = std::move(click);
  return l;
}

// Graft edges must lead to a higher index. That rules out cycles, and a node reached just by a
// backward edge drops out along with its focus.
TEST(Injerto, AristasHaciaAtrasYFocoInalcanzable) {
  ArbolAccesible a;
  a.nodos.resize(4);
  a.nodos[0].hijos = {2, 0, 9};  // self and out of range ignored
  a.nodos[2].hijos = {1, 3};     // 1 is a backward edge
  a.nodos[2].x = 1;
  a.nodos[2].y = 2;
  a.nodos[2].ancho = 3;
  a.nodos[2].alto = 4;
  // The focus is first put on the node that no accepted edge reaches.
  a.foco = 1;
  auto l = con_injerto(a);
  auto u = build_tree(l.m.nodes, l.layout, std::nullopt, "t", ID_ARBOL);
  // The graft's nodes come before their host.
  EXPECT_EQ(ids(u), (std::vector<uint64_t>{1, G + 0, G + 2, G + 3, 1000}));
  // The host's one child is the graft's root, whose identity for mounted node 0 is G itself.
  EXPECT_EQ(nodo(u, 1000).hijos, std::vector<uint64_t>{G});
  EXPECT_EQ(nodo(u, G).hijos, std::vector<uint64_t>{G + 2});
  EXPECT_EQ(nodo(u, G + 2).hijos, std::vector<uint64_t>{G + 3});
  // The host's origin is added: (10 + 1, 20 + 2) is the near corner, and adding the size 3 by 4
  // gives (14, 26).
  EXPECT_EQ(nodo(u, G + 2).limites, (eventloop::Limites{11, 22, 14, 26}));
  // Node 1 is unreachable: its focus is not reported.
  EXPECT_EQ(u.foco, 1u);
  // Node 3 is reached through 0 and 2, so its focus is reported. The tree above holds a moved copy
  // of the graft, so the change needs a new list.
  a.foco = 3;
  auto l2 = con_injerto(a);
  EXPECT_EQ(build_tree(l2.m.nodes, l2.layout, std::nullopt, "t", ID_ARBOL).foco, G + 3);
  // Focusing the host by its index, 0, still reports the grafted node, which is the more precise
  // answer.
  EXPECT_EQ(build_tree(l2.m.nodes, l2.layout, 0, "t", ID_ARBOL).foco, G + 3);
}

// Guards the limit of a host's block of identities: graft node 2^24 on host 3 would get G + 4 * H,
// which belongs to host 4's root.
TEST(Injerto, NodosMasAllaDe2A24SeDejanFuera) {
  ArbolAccesible a;
  // Two nodes past the limit, so both the first index that does not fit and the one after it are
  // tried. This allocates over 16 million nodes.
  a.nodos.resize(H + 2);
  // One edge that fits and two that do not; the root must end up with the first alone.
  a.nodos[0].hijos = {1, static_cast<uint32_t>(H), static_cast<uint32_t>(H + 1)};
  a.foco = static_cast<uint32_t>(H);
  std::vector<std::pair<uint64_t, NodoA11y>> lista;
  // Called directly with host index 3, which spares mounting four nodes. The focus lies on a node
  // that is left out, so none may be reported.
  auto [informa, id] = injertar_externo(lista, 3, a, 0, 0, false);
  EXPECT_FALSE(informa);
  std::vector<uint64_t> vistos;
  // Gathers just the two expected identities and whatever spills into the next host's block; a
  // spill would show up as an extra element below.
  for (const auto& [i, n] : lista)
    if (i == G + 3 * H || i == G + 3 * H + 1 || i >= G + 4 * H) vistos.push_back(i);
  EXPECT_EQ(vistos, (std::vector<uint64_t>{G + 3 * H, G + 3 * H + 1}));
  // The graft's root comes first in the list, and its edges to the nodes left out are gone too, so
  // no child identity dangles.
  EXPECT_EQ(lista.front().second.hijos, std::vector<uint64_t>{G + 3 * H + 1});
}

// Requests on grafted nodes are answered by the host's handlers: a press becomes a point inside
// the host, and scrolling into view passes the graft node's index.
TEST(Injerto, AccionesDeLosNodosInjertados) {
  NodoAccesible boton;
  boton.pulsable = true;
  boton.enfocable = true;
  boton.con_rol = true;
  boton.rol = 0;
  boton.x = 90;  // centre (105, 50): past the 100 x 50 host's right and
  boton.y = 40;  // bottom edges
  boton.ancho = 30;
  boton.alto = 20;
  NodoAccesible campo;
  campo.con_rol = true;
  // Role 1 is a text field. It is not pressable, yet focusing it has to press it, since the host
  // gets no other sign of the focus.
  campo.rol = 1;
  campo.x = -30;
  campo.y = 10;
  campo.ancho = 20;
  campo.alto = 10;
  NodoAccesible plegado;
  plegado.pulsable = true;
  // 0 means collapsed, not unset: the tree reports false for it and offers Expand.
  plegado.expandido = 0;
  ArbolAccesible a;
  // The order fixes the identities: the button is G + 1, the field G + 2 and the collapsed node G
  // + 3.
  a.nodos = {NodoAccesible{}, boton, campo, plegado};
  a.nodos[0].hijos = {1, 2, 3};
  std::vector<std::array<float, 4>> vistos;
  auto l = con_injerto(a, punto(&vistos, 7));
  // Answers 100 plus the index it receives, so 102 proves that the field's index 2 arrived.
  l.n(0).raro().on_accessibility_scroll =
      std::make_shared<const std::function<std::optional<AnyMsg>(uint32_t)>>([](uint32_t k) -> std::optional<AnyMsg> {
        return AnyMsg(int(100 + k));
      });
  struct Caso {
    const char* que;
    uint64_t id;
    A accion;
    int msg;
    std::optional<std::array<float, 4>> punto;
  };
  // Points are centres clamped to the host's 100 by 50. The button's (105, 50) becomes (100, 50);
  // the field's centre is (-30 + 10, 10 + 5), or (-20, 15), and becomes (0, 15). The collapsed
  // node has no size, so its centre is its origin. The last rows are identities that name no
  // grafted node and must be refused.
  const Caso casos[] = {
      {"press clamped to the host's edge", G + 1, A::Click, 7, std::array<float, 4>{100, 50, 100, 50}},
      {"focus on a grafted button: no message", G + 1, A::Focus, -1, std::nullopt},
      {"focus on a text field presses it", G + 2, A::Focus, 7, std::array<float, 4>{0, 15, 100, 50}},
      {"a field that is not pressable", G + 2, A::Click, -1, std::nullopt},
      {"collapsed: expand", G + 3, A::Expand, 7, std::array<float, 4>{0, 0, 100, 50}},
      {"collapsed: no collapse", G + 3, A::Collapse, -1, std::nullopt},
      {"scroll into view", G + 2, A::ScrollIntoView, 102, std::nullopt},
      {"index past the graft", G + 4, A::Click, -1, std::nullopt},
      {"host past the list", G + 1 * H + 1, A::Click, -1, std::nullopt},
      {"below 2^40", 1000, A::Click, -1, std::nullopt},
  };
  for (const Caso& c : casos) {
    // Emptied for each case, so the points seen below come from this request alone.
    vistos.clear();
    EXPECT_EQ(valor(accion_externa(l.m.nodes, l.layout, c.id, c.accion)), c.msg) << c.que;
    // No expected point means an empty list: a refused request must not call the press handler at
    // all, not merely drop its message.
    const std::vector<std::array<float, 4>> esperado =
        c.punto ? std::vector<std::array<float, 4>>{*c.punto} : std::vector<std::array<float, 4>>{};
    EXPECT_EQ(vistos, esperado) << c.que;
  }
  // What the tree offers for them.
  auto u = build_tree(l.m.nodes, l.layout, std::nullopt, "t", ID_ARBOL);
  EXPECT_TRUE(nodo(u, G + 1).ofrece(A::Click) && nodo(u, G + 1).ofrece(A::Focus));
  // The field offers Focus without Click, which matches the two requests on it above.
  EXPECT_TRUE(nodo(u, G + 2).ofrece(A::Focus) && !nodo(u, G + 2).ofrece(A::Click));
  EXPECT_TRUE(nodo(u, G + 3).ofrece(A::Expand) && !nodo(u, G + 3).ofrece(A::Collapse));
  EXPECT_TRUE(nodo(u, G + 2).ofrece(A::ScrollIntoView));
  EXPECT_EQ(nodo(u, G + 1).rol, RolAccesible::Button);
  EXPECT_EQ(nodo(u, G + 3).expandido, false);
}

TEST(Identidades, DeMontadosEInjertados) {
  struct Caso {
    uint64_t id;
    std::optional<size_t> indice;
  };
  // Identities below 1000 name no mounted node, and G is the first grafted one. Between them the
  // index is the identity less 1000, so G - 1 still gives G - 1001, whether or not a list is that
  // long.
  const Caso casos[] = {{0, std::nullopt}, {1, std::nullopt}, {999, std::nullopt}, {1000, 0},
                        {1005, 5},         {G - 1, G - 1001}, {G, std::nullopt}};
  for (const Caso& c : casos) EXPECT_EQ(mounted_idx_for(c.id), c.indice) << c.id;
  EXPECT_EQ(id_injertado(3, 5), G + 3 * H + 5);
  // The same identity with its constants written out, 2^40 and 2^24, so a change to the scheme
  // cannot hide behind the shared names.
  EXPECT_EQ(G + 3 * H + 5, 1099511627776ull + 3ull * 16777216ull + 5ull);
  // Roles 1 and 29 are the text fields. The first argument says whether a role is set at all;
  // without it the index is ignored.
  EXPECT_TRUE(es_campo(true, 1));
  EXPECT_TRUE(es_campo(true, 29));
  EXPECT_FALSE(es_campo(false, 1));
  EXPECT_FALSE(es_campo(true, 0));
}

// A focus given by the caller wins over one declared in a node's semantics.
TEST(Arbol, FocoDelLlamadorDeLaSemanticaYDeLosInjertos) {
  ListaMontada l;
  l.abrir(Rect{0, 0, 100, 100});
  SemanticsSpec enfocado;
  enfocado.focused = TRI_TRUE;
  l.hoja(Rect{0, 0, 10, 10});
  l.hoja(Rect{0, 0, 10, 10}).semantics = enfocado;
  l.cerrar();
  // The caller gives none, so node 2's own declaration counts.
  EXPECT_EQ(build_tree(l.m.nodes, l.layout, std::nullopt, "t", ID_ARBOL).foco, 1002u);
  // The caller names index 1, and node 2's declaration is passed over.
  EXPECT_EQ(build_tree(l.m.nodes, l.layout, 1, "t", ID_ARBOL).foco, 1001u);
}

// ---- A memoised subtree against the same subtree built whole.

using tessuri_layout::motor::Estilo;
using tessuri_layout::motor::FlexDirection;
using VI = tessuri_compositor::View<int>;
// The surface that layout, painting and the cursor grid share; the compared frames must agree on
// it.
constexpr float ANCHO = 300, ALTO = 200;

Estilo caja_de(float w, float h, FlexDirection d = FlexDirection::Row) {
  Estilo s;
  s.size = {tessuri_layout::motor::length(w), tessuri_layout::motor::length(h)};
  s.flex_direction = d;
  return s;
}

// One typesetter, made on first use, serves measuring, splicing and painting, so the compared
// frames cannot differ through their fonts.
tessuri_text::Typesetter& tipografo() {
  static tessuri_text::Typesetter ts(tessuri_text::OpcionesFuentes{.sistema = false});
  return ts;
}

// Nodes whose rare fields show in the tree, the pixels or the cursor: a
// titled button with a rounded border and a pointer cursor, a canvas with
// odd corners, a grafted tree and a cursor of its own, a bordered strip.
VI subarbol() {
  // The graft's root fills the 100 by 40 canvas, and its pressable child sits at (10, 5) inside
  // it.
  ArbolAccesible g;
  g.nodos.resize(2);
  g.nodos[0].hijos = {1};
  g.nodos[0].etiqueta = "lienzo";
  g.nodos[0].ancho = 100;
  g.nodos[0].alto = 40;
  g.nodos[1].etiqueta = "punto";
  g.nodos[1].x = 10;
  g.nodos[1].y = 5;
  g.nodos[1].ancho = g.nodos[1].alto = 8;
  g.nodos[1].pulsable = true;
  std::vector<VI> h;
  h.push_back(VI().style(caja_de(100, 30)).fill({1, 0, 0, 1}).border({0, 0, 1, 1}, 3).corner_radius(6)
                  .semantics(rol(0)).title("Abrir").cursor(tessuri_compositor::CURSOR_POINTER).on_click(1));
  h.push_back(VI().style(caja_de(100, 40)).fill({0, 1, 0, 1}).corner_radii(0, 12, 0, 12)
                  .accessibility(std::make_shared<const ArbolAccesible>(std::move(g)))
                  .cursor(tessuri_compositor::CURSOR_CROSSHAIR));
  h.push_back(VI().style(caja_de(100, 20)).fill({0.5f, 0.5f, 0.5f, 1}).border({0, 0, 0, 1}, 2));
  // The three children take 30 + 40 + 20 = 90 of the column's 100 pixels, so none has to shrink.
  return VI().style(caja_de(120, 100, FlexDirection::Column)).children(std::move(h));
}

// root(pre, host(subtree), five leaves after it); the host holds the
// subtree itself or, given a counter, through a memo whose builder counts
// its calls.
VI con_subarbol(int* llamadas) {
  VI host = VI().style(caja_de(120, 100, FlexDirection::Column));
  if (llamadas) {
    // The two numbers are the same on each call, which lets the second frame find what the first
    // one stored. The counter is captured by pointer and must outlive the frame.
    host = std::move(host).memo(7, 1, [llamadas] {
      ++*llamadas;
      return subarbol();
    });
  } else {
    std::vector<VI> uno;
    uno.push_back(subarbol());
    host = std::move(host).children(std::move(uno));
  }
  std::vector<VI> raiz;
  raiz.push_back(VI().style(caja_de(20, 20)).fill({0, 0, 0, 1}));
  raiz.push_back(std::move(host));
  // Leaves after the host catch nodes that the splice shifts wrongly; their heights, 10 to 50, and
  // their shades of blue differ, so a swap shows in the pixels.
  for (int i = 0; i < 5; ++i)
    raiz.push_back(VI().style(caja_de(10, 10 + 10 * float(i))).fill({0, 0, float(i) / 4, 1}));
  return VI().style(caja_de(ANCHO, ALTO)).children(std::move(raiz));
}

struct Montado {
  tessuri_compositor::render::montaje::Mounted m;
  tessuri_layout::ComputedLayout capa;
};

// One frame: builders taken, mount, layout, splice. The list gets `holgura`
// slots of spare room first, as a frame's list keeps the capacity of the
// last one (which held the spliced nodes): with it the splice writes the
// kept nodes over the list's old slots by assignment, not into new ones.
Montado montar(VI v, tessuri_compositor::render::memo::MemoRegistry& reg, size_t holgura) {
  namespace render = tessuri_compositor::render;
  tessuri_compositor::AnyView a = std::move(v).into_any();
  std::vector<render::memo::MemoItem> items;
  // Has to come before mounting, which consumes the view.
  render::memo::take_memo_builders(a, items);
  tessuri_layout::LayoutTree t;
  Montado r{render::montaje::mount(t, std::move(a)), {}};
  // Text is measured with what mounting gathered in the list, so this follows the mount.
  render::medicion::MedidaTexto medir{tipografo(), r.m.text_measures};
  auto capa = t.compute_with_measure_reciclando(r.m.root, ANCHO, ALTO, medir, std::nullopt);
  // A failed layout marks the test as failed and goes on with an empty layout.
  EXPECT_TRUE(capa.has_value());
  if (capa) r.capa = std::move(*capa);
  r.m.nodes.reserve(r.m.nodes.size() + holgura);
  // Runs last, because it works on both the computed layout and the mounted list and extends them
  // together.
  render::memo::splice_memos(r.capa, r.m, items, reg, tipografo());
  return r;
}

std::vector<uint32_t> pixeles(const Montado& f) {
  tessuri_raster::Scene s;
  tessuri_compositor::Affine xf;
  // Paints the whole list, from node 0 to its end, spliced nodes included.
  tessuri_compositor::render::rango::paint_range(s, f.m, f.capa, tipografo(), false, 0, false, 0, 0,
                                                 f.m.nodes.size(), xf);
  auto im = tessuri_raster::rasterizar(s, uint32_t(ANCHO), uint32_t(ALTO), tessuri_raster::Color{1, 1, 1, 1});
  EXPECT_TRUE(im.has_value());
  return im ? im->words : std::vector<uint32_t>{};
}

// The cursor over a grid of points every 5 pixels.
std::vector<uint8_t> cursores(const Montado& f) {
  std::vector<uint8_t> r;
  // Starting at 2.5 gives 40 rows of 60 points, 2400 in all, and keeps them off the whole-pixel
  // edges of the boxes.
  for (float y = 2.5f; y < ALTO; y += 5)
    for (float x = 2.5f; x < ANCHO; x += 5)
      r.push_back(tessuri_compositor::render::hit::hit_test_cursor(f.m.nodes, f.capa, x, y));
  return r;
}

// The splice copies the memo's kept nodes into the frame's list; with their
// rare parts they keep their labels, grafts, borders and cursors, on the
// frame that builds the subtree and on the one that reuses it.
TEST(Memo, UnSubarbolMemoizadoDaElMismoArbolLosMismosPixelesYCursores) {
  // One registry serves all three frames; what the first memo frame stores in it is what the
  // second one reuses.
  tessuri_compositor::render::memo::MemoRegistry reg;
  // The reference frame, with the subtree as a plain child. Its tree, pixels and cursors are what
  // the memo frames must reproduce.
  const Montado entero = montar(con_subarbol(nullptr), reg, 0);
  const ActualizacionArbol arbol = build_tree(entero.m.nodes, entero.capa, std::nullopt, "t", ID_ARBOL);
  // root 0, pre 1, host 2, column 3, button 4, canvas 5, strip 6, leaves 7 to 11.
  ASSERT_EQ(entero.m.nodes.size(), 12u);
  EXPECT_EQ(nodo(arbol, 1004).etiqueta, "Abrir");
  EXPECT_EQ(nodo(arbol, 1005).hijos, std::vector<uint64_t>{G + 5 * H});
  EXPECT_EQ(nodo(arbol, G + 5 * H + 1).etiqueta, "punto");
  const std::vector<uint32_t> px = pixeles(entero);
  const std::vector<uint8_t> cur = cursores(entero);
  // Makes sure the grid really meets the canvas; otherwise equal cursor lists would say nothing
  // about its cursor.
  EXPECT_NE(std::ranges::count(cur, tessuri_compositor::CURSOR_CROSSHAIR), 0);
  int llamadas = 0;
  for (const char* cuadro : {"construido", "reusado"}) {
    // The subtree's four nodes fit easily in 16 spare slots, so the splice does not have to regrow
    // the list.
    const Montado memo = montar(con_subarbol(&llamadas), reg, 16);
    // Still 1 on the second turn: the reused frame must not call the builder again.
    EXPECT_EQ(llamadas, 1) << cuadro;
    ASSERT_EQ(memo.m.nodes.size(), entero.m.nodes.size()) << cuadro;
    EXPECT_EQ(build_tree(memo.m.nodes, memo.capa, std::nullopt, "t", ID_ARBOL), arbol) << cuadro;
    EXPECT_TRUE(pixeles(memo) == px) << cuadro;
    EXPECT_EQ(cursores(memo), cur) << cuadro;
  }
  // Both memo frames share one entry, and the reference frame added none.
  EXPECT_EQ(reg.entries.size(), 1u);
}

// The runtime: requests through the event loop, the tree to an active
// adapter only.
struct AppA11y {
  using Model = int;
  using Msg = int;
  // Static, because update has no object to write to. It outlives a run, so the test clears it
  // first.
  static inline std::vector<int> recibidos;
  static Model init(Handle<Msg>&) { return 0; }
  static Model update(Model m, Msg msg, Handle<Msg>&) {
    recibidos.push_back(msg);
    return m;
  }
  static tessuri_compositor::View<Msg> view(const Model&) { return {}; }
  static std::string titulo() { return "Visor a11y"; }
};

// A cache with three mounted nodes: the root, a button that answers 1 and has focus key 42, and a
// host whose one-node graft answers 2. It is built anew for each step that needs it.
RenderCache cache_a11y() {
  ListaMontada l;
  l.abrir(Rect{0, 0, 200, 100});
  auto& b = l.hoja(Rect{0, 0, 100, 50});
  b.on_click = AnyMsg(1);
  b.focus_key = 42;
  ArbolAccesible a;
  NodoAccesible g;
  g.pulsable = true;
  // The graft's root is itself pressable, so its identity G + 2 * H can be clicked directly.
  a.nodos = {g};
  auto& h = l.hoja(Rect{100, 0, 100, 50});
  h.raro().accessibility = std::make_shared<const ArbolAccesible>(a);
  h.raro().on_click_at = punto(nullptr, 2);
  l.cerrar();
  return l.cache();
}

// Steps are scheduled by time and run later, in correr; the results are gathered in locals and
// checked once the loop has ended.
TEST(EnElRuntime, PedidosDelAdaptadorYArbolSoloActivo) {
  AppA11y::recibidos.clear();
  ArnesDe<AppA11y> a;
  std::optional<uint64_t> foco;
  std::vector<size_t> actualizaciones;
  a.en(5ms, [&](Runtime<AppA11y>& rt, eventloop::EventLoop&) {
    ventana_de(rt.state).render_cache = cache_a11y();
    eventloop::push_a11y_tree(*rt.state);  // not active: nothing built
    // Counted before the adapter is active, so 0 is expected even though a tree was offered.
    actualizaciones.push_back(a.bucle.adaptadores().at(0)->actualizaciones().size());
  });
  // One request per step: a message drops the render cache, and requests
  // without one are not answered.
  const std::pair<A, uint64_t> pedidos[] = {
      {A::Click, 1001},      {A::Click, 999},  {A::Click, 1003} /* past the list */,
      {A::Expand, 1001} /* not expandable */, {A::Click, G + 2 * H} /* the graft's root */,
      {A::Click, G + 1 * H} /* a host without a graft */,
  };
  // Six requests take the steps from 6 to 11 ms, well before the focus request at 20.
  int t = 6;
  for (auto [accion, id] : pedidos) {
    // The action and identity are captured by value, because the step runs after this loop has
    // ended.
    a.en(std::chrono::milliseconds(t++), [&, accion, id](Runtime<AppA11y>& rt, eventloop::EventLoop&) {
      ventana_de(rt.state).render_cache = cache_a11y();
      a.bucle.adaptadores().at(0)->pedir_accion(accion, id);
    });
  }
  a.en(20ms, [&](Runtime<AppA11y>& rt, eventloop::EventLoop&) {
    ventana_de(rt.state).render_cache = cache_a11y();
    // The request goes through the event loop, so its effect is read in a later step, not here.
    a.bucle.adaptadores().at(0)->pedir_accion(A::Focus, 1001);
  });
  a.en(30ms, [&](Runtime<AppA11y>& rt, eventloop::EventLoop&) {
    foco = ventana_de(rt.state).focus;
    ventana_de(rt.state).render_cache = cache_a11y();
    a.bucle.adaptadores().at(0)->pedir_arbol_inicial();  // active from now on: the tree is pushed
  });
  a.en(40ms, [&](Runtime<AppA11y>&, eventloop::EventLoop&) {
    // Read ten milliseconds after the activation, which gives the loop time to push the tree.
    actualizaciones.push_back(a.bucle.adaptadores().at(0)->actualizaciones().size());
  });
  // Stops here on failure, since the checks below read what the steps left behind.
  ASSERT_TRUE(a.correr());
  // Of the six requests two produce messages: the button's 1 and the graft's 2. The others are
  // refused without reaching update.
  EXPECT_EQ(AppA11y::recibidos, (std::vector<int>{1, 2}));
  EXPECT_EQ(foco, 42u);
  ASSERT_EQ(actualizaciones, (std::vector<size_t>{0, 1}));
  const auto& u = a.bucle.adaptadores().at(0)->actualizaciones().at(0);
  EXPECT_EQ(u.nodos.at(0).second.etiqueta, "Visor a11y");
  EXPECT_EQ(u.foco, 1001u);  // the state's focus key 42 is node 1
  // The graft's node stands just before its host 1002, the same order as in the trees built
  // directly.
  EXPECT_EQ(ids(u), (std::vector<uint64_t>{1, 1000, 1001, G + 2 * H, 1002}));
}

}  // namespace
