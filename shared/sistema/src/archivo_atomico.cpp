#include "sistema/archivo_atomico.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace sistema {

namespace {

std::expected<void, int> escribir_todo(int fd, std::string_view contenido) {
  while (!contenido.empty()) {
    const ssize_t n = ::write(fd, contenido.data(), contenido.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    contenido.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

std::filesystem::path carpeta_de(const std::filesystem::path& ruta) {
  auto dir = ruta.parent_path();
  return dir.empty() ? std::filesystem::path(".") : dir;
}

// Holds the file's lock until destroyed (closing the file releases it).
class Cerrojo {
 public:
  ~Cerrojo() {
    if (fd_ >= 0) ::close(fd_);
  }
  std::expected<void, int> tomar(const std::filesystem::path& ruta, mode_t modo) {
    fd_ = ::open(ruta.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, modo);
    if (fd_ < 0) return std::unexpected(errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::unexpected(errno);
    if (!S_ISREG(st.st_mode)) return std::unexpected(EINVAL);
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) return std::unexpected(errno);
    }
    return {};
  }

 private:
  int fd_ = -1;
};

// Under the lock no other writer has a temporary open: whatever carries the
// file's temporary name was left by a crash. Directories are not ours.
void quitar_temporales(const std::filesystem::path& ruta) {
  DIR* d = ::opendir(carpeta_de(ruta).c_str());
  if (d == nullptr) return;
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    if (!es_temporal_de(ruta, e->d_name)) continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
      ::unlinkat(dfd, e->d_name, 0);
    }
  }
  ::closedir(d);
}

}  // namespace

std::expected<void, int> sincronizar_carpeta(const std::filesystem::path& carpeta) {
  const int dfd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return std::unexpected(errno);
  std::expected<void, int> r;
  if (::fsync(dfd) != 0 && errno != EINVAL) r = std::unexpected(errno);
  ::close(dfd);
  return r;
}

std::string texto_errno(int e) { return std::generic_category().message(e); }

std::filesystem::path cerrojo_de(const std::filesystem::path& ruta) {
  auto c = ruta;
  c += ".lock";
  return c;
}

bool es_temporal_de(const std::filesystem::path& ruta, std::string_view nombre) {
  const std::string base = ruta.filename().string() + ".tmp";
  return nombre == base || (nombre.size() > base.size() + 1 && nombre.starts_with(base) &&
                            nombre[base.size()] == '.');
}

std::expected<std::string, int> leer_entero(const std::filesystem::path& ruta) {
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return std::unexpected(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return std::unexpected(e);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  std::string out;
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

std::expected<void, FalloReemplazo> reemplazar(
    const std::filesystem::path& ruta, std::string_view contenido,
    const std::function<int(const std::filesystem::path&)>& antes_de_renombrar, mode_t modo) {
  auto fallo = [](int e, bool en_temporal) { return std::unexpected(FalloReemplazo{e, en_temporal}); };
  Cerrojo cerrojo;
  if (auto c = cerrojo.tomar(cerrojo_de(ruta), modo); !c) return fallo(c.error(), false);
  quitar_temporales(ruta);

  // Renaming over a link would leave its target alone, but a link there was
  // planted by someone: say so instead of quietly replacing it.
  struct stat st {};
  if (::lstat(ruta.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return fallo(ELOOP, false);

  // mkostemp creates with O_EXCL: it never opens through a link.
  std::string plantilla = ruta.string() + ".tmp.XXXXXX";
  const int fd = ::mkostemp(plantilla.data(), O_CLOEXEC);
  if (fd < 0) return fallo(errno, true);
  const std::filesystem::path temporal = plantilla;
  // The mode is set before the content goes in: a file that may hold
  // secrets is never readable by others, not even for a moment.
  std::expected<void, int> w;
  if (::fchmod(fd, modo) != 0) w = std::unexpected(errno);
  if (w) w = escribir_todo(fd, contenido);
  if (w && ::fsync(fd) != 0) w = std::unexpected(errno);
  if (::close(fd) != 0 && w) w = std::unexpected(errno);
  bool en_temporal = !w.has_value();
  if (w && antes_de_renombrar) {
    if (const int e = antes_de_renombrar(temporal); e != 0) w = std::unexpected(e);
  }
  if (w && ::rename(temporal.c_str(), ruta.c_str()) != 0) w = std::unexpected(errno);
  if (!w) {
    ::unlink(temporal.c_str());
    return fallo(w.error(), en_temporal);
  }
  // The file is already whole either way; this makes the rename durable.
  (void)sincronizar_carpeta(carpeta_de(ruta));
  return {};
}

}  // namespace sistema
