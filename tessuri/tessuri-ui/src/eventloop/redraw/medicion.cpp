/*
 * Runs the optional repaint-boundary detector: crear_detector makes it when its hint is on, and
 * observar_boundaries feeds it a painted frame and reports what it suggests.
 */
#include "eventloop/redraw/medicion.hpp"

namespace tessuri_ui::eventloop::redraw {

void observar_boundaries(EstadoVentana& st, const tessuri_compositor::render::montaje::Mounted& mounted,
                         const tessuri_layout::ComputedLayout& layout, std::optional<size_t> hover,
                         std::optional<size_t> drop) {
  if (!st.boundary_detector) return;
  auto sugerencias = st.boundary_detector->observar(mounted, layout, hover.has_value(), hover.value_or(0),
                                                    drop.has_value(), drop.value_or(0));
  perf::reportar_boundaries(sugerencias);
}

void crear_detector(EstadoVentana& st) {
  // Calling this again replaces the detector, and its observations start over.
  if (perf::boundary_hint()) st.boundary_detector.emplace();
}

}  // namespace tessuri_ui::eventloop::redraw
