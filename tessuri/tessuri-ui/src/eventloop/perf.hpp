#pragma once
// The opt-in frame profiler. With TESSURI_PERF on, the frame pipeline fills
// one FrameSample per full frame and submits it; every N samples one line
// "[tessuri-perf] n=..." condenses them on standard error. With
// TESSURI_BOUNDARY_HINT on, every N-th call of reportar_boundaries prints
// the repaint-boundary suggestions on standard output. Nothing here changes
// what is drawn.
//
//   { perf::CronometroOtros c; handle(event); }   // event time, for "eventos"
//   perf::submit(sample);                          // buffered; a line every N
//
// Both switches are read once per process. Samples, OTROS, FIN_PREVIO and
// the hint counter belong to the calling thread (the UI thread).
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tessuri_compositor/sugerencia.hpp"
#include "tessuri_ui/detail/eventloop/event_loop.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"

namespace tessuri_ui::eventloop::perf {

// One full frame; times in microseconds.
struct FrameSample {
  double view_us = 0;
  double mount_us = 0;
  double layout_us = 0;
  double paint_us = 0;
  double raster_us = 0;
  double gpu_us = 0;
  double over_paint_us = 0;
  double over_tex_us = 0;
  double over_raster_us = 0;
  double submit_us = 0;
  double present_us = 0;
  double acquire_us = 0;
  double entre_us = 0;    // end of the previous frame to the start of this one
  double eventos_us = 0;  // event handling since the previous frame
  double total_us = 0;    // just after the acquire through the present
  uint64_t nodos = 0;
  uint64_t boundary_hits = 0;  // the repaint cache's running counters
  uint64_t boundary_miss = 0;
  uint64_t allocs_frame = 0;
  uint64_t allocs_view = 0;
  uint64_t allocs_mount = 0;
  uint64_t allocs_layout = 0;
  uint64_t allocs_paint = 0;
  uint64_t bytes_frame = 0;
  uint64_t bytes_view = 0;
  uint64_t bytes_mount = 0;
  uint64_t bytes_layout = 0;
  uint64_t bytes_paint = 0;
  bool over_cache_hit = false;
  bool salteado = false;
  bool layout_reusado = false;
  bool mount_reciclado = false;
  bool layout_reciclado = false;
  bool operator==(const FrameSample&) const = default;
};

// Frames served by the render cache's fast path.
inline std::atomic<uint64_t> RETENIDOS{0};
// Frames skipped because the surface was occluded.
inline std::atomic<uint64_t> OCLUIDOS{0};
// Rasterisations of the primary window's scene: every full frame's, and a
// fast-path frame's when its target no longer holds the kept scene.
inline std::atomic<uint64_t> RASTERIZADOS{0};
// Bytes of one view node.
inline std::atomic<uint64_t> TAM_VIEW{0};
// View nodes, and of those the ones with a rare part.
struct Censo {
  std::atomic<uint64_t> nodos{0};
  std::atomic<uint64_t> raros{0};
};
inline Censo CENSO;
// Swapped to true by the frame that takes the census (once per process).
inline std::atomic<bool> CENSO_HECHO{false};
// RETENIDOS and OCLUIDOS as the previous report saw them.
inline std::atomic<uint64_t> PREVIO_RETENIDOS{0};
inline std::atomic<uint64_t> PREVIO_OCLUIDOS{0};

// The rule of both switches: off (none) for null, invalid UTF-8, "" and
// exactly "0"; the value when it is a decimal of at least 2 (one leading "+"
// allowed, no blanks); `por_defecto` for anything else.
std::optional<uint64_t> parse_intervalo(const char* valor, uint64_t por_defecto);
// TESSURI_PERF (default 60) and TESSURI_BOUNDARY_HINT (default 120).
std::optional<uint64_t> interval();
std::optional<uint64_t> boundary_hint();

// Buffers the sample when the report is on; at N buffered samples reports
// them all and empties the buffer.
void submit(const FrameSample& sample);
// One line through the warning writer; nothing for no samples.
void report(std::span<const FrameSample> samples);
// The report's line, without the newline; moves the PREVIO copies on.
std::string linea_report(std::span<const FrameSample> samples);

void set_tam_view(uint64_t bytes);
void set_censo(uint64_t nodos, uint64_t raros);

// Microseconds of event handling not yet attributed to a frame; taking them
// resets them.
double tomar_otros();
void sumar_otros(double us);
// End of the previous frame, set at the end of every frame while the report
// is on.
std::optional<Instante> fin_previo();
void set_fin_previo(Instante t);

// CronometroOtros, around the handling of one event, is declared in
// detail/motor_cuadro.hpp: the template times its events with it. It adds
// the elapsed microseconds to OTROS when the report is on; it holds nothing
// and reads no clock otherwise.

// Every N-th call (N from boundary_hint) with a non-empty list prints the
// header and one line per suggestion on standard output.
void reportar_boundaries(std::span<const tessuri_compositor::sugerencia::SugerenciaBoundary> sugerencias);

}  // namespace tessuri_ui::eventloop::perf
