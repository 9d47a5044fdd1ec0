#pragma once
// Start-up milestones, the first-present milestone, the vsync frame switch,
// the pre-present notification and a plain warning; all written through
// tessuri_hal::aviso.
//
//   timing_hito("resumed:entrada");   // "[tessuri-timing] resumed:entrada epoch_ms=..." when TESSURI_TIMING is set
//
// TESSURI_TIMING is looked up at every milestone; TESSURI_VSYNC_FRAMES and
// TESSURI_FRAME_CALLBACK once per process, on first use.
#include <cstdint>
#include <optional>
#include <string_view>

#include "tessuri_hal/window.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"

namespace tessuri_ui::eventloop {

// timing_hito (detail/motor_cuadro.hpp): a milestone when TESSURI_TIMING is
// set (valid UTF-8, the empty value included).
// "primer-present", the first call of the process only.
void timing_primer_present();
// TESSURI_VSYNC_FRAMES, read on the first call.
bool modo_vsync_activo();
// When TESSURI_FRAME_CALLBACK (read on the first call) is on, tells the
// window a frame is about to be presented.
void notificar_present(tessuri_hal::Window& ventana);
// The text as one warning line.
void aviso_error(std::string_view texto);

// Milliseconds since the Unix epoch (0 before it).
uint64_t epoch_ms();
// The rule of both boolean switches: on unless the value is exactly "off",
// "no" or "0" (unset and invalid UTF-8 are on).
bool interruptor_encendido(const char* valor);

}  // namespace tessuri_ui::eventloop
