#pragma once
// One accessible object of the window as ATK sees it: a GObject that reads
// its content from the adapter's current tree, so an update replaces the
// data and keeps the objects (and the identities a client holds) alive.
//
//   AtkObject* o = nodo_nuevo(arbol, 1000);   // arbol outlives it
#include <atk/atk.h>

#include <cstdint>

namespace tessuri_ui::a11y::atk {

class Arbol;

AtkObject* nodo_nuevo(Arbol* arbol, uint64_t id);
uint64_t nodo_id(AtkObject* o);
// The tree the object reads; nullptr once the adapter is gone.
void nodo_soltar(AtkObject* o);

}  // namespace tessuri_ui::a11y::atk
