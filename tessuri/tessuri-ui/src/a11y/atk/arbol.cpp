#include "a11y/atk/arbol.hpp"

#include <algorithm>
#include <vector>

#include "a11y/atk/avisos.hpp"
#include "a11y/atk/nodo.hpp"

namespace tessuri_ui::a11y::atk {

using eventloop::RolAccesible;

AtkRole rol_atk(RolAccesible r) {
  switch (r) {
    case RolAccesible::Button: return ATK_ROLE_PUSH_BUTTON;
    case RolAccesible::Textbox: return ATK_ROLE_ENTRY;
    case RolAccesible::Heading: return ATK_ROLE_HEADING;
    case RolAccesible::Checkbox: return ATK_ROLE_CHECK_BOX;
    case RolAccesible::Label: return ATK_ROLE_LABEL;
    case RolAccesible::Link: return ATK_ROLE_LINK;
    case RolAccesible::Menuitem: return ATK_ROLE_MENU_ITEM;
    case RolAccesible::Tab: return ATK_ROLE_PAGE_TAB;
    case RolAccesible::Img: return ATK_ROLE_IMAGE;
    case RolAccesible::Slider: return ATK_ROLE_SLIDER;
    case RolAccesible::Group: return ATK_ROLE_GROUPING;
    case RolAccesible::Tablist: return ATK_ROLE_PAGE_TAB_LIST;
    case RolAccesible::Toolbar: return ATK_ROLE_TOOL_BAR;
    case RolAccesible::Menubar: return ATK_ROLE_MENU_BAR;
    case RolAccesible::Menu: return ATK_ROLE_MENU;
    case RolAccesible::List: return ATK_ROLE_LIST;
    case RolAccesible::Listitem: return ATK_ROLE_LIST_ITEM;
    case RolAccesible::Tree: return ATK_ROLE_TREE;
    case RolAccesible::Treeitem: return ATK_ROLE_TREE_ITEM;
    case RolAccesible::Table: return ATK_ROLE_TABLE;
    case RolAccesible::Row: return ATK_ROLE_TABLE_ROW;
    case RolAccesible::Cell: return ATK_ROLE_TABLE_CELL;
    case RolAccesible::Columnheader: return ATK_ROLE_COLUMN_HEADER;
    case RolAccesible::Progressbar: return ATK_ROLE_PROGRESS_BAR;
    case RolAccesible::Alert: return ATK_ROLE_ALERT;
    case RolAccesible::Status: return ATK_ROLE_STATUSBAR;
    case RolAccesible::Tooltip: return ATK_ROLE_TOOL_TIP;
    case RolAccesible::Switch: return ATK_ROLE_TOGGLE_BUTTON;
    case RolAccesible::Dialog: return ATK_ROLE_DIALOG;
    case RolAccesible::MultilineTextbox: return ATK_ROLE_ENTRY;
    case RolAccesible::Terminal: return ATK_ROLE_TERMINAL;
    case RolAccesible::Splitter: return ATK_ROLE_SPLIT_PANE;
    case RolAccesible::Generic: return ATK_ROLE_PANEL;
    case RolAccesible::Window: return ATK_ROLE_FRAME;
  }
  return ATK_ROLE_UNKNOWN;
}

Arbol::Arbol(Pedir pedir, Origen origen) : pedir_(std::move(pedir)), origen_(std::move(origen)) {
  aplicacion_ = nodo_nuevo(this, 0, Clase::Comun);
}

Arbol::~Arbol() {
  for (auto& [id, e] : entradas_) {
    nodo_soltar(e.objeto);
    g_object_unref(e.objeto);
  }
  nodo_soltar(aplicacion_);
  g_object_unref(aplicacion_);
}

namespace {

// Where an id sits in a child list, -1 when it is not there. Child lists
// are short; a long one is looked up through a set.
class Indices {
 public:
  explicit Indices(const std::vector<uint64_t>& ids) : ids_(ids) {
    if (ids.size() > 16)
      for (size_t i = 0; i < ids.size(); ++i) pos_.emplace(ids[i], static_cast<int>(i));
  }
  int de(uint64_t id) const {
    if (ids_.size() > 16) {
      auto it = pos_.find(id);
      return it == pos_.end() ? -1 : it->second;
    }
    auto it = std::find(ids_.begin(), ids_.end(), id);
    return it == ids_.end() ? -1 : static_cast<int>(it - ids_.begin());
  }

 private:
  const std::vector<uint64_t>& ids_;
  std::unordered_map<uint64_t, int> pos_;
};

// Whether two nodes differ in their bounds alone.
bool solo_limites(const NodoA11y& a, const NodoA11y& b) {
  return a.rol == b.rol && a.acciones == b.acciones && a.hijos == b.hijos && a.etiqueta == b.etiqueta &&
         a.descripcion == b.descripcion && a.valor == b.valor && a.marcado == b.marcado &&
         a.expandido == b.expandido && a.deshabilitado == b.deshabilitado && a.solo_lectura == b.solo_lectura &&
         a.requerido == b.requerido && a.en_vista == b.en_vista;
}

}  // namespace

void Arbol::aplicar(ActualizacionArbol u) {
  const uint32_t vista = ++vista_;
  // What changed, told once the whole new tree is in place: a listener that
  // asks about a child or a parent then finds the new answer.
  struct Cambio {
    uint64_t id;
    NodoA11y antes;
  };
  std::vector<Cambio> cambios;
  std::vector<uint64_t> nuevos;
  if (entradas_.empty()) nuevos.reserve(u.nodos.size());
  // Objects that left (or changed kind), kept until their parents told.
  std::unordered_map<uint64_t, AtkObject*> salientes;
  std::vector<uint64_t> reemplazados;  // same identity, another kind of object
  size_t conservados = 0;
  const size_t habia = entradas_.size();
  for (auto& [id, nodo] : u.nodos) {
    auto [it, nueva] = entradas_.try_emplace(id);
    Entrada& e = it->second;
    e.vista = vista;
    if (!nueva && clase_de(e.nodo) != clase_de(nodo)) {
      salientes.emplace(id, e.objeto);
      reemplazados.push_back(id);
      e.objeto = nullptr;
      nueva = true;
    } else if (!nueva) {
      ++conservados;
    }
    if (nueva) {
      if (!e.objeto) e.objeto = nodo_nuevo(this, id, clase_de(nodo));
      e.nodo = std::move(nodo);
      nuevos.push_back(id);
    } else if (e.nodo.limites != nodo.limites && solo_limites(e.nodo, nodo)) {
      // A pan or a scroll: bounds are read when asked, nothing is told.
      e.nodo.limites = nodo.limites;
    } else if (e.nodo != nodo) {
      cambios.push_back({id, std::exchange(e.nodo, std::move(nodo))});
    }
  }
  if (conservados + salientes.size() < habia) {
    for (auto it = entradas_.begin(); it != entradas_.end();) {
      if (it->second.vista != vista) {
        salientes.emplace(it->first, it->second.objeto);
        it = entradas_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Parents from the children lists that changed: a tree names each child
  // once, and a child that moved is named by a list that changed.
  auto adoptar = [this](uint64_t id) {
    for (uint64_t h : entradas_.at(id).nodo.hijos)
      if (auto it = entradas_.find(h); it != entradas_.end()) it->second.padre = id;
  };
  for (uint64_t id : nuevos) adoptar(id);
  for (const Cambio& c : cambios)
    if (c.antes.hijos != entradas_.at(c.id).nodo.hijos) adoptar(c.id);

  // The window is the application's only child.
  if (auto it = entradas_.find(1); it != entradas_.end() && habia == 0) avisar_hijo(aplicacion_, "add", 0, it->second.objeto);
  auto objeto_de = [&](uint64_t id, bool antes) -> AtkObject* {
    if (antes)
      if (auto it = salientes.find(id); it != salientes.end()) return it->second;
    return objeto(id);
  };
  for (const Cambio& c : cambios) {
    const Entrada& e = entradas_.at(c.id);
    avisar_cambios(e.objeto, c.antes, e.nodo, c.id == 1);
    if (c.antes.hijos == e.nodo.hijos) continue;
    const Indices antes(c.antes.hijos), ahora(e.nodo.hijos);
    // Removals last to first, so each index holds when it is told.
    for (size_t i = c.antes.hijos.size(); i-- > 0;) {
      const uint64_t h = c.antes.hijos[i];
      if (ahora.de(h) < 0 || salientes.contains(h))
        if (AtkObject* o = objeto_de(h, true)) avisar_hijo(e.objeto, "remove", static_cast<int>(i), o);
    }
    for (size_t i = 0; i < e.nodo.hijos.size(); ++i) {
      const uint64_t h = e.nodo.hijos[i];
      if (antes.de(h) < 0 || salientes.contains(h))
        if (AtkObject* o = objeto(h)) avisar_hijo(e.objeto, "add", static_cast<int>(i), o);
    }
  }
  // A node that changed kind under a parent whose list did not change.
  for (uint64_t id : reemplazados) {
    const uint64_t p = entradas_.at(id).padre;
    const Entrada* ep = p == 0 ? nullptr : &entradas_.at(p);
    if (ep && std::any_of(cambios.begin(), cambios.end(),
                          [&](const Cambio& c) { return c.id == p && c.antes.hijos != ep->nodo.hijos; }))
      continue;
    const int i = ep ? Indices(ep->nodo.hijos).de(id) : 0;
    avisar_hijo(objeto(p), "remove", i, salientes.at(id));
    avisar_hijo(objeto(p), "add", i, objeto(id));
  }
  for (auto& [id, o] : salientes) {
    nodo_soltar(o);
    atk_object_notify_state_change(o, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(o);
  }

  const uint64_t antes = foco_;
  foco_ = u.foco;
  if (foco_ != antes || salientes.contains(foco_)) {
    // 0 is no focus yet, 1 the window, which shows no focus of its own.
    if (antes > 1)
      if (AtkObject* o = objeto(antes); o && !salientes.contains(antes))
        atk_object_notify_state_change(o, ATK_STATE_FOCUSED, FALSE);
    if (foco_ != 1)
      if (AtkObject* o = objeto(foco_)) atk_object_notify_state_change(o, ATK_STATE_FOCUSED, TRUE);
  }
}

AtkObject* Arbol::objeto(uint64_t id) const {
  if (id == 0) return aplicacion_;
  auto it = entradas_.find(id);
  return it == entradas_.end() ? nullptr : it->second.objeto;
}

const NodoA11y* Arbol::nodo(uint64_t id) const {
  auto it = entradas_.find(id);
  return it == entradas_.end() ? nullptr : &it->second.nodo;
}

AtkObject* Arbol::padre(uint64_t id) const {
  auto it = entradas_.find(id);
  if (it == entradas_.end()) return nullptr;
  return objeto(it->second.padre);
}

}  // namespace tessuri_ui::a11y::atk
