#include "kerlo_lengua/archivo.hpp"

#include "kerlo_lengua/aviso.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

namespace kerlo_lengua::archivo {

namespace fs = std::filesystem;

std::string_view texto(FalloLectura f) {
  switch (f) {
    case FalloLectura::Ausente: return "ausente";
    case FalloLectura::Fuera: return "fuera del árbol";
    case FalloLectura::NoRegular: return "no es un archivo regular";
    case FalloLectura::Grande: return "demasiado grande";
    case FalloLectura::Error: return "error de lectura";
  }
  return "error de lectura";
}

namespace {

std::expected<std::string, int> canonica(const fs::path& p) {
  std::unique_ptr<char, decltype(&std::free)> r(::realpath(p.c_str(), nullptr), &std::free);
  if (!r) return std::unexpected(errno);
  return std::string(r.get());
}

bool bajo(std::string_view base, std::string_view objetivo) {
  if (base == "/") return objetivo.size() > 1 && objetivo.front() == '/';
  return objetivo.size() > base.size() && objetivo.starts_with(base) && objetivo[base.size()] == '/';
}

FalloLectura grande(const fs::path& ruta, std::uint64_t tope) {
  aviso(ruta.string() + " pasa de " + std::to_string(tope) + " bytes — no se lee");
  return FalloLectura::Grande;
}

}  // namespace

std::expected<std::string, FalloLectura> leer_bajo(const fs::path& raiz, const fs::path& ruta,
                                                   std::uint64_t tope) {
  auto base = canonica(raiz);
  if (!base) return std::unexpected(base.error() == ENOENT ? FalloLectura::Ausente : FalloLectura::Error);
  // realpath only looks at names and links: a FIFO or device is not opened.
  auto objetivo = canonica(ruta);
  if (!objetivo) {
    return std::unexpected(objetivo.error() == ENOENT || objetivo.error() == ENOTDIR ? FalloLectura::Ausente
                                                                                     : FalloLectura::Error);
  }
  struct stat antes {};
  if (::lstat(objetivo->c_str(), &antes) != 0) return std::unexpected(FalloLectura::Error);
  if (!S_ISREG(antes.st_mode)) return std::unexpected(FalloLectura::NoRegular);
  if (!bajo(*base, *objetivo)) return std::unexpected(FalloLectura::Fuera);
  if (static_cast<std::uint64_t>(antes.st_size) > tope) return std::unexpected(grande(ruta, tope));

  // The canonical path holds no link; O_NOFOLLOW and the second look catch a
  // swap made since, O_NONBLOCK a FIFO put in its place.
  const int fd = ::open(objetivo->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected(errno == ENOENT ? FalloLectura::Ausente : FalloLectura::Error);
  struct stat abierto {};
  if (::fstat(fd, &abierto) != 0 || !S_ISREG(abierto.st_mode) || abierto.st_dev != antes.st_dev ||
      abierto.st_ino != antes.st_ino) {
    ::close(fd);
    return std::unexpected(FalloLectura::NoRegular);
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(abierto.st_size));
  char bufer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, bufer, sizeof bufer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::unexpected(FalloLectura::Error);
    }
    if (n == 0) break;
    bytes.append(bufer, static_cast<std::size_t>(n));
    // A file that grows while it is read is held to the same cap.
    if (bytes.size() > tope) {
      ::close(fd);
      return std::unexpected(grande(ruta, tope));
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace kerlo_lengua::archivo
