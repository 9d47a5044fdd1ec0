/*
 * Replaces a file by writing a sibling in full, flushing it and renaming it over the target, and
 * reads a whole regular file back. reemplazar carries one result, w, through its steps, so the
 * first failure skips the later ones and leads to the cleanup of the temporary. Errors travel as
 * plain errno values, which texto_errno turns into text.
 */
#include "campana/archivo_atomico.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kerlo_f0::campana {

namespace {

std::expected<void, int> escribir_todo(int fd, std::string_view contenido) {
  while (!contenido.empty()) {
    const ssize_t n = ::write(fd, contenido.data(), contenido.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    // write may take only part of the content, so the loop goes on from the first unwritten byte.
    contenido.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

std::expected<void, int> escribir_y_sincronizar(const std::filesystem::path& ruta, std::string_view contenido) {
  // O_TRUNC clears what an earlier run left under this name, and O_NOFOLLOW makes the open fail if
  // the last path component is a symbolic link.
  const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return std::unexpected(errno);
  auto w = escribir_todo(fd, contenido);
  if (w && ::fsync(fd) != 0) w = std::unexpected(errno);
  // close runs even after a failure so the descriptor is released, but its error counts only when
  // no earlier one is held.
  if (::close(fd) != 0 && w) w = std::unexpected(errno);
  return w;
}

}  // namespace

std::string texto_errno(int e) { return std::generic_category().message(e); }

std::filesystem::path temporal_de(const std::filesystem::path& ruta) {
  auto t = ruta;
  t += ".tmp";
  return t;
}

std::expected<std::string, int> leer_entero(const std::filesystem::path& ruta) {
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // errno is copied first because close may change it.
    const int e = errno;
    ::close(fd);
    return std::unexpected(e);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  std::string out;
  // The size is only a hint for the allocation; the loop below goes on until read returns 0.
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return std::unexpected(e);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

std::expected<void, int> reemplazar(const std::filesystem::path& ruta, std::string_view contenido,
                                    const std::function<int()>& antes_de_renombrar) {
  const auto temporal = temporal_de(ruta);
  auto w = escribir_y_sincronizar(temporal, contenido);
  if (w && antes_de_renombrar) {
    if (const int e = antes_de_renombrar(); e != 0) w = std::unexpected(e);
  }
  if (w && ::rename(temporal.c_str(), ruta.c_str()) != 0) w = std::unexpected(errno);
  if (!w) {
    // Only a regular file or a link of ours goes; a directory in the way stays.
    struct stat st {};
    if (::lstat(temporal.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(temporal.c_str());
    return w;
  }
  auto dir = ruta.parent_path();
  if (dir.empty()) dir = ".";
  // The register is already whole either way; this makes the rename durable.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

}  // namespace kerlo_f0::campana
