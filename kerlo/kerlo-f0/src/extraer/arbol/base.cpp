#include <fmt/format.h>

#include <cerrno>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "kerlo_f0/extraer/arbol.hpp"
#include "mavu_config/dirs.hpp"

namespace kerlo_f0::extraer::arbol {

namespace fs = std::filesystem;

namespace {

std::string texto_errno(int e) { return std::generic_category().message(e); }

constexpr mode_t ESCRITURA_AJENA = S_IWGRP | S_IWOTH;

}  // namespace

std::expected<void, std::string> comprobar_base(const fs::path& base) {
  struct stat st {};
  if (::lstat(base.c_str(), &st) != 0)
    return std::unexpected(fmt::format("scratch: {}: {}", base.string(), texto_errno(errno)));
  if (!S_ISDIR(st.st_mode))
    return std::unexpected(fmt::format("scratch: {} no es un directorio", base.string()));
  if (st.st_uid != ::geteuid())
    return std::unexpected(fmt::format("scratch: {} no es del usuario", base.string()));
  if ((st.st_mode & ESCRITURA_AJENA) != 0)
    return std::unexpected(fmt::format("scratch: {} se deja escribir por otros", base.string()));

  // Whoever may write a directory above could plant what git or cargo read
  // on their way up (".cargo/config.toml", a ".git"), or swap the base.
  std::error_code ec;
  const fs::path real = fs::canonical(base, ec);
  if (ec) return std::unexpected(fmt::format("scratch: {}: {}", base.string(), ec.message()));
  for (fs::path p = real.parent_path();; p = p.parent_path()) {
    if (::stat(p.c_str(), &st) != 0)
      return std::unexpected(fmt::format("scratch: {}: {}", p.string(), texto_errno(errno)));
    const bool dueno_fiable = st.st_uid == 0 || st.st_uid == ::geteuid();
    if (!dueno_fiable || (st.st_mode & ESCRITURA_AJENA) != 0)
      return std::unexpected(fmt::format("scratch: {} se deja escribir por otros", p.string()));
    if (p == p.parent_path()) break;
  }
  return {};
}

std::expected<fs::path, std::string> base_scratch() {
  const auto dirs = mavu_config::dirs::de_proyecto("kerlo");
  if (!dirs || !dirs->estado)
    return std::unexpected(std::string("scratch: no hay directorio de estado del usuario"));
  const fs::path base = *dirs->estado / "scratch";
  // Each missing level is made private; levels that exist are left as they
  // are and judged by the check.
  fs::path p;
  for (const auto& pieza : base) {
    p /= pieza;
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST)
      return std::unexpected(fmt::format("scratch: no pude crear {}: {}", p.string(), texto_errno(errno)));
  }
  if (auto r = comprobar_base(base); !r) return std::unexpected(r.error());
  return base;
}

}  // namespace kerlo_f0::extraer::arbol
