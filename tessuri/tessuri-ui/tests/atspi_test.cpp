// A screen reader's view of a small application: under a private session
// bus with AT-SPI's accessibility bus, the test reads the window's tree
// through libatspi, as Orca would, moves the focus with Tab on the X server
// and presses a button through its action. The case re-runs itself under
// dbus-run-session, so it never touches the desktop's own buses.
#include <atspi/atspi.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apoyo/vistas.hpp"
#include "tessuri_hal/aviso.hpp"
#include "tessuri_ui/run.hpp"

namespace {

using namespace tessuri_ui;
using pruebas::caja;
using pruebas::Nota;
using tessuri_compositor::SemanticsSpec;
using tessuri_compositor::View;

constexpr const char* TITULO = "tessuri lector de pantalla";
constexpr const char* MARCA = "TESSURI_ATSPI_BUS_PROPIO";
constexpr const char* LAUNCHER = "/usr/libexec/at-spi-bus-launcher";

SemanticsSpec sem(uint8_t rol, std::string etiqueta = {}) {
  SemanticsSpec s;
  s.role = rol;
  if (!etiqueta.empty()) s.label = std::make_shared<const std::string>(std::move(etiqueta));
  return s;
}

struct AppLeida {
  using Model = int;
  using Msg = Nota;
  static Model init(Handle<Msg>& h) {
    // Never hang the test on a request that does not come.
    std::thread([h] {
      std::this_thread::sleep_for(std::chrono::seconds(30));
      h.salir();
    }).detach();
    return 0;
  }
  static Model update(Model m, Msg msg, Handle<Msg>& h) {
    tessuri_hal::aviso::escribir("mensaje {}", msg.texto);
    h.salir();
    return m;
  }
  static View<Msg> view(const Model&) {
    return pruebas::raiz(caja(20, 20, 300, 30).semantics(sem(4)).text("Hallazgos: 2", 16, {0, 0, 0, 1}),
                         caja(20, 80, 120, 40).semantics(sem(0, "Aceptar")).focus_key(1).on_click(Nota{"aceptar"}),
                         caja(160, 80, 120, 40).semantics(sem(0, "Cancelar")).focus_key(2).on_click(Nota{"cancelar"}));
  }
  static std::string titulo() { return TITULO; }
};

// What a reader lists of a node: its role and name.
struct Visto {
  std::string rol, nombre;
  bool operator==(const Visto&) const = default;
};

std::string nombre(AtspiAccessible* a) {
  gchar* n = atspi_accessible_get_name(a, nullptr);
  std::string r = n ? n : "";
  g_free(n);
  return r;
}

void recorrer(AtspiAccessible* a, std::vector<Visto>& vistos, std::vector<AtspiAccessible*>& objetos, int hondo = 0) {
  if (hondo > 32) return;
  gchar* rol = atspi_accessible_get_role_name(a, nullptr);
  vistos.push_back({rol ? rol : "", nombre(a)});
  g_free(rol);
  objetos.push_back(static_cast<AtspiAccessible*>(g_object_ref(a)));
  const gint n = atspi_accessible_get_child_count(a, nullptr);
  for (gint i = 0; i < n; ++i)
    if (AtspiAccessible* h = atspi_accessible_get_child_at_index(a, i, nullptr)) {
      recorrer(h, vistos, objetos, hondo + 1);
      g_object_unref(h);
    }
}

// The application's window once it is on the bus.
AtspiAccessible* buscar_ventana(std::chrono::seconds limite) {
  const auto fin = std::chrono::steady_clock::now() + limite;
  while (std::chrono::steady_clock::now() < fin) {
    AtspiAccessible* escritorio = atspi_get_desktop(0);
    const gint n = atspi_accessible_get_child_count(escritorio, nullptr);
    for (gint i = 0; i < n; ++i) {
      AtspiAccessible* app = atspi_accessible_get_child_at_index(escritorio, i, nullptr);
      if (!app) continue;
      AtspiAccessible* v = atspi_accessible_get_child_at_index(app, 0, nullptr);
      g_object_unref(app);
      if (v && nombre(v) == TITULO) {
        g_object_unref(escritorio);
        return v;
      }
      if (v) g_object_unref(v);
    }
    g_object_unref(escritorio);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return nullptr;
}

bool enfocado(AtspiAccessible* a) {
  AtspiStateSet* s = atspi_accessible_get_state_set(a);
  const bool si = atspi_state_set_contains(s, ATSPI_STATE_FOCUSED);
  g_object_unref(s);
  return si;
}

bool esperar_foco(AtspiAccessible* a) {
  for (int i = 0; i < 50; ++i) {
    if (enfocado(a)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool programa(const char* p) { return access(p, X_OK) == 0; }

// A screen reader tells the session it listens. Through gdbus, a process
// of its own: GLib's bus threads in this one would not survive the fork of
// the application.
bool anunciar_lector() {
  // The launcher started here must own the bus name first, or the call
  // would start another that nobody ends.
  bool propio = false;
  for (int i = 0; i < 50 && !propio; ++i) {
    propio = std::system("gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
                         "--method org.freedesktop.DBus.NameHasOwner org.a11y.Bus 2>/dev/null | grep -q true") == 0;
    if (!propio) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return propio && std::system("gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "
                               "org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled '<true>' "
                               ">/dev/null 2>&1") == 0;
}

TEST(Atspi, UnLectorLeeElArbolMueveElFocoYPulsa) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "sin DISPLAY";
  if (!programa("/usr/bin/dbus-run-session") || !programa(LAUNCHER) || !programa("/usr/bin/xdotool") ||
      !programa("/usr/bin/gdbus"))
    GTEST_SKIP() << "faltan dbus-run-session, at-spi2-core, gdbus o xdotool";
  if (std::getenv(MARCA) == nullptr) {
    // Again, alone on a session bus of its own.
    std::string yo(4096, '\0');
    yo.resize(static_cast<size_t>(readlink("/proc/self/exe", yo.data(), yo.size())));
    // Into a file: the buses' daemons may outlive the session a moment and
    // would hold a pipe open.
    char ruta[] = "/tmp/tessuri-atspi-sesion-XXXXXX";
    const int fd = mkstemp(ruta);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string orden =
        fmt::format("{}=1 dbus-run-session -- {} --gtest_filter=Atspi.* >{} 2>&1", MARCA, yo, ruta);
    const int estado = std::system(orden.c_str());
    std::string salida;
    if (FILE* f = fopen(ruta, "r")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) salida.append(buf, n);
      fclose(f);
    }
    unlink(ruta);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << salida;
    EXPECT_NE(salida.find("[  PASSED  ] 1 test"), std::string::npos) << salida;
    return;
  }

  // Whatever fails, the bus launcher and the application end with the case.
  struct Hijos {
    std::vector<pid_t> pids;
    ~Hijos() {
      // TERM: the launcher then ends the bus daemon it started.
      for (pid_t p : pids) {
        kill(p, SIGTERM);
        waitpid(p, nullptr, 0);
      }
    }
  } hijos;
  const pid_t lanzador = fork();
  if (lanzador == 0) {
    execl(LAUNCHER, LAUNCHER, "--launch-immediately", static_cast<char*>(nullptr));
    _exit(127);
  }
  hijos.pids.push_back(lanzador);
  ASSERT_TRUE(anunciar_lector()) << "el lanzador del bus de accesibilidad no responde";

  // The application's standard error, read when it has ended.
  char ruta[] = "/tmp/tessuri-atspi-XXXXXX";
  const int fd = mkstemp(ruta);
  ASSERT_GE(fd, 0);
  unlink(ruta);
  const pid_t app = fork();
  if (app == 0) {
    dup2(fd, 2);
    run<AppLeida>();
    _exit(0);
  }
  hijos.pids.push_back(app);
  auto leer_err = [fd] {
    std::string err;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t k; (k = read(fd, buf, sizeof buf)) > 0;) err.append(buf, static_cast<size_t>(k));
    return err;
  };

  atspi_init();
  AtspiAccessible* ventana = buscar_ventana(std::chrono::seconds(15));
  ASSERT_NE(ventana, nullptr) << "la ventana no aparece en el bus de accesibilidad\n" << leer_err();
  std::vector<Visto> vistos;
  std::vector<AtspiAccessible*> objetos;
  // The first tree comes with the first frame.
  for (int i = 0; i < 50; ++i) {
    for (auto* o : objetos) g_object_unref(o);
    vistos.clear();
    objetos.clear();
    recorrer(ventana, vistos, objetos);
    if (vistos.size() >= 5) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_GE(vistos.size(), 5u);
  EXPECT_EQ(vistos[0], (Visto{"frame", TITULO}));
  auto buscar = [&](const Visto& v) -> AtspiAccessible* {
    for (size_t i = 0; i < vistos.size(); ++i)
      if (vistos[i] == v) return objetos[i];
    return nullptr;
  };
  EXPECT_NE(buscar({"label", "Hallazgos: 2"}), nullptr);
  AtspiAccessible* aceptar = buscar({"push button", "Aceptar"});
  AtspiAccessible* cancelar = buscar({"push button", "Cancelar"});
  ASSERT_NE(aceptar, nullptr);
  ASSERT_NE(cancelar, nullptr);
  EXPECT_FALSE(enfocado(aceptar));

  // Tab on the X server: the focus goes to the first button, then the next.
  const std::string tab = fmt::format("xdotool search --sync --name '^{}$' windowfocus --sync key Tab", TITULO);
  ASSERT_EQ(std::system(tab.c_str()), 0);
  EXPECT_TRUE(esperar_foco(aceptar));
  ASSERT_EQ(std::system(tab.c_str()), 0);
  EXPECT_TRUE(esperar_foco(cancelar));
  EXPECT_FALSE(enfocado(aceptar));

  // The button's action: the application's own message.
  AtspiAction* accion = atspi_accessible_get_action_iface(cancelar);
  ASSERT_NE(accion, nullptr);
  gchar* n = atspi_action_get_action_name(accion, 0, nullptr);
  EXPECT_STREQ(n, "click");
  g_free(n);
  EXPECT_TRUE(atspi_action_do_action(accion, 0, nullptr));
  g_object_unref(accion);

  for (auto* o : objetos) g_object_unref(o);
  g_object_unref(ventana);
  int estado = 0;
  waitpid(app, &estado, 0);
  hijos.pids.pop_back();
  const std::string err = leer_err();
  close(fd);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << err;
  EXPECT_NE(err.find("mensaje cancelar"), std::string::npos) << err;
}

}  // namespace
