#pragma once
// One accessible object of the window as ATK sees it: a GObject that reads
// its content from the adapter's current tree, so an update replaces the
// data and keeps the objects (and the identities a client holds) alive.
// Text fields and nodes with a value are objects of their own kinds, so a
// reader finds the text or value interface only where there is one.
//
//   AtkObject* o = nodo_nuevo(arbol, 1000, clase_de(nodo));   // arbol outlives it
#include <atk/atk.h>

#include <cstdint>

#include "eventloop/a11y_rt.hpp"

namespace tessuri_ui::a11y::atk {

class Arbol;

enum class Clase : uint8_t { Comun, Texto, Valor };

// Text fields carry their value as text; other nodes with a value expose it
// as a value.
Clase clase_de(const eventloop::NodoA11y& n);

AtkObject* nodo_nuevo(Arbol* arbol, uint64_t id, Clase clase);
// Registers the kinds and the interfaces they bring: a listener of an
// interface's signals (the bridge's, added when it starts) finds them only
// once the interface exists.
void preparar_tipos();
uint64_t nodo_id(AtkObject* o);
// The tree the object reads; nullptr once the adapter is gone.
void nodo_soltar(AtkObject* o);

// The ATK states a node shows, one bit per AtkStateType, focus aside (it
// belongs to the tree, not to the node).
uint64_t estados_de(const eventloop::NodoA11y& d, bool ventana);
inline bool tiene(uint64_t estados, AtkStateType s) { return (estados >> s) & 1u; }

// The text a text field shows a reader.
const char* texto_de(const eventloop::NodoA11y& d);

}  // namespace tessuri_ui::a11y::atk
