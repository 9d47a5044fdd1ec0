/*
 * Tells ATK's listeners how a node that kept its object differs from its previous state, property
 * by property, then state by state. Nothing is stored here: the caller passes both versions and
 * must already have put the new one in place, since a notified listener may read the object back
 * at once.
 */
#include "a11y/atk/avisos.hpp"

#include <glib.h>

#include <string>

#include "a11y/atk/nodo.hpp"

namespace tessuri_ui::a11y::atk {
namespace {

using eventloop::NodoA11y;

// ATK counts text in characters, not bytes: "año" is 4 bytes in UTF-8 but gives 3.
gint caracteres(const char* t) { return static_cast<gint>(g_utf8_strlen(t, -1)); }

// A field's text replaced whole: the runtime knows no edits, only texts.
void avisar_texto(AtkObject* o, const NodoA11y& antes, const NodoA11y& ahora) {
  const char* a = texto_de(antes);
  const char* b = texto_de(ahora);
  if (std::string_view(a) == b) return;
  // Removal goes first so that the insertion at 0 lands in an empty field; an empty side emits
  // nothing.
  if (*a) g_signal_emit_by_name(o, "text-remove", 0, caracteres(a), a);
  if (*b) g_signal_emit_by_name(o, "text-insert", 0, caracteres(b), b);
}

}  // namespace

void avisar_cambios(AtkObject* o, const NodoA11y& antes, const NodoA11y& ahora, bool ventana) {
  if (antes.etiqueta != ahora.etiqueta) g_object_notify(G_OBJECT(o), "accessible-name");
  if (antes.descripcion != ahora.descripcion) g_object_notify(G_OBJECT(o), "accessible-description");
  if (antes.rol != ahora.rol) g_object_notify(G_OBJECT(o), "accessible-role");
  if (antes.valor != ahora.valor) {
    if (ATK_IS_TEXT(o)) avisar_texto(o, antes, ahora);
    else if (ATK_IS_VALUE(o)) g_object_notify(G_OBJECT(o), "accessible-value");
  }
  const uint64_t a = estados_de(antes, ventana), b = estados_de(ahora, ventana);
  if (a == b) return;
  // Only states that flipped are told, each with its new value.
  for (int k = 0; k < ATK_STATE_LAST_DEFINED; ++k) {
    const auto s = static_cast<AtkStateType>(k);
    if (tiene(a, s) != tiene(b, s)) atk_object_notify_state_change(o, s, tiene(b, s));
  }
}

void avisar_hijo(AtkObject* padre, const char* como, int i, AtkObject* hijo) {
  const std::string senal = std::string("children-changed::") + como;
  g_signal_emit_by_name(padre, senal.c_str(), i, hijo);
}

}  // namespace tessuri_ui::a11y::atk
