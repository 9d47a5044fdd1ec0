#include "tessuri_ui/detail/eventloop/redraw/render_cache.hpp"

#include <fmt/format.h>

#include "tessuri_ui/detail/eventloop/timing.hpp"

namespace tessuri_ui::eventloop::redraw {

void fallo_acquire(const tessuri_hal::SurfaceError& e, uint32_t& fallos, bool& rebuild_pending, EventLoop& bucle,
                   uint64_t ventana) {
  using Tipo = tessuri_hal::SurfaceError::Tipo;
  if (e.tipo == Tipo::Occluded) {
    OCLUIDOS.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (e.tipo == Tipo::DeviceLost) {
    rebuild_pending = true;
    return;
  }
  const uint32_t n = ++fallos;
  if (n < 4)
    aviso_error(fmt::format("tessuri-ui: acquire falló ({}), salteo el frame ({}/{})", tessuri_hal::debug(e), n,
                            ACQUIRE_FALLOS_MAX));
  if (n < ACQUIRE_FALLOS_MAX) {
    bucle.pedir_redibujo(ventana);
    return;
  }
  aviso_error(fmt::format("tessuri-ui: {} acquire fallidos seguidos (último: {}) → rehago el stack GPU",
                          ACQUIRE_FALLOS_MAX, tessuri_hal::debug(e)));
  fallos = 0;
  rebuild_pending = true;
}

}  // namespace tessuri_ui::eventloop::redraw
