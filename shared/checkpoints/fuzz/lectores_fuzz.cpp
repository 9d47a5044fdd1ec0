// libFuzzer entry point for the event, register, grant, errand, message and
// content-graph readers.
#include "lectores_cuerpo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t n) {
  quonda_checkpoint::fuzz::leer_todo(std::span<const uint8_t>(datos, n));
  return 0;
}
