#include "a11y/atk/arbol.hpp"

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
  aplicacion_ = nodo_nuevo(this, 0);
}

Arbol::~Arbol() {
  for (auto& [id, e] : entradas_) {
    nodo_soltar(e.objeto);
    g_object_unref(e.objeto);
  }
  nodo_soltar(aplicacion_);
  g_object_unref(aplicacion_);
}

void Arbol::aplicar(ActualizacionArbol u) {
  std::unordered_map<uint64_t, Entrada> nuevas;
  nuevas.reserve(u.nodos.size());
  for (auto& [id, nodo] : u.nodos) {
    Entrada e;
    if (auto it = entradas_.find(id); it != entradas_.end()) {
      e.objeto = it->second.objeto;
      it->second.objeto = nullptr;
    } else {
      e.objeto = nodo_nuevo(this, id);
    }
    e.nodo = std::move(nodo);
    nuevas.emplace(id, std::move(e));
  }
  // Parents from the children lists: a tree names each child once.
  for (auto& [id, e] : nuevas)
    for (uint64_t h : e.nodo.hijos)
      if (auto it = nuevas.find(h); it != nuevas.end()) it->second.padre = id;
  for (auto& [id, e] : entradas_)
    if (e.objeto) {
      nodo_soltar(e.objeto);
      atk_object_notify_state_change(e.objeto, ATK_STATE_DEFUNCT, TRUE);
      g_object_unref(e.objeto);
    }
  entradas_ = std::move(nuevas);
  const uint64_t antes = foco_;
  foco_ = u.foco;
  if (foco_ != antes)
    if (AtkObject* o = objeto(foco_)) {
      atk_object_notify_state_change(o, ATK_STATE_FOCUSED, TRUE);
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
