// The value interface of a node with a value (a slider, a progress bar): the
// number its value text starts with, and the text itself for a reader to
// say. The runtime gives no range, so none is told.
#include <cstdlib>

#include "a11y/atk/nodo.hpp"
#include "a11y/atk/nodo_gobject.hpp"

namespace tessuri_ui::a11y::atk {
namespace {

void valor_init(AtkValueIface* iface);

}  // namespace

// The same record: the kind adds an interface, no data.
using TessuriNodoValor = TessuriNodo;
using TessuriNodoValorClass = TessuriNodoClass;

G_DEFINE_TYPE_WITH_CODE(TessuriNodoValor, tessuri_nodo_valor, tessuri_nodo_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, valor_init))

static void tessuri_nodo_valor_class_init(TessuriNodoValorClass*) {}
static void tessuri_nodo_valor_init(TessuriNodoValor*) {}

namespace {

const char* texto_valor(gpointer o) {
  const eventloop::NodoA11y* d = datos(o);
  return d && d->valor ? d->valor->c_str() : nullptr;
}

// "42 %" reads as 42; a text that is no number as 0.
double numero(const char* t) { return t ? std::strtod(t, nullptr) : 0.0; }

void valor_y_texto(AtkValue* o, gdouble* valor, gchar** texto) {
  const char* t = texto_valor(o);
  if (valor) *valor = numero(t);
  if (texto) *texto = t ? g_strdup(t) : nullptr;
}

void valor_actual(AtkValue* o, GValue* v) {
  g_value_init(v, G_TYPE_DOUBLE);
  g_value_set_double(v, numero(texto_valor(o)));
}

void valor_init(AtkValueIface* iface) {
  iface->get_value_and_text = valor_y_texto;
  iface->get_current_value = valor_actual;
}

}  // namespace
}  // namespace tessuri_ui::a11y::atk
