#include "tessuri_ui/run.hpp"

#include <cstdlib>

#include "eventloop/sdl.hpp"
#include "panico.hpp"
#include "rueda.hpp"
#include "tessuri_hal/aviso.hpp"
#include "tessuri_ui/detail/eventloop/timing.hpp"
#include "tessuri_ui/detail/eventloop/tipografo.hpp"

namespace tessuri_ui::eventloop {

std::unique_ptr<Fuente> preparar_run() noexcept {
  timing_hito("run:entrada");
  adelantar_tipografo();
  rueda::sembrar_politica_rueda();
  instalar_politica_de_panico();
  auto bucle = SdlEventLoop::crear();
  if (!bucle) {
    tessuri_hal::aviso::escribir(
        "tessuri-ui · no pude crear el event loop ({}): no hay compositor/display accesible. Salgo sin panichear.",
        bucle.error());
    std::exit(3);
  }
  return std::move(*bucle);
}

void terminar_con_error(const std::string& error) noexcept {
  tessuri_hal::aviso::escribir("tessuri-ui · el event loop terminó con error: {}", error);
  std::exit(3);
}

}  // namespace tessuri_ui::eventloop
