#pragma once
// The process-wide natural-scroll switches: one byte each, written by
// whichever thread seeds or refreshes the policy and read by the UI thread
// on every wheel event, with no ordering between the two.
#include <atomic>
#include <cstdint>

#include "tessuri_entrada/entrada.hpp"

namespace tessuri_entrada {

// 1 when the mouse wheel scrolls naturally (content follows the finger).
inline std::atomic<uint8_t> RUEDA_RATON{0};
// The same for the touchpad.
inline std::atomic<uint8_t> RUEDA_TOUCHPAD{0};

// Each source natural exactly when its byte is 1.
inline PoliticaRueda politica_rueda() {
  auto sentido = [](const std::atomic<uint8_t>& b) {
    return b.load(std::memory_order_relaxed) == 1 ? SentidoRueda::Natural : SentidoRueda::Clasico;
  };
  return {sentido(RUEDA_RATON), sentido(RUEDA_TOUCHPAD)};
}

inline void fijar_politica_rueda(bool raton_natural, bool touchpad_natural) {
  RUEDA_RATON.store(raton_natural ? 1 : 0, std::memory_order_relaxed);
  RUEDA_TOUCHPAD.store(touchpad_natural ? 1 : 0, std::memory_order_relaxed);
}

}  // namespace tessuri_entrada
