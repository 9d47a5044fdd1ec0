/*
 * Answers ATK's questions about a window by looking each one up in the adapter's current tree at
 * the moment of the call. An object holds just a tree pointer and an id: 0 is the application, 1
 * the window, and other ids are nodes below it. nodo_nuevo fills both in, the callbacks read
 * through them, and requests for focus or an action go back through the tree's pedir. Once
 * nodo_soltar clears the pointer, lookups find nothing, though a client may still hold the object.
 */
#include "a11y/atk/nodo.hpp"

#include <algorithm>
#include <array>

#include "a11y/atk/arbol.hpp"
#include "a11y/atk/nodo_gobject.hpp"

// A GObject type of our own: ATK asks each object for its parent, children,
// state, extents and actions, and every answer is read from the tree.
namespace tessuri_ui::a11y::atk {
namespace {

using eventloop::AccionAccesible;
using eventloop::NodoA11y;
using eventloop::RolAccesible;

// Declared ahead because the type definition below needs their addresses before their bodies
// appear.
void componente_init(AtkComponentIface* iface);
void accion_init(AtkActionIface* iface);

}  // namespace

G_DEFINE_TYPE_WITH_CODE(TessuriNodo, tessuri_nodo, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, componente_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, accion_init))

namespace {

gint n_hijos(AtkObject* o) {
  auto* n = de(o);
  if (!n->arbol) return 0;
  // The application has no child until the tree yields an object for the window.
  if (n->id == 0) return n->arbol->objeto(1) ? 1 : 0;
  const NodoA11y* d = datos(o);
  return d ? static_cast<gint>(d->hijos.size()) : 0;
}

AtkObject* ref_hijo(AtkObject* o, gint i) {
  auto* n = de(o);
  if (!n->arbol || i < 0) return nullptr;
  AtkObject* h = nullptr;
  if (n->id == 0) {
    if (i == 0) h = n->arbol->objeto(1);
  } else if (const NodoA11y* d = datos(o); d && static_cast<size_t>(i) < d->hijos.size()) {
    h = n->arbol->objeto(d->hijos[static_cast<size_t>(i)]);
  }
  // The caller of ref_child owns the reference it gets, so one is added here; padre_de adds none
  // because get_parent lends its result.
  return h ? ATK_OBJECT(g_object_ref(h)) : nullptr;
}

AtkObject* padre_de(AtkObject* o) {
  auto* n = de(o);
  if (!n->arbol || n->id == 0) return nullptr;
  return n->arbol->padre(n->id);
}

gint indice_en_padre(AtkObject* o) {
  auto* n = de(o);
  if (!n->arbol || n->id == 0) return -1;
  // The window is the application's sole child, so its index needs no search.
  if (n->id == 1) return 0;
  AtkObject* p = n->arbol->padre(n->id);
  const NodoA11y* dp = p ? n->arbol->nodo(de(p)->id) : nullptr;
  if (!dp) return -1;
  // With siblings {5, 9}, id 9 gives index 1; an id the parent no longer lists gives -1.
  auto it = std::find(dp->hijos.begin(), dp->hijos.end(), n->id);
  return it == dp->hijos.end() ? -1 : static_cast<gint>(it - dp->hijos.begin());
}

const gchar* nombre(AtkObject* o) {
  auto* n = de(o);
  if (!n->arbol) return nullptr;
  // The application goes by the window's label. The pointer returned leads into the node's own
  // string and lasts no longer than that data.
  const NodoA11y* d = n->arbol->nodo(n->id == 0 ? 1 : n->id);
  return d && d->etiqueta ? d->etiqueta->c_str() : nullptr;
}

const gchar* descripcion(AtkObject* o) {
  const NodoA11y* d = datos(o);
  return d && d->descripcion ? d->descripcion->c_str() : nullptr;
}

AtkRole rol(AtkObject* o) {
  auto* n = de(o);
  if (n->id == 0) return ATK_ROLE_APPLICATION;
  const NodoA11y* d = datos(o);
  if (!d) return ATK_ROLE_INVALID;
  // A text leaf without a role of its own reads as static text, as readers
  // expect of a line, not as an empty panel.
  if (d->rol == RolAccesible::Generic && d->etiqueta && d->hijos.empty()) return ATK_ROLE_STATIC;
  return rol_atk(d->rol);
}

AtkStateSet* estados(AtkObject* o) {
  AtkStateSet* s = atk_state_set_new();
  auto* n = de(o);
  const NodoA11y* d = datos(o);
  if (!d) {
    // An object whose node left, or whose tree is gone, is defunct; the application of a live tree
    // just has no states.
    if (n->id != 0 || !n->arbol) atk_state_set_add_state(s, ATK_STATE_DEFUNCT);
    return s;
  }
  const uint64_t bits = estados_de(*d, n->id == 1);
  for (int k = 0; k < ATK_STATE_LAST_DEFINED; ++k)
    if ((bits >> k) & 1u) atk_state_set_add_state(s, static_cast<AtkStateType>(k));
  // Focus comes from the tree, not from estados_de. The window is left out: it shows as active
  // instead.
  if (n->arbol->foco() == n->id && n->id != 1) atk_state_set_add_state(s, ATK_STATE_FOCUSED);
  return s;
}

// Extents: window pixels plus the window's place on the screen.
void extension(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType tipo) {
  *x = *y = *w = *h = 0;
  auto* n = de(c);
  const NodoA11y* d = datos(c);
  if (!d || !d->limites) return;
  const auto& l = *d->limites;
  int ox = 0, oy = 0;
  // Only screen coordinates add the window's origin: x0 = 10 with the origin at 300 gives 310,
  // otherwise 10.
  if (tipo == ATK_XY_SCREEN) std::tie(ox, oy) = n->arbol->origen();
  *x = static_cast<gint>(l.x0) + ox;
  *y = static_cast<gint>(l.y0) + oy;
  *w = static_cast<gint>(l.x1 - l.x0);
  *h = static_cast<gint>(l.y1 - l.y0);
}

gboolean tomar_foco(AtkComponent* c) {
  auto* n = de(c);
  const NodoA11y* d = datos(c);
  if (!d || !d->ofrece(AccionAccesible::Focus)) return FALSE;
  // TRUE tells the client that the request was passed on, not that focus has moved.
  n->arbol->pedir(AccionAccesible::Focus, n->id);
  return TRUE;
}

void componente_init(AtkComponentIface* iface) {
  iface->get_extents = extension;
  iface->grab_focus = tomar_foco;
}

// The actions a node offers, in a fixed order, with the names screen
// readers know ("click", "expand", "collapse", "focus").
struct AccionNombrada {
  AccionAccesible accion;
  const char* nombre;
};
constexpr std::array<AccionNombrada, 5> ACCIONES{{{AccionAccesible::Click, "click"},
                                                  {AccionAccesible::Expand, "expand"},
                                                  {AccionAccesible::Collapse, "collapse"},
                                                  {AccionAccesible::Focus, "focus"},
                                                  {AccionAccesible::ScrollIntoView, "scroll"}}};

// The index counts only the actions the node offers. With click and focus offered, i = 1 passes
// click, skips expand and collapse without counting them, and returns focus. The offer must be
// tested before i is decremented.
const AccionNombrada* accion_n(gpointer o, gint i) {
  const NodoA11y* d = datos(o);
  if (!d || i < 0) return nullptr;
  for (const auto& a : ACCIONES)
    if (d->ofrece(a.accion) && i-- == 0) return &a;
  return nullptr;
}

gint n_acciones(AtkAction* a) {
  const NodoA11y* d = datos(a);
  if (!d) return 0;
  return static_cast<gint>(std::count_if(ACCIONES.begin(), ACCIONES.end(), [&](auto& x) { return d->ofrece(x.accion); }));
}

gboolean hacer(AtkAction* a, gint i) {
  const AccionNombrada* an = accion_n(a, i);
  if (!an) return FALSE;
  // An action was found, so the node has data and the tree pointer is not null.
  de(a)->arbol->pedir(an->accion, de(a)->id);
  return TRUE;
}

const gchar* nombre_accion(AtkAction* a, gint i) {
  const AccionNombrada* an = accion_n(a, i);
  return an ? an->nombre : nullptr;
}

void accion_init(AtkActionIface* iface) {
  iface->get_n_actions = n_acciones;
  iface->do_action = hacer;
  iface->get_name = nombre_accion;
}

}  // namespace

// The text and value kinds derive from this type and inherit these callbacks.
static void tessuri_nodo_class_init(TessuriNodoClass* k) {
  AtkObjectClass* a = ATK_OBJECT_CLASS(k);
  a->get_n_children = n_hijos;
  a->ref_child = ref_hijo;
  a->get_parent = padre_de;
  a->get_index_in_parent = indice_en_padre;
  a->get_name = nombre;
  a->get_description = descripcion;
  a->get_role = rol;
  a->ref_state_set = estados;
}

// Runs inside g_object_new, before nodo_nuevo sets the fields; until then the null tree makes
// lookups come back empty.
static void tessuri_nodo_init(TessuriNodo* n) {
  n->arbol = nullptr;
  n->id = 0;
}

Clase clase_de(const NodoA11y& n) {
  // Tested before the value, so a text field with a value is still Texto.
  if (n.rol == RolAccesible::Textbox || n.rol == RolAccesible::MultilineTextbox) return Clase::Texto;
  return n.valor ? Clase::Valor : Clase::Comun;
}

const char* texto_de(const NodoA11y& d) { return d.valor ? d.valor->c_str() : ""; }

uint64_t estados_de(const NodoA11y& d, bool ventana) {
  uint64_t s = 0;
  // The 64-bit one matters: states numbered past 31 would not fit in an int shift.
  auto poner = [&s](AtkStateType t) { s |= uint64_t{1} << t; };
  poner(ATK_STATE_VISIBLE);
  if (d.en_vista) poner(ATK_STATE_SHOWING);
  if (!d.deshabilitado) {
    poner(ATK_STATE_ENABLED);
    poner(ATK_STATE_SENSITIVE);
  }
  if (ventana) poner(ATK_STATE_ACTIVE);
  if (d.ofrece(AccionAccesible::Focus)) poner(ATK_STATE_FOCUSABLE);
  // A value of false still makes the node checkable; an absent one means it has no check mark.
  if (d.marcado) {
    poner(ATK_STATE_CHECKABLE);
    if (*d.marcado) poner(ATK_STATE_CHECKED);
  }
  if (d.expandido) {
    poner(ATK_STATE_EXPANDABLE);
    poner(*d.expandido ? ATK_STATE_EXPANDED : ATK_STATE_COLLAPSED);
  }
  if (d.solo_lectura) poner(ATK_STATE_READ_ONLY);
  else if (clase_de(d) == Clase::Texto) poner(ATK_STATE_EDITABLE);
  if (d.requerido) poner(ATK_STATE_REQUIRED);
  if (d.rol == RolAccesible::MultilineTextbox) poner(ATK_STATE_MULTI_LINE);
  else if (d.rol == RolAccesible::Textbox) poner(ATK_STATE_SINGLE_LINE);
  return s;
}

AtkObject* nodo_nuevo(Arbol* arbol, uint64_t id, Clase clase) {
  // A GObject keeps its type for life, so the interfaces it offers are settled here. The caller
  // owns the reference returned.
  const GType tipo = clase == Clase::Texto   ? tessuri_nodo_texto_get_type()
                     : clase == Clase::Valor ? tessuri_nodo_valor_get_type()
                                             : tessuri_nodo_get_type();
  auto* n = de(g_object_new(tipo, nullptr));
  n->arbol = arbol;
  n->id = id;
  atk_object_initialize(ATK_OBJECT(n), nullptr);
  return ATK_OBJECT(n);
}

void preparar_tipos() {
  // Taking a class reference runs the class initialiser, which registering the type alone does
  // not.
  for (GType t : {tessuri_nodo_get_type(), tessuri_nodo_texto_get_type(), tessuri_nodo_valor_get_type()})
    g_type_class_unref(g_type_class_ref(t));
  for (GType t : {ATK_TYPE_COMPONENT, ATK_TYPE_ACTION, ATK_TYPE_TEXT, ATK_TYPE_VALUE})
    g_type_default_interface_unref(g_type_default_interface_ref(t));
}

uint64_t nodo_id(AtkObject* o) { return de(o)->id; }

void nodo_soltar(AtkObject* o) { de(o)->arbol = nullptr; }

}  // namespace tessuri_ui::a11y::atk
