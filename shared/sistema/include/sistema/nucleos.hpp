#pragma once

#include <cstdint>

namespace sistema {

// The cores this process may run on (at least 1): the CPU affinity mask, not
// the machine's count, so a process started under `taskset` sizes its threads
// to what it was given.
uint32_t nucleos();

}  // namespace sistema
