// The ATK mirror of the runtime's tree, without a bus: each case applies two
// trees and checks the signals ATK's listeners (the AT-SPI bridge among
// them) hear for the second, in order.
#include "a11y/atk/arbol.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "a11y/atk/nodo.hpp"

namespace {

using namespace tessuri_ui::a11y::atk;
using tessuri_ui::eventloop::AccionAccesible;
using tessuri_ui::eventloop::ActualizacionArbol;
using tessuri_ui::eventloop::NodoA11y;
using tessuri_ui::eventloop::RolAccesible;

// Shared log for the whole binary: anotar appends one line per signal heard, including those of a
// case's first tree, so each test clears it just before the step it checks.
std::vector<std::string> OIDO;

// The value may hold a plain pointer or an object, and each needs its own getter. A null object
// gives "?" so the line can still be compared.
std::string quien(const GValue& v) {
  auto* o = static_cast<AtkObject*>(G_VALUE_HOLDS_POINTER(&v) ? g_value_get_pointer(&v) : g_value_get_object(&v));
  return o ? std::to_string(nodo_id(o)) : "?";
}

// A GSignal emission hook: v[0] is the object that emitted and the signal's own arguments follow.
// The line reads id, signal, detail, arguments, for example "1000 children-changed:add 1 1002".
gboolean anotar(GSignalInvocationHint* h, guint n, const GValue* v, gpointer) {
  std::string linea = quien(v[0]) + " " + g_signal_name(h->signal_id);
  if (h->detail) linea += ":" + std::string(g_quark_to_string(h->detail));
  const std::string senal = g_signal_name(h->signal_id);
  // The arguments are the child's index and the child itself, which is written by its node id.
  if (senal == "children-changed") linea += fmt::format(" {} {}", g_value_get_uint(&v[1]), quien(v[2]));
  // The state's name is already in the detail, so only its new value is added, as 1 or 0.
  if (senal == "state-change") linea += fmt::format(" {}", g_value_get_boolean(&v[2]) ? 1 : 0);
  // Position, length and text. Lengths count characters, not bytes: "año" is told as 0 3 though it
  // takes four bytes in UTF-8.
  if (senal == "text-insert" || senal == "text-remove")
    linea += fmt::format(" {} {} {}", g_value_get_int(&v[1]), g_value_get_int(&v[2]), g_value_get_string(&v[3]));
  (void)n;
  OIDO.push_back(linea);
  // TRUE keeps the hook installed; FALSE would remove it after the first signal.
  return TRUE;
}

// ATK's global listeners, as the bridge adds them.
void escuchar() {
  // The hooks last for the whole process, so adding them again in a second test would record each
  // signal twice.
  static bool hecho = false;
  if (hecho) return;
  hecho = true;
  // Goes before the registration below, where ATK looks up types and signals by name; a returned
  // id of 0 means no listener was added.
  preparar_tipos();
  for (const char* e : {"Gtk:AtkObject:children-changed", "Gtk:AtkObject:state-change",
                        "Gtk:AtkObject:property-change", "Gtk:AtkText:text-insert", "Gtk:AtkText:text-remove"})
    ASSERT_NE(atk_add_global_event_listener(anotar, e), 0u) << e;
}

// Offers Focus on each node it builds, whatever the role. A test that needs a node without any
// action fills a NodoA11y by hand.
NodoA11y nodo(RolAccesible rol, std::string etiqueta, std::vector<uint64_t> hijos = {}) {
  NodoA11y n;
  n.rol = rol;
  n.etiqueta = std::move(etiqueta);
  n.hijos = std::move(hijos);
  n.ofrecer(AccionAccesible::Focus);
  return n;
}

// The window 1 over a list 1000 with the given items, focus on `foco`.
ActualizacionArbol lista(std::vector<NodoA11y> items, uint64_t foco = 1) {
  // Item i gets id 1001 + i, so an id stands for a position: the first item of both trees is 1001,
  // and changing it tests an update of one node, not the arrival of another. With the default
  // focus on window 1, two trees give no focus signal between them.
  ActualizacionArbol u;
  std::vector<uint64_t> ids;
  for (size_t i = 0; i < items.size(); ++i) ids.push_back(1001 + i);
  u.nodos.push_back({1, nodo(RolAccesible::Window, "ventana", {1000})});
  u.nodos.push_back({1000, nodo(RolAccesible::List, "lista", ids)});
  for (size_t i = 0; i < items.size(); ++i) u.nodos.push_back({1001 + i, std::move(items[i])});
  u.foco = foco;
  return u;
}

NodoA11y item(std::string e) { return nodo(RolAccesible::Listitem, std::move(e)); }

// The lines expected in oido are those of going from antes to despues, in exact order; an empty
// list asks for silence.
struct Caso {
  const char* que;
  ActualizacionArbol antes, despues;
  std::vector<std::string> oido;
};

NodoA11y marcado(NodoA11y n, bool si) {
  n.marcado = si;
  return n;
}
// The box is 10 by 10 at height 0, written as left, top, right and bottom. en_vista is not worked
// out from x, so a node at -50 must be given false by the caller.
NodoA11y en(NodoA11y n, double x, bool en_vista = true) {
  n.limites = tessuri_ui::eventloop::Limites{x, 0, x + 10, 10};
  n.en_vista = en_vista;
  return n;
}
NodoA11y con_valor(NodoA11y n, std::string v) {
  n.valor = std::move(v);
  return n;
}

// Whole logs are compared, so a missing, repeated, extra or reordered signal fails the case.
TEST(AtkArbol, CadaCambioSeDiceUnaVez) {
  escuchar();
  // Takes id 1001 like the item it replaces in one case. The change of role there is told as
  // remove, add and then defunct for the old object, all under the same id.
  const NodoA11y campo = nodo(RolAccesible::Textbox, "campo");
  const std::vector<Caso> casos = {
      {"la lista crece al final", lista({item("a")}), lista({item("a"), item("b")}),
       {"1000 children-changed:add 1 1002"}},
      {"la lista pierde su último hijo", lista({item("a"), item("b")}), lista({item("a")}),
       {"1000 children-changed:remove 1 1002", "1002 state-change:defunct 1"}},
      {"el foco pasa de un hijo a otro", lista({item("a"), item("b")}, 1001), lista({item("a"), item("b")}, 1002),
       {"1001 state-change:focused 0", "1002 state-change:focused 1"}},
      {"un nombre cambia", lista({item("a")}), lista({item("z")}), {"1001 property-change:accessible-name"}},
      {"un hijo queda marcado", lista({marcado(item("a"), false)}), lista({marcado(item("a"), true)}),
       {"1001 state-change:checked 1"}},
      {"un hijo pasa a ser un campo: otro objeto", lista({item("a")}), lista({campo}),
       {"1000 children-changed:remove 0 1001", "1000 children-changed:add 0 1001", "1001 state-change:defunct 1"}},
      {"el texto de un campo se reemplaza", lista({con_valor(campo, "ab")}), lista({con_valor(campo, "año")}),
       {"1001 text-remove 0 2 ab", "1001 text-insert 0 3 año"}},
      {"nada cambia", lista({item("a")}, 1001), lista({item("a")}, 1001), {}},
      {"un hijo solo se mueve", lista({en(item("a"), 0)}), lista({en(item("a"), 5)}), {}},
      {"un hijo sale de la vista", lista({en(item("a"), 0)}), lista({en(item("a"), -50, false)}),
       {"1001 state-change:showing 0"}},
      {"un hijo vuelve a la vista", lista({en(item("a"), -50, false)}), lista({en(item("a"), 0)}),
       {"1001 state-change:showing 1"}},
  };
  for (const Caso& c : casos) {
    // A new mirror for each case, so no node or focus carries over from the one before.
    Arbol a([](AccionAccesible, uint64_t) {}, [] { return std::pair{0, 0}; });
    a.aplicar(c.antes);
    // Drops what building the first tree raised; only the second one is under test.
    OIDO.clear();
    a.aplicar(c.despues);
    EXPECT_EQ(OIDO, c.oido) << c.que;
    // The objects still answer with the new tree.
    EXPECT_EQ(a.tamano(), c.despues.nodos.size()) << c.que;
  }
}

// A first tree is told as one child added by the object with id 0, then the focus. The list and
// its item get no add signals of their own.
TEST(AtkArbol, ElPrimerArbolPoneLaVentanaEnLaAplicacionYElFoco) {
  escuchar();
  Arbol a([](AccionAccesible, uint64_t) {}, [] { return std::pair{0, 0}; });
  OIDO.clear();
  a.aplicar(lista({item("a")}, 1001));
  EXPECT_EQ(OIDO, (std::vector<std::string>{"0 children-changed:add 0 1", "1001 state-change:focused 1"}));
  // Returns a new reference, released below once the id and name are checked.
  AtkObject* v = atk_object_ref_accessible_child(a.aplicacion(), 0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(nodo_id(v), 1u);
  EXPECT_STREQ(atk_object_get_name(v), "ventana");
  g_object_unref(v);
  // The field's kind alone offers text; the item offers neither.
  EXPECT_FALSE(ATK_IS_TEXT(a.objeto(1001)));
  EXPECT_FALSE(ATK_IS_VALUE(a.objeto(1001)));
}

TEST(AtkArbol, UnaHojaDeTextoSeLeeComoTextoFijo) {
  // A line without a role of its own is static text; a generic box with
  // children stays a panel, a role of its own is kept.
  NodoA11y hoja;
  // Built without nodo, which would set a role and offer Focus; this node has just a label.
  hoja.etiqueta = "hallazgos · 2";
  NodoA11y caja;
  caja.hijos = {1002};
  NodoA11y etiqueta = nodo(RolAccesible::Label, "etiqueta");
  ActualizacionArbol u;
  // Nodes 1001 and 1002 both keep the default role. The first has a child and reads as a panel,
  // the second has none and reads as static text.
  u.nodos = {{1, nodo(RolAccesible::Window, "ventana", {1000})},
             {1000, nodo(RolAccesible::Generic, "", {1001, 1003})},
             {1001, caja},
             {1002, hoja},
             {1003, etiqueta}};
  Arbol a([](AccionAccesible, uint64_t) {}, [] { return std::pair{0, 0}; });
  a.aplicar(u);
  EXPECT_EQ(atk_object_get_role(a.objeto(1002)), ATK_ROLE_STATIC);
  EXPECT_EQ(atk_object_get_role(a.objeto(1001)), ATK_ROLE_PANEL);
  EXPECT_EQ(atk_object_get_role(a.objeto(1003)), ATK_ROLE_LABEL);
  EXPECT_EQ(atk_object_get_role(a.objeto(1)), ATK_ROLE_FRAME);
}

}  // namespace

// VISIBLE holds for both items while SHOWING follows en_vista, so scrolling a node out changes
// just one of the two states.
TEST(AtkArbol, UnNodoFueraDeLaVistaEsVisibleSinMostrarse) {
  escuchar();
  Arbol a([](AccionAccesible, uint64_t) {}, [] { return std::pair{0, 0}; });
  a.aplicar(lista({en(item("a"), 0), en(item("b"), -50, false)}));
  for (auto [id, mostrado] : {std::pair{uint64_t{1001}, true}, std::pair{uint64_t{1002}, false}}) {
    // The state set comes with a reference of its own, released at the end of each turn.
    AtkStateSet* s = atk_object_ref_state_set(a.objeto(id));
    EXPECT_TRUE(atk_state_set_contains_state(s, ATK_STATE_VISIBLE)) << id;
    EXPECT_EQ(bool(atk_state_set_contains_state(s, ATK_STATE_SHOWING)), mostrado) << id;
    g_object_unref(s);
  }
  // Its bounds stay where it is.
  gint x = 0, y = 0, w = 0, h = 0;
  // Window coordinates: the box from -50 to -40 comes back as x -50 and width 10, neither clipped
  // nor moved to the edge.
  atk_component_get_extents(ATK_COMPONENT(a.objeto(1002)), &x, &y, &w, &h, ATK_XY_WINDOW);
  EXPECT_EQ(std::vector<gint>({x, y, w, h}), (std::vector<gint>{-50, 0, 10, 10}));
}
