#pragma once
// Whether an assistive client listens, watched while the window lives:
// AT-SPI's IsEnabled and ScreenReaderEnabled on the session bus, read when
// the accessibility bus appears and again whenever they change, so a
// screen reader started after the window still finds it. The watch runs on
// a thread of its own with its own GLib context: the UI thread does nothing
// for it until the answer changes.
//
//   EscuchaEstado e([](bool si) { /* on the watcher's thread */ });
#include <functional>
#include <memory>

namespace tessuri_ui::a11y::atk {

class EscuchaEstado {
 public:
  // Told (on the watcher's thread) each time the answer changes, the first
  // time only when a client listens.
  using Avisar = std::function<void(bool)>;
  explicit EscuchaEstado(Avisar avisar);
  ~EscuchaEstado();
  EscuchaEstado(const EscuchaEstado&) = delete;
  EscuchaEstado& operator=(const EscuchaEstado&) = delete;

  struct Hilo;

 private:
  std::unique_ptr<Hilo> hilo_;
};

// Whether the process can ask a session bus at all: without its address
// GIO would try to start one through X11.
bool hay_bus_de_sesion();

// The address that stands for no session bus: a kind of address neither
// libdbus nor GIO knows, so a connection to it fails at once.
inline constexpr const char* SIN_BUS_DE_SESION = "ninguno:";

}  // namespace tessuri_ui::a11y::atk
