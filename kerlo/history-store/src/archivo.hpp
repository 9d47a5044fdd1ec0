#pragma once
// Small POSIX file steps of the store, each giving the system's text on
// failure. Descriptors are plain ints closed by `Descriptor`.
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace kerlo_store::archivo {

// Closes its descriptor at destruction.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Descriptor& operator=(Descriptor&& o) noexcept {
    if (this != &o) {
      (void)cerrar();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  ~Descriptor();
  int get() const { return fd_; }
  // Closes now; the close error, if any, as the system's text.
  std::expected<void, std::string> cerrar();

 private:
  int fd_;
};

// The system's text for errno `e`.
std::string texto_errno(int e);

// Writes every byte: interrupted writes are retried, a write that accepts
// nothing is an error.
std::expected<void, std::string> escribir_todo(int fd, std::span<const uint8_t> bytes);

// Reads up to bytes.size() bytes at `desde` (retrying interruptions);
// fewer only at the end of the file. Returns how many were read.
std::expected<size_t, std::string> leer_en(int fd, uint64_t desde, std::span<uint8_t> bytes);

// u32 little-endian.
inline uint32_t u32_le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace kerlo_store::archivo
