/*
 * Tests the accessibility queries on mounted node lists: direct children, label and click target.
 * The lists are in preorder, and each node's subtree_end is the index just past its last
 * descendant, so the tree shape is given by those numbers alone. The small builders wrap one
 * another to add a role, a hidden mark or a click handler. Most tests are tables whose first field
 * names the failing case.
 */
#include "tessuri_compositor/accesible.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tessuri_compositor::accesible {
namespace {

using render::montaje::MountedNode;

struct Msg {
  int n = 0;
};

// A node list written by hand: (subtree_end, what the node carries).
MountedNode nodo(size_t fin) {
  MountedNode n;
  n.subtree_end = fin;
  return n;
}
MountedNode oculto(size_t fin) {
  MountedNode n = nodo(fin);
  n.semantics = SemanticsSpec{.hidden = TRI_TRUE};
  return n;
}
MountedNode con_rol(size_t fin, uint8_t rol) {
  MountedNode n = nodo(fin);
  n.semantics = SemanticsSpec{.role = rol};
  return n;
}
MountedNode clic(MountedNode n) {
  n.on_click = AnyMsg(Msg{1});
  return n;
}
// The handler returns no message: what counts for a click target is that a handler exists, not
// what it yields.
MountedNode clic_en(MountedNode n) {
  n.raro().on_click_at = std::make_shared<const std::function<std::optional<AnyMsg>(float, float, float, float)>>(
      [](float, float, float, float) { return std::optional<AnyMsg>(); });
  return n;
}

// The next sibling is found by jumping to subtree_end. From node 0, child 1 ends at 3, child 3 at
// 4 and child 4 at 6, which gives {1, 3, 4}.
TEST(DirectChildren, SaltaSubarbolesYOcultos) {
  struct Caso {
    const char* que;
    std::vector<MountedNode> nodos;
    size_t i;
    std::vector<size_t> esperado;
  };
  std::vector<Caso> casos;
  // 0(1(2), 3, 4(5))
  casos.push_back({"hijos directos por fin de subárbol", {nodo(6), nodo(3), nodo(3), nodo(4), nodo(6), nodo(6)},
                   0, {1, 3, 4}});
  // 0(1 oculto(2 visible))
  casos.push_back({"un único hijo oculto con hijos visibles", {nodo(3), oculto(3), nodo(3)}, 0, {}});
  // The hidden node 2 ends at 4, so skipping it also skips the visible node 3 inside it.
  casos.push_back({"un oculto entre visibles", {nodo(4), nodo(2), oculto(4), nodo(4)}, 0, {1}});
  casos.push_back({"una hoja no tiene hijos", {nodo(2), nodo(2)}, 1, {}});
  for (auto& c : casos) EXPECT_EQ(direct_children(c.nodos, c.i), c.esperado) << c.que;
}

TEST(DirectChildrenDeath, IndiceFueraDeLaLista) {
  std::vector<MountedNode> nodos{nodo(1)};
  // An index equal to the list size already ends the process with code 101 and a message naming
  // the module.
  EXPECT_EXIT(direct_children(nodos, 1), testing::ExitedWithCode(101), "accesible");
}

TEST(Etiqueta, ReglasDeLaEtiqueta) {
  auto con = [](bool sem, const char* label, const char* texto, const char* titulo) {
    MountedNode n;
    if (sem) n.semantics = SemanticsSpec{};
    // A label needs sem = true, because it is written through the semantics created on the line
    // above.
    if (label) n.semantics->label = std::make_shared<const std::string>(label);
    if (texto) {
      n.text = TextSpec{};
      n.text->text = texto;
    }
    if (titulo) n.raro().title = std::string(titulo);
    return n;
  };
  struct Caso {
    const char* que;
    MountedNode n;
    std::optional<std::string> esperado;
  };
  std::vector<Caso> casos;
  casos.push_back({"sin semántica: el texto", con(false, nullptr, "abc", "t"), "abc"});
  casos.push_back({"sin semántica ni texto: nunca el título", con(false, nullptr, nullptr, "t"), std::nullopt});
  casos.push_back({"con etiqueta: la etiqueta", con(true, "L", "abc", "t"), "L"});
  casos.push_back({"sin etiqueta: el texto", con(true, nullptr, "abc", "t"), "abc"});
  casos.push_back({"sin etiqueta ni texto: el título", con(true, nullptr, nullptr, "t"), "t"});
  casos.push_back({"nada", con(true, nullptr, nullptr, nullptr), std::nullopt});
  for (auto& c : casos) EXPECT_EQ(etiqueta(c.n), c.esperado) << c.que;
}

// A node with its own handler is a target. Otherwise it needs a non-generic role and exactly one
// clickable descendant that is plain, meaning without a role or with the generic one.
TEST(ClickTarget, ReglaDelObjetivoDePulsacion) {
  struct Caso {
    const char* que;
    std::vector<MountedNode> nodos;
    size_t i;
    bool esperado;
  };
  std::vector<Caso> casos;
  casos.push_back({"mensaje propio", {clic(nodo(1))}, 0, true});
  casos.push_back({"manejador posicional propio", {clic_en(nodo(1))}, 0, true});
  casos.push_back({"sin semántica ni clic", {nodo(2), clic(nodo(2))}, 0, false});
  casos.push_back({"rol genérico", {con_rol(2, ROLE_GENERIC), clic(nodo(2))}, 0, false});
  casos.push_back({"botón con un descendiente pulsable", {con_rol(3, 0), nodo(3), clic(nodo(3))}, 0, true});
  // With two candidates the press would be ambiguous, so there is no target.
  casos.push_back(
      {"botón con dos descendientes pulsables", {con_rol(3, 0), clic(nodo(2)), clic_en(nodo(3))}, 0, false});
  casos.push_back({"botón sin descendientes pulsables", {con_rol(2, 0), nodo(2)}, 0, false});
  // 0 button(1 link clickable (2 plain clickable)): the link is passed over,
  // its plain child counts.
  casos.push_back({"los nodos con rol se saltan pero su subárbol cuenta",
                   {con_rol(3, 0), clic(con_rol(3, 5)), clic(nodo(3))}, 0, true});
  casos.push_back({"un descendiente de rol genérico cuenta como llano",
                   {con_rol(2, 0), clic(con_rol(2, ROLE_GENERIC))}, 0, true});
  // The end 9 exceeds the two nodes present; the search has to stop at the end of the list and
  // still find node 1.
  casos.push_back({"fin de subárbol más allá de la lista", {con_rol(9, 0), clic(nodo(9))}, 0, true});
  // Here an index outside the list gives false, whereas direct_children ends the process.
  casos.push_back({"índice fuera de la lista", {clic(nodo(1))}, 1, false});
  for (auto& c : casos) EXPECT_EQ(click_target(c.nodos, c.i), c.esperado) << c.que;
}

}  // namespace
}  // namespace tessuri_compositor::accesible
