/*
 * Lets a test read a running application through AT-SPI, as a screen reader does. A case first
 * runs itself again inside a private D-Bus session; there the launcher is started and the address
 * of its accessibility bus goes into the environment, which has to happen before the application
 * is forked and the reader is initialised. After that a window is found by its title, its tree is
 * copied into a flat list, and events are collected by a listener. Events arrive only while the
 * GLib main context is iterated, which the free esperar function does between checks.
 */
#include "apoyo/lector.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tessuri_ui::pruebas::lector {
namespace {

// Set for the inner run, which then knows it is already in its own session and does not start
// another.
constexpr const char* MARCA = "TESSURI_ATSPI_BUS_PROPIO";
constexpr const char* LAUNCHER = "/usr/libexec/at-spi-bus-launcher";

bool programa(const char* p) { return access(p, X_OK) == 0; }

std::string leer_archivo(const char* ruta) {
  std::string r;
  if (FILE* f = fopen(ruta, "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) r.append(buf, n);
    fclose(f);
  }
  return r;
}

}  // namespace

// Returns the reason the case cannot run, or an empty string when everything needed is present.
std::string faltan() {
  if (std::getenv("DISPLAY") == nullptr) return "sin DISPLAY";
  if (!programa("/usr/bin/dbus-run-session") || !programa(LAUNCHER) || !programa("/usr/bin/xdotool") ||
      !programa("/usr/bin/gdbus"))
    return "faltan dbus-run-session, at-spi2-core, gdbus o xdotool";
  return {};
}

// True only in the inner run, where the test body should go on. The outer run gets false: it has
// run the case in a child process and reported the outcome through its expectations, so its caller
// must stop there.
bool en_sesion_propia() {
  if (std::getenv(MARCA) != nullptr) return true;
  const auto* caso = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string yo(4096, '\0');
  yo.resize(static_cast<size_t>(readlink("/proc/self/exe", yo.data(), yo.size())));
  // Into a file: the buses' daemons may outlive the session a moment and
  // would hold a pipe open.
  char ruta[] = "/tmp/tessuri-atspi-sesion-XXXXXX";
  const int fd = mkstemp(ruta);
  EXPECT_GE(fd, 0);
  if (fd < 0) return false;
  // Only the unique name is needed; the shell opens the file again for the redirection.
  close(fd);
  // A runtime directory of its own: AT-SPI's launcher names its bus socket
  // there after the display, so cases side by side on one display would
  // otherwise take each other's bus.
  char dir[] = "/tmp/tessuri-atspi-run-XXXXXX";
  EXPECT_NE(mkdtemp(dir), nullptr);
  const std::string orden =
      fmt::format("XDG_RUNTIME_DIR={} {}=1 dbus-run-session -- {} --gtest_filter={}.{} >{} 2>&1", dir, MARCA, yo,
                  caso->test_suite_name(), caso->name(), ruta);
  const int estado = std::system(orden.c_str());
  const std::string salida = leer_archivo(ruta);
  unlink(ruta);
  [[maybe_unused]] const int borrado = std::system(fmt::format("rm -rf {}", dir).c_str());
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << salida;
  // The exit status is not enough, since a filter that matches no test can also end with 0.
  EXPECT_NE(salida.find("[  PASSED  ] 1 test"), std::string::npos) << salida;
  if (salida.find("[  SKIPPED ]") != std::string::npos) std::fputs(salida.c_str(), stdout);
  return false;
}

Lanzador::Lanzador() {
  pid_ = fork();
  if (pid_ == 0) {
    execl(LAUNCHER, LAUNCHER, "--launch-immediately", static_cast<char*>(nullptr));
    // Reached only if exec fails. With _exit the forked copy leaves without running the parent's
    // exit handlers or flushing its buffers a second time.
    _exit(127);
  }
}

// TERM: the launcher then ends the bus daemon it started.
Lanzador::~Lanzador() {
  // A failed fork leaves -1 here, and kill with -1 would signal every process this user may
  // signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

// Through gdbus, a process of its own: GLib's bus threads in this one would
// not survive the fork of an application.
bool Lanzador::listo() {
  // The launcher started here must own the bus name first, or a call would
  // start another that nobody ends.
  for (int i = 0; i < 50; ++i) {
    // The call succeeds whether or not the name has an owner, so grep turns the printed answer
    // into the exit status. Fifty tries with 100 ms between them give about five seconds, plus the
    // time the commands take.
    if (std::system("gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                    "--method org.freedesktop.DBus.NameHasOwner org.a11y.Bus 2>/dev/null | grep -q true") == 0)
      return tomar_direccion();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// libatspi and the bridge look for the accessibility bus in the environment,
// then on the X root window, where every launcher on the same display writes
// its own: with the address in the environment, cases running side by side
// on one display each keep to their own bus. Set before the application is
// forked, so it inherits it.
bool Lanzador::tomar_direccion() {
  FILE* f = popen("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus "
                  "--method org.a11y.Bus.GetAddress 2>/dev/null",
                  "r");
  if (f == nullptr) return false;
  std::string r;
  char buf[512];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) r.append(buf, n);
  pclose(f);
  // ('unix:path=…,guid=…',)
  const auto a = r.find('\''), b = r.rfind('\'');
  // In ('x',) the quotes are at 1 and 3, so one character from position 2 is taken. No quote, a
  // single quote or an empty pair is rejected.
  if (a == std::string::npos || b <= a + 1) return false;
  return setenv("AT_SPI_BUS_ADDRESS", r.substr(a + 1, b - a - 1).c_str(), 1) == 0;
}

// Each call goes through listo() first, so the property is set on the launcher started here and
// the bus address is in the environment afterwards.
bool Lanzador::fijar(const char* propiedad, bool si) {
  const std::string orden = fmt::format(
      "gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
      "org.freedesktop.DBus.Properties.Set org.a11y.Status {} '<{}>' >/dev/null 2>&1",
      propiedad, si);
  return listo() && std::system(orden.c_str()) == 0;
}

bool Lanzador::anunciar() { return fijar("ScreenReaderEnabled", true); }

bool Lanzador::callar() { return fijar("IsEnabled", false) && fijar("ScreenReaderEnabled", false); }

// Call it after listo() has succeeded: the shell command takes the bus address from the
// environment. The ping comes before atspi_init so that the registry is already awake when
// libatspi connects.
void iniciar_lector() {
  // A failed wake-up shows next as libatspi's own error.
  [[maybe_unused]] const int despierto = std::system(
      "gdbus call --address \"$AT_SPI_BUS_ADDRESS\" --timeout 30 "
      "--dest org.a11y.atspi.Registry --object-path /org/a11y/atspi/registry "
      "--method org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1");
  atspi_set_timeout(10000, 30000);
  atspi_init();
}

Hijo::~Hijo() {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Returns the raw status from waitpid, to be read with WIFEXITED and its kin, or -1 when the limit
// passes. In that case the child keeps running and the destructor ends it.
int Hijo::esperar(std::chrono::seconds limite) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  int estado = 0;
  while (std::chrono::steady_clock::now() < fin) {
    if (waitpid(pid, &estado, WNOHANG) == pid) {
      // The child has been reaped and its number may be reused, so the destructor must no longer
      // signal it.
      pid = -1;
      return estado;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// The library hands over a string that has to be freed here; a null one becomes an empty name.
std::string nombre(AtspiAccessible* a) {
  gchar* n = atspi_accessible_get_name(a, nullptr);
  std::string r = n ? n : "";
  g_free(n);
  return r;
}

std::string rol(AtspiAccessible* a) {
  gchar* n = atspi_accessible_get_role_name(a, nullptr);
  std::string r = n ? n : "";
  g_free(n);
  return r;
}

bool tiene(AtspiAccessible* a, AtspiStateType estado) {
  AtspiStateSet* s = atspi_accessible_get_state_set(a);
  const bool si = atspi_state_set_contains(s, estado);
  g_object_unref(s);
  return si;
}

bool enfocado(AtspiAccessible* a) { return tiene(a, ATSPI_STATE_FOCUSED); }

// Looks only at the action with index 0 and performs it only if it is called click; otherwise
// nothing is done and the result is false.
bool pulsar(AtspiAccessible* a) {
  AtspiAction* accion = atspi_accessible_get_action_iface(a);
  if (!accion) return false;
  gchar* n = atspi_action_get_action_name(accion, 0, nullptr);
  const bool clic = n && std::string(n) == "click";
  g_free(n);
  const bool hecho = clic && atspi_action_do_action(accion, 0, nullptr);
  g_object_unref(accion);
  return hecho;
}

Recorrido::~Recorrido() {
  for (auto* o : objetos) g_object_unref(o);
}

// Walks the tree depth first, parents before children. vistos and objetos grow together, so the
// same index means the same element in both, and buscar relies on that.
void Recorrido::leer(AtspiAccessible* raiz) {
  for (auto* o : objetos) g_object_unref(o);
  vistos.clear();
  objetos.clear();
  std::function<void(AtspiAccessible*, int)> ir = [&](AtspiAccessible* a, int hondo) {
    // Bounds the recursion, so a tree that leads back to itself still ends.
    if (hondo > 64) return;
    vistos.push_back({rol(a), nombre(a)});
    // The list holds its own reference, because the loop below drops the one it got for each
    // child.
    objetos.push_back(static_cast<AtspiAccessible*>(g_object_ref(a)));
    const gint n = atspi_accessible_get_child_count(a, nullptr);
    for (gint i = 0; i < n; ++i)
      if (AtspiAccessible* h = atspi_accessible_get_child_at_index(a, i, nullptr)) {
        ir(h, hondo + 1);
        g_object_unref(h);
      }
  };
  ir(raiz, 0);
}

// Gives the first match in walking order, or null. The reference stays with the Recorrido, so the
// pointer must not be used after the next leer() or its destruction unless the caller takes its
// own.
AtspiAccessible* Recorrido::buscar(const Visto& v) const {
  for (size_t i = 0; i < vistos.size(); ++i)
    if (vistos[i] == v) return objetos[i];
  return nullptr;
}

// Compares the title with the first child of each application only. The caller owns the returned
// reference; null means the time ran out. At least one pass is made, even with a limit of zero.
AtspiAccessible* buscar_ventana(const std::string& titulo, std::chrono::milliseconds limite) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  do {
    AtspiAccessible* escritorio = atspi_get_desktop(0);
    const gint n = atspi_accessible_get_child_count(escritorio, nullptr);
    for (gint i = 0; i < n; ++i) {
      AtspiAccessible* app = atspi_accessible_get_child_at_index(escritorio, i, nullptr);
      if (!app) continue;
      AtspiAccessible* v = atspi_accessible_get_child_at_index(app, 0, nullptr);
      g_object_unref(app);
      if (v && nombre(v) == titulo) {
        g_object_unref(escritorio);
        return v;
      }
      if (v) g_object_unref(v);
    }
    g_object_unref(escritorio);
    // A condition that is never true makes this a 100 ms pause that still handles GLib events,
    // unlike a plain sleep.
    esperar([] { return false; }, std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < fin);
  return nullptr;
}

// The condition is tested before the clock, so it is tried at least once and also after the last
// pause. Between tries all pending GLib events are handled without blocking.
bool esperar(const std::function<bool()>& listo, std::chrono::milliseconds limite) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (!listo()) {
    if (std::chrono::steady_clock::now() >= fin) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

Oyente::Oyente(const std::vector<std::string>& tipos) : tipos_(tipos) {
  // The callback receives this object's address, so the object has to stay in place until the
  // destructor has deregistered it.
  oyente_ = atspi_event_listener_new(recibir, this, nullptr);
  for (const auto& t : tipos_) EXPECT_TRUE(atspi_event_listener_register(oyente_, t.c_str(), nullptr)) << t;
}

Oyente::~Oyente() {
  for (const auto& t : tipos_) atspi_event_listener_deregister(oyente_, t.c_str(), nullptr);
  g_object_unref(oyente_);
}

void Oyente::recibir(AtspiEvent* e, void* yo) {
  Oido o;
  o.tipo = e->type ? e->type : "";
  if (e->source) {
    o.rol = rol(e->source);
    o.nombre = nombre(e->source);
  }
  o.detalle1 = e->detail1;
  if (G_VALUE_HOLDS(&e->any_data, ATSPI_TYPE_ACCESSIBLE))
    if (auto* h = static_cast<AtspiAccessible*>(g_value_get_object(&e->any_data))) o.hijo = nombre(h);
  static_cast<Oyente*>(yo)->oidos_.push_back(std::move(o));
  // The callback owns the event and frees it, so everything worth keeping has been copied into the
  // Oido by now.
  g_boxed_free(ATSPI_TYPE_EVENT, e);
}

// Goes through all events held so far on each try, so one that arrived before the call also
// counts.
bool Oyente::esperar(const std::function<bool(const Oido&)>& cumple, std::chrono::milliseconds limite) {
  return lector::esperar(
      [&] {
        for (const Oido& o : oidos_)
          if (cumple(o)) return true;
        return false;
      },
      limite);
}

std::string Oyente::resumen() const {
  std::string r;
  for (const Oido& o : oidos_) r += fmt::format("{} [{} «{}»] {} {}\n", o.tipo, o.rol, o.nombre, o.detalle1, o.hijo);
  return r;
}

}  // namespace tessuri_ui::pruebas::lector
