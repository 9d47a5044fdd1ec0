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
#include "tessuri_ui/detail/eventloop/perf.hpp"
#include "tessuri_ui/detail/eventloop/event_loop.hpp"

namespace tessuri_ui::eventloop {
// Consecutive failed acquires after which the GPU stack is rebuilt.
inline constexpr uint32_t ACQUIRE_FALLOS_MAX = 8;
}  // namespace tessuri_ui::eventloop

namespace tessuri_ui::eventloop::redraw {

// Fast-path frames and occluded frames of the process, as the report
// counts them.
using perf::OCLUIDOS;
using perf::RASTERIZADOS;
using perf::RETENIDOS;

// Acquire failures of the full pipeline: counts, warns the first three and
// the eighth, asks for the retry or the rebuild. The frame is skipped.
void fallo_acquire(const tessuri_hal::SurfaceError& e, uint32_t& fallos, bool& rebuild_pending, EventLoop& bucle,
                   uint64_t ventana);

}  // namespace tessuri_ui::eventloop::redraw
