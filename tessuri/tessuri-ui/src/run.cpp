#include "tessuri_ui/run.hpp"

#include <cstdio>
#include <cstdlib>

#include "eventloop/sdl.hpp"
#include "panico.hpp"
#include "rueda.hpp"
#include "tessuri_hal/aviso.hpp"
#include "tessuri_ui/detail/eventloop/timing.hpp"
#include "tessuri_ui/detail/eventloop/tipografo.hpp"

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

}  // namespace

std::unique_ptr<EventLoop> preparar_run() noexcept {
  timing_hito("run:entrada");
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
