/*
 * Provides the wall clock in milliseconds, the milestone lines built on it, and the environment
 * switches around presenting a frame. Milestones look their variable up on each call, while the
 * two switches are function-local statics fixed at first use.
 */
#include "eventloop/timing.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <texto/utf8.hpp>

#include "tessuri_hal/aviso.hpp"

namespace tessuri_ui::eventloop {

uint64_t epoch_ms() {
  const auto d = std::chrono::system_clock::now().time_since_epoch();
  if (d.count() < 0) return 0;
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d - s);
  // Seconds and the remaining nanoseconds are converted apart and the fraction is truncated:
  // 1.234567890 s gives 1 * 1000 + 234 = 1234.
  const unsigned __int128 ms =
      static_cast<unsigned __int128>(s.count()) * 1000u + static_cast<unsigned __int128>(ns.count()) / 1'000'000u;
  return static_cast<uint64_t>(ms);
}

void timing_hito(std::string_view etiqueta) {
  const char* v = std::getenv("TESSURI_TIMING");
  if (v == nullptr || !texto::utf8_valido(std::string_view(v))) return;
  tessuri_hal::aviso::escribir("[tessuri-timing] {} epoch_ms={}", etiqueta, epoch_ms());
}

void timing_primer_present() {
  static std::atomic<bool> UNA_VEZ{false};
  // exchange sets the flag and returns its old value in one atomic step, so of several threads
  // arriving together just one writes the milestone.
  if (UNA_VEZ.exchange(true)) return;
  timing_hito("primer-present");
}

bool interruptor_encendido(const char* valor) {
  if (valor == nullptr) return true;
  const std::string_view v(valor);
  if (!texto::utf8_valido(v)) return true;
  return !(v == "off" || v == "no" || v == "0");
}

bool modo_vsync_activo() {
  static const bool ACTIVO = interruptor_encendido(std::getenv("TESSURI_VSYNC_FRAMES"));
  return ACTIVO;
}

void notificar_present(tessuri_hal::Window& ventana) {
  static const bool ACTIVO = interruptor_encendido(std::getenv("TESSURI_FRAME_CALLBACK"));
  if (ACTIVO) ventana.pre_present_notify();
}

void aviso_error(std::string_view texto) { tessuri_hal::aviso::escribir("{}", texto); }

}  // namespace tessuri_ui::eventloop
