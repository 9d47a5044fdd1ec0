#pragma once
// The process-wide natural-scroll switches: one byte each, written by
// whichever thread seeds or refreshes the policy and read by the UI thread
// on every wheel event, with no ordering between the two.
#include <atomic>
#include <cstdint>
#include <utility>

namespace tessuri_entrada {

// 1 when the mouse wheel scrolls naturally (content follows the finger).
inline std::atomic<uint8_t> RUEDA_RATON{0};
// The same for the touchpad.
inline std::atomic<uint8_t> RUEDA_TOUCHPAD{0};

// (mouse natural, touchpad natural): each true exactly when its byte is 1.
inline std::pair<bool, bool> politica_rueda() {
  return {RUEDA_RATON.load(std::memory_order_relaxed) == 1, RUEDA_TOUCHPAD.load(std::memory_order_relaxed) == 1};
}

inline void fijar_politica_rueda(bool raton_natural, bool touchpad_natural) {
  RUEDA_RATON.store(raton_natural ? 1 : 0, std::memory_order_relaxed);
  RUEDA_TOUCHPAD.store(touchpad_natural ? 1 : 0, std::memory_order_relaxed);
}

}  // namespace tessuri_entrada
