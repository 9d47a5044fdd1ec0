#include "archivos.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <sistema/archivo_atomico.hpp>

namespace mavu_config::detalle {
namespace {

std::error_code ultimo_error() { return std::error_code(errno, std::system_category()); }

enum Codigo : int { NO_ES_REGULAR = 1, CAPA_DEMASIADO_GRANDE = 2 };

class Categoria final : public std::error_category {
 public:
  const char* name() const noexcept override { return "mavu_config"; }
  std::string message(int codigo) const override {
    if (codigo == CAPA_DEMASIADO_GRANDE) {
      return "supera el límite de " + std::to_string(LIMITE_DE_CAPA >> 20) + " MiB (" +
             std::to_string(LIMITE_DE_CAPA) + " bytes) de una capa";
    }
    return "no es un archivo regular";
  }
};

const Categoria& categoria() {
  static const Categoria c;
  return c;
}

std::error_code tipo_de(mode_t modo) {
  if (S_ISREG(modo)) return {};
  if (S_ISDIR(modo)) return std::make_error_code(std::errc::is_a_directory);
  return no_es_regular();
}

// Backups tried before giving up: far more than any user keeps by hand.
constexpr int MAX_RESPALDOS = 1000;

std::filesystem::path respaldo(const std::filesystem::path& ruta, int n) {
  std::string s = ruta.string() + ".bak";
  if (n > 0) s += "." + std::to_string(n);
  return s;
}

// rename that fails with EEXIST instead of replacing; where the file system
// cannot do that in one step, a hard link (which never replaces) and an
// unlink of the old name.
int mover_sin_pisar(const std::filesystem::path& de, const std::filesystem::path& a) {
  if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, a.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(de.c_str(), a.c_str()) != 0) return -1;
  if (::unlink(de.c_str()) != 0) {
    int e = errno;
    ::unlink(a.c_str());
    errno = e;
    return -1;
  }
  return 0;
}

}  // namespace

std::error_code no_es_regular() { return std::error_code(NO_ES_REGULAR, categoria()); }

std::error_code capa_demasiado_grande() { return std::error_code(CAPA_DEMASIADO_GRANDE, categoria()); }

namespace {

// The file's bytes, refused with `demasiado` once it holds more than
// `limite`: by its size before reading, or by what it grew to meanwhile.
std::expected<std::string, std::error_code> leer_hasta(const std::filesystem::path& ruta, uintmax_t limite,
                                                       std::error_code demasiado) {
  // Looked at before opening: opening a FIFO waits for a writer, and opening
  // a device can have effects of its own.
  struct stat st {};
  if (::stat(ruta.c_str(), &st) != 0) return std::unexpected(ultimo_error());
  if (auto e = tipo_de(st.st_mode)) return std::unexpected(e);
  // Non-blocking, and checked again, in case the name was swapped meanwhile.
  int fd = ::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::unexpected(ultimo_error());
  if (::fstat(fd, &st) != 0) {
    auto e = ultimo_error();
    ::close(fd);
    return std::unexpected(e);
  }
  if (auto e = tipo_de(st.st_mode)) {
    ::close(fd);
    return std::unexpected(e);
  }
  if (static_cast<uintmax_t>(st.st_size) > limite) {
    ::close(fd);
    return std::unexpected(demasiado);
  }
  if (tras_medir) tras_medir(ruta);
  std::string r;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      auto e = ultimo_error();
      ::close(fd);
      return std::unexpected(e);
    }
    if (n == 0) break;
    r.append(buf, static_cast<size_t>(n));
    if (r.size() > limite) {
      ::close(fd);
      return std::unexpected(demasiado);
    }
  }
  ::close(fd);
  return r;
}

}  // namespace

std::expected<std::string, std::error_code> leer_archivo(const std::filesystem::path& ruta) {
  return leer_hasta(ruta, UINTMAX_MAX, {});
}

std::expected<std::string, std::error_code> leer_capa(const std::filesystem::path& ruta) {
  return leer_hasta(ruta, LIMITE_DE_CAPA, capa_demasiado_grande());
}

bool es_enlace(const std::filesystem::path& ruta) {
  struct stat st {};
  return ::lstat(ruta.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

namespace {

// A rename or unlink is durable only once the folder's entry is on disk.
std::expected<void, std::error_code> sincronizar_carpeta_de(const std::filesystem::path& ruta) {
  std::filesystem::path carpeta = ruta.parent_path();
  if (carpeta.empty()) carpeta = ".";
  auto r = sistema::sincronizar_carpeta(carpeta);
  if (!r) return std::unexpected(std::error_code(r.error(), std::system_category()));
  return {};
}

}  // namespace

std::expected<void, std::error_code> reemplazar_archivo(const std::filesystem::path& ruta,
                                                        std::string_view contenido) {
  auto r = sistema::reemplazar(ruta, contenido, {}, 0600);
  if (!r) return std::unexpected(std::error_code(r.error().error, std::system_category()));
  return {};
}

std::expected<std::filesystem::path, std::error_code> apartar(const std::filesystem::path& ruta) {
  for (int n = 0; n < MAX_RESPALDOS; ++n) {
    const auto destino = respaldo(ruta, n);
    if (mover_sin_pisar(ruta, destino) == 0) {
      if (auto r = sincronizar_carpeta_de(ruta); !r) return std::unexpected(r.error());
      return destino;
    }
    if (errno != EEXIST) return std::unexpected(ultimo_error());
  }
  return std::unexpected(std::make_error_code(std::errc::file_exists));
}

std::expected<void, std::error_code> borrar_archivo(const std::filesystem::path& ruta) {
  if (::unlink(ruta.c_str()) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(ultimo_error());
  }
  return sincronizar_carpeta_de(ruta);
}

}  // namespace mavu_config::detalle
