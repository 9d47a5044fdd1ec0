#pragma once
// The GObject record behind every accessible object, shared by the plain
// kind (nodo.cpp) and the kinds that add the text and value interfaces.
#include <atk/atk.h>
#include <glib-object.h>

#include <cstdint>

#include "a11y/atk/arbol.hpp"

namespace tessuri_ui::a11y::atk {

struct TessuriNodo {
  AtkObject padre;
  Arbol* arbol;
  uint64_t id;  // 0 is the application object
};
struct TessuriNodoClass {
  AtkObjectClass padre;
};

GType tessuri_nodo_get_type();
GType tessuri_nodo_texto_get_type();
GType tessuri_nodo_valor_get_type();

inline TessuriNodo* de(gpointer o) { return reinterpret_cast<TessuriNodo*>(o); }
// The node's content in the current tree; nullptr once it left or the
// adapter is gone.
inline const eventloop::NodoA11y* datos(gpointer o) {
  auto* n = de(o);
  return n->arbol ? n->arbol->nodo(n->id) : nullptr;
}

}  // namespace tessuri_ui::a11y::atk
