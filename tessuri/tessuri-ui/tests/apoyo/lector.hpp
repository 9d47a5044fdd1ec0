#pragma once
// Test support for a screen reader's side of a case: the case re-run alone
// under dbus-run-session (never the desktop's own buses), AT-SPI's bus
// launcher, the reader telling the session it listens, and the tree and
// events read through libatspi, as Orca would.
//
//   TEST(Atspi, Algo) {
//     if (auto f = lector::faltan(); !f.empty()) GTEST_SKIP() << f;
//     if (!lector::en_sesion_propia()) return;   // the re-run did the work
//     lector::Lanzador bus;
//     ASSERT_TRUE(bus.anunciar());   // before the fork: the child takes its bus
//     ...fork the application...
//     lector::iniciar_lector();
//     AtspiAccessible* v = lector::buscar_ventana("título", std::chrono::seconds(15));
//   }
#include <atspi/atspi.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tessuri_ui::pruebas::lector {

// What the case needs and the machine lacks (DISPLAY, dbus-run-session,
// at-spi2-core, gdbus, xdotool), as the skip's message; empty when nothing.
std::string faltan();

// True in the re-run (the case goes on there); in the first run it runs the
// current case again alone under a session bus of its own, checks it passed
// and returns false.
bool en_sesion_propia();

// AT-SPI's bus launcher of the private session, ended (and its buses with
// it) when the case ends.
class Lanzador {
 public:
  Lanzador();
  ~Lanzador();
  Lanzador(const Lanzador&) = delete;
  Lanzador& operator=(const Lanzador&) = delete;
  // Waits until the launcher owns its name, then puts its accessibility
  // bus's address in this process's environment; false after 5 s.
  bool listo();
  // A screen reader tells the session it listens (ScreenReaderEnabled).
  bool anunciar();
  // Nobody listens: the launcher may start with both status properties
  // true (its settings' defaults).
  bool callar();

 private:
  bool fijar(const char* propiedad, bool si);
  bool tomar_direccion();
  pid_t pid_ = -1;
};

// The reader's side of AT-SPI started (`atspi_init`), after waking the
// accessibility bus's registry with a long wait and widening libatspi's call
// timeouts: on a loaded machine the registry starts later than libatspi's
// 800 ms, and libatspi then aborts the process.
void iniciar_lector();

// A child process ended (TERM, then reaped) when the case ends.
struct Hijo {
  pid_t pid = -1;
  ~Hijo();
  // Its exit status after at most `limite`; -1 when it had to be killed.
  int esperar(std::chrono::seconds limite);
};

std::string nombre(AtspiAccessible* a);
std::string rol(AtspiAccessible* a);
bool tiene(AtspiAccessible* a, AtspiStateType estado);
bool enfocado(AtspiAccessible* a);
// Does the object's first action, which must be "click": false when it
// has none, it is named otherwise or the call fails.
bool pulsar(AtspiAccessible* a);

// What a reader lists of a node: its role and name.
struct Visto {
  std::string rol, nombre;
  bool operator==(const Visto&) const = default;
};

// The subtree in preorder, each object with a reference of its own.
struct Recorrido {
  std::vector<Visto> vistos;
  std::vector<AtspiAccessible*> objetos;
  ~Recorrido();
  void leer(AtspiAccessible* raiz);
  AtspiAccessible* buscar(const Visto& v) const;
  bool contiene(const Visto& v) const { return buscar(v) != nullptr; }
};

// The window named `titulo` of some application on the bus, once there.
AtspiAccessible* buscar_ventana(const std::string& titulo, std::chrono::milliseconds limite);

// Runs GLib's default context (where libatspi delivers events) until
// `listo` holds or `limite` passes.
bool esperar(const std::function<bool()>& listo, std::chrono::milliseconds limite);

// One event as a reader hears it.
struct Oido {
  std::string tipo;  // "object:state-changed:focused", "object:children-changed:add", ...
  std::string rol, nombre;  // of the source
  int detalle1 = 0;
  std::string hijo;  // children-changed: the child's name
};

// Listens to the given event types from its creation on.
class Oyente {
 public:
  explicit Oyente(const std::vector<std::string>& tipos);
  ~Oyente();
  Oyente(const Oyente&) = delete;
  Oyente& operator=(const Oyente&) = delete;
  const std::vector<Oido>& oidos() const { return oidos_; }
  // Waits (running the context) for an event that satisfies `cumple`.
  bool esperar(const std::function<bool(const Oido&)>& cumple, std::chrono::milliseconds limite);
  std::string resumen() const;

 private:
  static void recibir(AtspiEvent* e, void* yo);
  AtspiEventListener* oyente_;
  std::vector<std::string> tipos_;
  std::vector<Oido> oidos_;
};

}  // namespace tessuri_ui::pruebas::lector
