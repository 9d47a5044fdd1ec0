#pragma once
// Immutable shared bytes (image pixels, font files) with a 64-bit identifier
// drawn from a process-wide counter. Copies share the bytes and the
// identifier; the scene, its fingerprint and the rasteriser's caches tell
// data apart by the identifier only, never by content.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tessuri_raster {

class Blob {
 public:
  // An empty blob, with an identifier of its own.
  Blob();
  // Takes the bytes over.
  explicit Blob(std::vector<uint8_t> bytes);
  // Static data is borrowed, not copied: it must outlive every copy.
  static Blob from_static(std::span<const uint8_t> bytes);

  std::span<const uint8_t> data() const { return datos_; }
  size_t size() const { return datos_.size(); }
  uint64_t id() const { return id_; }

 private:
  std::shared_ptr<const std::vector<uint8_t>> dueno_;
  std::span<const uint8_t> datos_;
  uint64_t id_;
};

}  // namespace tessuri_raster
