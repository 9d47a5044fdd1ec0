/*
 * Runs a background thread that reports whether an assistive client is listening, calling back
 * only when the answer flips. The thread runs a private GLib context and loop; property changes
 * and the bus name coming or going arrive there and lead to a fresh reading or a plain "no". The
 * callback therefore runs on that thread, not on the creator's. Destruction posts a quit and
 * joins, so no callback comes after it.
 */
#include "a11y/atk/escucha.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <string_view>
#include <thread>

namespace tessuri_ui::a11y::atk {
namespace {

constexpr const char* NOMBRE = "org.a11y.Bus";
constexpr const char* RUTA = "/org/a11y/bus";
constexpr const char* ESTADO = "org.a11y.Status";

// One status property; no answer counts as false. Never starts the service.
bool propiedad(GDBusConnection* bus, const char* nombre) {
  GError* error = nullptr;
  GVariant* r = g_dbus_connection_call_sync(bus, NOMBRE, RUTA, "org.freedesktop.DBus.Properties", "Get",
                                            g_variant_new("(ss)", ESTADO, nombre), G_VARIANT_TYPE("(v)"),
                                            G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, &error);
  if (!r) {
    g_error_free(error);
    return false;
  }
  GVariant* v = nullptr;
  // The "v" format hands over a new reference to the inner value, so both variants are released
  // below.
  g_variant_get(r, "(v)", &v);
  const bool si = g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(v);
  g_variant_unref(v);
  g_variant_unref(r);
  return si;
}

}  // namespace

struct EscuchaEstado::Hilo {
  Avisar avisar;
  GMainContext* contexto = g_main_context_new();
  GMainLoop* bucle = g_main_loop_new(contexto, FALSE);
  GDBusConnection* bus = nullptr;
  bool dicho = false;  // the last answer told
  std::jthread hilo;

  explicit Hilo(Avisar a) : avisar(std::move(a)) {
    // Started in the constructor's body, once the members the thread uses are set up.
    hilo = std::jthread([this] { correr(); });
  }
  ~Hilo() {
    // The loop ends on its own thread: a quit before it runs is kept.
    g_main_context_invoke(
        contexto,
        [](gpointer b) {
          g_main_loop_quit(static_cast<GMainLoop*>(b));
          return G_SOURCE_REMOVE;
        },
        bucle);
    hilo.join();
    g_main_loop_unref(bucle);
    g_main_context_unref(contexto);
  }

  void releer() {
    // Either property is enough. Each read waits up to 500 ms, so an unanswered pair can hold this
    // thread, and a destructor joining it, for about a second.
    const bool si = propiedad(bus, "IsEnabled") || propiedad(bus, "ScreenReaderEnabled");
    if (si == dicho) return;
    dicho = si;
    avisar(si);
  }

  void correr() {
    g_main_context_push_thread_default(contexto);
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // With no connection the thread ends without telling anything, which leaves the answer at its
    // initial false.
    if (!bus) {
      g_error_free(error);
      g_main_context_pop_thread_default(contexto);
      return;
    }
    // Callbacks come on this thread's context, the one the loop runs.
    const guint senal = g_dbus_connection_signal_subscribe(
        bus, NOMBRE, "org.freedesktop.DBus.Properties", "PropertiesChanged", RUTA, ESTADO,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer h) {
          static_cast<Hilo*>(h)->releer();
        },
        this, nullptr);
    // A new watch also reports the name's current state once the loop runs, which gives the first
    // reading. If nobody owns the name then, dicho is still false and nothing is told.
    const guint nombre = g_bus_watch_name_on_connection(
        bus, NOMBRE, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, gpointer h) { static_cast<Hilo*>(h)->releer(); },
        [](GDBusConnection*, const gchar*, gpointer h) {
          auto* yo = static_cast<Hilo*>(h);
          if (yo->dicho) {
            yo->dicho = false;
            yo->avisar(false);
          }
        },
        this, nullptr);
    g_main_loop_run(bucle);
    g_bus_unwatch_name(nombre);
    g_dbus_connection_signal_unsubscribe(bus, senal);
    g_object_unref(bus);
    // What unsubscribing left queued for this context.
    while (g_main_context_iteration(contexto, FALSE)) {
    }
    g_main_context_pop_thread_default(contexto);
  }
};

EscuchaEstado::EscuchaEstado(Avisar avisar) : hilo_(std::make_unique<Hilo>(std::move(avisar))) {}
EscuchaEstado::~EscuchaEstado() = default;

bool hay_bus_de_sesion() {
  // An unset variable counts as no bus, as does the marker SIN_BUS_DE_SESION; no connection is
  // tried here.
  const char* v = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return v != nullptr && std::string_view(v) != SIN_BUS_DE_SESION;
}

}  // namespace tessuri_ui::a11y::atk
