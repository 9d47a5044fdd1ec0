#pragma once
// The head of a redraw: whether the last full frame can simply be shown
// again (the fast path), and what a surface texture that cannot be
// acquired does to the frame and the GPU stack.
//
//   if (redraw::fast_path_possible(st) && redraw::fast_path(st) != redraw::Rapido::Fallido) return;
//   auto frame = st.surface->acquire();
//   if (!frame) return redraw::fallo_acquire(frame.error(), st.acquire_failures, st.rebuild_pending, s, id);
#include <atomic>
#include <cstdint>

#include "tessuri_hal/surface.hpp"
#include "tessuri_raster/renderer.hpp"
#include "tessuri_ui/detail/eventloop/event_loop.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"

#include "estado_ventana.hpp"
#include "eventloop/perf.hpp"

namespace tessuri_ui::eventloop {
// Consecutive failed acquires after which the GPU stack is rebuilt.
inline constexpr uint32_t ACQUIRE_FALLOS_MAX = 8;

// The rebuild failed: ask again once the back-off has passed.
void programar_reintento_rebuild(EstadoVentana& st, EventLoop& bucle);

// rebuild_due: detail/motor_cuadro.hpp.
}  // namespace tessuri_ui::eventloop

namespace tessuri_ui::eventloop::redraw {

// Fast-path frames and occluded frames of the process, as the report
// counts them.
using perf::OCLUIDOS;
using perf::RASTERIZADOS;
using perf::RETENIDOS;

inline constexpr tessuri_raster::Color NEGRO{0, 0, 0, 1};

// fast_path_possible and Rapido: detail/motor_cuadro.hpp.

// Whether the frame's target holds what the last full frame (or fast path)
// rasterised into it: the same texture at the same size, nothing drawn
// into it since.
bool target_con_el_cuadro_anterior(const EstadoVentana& st, const tessuri_hal::Frame& frame);

// Whether the frame's target still holds the kept scene as the last full
// frame left it: the same texture at the same size, nothing drawn into it
// since, and the kept scene the one rasterised then.
bool target_intacto(const EstadoVentana& st, const tessuri_hal::Frame& frame);

// The fast path up to its present: the kept target presented again, or the
// kept scene rendered into a target that lost it; Fallido sends the redraw
// down the full pipeline. The frame's end (its measure, the application's
// frame hook) is the caller's.
Rapido presentar_retenido(EstadoVentana& st);

// Acquire failures of the full pipeline: counts, warns the first three and
// the eighth, asks for the retry or the rebuild. The frame is skipped.
void fallo_acquire(const tessuri_hal::SurfaceError& e, uint32_t& fallos, bool& rebuild_pending, EventLoop& bucle,
                   uint64_t ventana);

}  // namespace tessuri_ui::eventloop::redraw
