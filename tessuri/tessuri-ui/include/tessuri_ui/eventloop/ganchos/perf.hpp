#pragma once
// The frame pipeline's side of the performance report: the instants and
// allocator counters of one full frame, the census, the boundary report and
// the sample handed in at the end. Every mark does nothing while the
// report is off.
//
//   redraw::MedicionCuadro med;          // one per full frame
//   med.inicio(); ... med.tras_acquire(); ... med.enviar(...);
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tessuri_ui/eventloop/over.hpp"
#include "tessuri_ui/runtime.hpp"

namespace tessuri_ui::eventloop::redraw {

class MedicionCuadro {
 public:
  // Whether the report is on (its frame interval yields a value).
  static bool activo() { return false; }

  // Step 2: the gap since the previous frame and the frame start.
  void inicio() {}
  // Step 2, after a successful acquire: the acquire time; the view starts.
  void tras_acquire() {}
  // Step 7: the census (once per process) before the mount starts.
  void censo(const tessuri_compositor::AnyView&) {}
  // Step 9: the mount ends.
  void fin_mount(bool /*layout_reusado*/, bool /*mount_reciclado*/, bool /*layout_reciclado*/) {}
  // Step 11, step 21, step 23: the layout, paint and raster phases end.
  void fin_layout() {}
  void fin_paint() {}
  void fin_raster() {}
  // Step 26: the over layers' timings and reuse.
  void over(const over::ResultadoOver&) {}
  // Step 27: around the encoder's finishing and submission, and the present.
  void antes_submit() {}
  void tras_submit() {}
  void tras_present() {}
  // Step 28: the sample.
  void enviar(size_t /*nodos*/, uint64_t /*boundary_hits*/, uint64_t /*boundary_miss*/) {}
  // Fast path step 5: the end of the previous frame, no sample.
  static void fin_fast_path() {}
};

// Step 15: the repaint-boundary suggestions of this frame, when the
// detector exists.
template <App A>
void observar_boundaries(RuntimeState<A>& st, const tessuri_compositor::render::montaje::Mounted& mounted,
                         const tessuri_layout::ComputedLayout& layout, std::optional<size_t> hover,
                         std::optional<size_t> drop) {
  if (!st.boundary_detector) return;
  auto sugerencias = st.boundary_detector->observar(mounted, layout, hover.has_value(), hover.value_or(0),
                                                    drop.has_value(), drop.value_or(0));
  (void)sugerencias;
}

// Made at resume when the boundary report is on.
template <App A>
void crear_detector(RuntimeState<A>&) {}

}  // namespace tessuri_ui::eventloop::redraw
