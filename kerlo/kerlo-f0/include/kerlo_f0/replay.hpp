#pragma once
// Timing of the batch tool's runs.
#include <chrono>
#include <cstdint>

namespace kerlo_f0::replay {

// Whole milliseconds from `inicio` to `fin` (truncated); 0 when `fin` is earlier.
uint64_t ms(std::chrono::steady_clock::time_point inicio, std::chrono::steady_clock::time_point fin);

}  // namespace kerlo_f0::replay
