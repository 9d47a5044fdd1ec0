// A screen reader's view of small applications: under a private session
// bus with AT-SPI's accessibility bus, the cases read the window's tree
// through libatspi, as Orca would, move the focus with Tab on the X server,
// press buttons through their actions, read a field's text and a bar's
// value, and hear the events the application raises. Each case re-runs
// itself under dbus-run-session, so it never touches the desktop's own
// buses.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apoyo/lector.hpp"
#include "apoyo/vistas.hpp"
#include "tessuri_hal/aviso.hpp"
#include "tessuri_ui/run.hpp"

namespace {

using namespace tessuri_ui;
using namespace std::chrono_literals;
using pruebas::caja;
using pruebas::Nota;
using pruebas::lector::Oido;
using pruebas::lector::Visto;
using tessuri_compositor::SemanticsSpec;
using tessuri_compositor::View;

constexpr const char* TITULO = "tessuri lector de pantalla";
constexpr const char* TITULO_CRECE = "tessuri lector que llega tarde";

SemanticsSpec sem(uint8_t rol, std::string etiqueta = {}, std::string valor = {}) {
  SemanticsSpec s;
  s.role = rol;
  if (!etiqueta.empty()) s.label = std::make_shared<const std::string>(std::move(etiqueta));
  if (!valor.empty()) s.value = std::make_shared<const std::string>(std::move(valor));
  return s;
}

// Never hang a case on a request that does not come.
template <class Msg>
void salir_en(Handle<Msg>& h, std::chrono::seconds s) {
  std::thread([h, s] {
    std::this_thread::sleep_for(s);
    h.salir();
  }).detach();
}

struct AppLeida {
  using Model = int;
  using Msg = Nota;
  static Model init(Handle<Msg>& h) {
    salir_en(h, 30s);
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
                         caja(160, 80, 120, 40).semantics(sem(0, "Cancelar")).focus_key(2).on_click(Nota{"cancelar"}),
                         caja(20, 140, 260, 30).semantics(sem(1, "Nombre", "Ana López")),
                         caja(20, 190, 260, 20).semantics(sem(23, "Progreso", "40 %")));
  }
  static std::string titulo() { return TITULO; }
};

// An application's standard error, read when it has ended.
struct Salida {
  char ruta[32] = "/tmp/tessuri-atspi-XXXXXX";
  int fd = mkstemp(ruta);
  Salida() { unlink(ruta); }
  ~Salida() { close(fd); }
  std::string leer() const {
    std::string err;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t k; (k = read(fd, buf, sizeof buf)) > 0;) err.append(buf, static_cast<size_t>(k));
    return err;
  }
};

template <class A>
pid_t lanzar(const Salida& s) {
  const pid_t p = fork();
  if (p == 0) {
    dup2(s.fd, 2);
    run<A>();
    _exit(0);
  }
  return p;
}

// Tab on the X server, to the window named `titulo`.
bool tab(const char* titulo) {
  const std::string o = fmt::format("xdotool search --sync --name '^{}$' windowfocus --sync key Tab", titulo);
  return std::system(o.c_str()) == 0;
}

bool esperar_foco(AtspiAccessible* a) {
  return pruebas::lector::esperar([a] { return pruebas::lector::enfocado(a); }, 5s);
}

TEST(Atspi, UnLectorLeeElArbolMueveElFocoYPulsa) {
  if (auto f = pruebas::lector::faltan(); !f.empty()) GTEST_SKIP() << f;
  if (!pruebas::lector::en_sesion_propia()) return;

  pruebas::lector::Lanzador bus;
  ASSERT_TRUE(bus.anunciar()) << "el lanzador del bus de accesibilidad no responde";
  Salida err;
  pruebas::lector::Hijo app{lanzar<AppLeida>(err)};

  pruebas::lector::iniciar_lector();
  AtspiAccessible* ventana = pruebas::lector::buscar_ventana(TITULO, 15s);
  ASSERT_NE(ventana, nullptr) << "la ventana no aparece en el bus de accesibilidad\n" << err.leer();
  pruebas::lector::Recorrido r;
  // The first tree comes with the first frame.
  pruebas::lector::esperar(
      [&] {
        r.leer(ventana);
        return r.vistos.size() >= 7;
      },
      5s);
  ASSERT_GE(r.vistos.size(), 7u);
  EXPECT_EQ(r.vistos[0], (Visto{"frame", TITULO}));
  EXPECT_TRUE(r.contiene({"label", "Hallazgos: 2"}));
  AtspiAccessible* aceptar = r.buscar({"push button", "Aceptar"});
  AtspiAccessible* cancelar = r.buscar({"push button", "Cancelar"});
  ASSERT_NE(aceptar, nullptr);
  ASSERT_NE(cancelar, nullptr);
  EXPECT_FALSE(pruebas::lector::enfocado(aceptar));

  // The field's value is its text, read whole, by word and by character.
  AtspiAccessible* campo = r.buscar({"entry", "Nombre"});
  ASSERT_NE(campo, nullptr);
  AtspiText* texto = atspi_accessible_get_text_iface(campo);
  ASSERT_NE(texto, nullptr);
  gchar* todo = atspi_text_get_text(texto, 0, -1, nullptr);
  EXPECT_STREQ(todo, "Ana López");
  g_free(todo);
  EXPECT_EQ(atspi_text_get_character_count(texto, nullptr), 9);
  AtspiTextRange* palabra = atspi_text_get_string_at_offset(texto, 6, ATSPI_TEXT_GRANULARITY_WORD, nullptr);
  ASSERT_NE(palabra, nullptr);
  EXPECT_STREQ(palabra->content, "López");
  EXPECT_EQ(palabra->start_offset, 4);
  EXPECT_EQ(palabra->end_offset, 9);
  g_boxed_free(ATSPI_TYPE_TEXT_RANGE, palabra);
  EXPECT_EQ(atspi_text_get_character_at_offset(texto, 6, nullptr), static_cast<guint>(U'p'));
  g_object_unref(texto);
  // Only a field offers text; the bar offers its value.
  EXPECT_EQ(atspi_accessible_get_text_iface(aceptar), nullptr);
  AtspiAccessible* barra = r.buscar({"progress bar", "Progreso"});
  ASSERT_NE(barra, nullptr);
  AtspiValue* valor = atspi_accessible_get_value_iface(barra);
  ASSERT_NE(valor, nullptr);
  EXPECT_DOUBLE_EQ(atspi_value_get_current_value(valor, nullptr), 40.0);
  gchar* dicho = atspi_value_get_text(valor, nullptr);
  EXPECT_STREQ(dicho, "40 %");
  g_free(dicho);
  g_object_unref(valor);

  // Tab on the X server: the focus goes to the first button, then the next.
  ASSERT_TRUE(tab(TITULO));
  EXPECT_TRUE(esperar_foco(aceptar));
  ASSERT_TRUE(tab(TITULO));
  EXPECT_TRUE(esperar_foco(cancelar));
  EXPECT_FALSE(pruebas::lector::enfocado(aceptar));

  // The button's action: the application's own message.
  EXPECT_TRUE(pruebas::lector::pulsar(cancelar));
  g_object_unref(ventana);

  const int estado = app.esperar(10s);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << err.leer();
  EXPECT_NE(err.leer().find("mensaje cancelar"), std::string::npos) << err.leer();
}

// A window whose list grows by one line per press of its button.
struct AppQueCrece {
  using Model = int;
  using Msg = Nota;
  static Model init(Handle<Msg>& h) {
    salir_en(h, 30s);
    return 0;
  }
  static Model update(Model m, Msg, Handle<Msg>&) { return m + 1; }
  static View<Msg> view(const Model& m) {
    std::vector<View<Msg>> lineas;
    for (int i = 1; i <= m; ++i)
      lineas.push_back(caja(20, 60 + 30 * i, 300, 24).semantics(sem(4, fmt::format("Línea {}", i))));
    return pruebas::raiz(caja(20, 20, 120, 40).semantics(sem(0, "Añadir")).focus_key(1).on_click(Nota{"añadir"}),
                         caja(160, 20, 120, 40).semantics(sem(0, "Otro")).focus_key(2).on_click(Nota{"otro"}),
                         caja(20, 60, 300, 400).semantics(sem(15, "Líneas")).children(std::move(lineas)));
  }
  static std::string titulo() { return TITULO_CRECE; }
};

// The reader starts after the window: nothing of the window is on the bus
// until it says it listens; then it hears the focus move and the tree grow.
TEST(Atspi, UnLectorQueLlegaDespuesOyeElFocoYElArbolQueCrece) {
  if (auto f = pruebas::lector::faltan(); !f.empty()) GTEST_SKIP() << f;
  if (!pruebas::lector::en_sesion_propia()) return;

  pruebas::lector::Lanzador bus;
  ASSERT_TRUE(bus.callar()) << "el lanzador del bus de accesibilidad no responde";
  Salida err;
  pruebas::lector::Hijo app{lanzar<AppQueCrece>(err)};
  const std::string ventana_x = fmt::format("xdotool search --sync --name '^{}$' >/dev/null", TITULO_CRECE);
  ASSERT_EQ(std::system(ventana_x.c_str()), 0);

  pruebas::lector::iniciar_lector();
  EXPECT_EQ(pruebas::lector::buscar_ventana(TITULO_CRECE, 500ms), nullptr)
      << "la ventana está en el bus antes de que un lector escuche";
  pruebas::lector::Oyente oyente({"object:state-changed:focused", "object:children-changed"});
  ASSERT_TRUE(bus.anunciar());
  AtspiAccessible* ventana = pruebas::lector::buscar_ventana(TITULO_CRECE, 15s);
  ASSERT_NE(ventana, nullptr) << "la ventana no aparece cuando el lector escucha\n" << err.leer();
  pruebas::lector::Recorrido r;
  pruebas::lector::esperar(
      [&] {
        r.leer(ventana);
        return r.contiene({"list", "Líneas"});
      },
      5s);
  AtspiAccessible* anadir = r.buscar({"push button", "Añadir"});
  ASSERT_NE(anadir, nullptr);

  ASSERT_TRUE(tab(TITULO_CRECE));
  EXPECT_TRUE(oyente.esperar(
      [](const Oido& o) {
        return o.tipo == "object:state-changed:focused" && o.nombre == "Añadir" && o.detalle1 == 1;
      },
      5s))
      << oyente.resumen();
  ASSERT_TRUE(tab(TITULO_CRECE));
  // The focus left one button for the other: both are told.
  EXPECT_TRUE(oyente.esperar(
      [](const Oido& o) { return o.tipo == "object:state-changed:focused" && o.nombre == "Otro" && o.detalle1 == 1; },
      5s))
      << oyente.resumen();
  EXPECT_TRUE(oyente.esperar(
      [](const Oido& o) {
        return o.tipo == "object:state-changed:focused" && o.nombre == "Añadir" && o.detalle1 == 0;
      },
      5s))
      << oyente.resumen();

  // Two presses, two new lines, each told as a child added to the list.
  AtspiAction* accion = atspi_accessible_get_action_iface(anadir);
  ASSERT_NE(accion, nullptr);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_TRUE(atspi_action_do_action(accion, 0, nullptr));
    const std::string linea = fmt::format("Línea {}", i);
    EXPECT_TRUE(oyente.esperar(
        [&](const Oido& o) {
          return o.tipo == "object:children-changed:add" && o.nombre == "Líneas" && o.hijo == linea;
        },
        5s))
        << oyente.resumen();
  }
  g_object_unref(accion);
  r.leer(ventana);
  EXPECT_TRUE(r.contiene({"label", "Línea 2"}));
  g_object_unref(ventana);
}

}  // namespace
