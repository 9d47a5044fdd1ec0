#include "kerlo_f0/extraer/arbol.hpp"

#include <fmt/format.h>

#include <sys/stat.h>

#include <texto/espacio.hpp>
#include <texto/utf8.hpp>

#include "extraer/entorno_git.hpp"
#include "extraer/programa.hpp"
#include "kerlo_f0/proceso.hpp"

namespace kerlo_f0::extraer::arbol {

namespace fs = std::filesystem;

namespace {

using Entorno = std::vector<proceso::CambioEntorno>;

std::expected<proceso::Terminado, std::string> git_crudo(const fs::path& dir,
                                                         const std::vector<std::string>& args,
                                                         const Entorno& entorno = {}) {
  proceso::Opciones opciones;
  opciones.entorno = git::entorno_hijo(entorno);
  return ejecutar_programa(git::argv_git(dir.string(), args), opciones);
}

std::expected<void, std::string> git_con(const fs::path& dir, const std::vector<std::string>& args,
                                         std::string_view etiqueta, const Entorno& entorno) {
  auto r = git_crudo(dir, args, entorno);
  if (!r) return std::unexpected(fmt::format("{}: {}", etiqueta, r.error()));
  if (!r->estado.exito())
    return std::unexpected(fmt::format("{} {}: {}", etiqueta, proceso::lista_argumentos(args),
                                       texto::recortar(texto::con_reemplazo(r->errores))));
  return {};
}

// Git inside the scratch tree must not climb past its base.
Entorno techo(const fs::path& directorio) {
  return {{"GIT_CEILING_DIRECTORIES", directorio.parent_path().string()}};
}

std::vector<std::string> lineas(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> r;
  std::string_view resto(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!resto.empty()) {
    const auto nl = resto.find('\n');
    r.emplace_back(resto.substr(0, nl));
    if (nl == std::string_view::npos) break;
    resto.remove_prefix(nl + 1);
  }
  return r;
}

bool mismo(const fs::path& a, const fs::path& b) {
  std::error_code ea, eb;
  const auto ra = fs::canonical(a, ea), rb = fs::canonical(b, eb);
  return !ea && !eb && ra == rb;
}

enum class Hay : uint8_t { Nada, Worktree, Otra };

// What sits at the scratch path, links not followed. A directory counts as
// ours only when it is the top of a worktree of the root's repository.
// Error: the system's text when git cannot be started.
std::expected<Hay, std::string> examinar(const fs::path& raiz, const fs::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return Hay::Nada;
  if (!S_ISDIR(st.st_mode)) return Hay::Otra;
  auto suyo = git_crudo(dir, {"rev-parse", "--path-format=absolute", "--git-common-dir", "--show-toplevel"},
                        techo(dir));
  if (!suyo) return std::unexpected(suyo.error());
  const auto l = lineas(suyo->salida);
  if (!suyo->estado.exito() || l.size() < 2) return Hay::Otra;
  auto nuestro = git_crudo(raiz, {"rev-parse", "--path-format=absolute", "--git-common-dir"});
  if (!nuestro) return std::unexpected(nuestro.error());
  const auto n = lineas(nuestro->salida);
  if (!nuestro->estado.exito() || n.empty()) return Hay::Otra;
  return mismo(l[0], n[0]) && mismo(l[1], dir) ? Hay::Worktree : Hay::Otra;
}

// A link is removed as a link; a directory with all it holds (links inside
// are not followed). Failures are left for the next step to meet.
void quitar(const fs::path& dir) {
  std::error_code ec;
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    fs::remove_all(dir, ec);
  } else {
    fs::remove(dir, ec);
  }
}

void podar(const fs::path& raiz) { (void)git_crudo(raiz, {"worktree", "prune"}); }

}  // namespace

std::expected<void, std::string> ArbolScratch::git(const fs::path& dir, const std::vector<std::string>& args,
                                                   std::string_view etiqueta) {
  return git_con(dir, args, etiqueta, {});
}

std::expected<ArbolScratch, std::string> ArbolScratch::nuevo(fs::path raiz, fs::path directorio) {
  if (auto r = comprobar_base(directorio.parent_path()); !r) return std::unexpected(r.error());
  ArbolScratch a{std::move(raiz), std::move(directorio)};
  if (auto r = a.limpiar(); !r) return std::unexpected(r.error());
  return a;
}

std::expected<void, std::string> ArbolScratch::en(std::string_view revision) const {
  if (revision.starts_with('-'))
    return std::unexpected(fmt::format("árbol scratch: revisión no válida: {}", revision));
  auto hay = examinar(raiz, directorio);
  if (!hay) return std::unexpected(fmt::format("git checkout en árbol: {}", hay.error()));
  if (*hay == Hay::Worktree) {
    if (auto r = git_con(directorio, {"checkout", "--detach", "--force", std::string(revision)},
                         "git checkout en árbol", techo(directorio));
        !r)
      return r;
    return git_con(directorio, {"clean", "-fdx"}, "git clean en árbol", techo(directorio));
  }
  if (*hay == Hay::Otra) {
    quitar(directorio);
    podar(raiz);
  }
  return git_con(raiz, {"worktree", "add", "--detach", directorio.string(), std::string(revision)},
                 "git worktree add", {});
}

std::expected<void, std::string> ArbolScratch::limpiar() const {
  podar(raiz);
  auto hay = examinar(raiz, directorio);
  if (!hay) return std::unexpected(fmt::format("git worktree remove: {}", hay.error()));
  switch (*hay) {
    case Hay::Nada:
      return {};
    case Hay::Otra:
      quitar(directorio);
      break;
    case Hay::Worktree: {
      auto r = git_crudo(raiz, {"worktree", "remove", "--force", directorio.string()});
      if (!r) return std::unexpected(fmt::format("git worktree remove: {}", r.error()));
      if (r->estado.exito()) return {};
      quitar(directorio);
      break;
    }
  }
  // A registration whose directory was deleted by hand would block the next add.
  podar(raiz);
  return {};
}

}  // namespace kerlo_f0::extraer::arbol
