#pragma once
// The GPU stack rebuilt after a device loss (or eight failed acquires in a
// row): device and queue, the primary surface, the rasteriser, the three
// compositing passes and the secondary windows' surfaces. The model, the
// window and the CPU side stay. A failed rebuild is retried after a
// back-off (100 ms doubling to 2 s), not at once: a device that stays
// unavailable would otherwise spin the loop and flood standard error.
// The steps are the engine's (eventloop::reconstruir_gpu, in src/).
#include "tessuri_ui/detail/motor_cuadro.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui {

template <App A>
void Runtime<A>::rebuild_gpu_after_device_loss(eventloop::EventLoop& bucle) {
  if (!state) return;
  eventloop::reconstruir_gpu(*state->ventana, *secondaries, plataforma, bucle);
}

}  // namespace tessuri_ui
