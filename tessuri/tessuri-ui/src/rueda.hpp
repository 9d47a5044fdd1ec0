#pragma once
// Seeds the natural-scroll switches of tessuri_entrada once per process from
// the platform configuration and keeps them current with a configuration
// watcher that lives until the process ends, unless the desktop session
// applies the wheel preference itself.
//
//   tessuri_ui::rueda::sembrar_politica_rueda();   // run does this before the loop
#include <atomic>

#include "mavu_config/config.hpp"
#include "mavu_config/watcher.hpp"
#include "tessuri_entrada/entrada.hpp"

namespace tessuri_ui::rueda {

// The watcher of the seeding, set at most once and never destroyed, so no
// exit-time destructor races its "mavu-config-debounce" thread.
inline std::atomic<mavu_config::ConfigWatcher*> WATCHER{nullptr};

// Runs once per process; later calls return at once.
void sembrar_politica_rueda();

// Whether XDG_CURRENT_DESKTOP names the in-house session ("fenloc", any
// ASCII case, as one of its ":"-separated names, blanks trimmed).
bool la_sesion_ya_aplica_la_rueda();

// The mouse's and the touchpad's direction as the input section says.
tessuri_entrada::PoliticaRueda de_config(const mavu_config::MavuConfig& config);

}  // namespace tessuri_ui::rueda
