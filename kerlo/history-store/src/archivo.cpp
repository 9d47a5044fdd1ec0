/*
 * Wraps close, write and pread so that a failure comes back as text, not as errno. Both transfer
 * loops count finished bytes in `hecho` and resume from there after a short transfer.
 */
#include "archivo.hpp"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace kerlo_store::archivo {

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, std::string> Descriptor::cerrar() {
  const int fd = fd_;
  // Cleared before closing, so the destructor cannot close the same number again even when this
  // close reports an error.
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) return std::unexpected(texto_errno(errno));
  return {};
}

std::string texto_errno(int e) { return std::generic_category().message(e); }

std::expected<void, std::string> escribir_todo(int fd, std::span<const uint8_t> bytes) {
  size_t hecho = 0;
  while (hecho < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + hecho, bytes.size() - hecho);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(texto_errno(errno));
    }
    if (n == 0) return std::unexpected("la escritura no aceptó ningún byte");
    hecho += static_cast<size_t>(n);
  }
  return {};
}

std::expected<size_t, std::string> leer_en(int fd, uint64_t desde, std::span<uint8_t> bytes) {
  size_t hecho = 0;
  while (hecho < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + hecho, bytes.size() - hecho,
                              static_cast<off_t>(desde + hecho));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(texto_errno(errno));
    }
    // The end of the file is no error: asked for 16 bytes with 10 left, this returns 10, so
    // callers must check the count.
    if (n == 0) break;
    hecho += static_cast<size_t>(n);
  }
  return hecho;
}

}  // namespace kerlo_store::archivo
