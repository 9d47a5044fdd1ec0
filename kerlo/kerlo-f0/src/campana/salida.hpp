#pragma once
// Progress lines of the campaign tools on standard error, and the short sha
// they show.
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include <texto/utf8.hpp>

namespace kerlo_f0::campana {

// One line in one write (retried until whole), so lines of several writers
// never mix; a failing standard error is ignored.
inline void linea_error(std::string_view linea) {
  while (!linea.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, linea.data(), linea.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    linea.remove_prefix(static_cast<size_t>(n));
  }
}

// The first 10 characters of a commit id.
inline std::string_view corto(std::string_view sha) { return texto::primeros_caracteres(sha, 10); }

}  // namespace kerlo_f0::campana
