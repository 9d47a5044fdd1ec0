#pragma once
// What an update tells ATK's listeners (the AT-SPI bridge among them) about
// one object: ATK's own signals, which the bridge turns into AT-SPI events.
//
//   avisar_cambios(objeto, antes, ahora, id == 1);
//   avisar_hijo(padre, "add", 3, hijo);
#include <atk/atk.h>

#include "eventloop/a11y_rt.hpp"

namespace tessuri_ui::a11y::atk {

// Name, description, role, value, text and state changes of a node that
// kept its object.
void avisar_cambios(AtkObject* o, const eventloop::NodoA11y& antes, const eventloop::NodoA11y& ahora, bool ventana);

// A child added to or removed from a parent ("add" or "remove"), at index i.
void avisar_hijo(AtkObject* padre, const char* como, int i, AtkObject* hijo);

}  // namespace tessuri_ui::a11y::atk
