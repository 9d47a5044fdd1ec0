/*
 * Gives each Blob constructed here an identifier from one process-wide counter, whether it owns
 * its bytes or only views them.
 */
#include <atomic>

#include "tessuri_raster/blob.hpp"

namespace tessuri_raster {
namespace {
uint64_t siguiente_id() {
  // Starts at 1 so that 0 never names data.
  static std::atomic<uint64_t> contador{1};
  return contador.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

Blob::Blob() : id_(siguiente_id()) {}

Blob::Blob(std::vector<uint8_t> bytes)
    : dueno_(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))),
      datos_(*dueno_),
      id_(siguiente_id()) {}

Blob Blob::from_static(std::span<const uint8_t> bytes) {
  // No owner is set, so the caller's bytes must outlive b.
  Blob b;
  b.datos_ = bytes;
  return b;
}

}  // namespace tessuri_raster
