/*
 * Counts the cores in the calling thread's affinity mask, falling back to 1.
 */
#include "sistema/nucleos.hpp"

#include <sched.h>

#include <algorithm>

namespace sistema {

uint32_t nucleos() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return uint32_t(std::max(CPU_COUNT(&set), 1));
  return 1;
}

}  // namespace sistema
