#include "tessuri_ui/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "a11y/atk/escucha.hpp"
#include "eventloop/sdl.hpp"
#include "eventloop/tipografo.hpp"
#include "panico.hpp"
#include "rueda.hpp"
#include "tessuri_hal/aviso.hpp"

#include "eventloop/timing.hpp"

namespace tessuri_ui::eventloop {

namespace {

// An exit before the window is up, or after the loop failed, runs no static
// destructors and joins nothing: what was started beside the loop (the
// application's own work, the typesetter loaded ahead) may still be running
// on its threads for a result nobody will see. Waiting for it would hold the
// exit as long as it takes, and destroying the statics it uses under it
// would be a use after free. Only the standard streams are flushed; other
// streams may be locked by a thread blocked in a read.
[[noreturn]] void salir_sin_esperar(int codigo) noexcept {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(codigo);
}

// Without an address, and without the user's bus socket that libdbus
// looks for next, the process has no session bus: the accessibility
// adapter goes by the same rule. Left so, SDL's D-Bus start has libdbus try
// X11's autolaunch (a fork of this process and a dbus-launch looked for in
// every PATH folder), tens of milliseconds before the window, for a bus
// the window does not use. An address of no known kind fails at once, and
// libdbus keeps it for every later connection of the process. The variable
// is only ever added, never removed: threads already running may be
// reading the environment.
void sin_bus_autolanzado() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir != nullptr && *dir != '\0') {
    std::error_code e;
    if (std::filesystem::is_socket(std::filesystem::path(dir) / "bus", e)) return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", a11y::atk::SIN_BUS_DE_SESION, 0);
}

}  // namespace

std::unique_ptr<EventLoop> preparar_run() noexcept {
  timing_hito("run:entrada");
  sin_bus_autolanzado();
  adelantar_tipografo();
  rueda::sembrar_politica_rueda();
  instalar_politica_de_panico();
  auto bucle = SdlEventLoop::crear();
  if (!bucle) {
    tessuri_hal::aviso::escribir(
        "tessuri-ui · no pude crear el event loop ({}): no hay compositor/display accesible. Salgo sin panichear.",
        bucle.error());
    salir_sin_esperar(3);
  }
  return std::move(*bucle);
}

void terminar_con_error(const std::string& error) noexcept {
  tessuri_hal::aviso::escribir("tessuri-ui · el event loop terminó con error: {}", error);
  salir_sin_esperar(3);
}

}  // namespace tessuri_ui::eventloop
