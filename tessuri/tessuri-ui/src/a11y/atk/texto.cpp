// The text interface of a text field: its value, read by characters, words
// or lines. The runtime keeps no caret or selection of a field, so none is
// told.
#include <glib.h>

#include <string_view>

#include "a11y/atk/nodo.hpp"
#include "a11y/atk/nodo_gobject.hpp"

namespace tessuri_ui::a11y::atk {
namespace {

void texto_init(AtkTextIface* iface);

}  // namespace

// The same record: the kind adds an interface, no data.
using TessuriNodoTexto = TessuriNodo;
using TessuriNodoTextoClass = TessuriNodoClass;

G_DEFINE_TYPE_WITH_CODE(TessuriNodoTexto, tessuri_nodo_texto, tessuri_nodo_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, texto_init))

static void tessuri_nodo_texto_class_init(TessuriNodoTextoClass*) {}
static void tessuri_nodo_texto_init(TessuriNodoTexto*) {}

namespace {

std::string_view contenido(gpointer o) {
  const eventloop::NodoA11y* d = datos(o);
  return d ? std::string_view(texto_de(*d)) : std::string_view();
}

gint longitud(std::string_view t) { return static_cast<gint>(g_utf8_strlen(t.data(), static_cast<gssize>(t.size()))); }

// Characters [inicio, fin) of the text; fin -1 is its end.
gchar* trozo(std::string_view t, gint inicio, gint fin) {
  const gint n = longitud(t);
  if (fin < 0 || fin > n) fin = n;
  if (inicio < 0) inicio = 0;
  if (inicio >= fin) return g_strdup("");
  const char* a = g_utf8_offset_to_pointer(t.data(), inicio);
  const char* b = g_utf8_offset_to_pointer(t.data(), fin);
  return g_strndup(a, static_cast<gsize>(b - a));
}

gchar* obtener_texto(AtkText* o, gint inicio, gint fin) { return trozo(contenido(o), inicio, fin); }

gint cuenta(AtkText* o) { return longitud(contenido(o)); }

gunichar caracter(AtkText* o, gint i) {
  const std::string_view t = contenido(o);
  if (i < 0 || i >= longitud(t)) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(t.data(), i));
}

gint cursor(AtkText*) { return -1; }

// Whether the character at i (a character offset) starts a unit of the
// granularity: a word after a space, a line after a line break.
bool corte(const gunichar* cs, gint i, AtkTextGranularity g) {
  if (i == 0) return true;
  if (g == ATK_TEXT_GRANULARITY_WORD) return !g_unichar_isspace(cs[i]) && g_unichar_isspace(cs[i - 1]);
  return cs[i - 1] == '\n';
}

gchar* cadena_en(AtkText* o, gint i, AtkTextGranularity g, gint* inicio, gint* fin) {
  const std::string_view t = contenido(o);
  const gint n = longitud(t);
  *inicio = *fin = -1;
  if (i < 0 || i > n) return nullptr;
  if (g == ATK_TEXT_GRANULARITY_CHAR) {
    *inicio = i;
    *fin = i < n ? i + 1 : n;
    return trozo(t, *inicio, *fin);
  }
  if (g == ATK_TEXT_GRANULARITY_SENTENCE) g = ATK_TEXT_GRANULARITY_PARAGRAPH;
  glong cuantos = 0;
  gunichar* cs = g_utf8_to_ucs4_fast(t.data(), static_cast<glong>(t.size()), &cuantos);
  gint a = i < n ? i : n;
  while (a > 0 && !corte(cs, a, g)) --a;
  gint b = i < n ? i + 1 : n;
  while (b < n && !corte(cs, b, g)) ++b;
  g_free(cs);
  *inicio = a;
  *fin = b;
  return trozo(t, a, b);
}

void texto_init(AtkTextIface* iface) {
  iface->get_text = obtener_texto;
  iface->get_character_count = cuenta;
  iface->get_character_at_offset = caracter;
  iface->get_caret_offset = cursor;
  iface->get_string_at_offset = cadena_en;
}

}  // namespace
}  // namespace tessuri_ui::a11y::atk
