#include "kerlo_f0/replay.hpp"

namespace kerlo_f0::replay {

uint64_t ms(std::chrono::steady_clock::time_point inicio, std::chrono::steady_clock::time_point fin) {
  if (fin < inicio) return 0;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(fin - inicio).count());
}

}  // namespace kerlo_f0::replay
