// Whether an assistive client listens: AT-SPI's status properties on the
// session bus. No session bus, no launcher or no answer: nobody listens.
#include <gio/gio.h>

#include <cstdlib>

#include "a11y/atk/adaptador.hpp"

namespace tessuri_ui::a11y::atk {
namespace {

bool propiedad(GDBusConnection* bus, const char* nombre) {
  GError* error = nullptr;
  GVariant* r = g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                                            "Get", g_variant_new("(ss)", "org.a11y.Status", nombre),
                                            G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr,
                                            &error);
  if (!r) {
    g_error_free(error);
    return false;
  }
  GVariant* v = nullptr;
  g_variant_get(r, "(v)", &v);
  const bool si = g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(v);
  g_variant_unref(v);
  g_variant_unref(r);
  return si;
}

}  // namespace

bool cliente_escuchando() {
  // Without a session bus address GIO would try to launch one through X11.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return false;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_error_free(error);
    return false;
  }
  const bool si = propiedad(bus, "IsEnabled") || propiedad(bus, "ScreenReaderEnabled");
  g_object_unref(bus);
  return si;
}

}  // namespace tessuri_ui::a11y::atk
