#include "kerlo_lengua/aviso.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace kerlo_lengua {

void aviso(std::string_view cuerpo) {
  std::string linea = "kerlo: ";
  linea.append(cuerpo).push_back('\n');
  std::string_view resto = linea;
  while (!resto.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, resto.data(), resto.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (n == 0) return;
    resto.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace kerlo_lengua
