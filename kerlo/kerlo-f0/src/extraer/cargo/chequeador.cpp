/*
 * Checks one revision with cargo in a scratch tree and returns the source files its errors point
 * into. chequear moves the tree to the revision, seeds a Cargo.lock when there is none, and runs
 * cargo with "--locked"; if the lock is refused it starts over from a fresh move and runs without
 * that flag. Git history is read from `raiz`, while cargo runs in `directorio` and builds into the
 * target folder under `raiz`. Failures to move, seed or run come back as error text, apart from
 * broken files, which are a normal result.
 */
#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <texto/espacio.hpp>
#include <texto/utf8.hpp>

#include "extraer/cargo/escaneo.hpp"
#include "extraer/entorno_git.hpp"
#include "extraer/programa.hpp"
#include "kerlo_f0/extraer/cargo.hpp"
#include "kerlo_f0/proceso.hpp"

namespace kerlo_f0::extraer::cargo {

namespace fs = std::filesystem;

namespace {

proceso::Opciones solo_git() {
  proceso::Opciones o;
  o.entorno = git::entorno_hijo();
  return o;
}

std::string texto_errno(int e) { return std::generic_category().message(e); }

// Creates the file, never through a link or over something already there.
std::expected<void, std::string> escribir_nuevo(const fs::path& ruta, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(texto_errno(errno));
  size_t hecho = 0;
  while (hecho < bytes.size()) {
    // A write may take fewer bytes than asked, so the loop goes on from `hecho`; one interrupted
    // by a signal is simply tried again.
    const ssize_t n = ::write(fd, bytes.data() + hecho, bytes.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, since close may overwrite errno.
      const int e = errno;
      ::close(fd);
      return std::unexpected(texto_errno(e));
    }
    hecho += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) return std::unexpected(texto_errno(errno));
  return {};
}

// One cargo run over the tree: its broken files, or a refusal of the lock.
struct Corrida {
  std::set<std::string> rotas;
  bool lock_rechazado = false;
};

}  // namespace

std::expected<ChequeadorCargo, std::string> ChequeadorCargo::nuevo(fs::path raiz) {
  auto base = arbol::base_scratch();
  if (!base) return std::unexpected(base.error());
  return nuevo(std::move(raiz), *base);
}

std::expected<ChequeadorCargo, std::string> ChequeadorCargo::nuevo(fs::path raiz, const fs::path& base) {
  fs::path directorio = base / arbol::NOMBRE_CHEQUEO;
  auto a = arbol::ArbolScratch::nuevo(raiz, directorio);
  if (!a) return std::unexpected(a.error());
  // Must be built before the return below moves `raiz` away.
  fs::path destino = raiz / "target";
  return ChequeadorCargo{std::move(raiz), std::move(directorio), std::move(*a), std::move(destino)};
}

std::expected<Chequeo, std::string> ChequeadorCargo::chequear(std::string_view revision) const {
  if (auto r = arbol.en(revision); !r) return std::unexpected(r.error());
  if (auto r = sembrar_lock(); !r) return std::unexpected(r.error());
  // An error or an accepted lock ends here; only a refusal leads to the second round.
  auto bloqueado = cargo_check("--locked");
  if (!bloqueado) return bloqueado;
  if (!bloqueado->lock_rechazado) return bloqueado;
  // The clean of the move removes the seeded lock, so seed it again.
  if (auto r = arbol.en(revision); !r) return std::unexpected(r.error());
  if (auto r = sembrar_lock(); !r) return std::unexpected(r.error());
  auto libre = cargo_check("");
  if (!libre) return libre;
  // The true tells the caller that the lock was refused, though the files come from the run
  // without "--locked".
  return Chequeo{std::move(libre->rotas), true};
}

std::expected<void, std::string> ChequeadorCargo::sembrar_lock() const {
  const fs::path lock = directorio / "Cargo.lock";
  struct stat st {};
  // lstat does not follow links, so even a dangling link counts as a lock already there and is
  // left alone.
  if (::lstat(lock.c_str(), &st) == 0) return {};

  // Git lists newest first; reversed, the first line is the oldest commit that added Cargo.lock in
  // the history of the current HEAD.
  const std::vector<std::string> log_args = {"log", "--reverse", "--diff-filter=A", "--format=%H", "--", "Cargo.lock"};
  auto log = ejecutar_programa(git::argv_git(raiz.string(), log_args), solo_git());
  if (!log) return std::unexpected(fmt::format("git log Cargo.lock: {}", log.error()));
  const std::string salida = texto::con_reemplazo(log->salida);
  const std::string commit(texto::recortar(std::string_view(salida).substr(0, salida.find('\n'))));
  // No commit ever added a lock: cargo runs without a seed, and this is not an error.
  if (commit.empty()) return {};

  const std::vector<std::string> show_args = {"show", fmt::format("{}:Cargo.lock", commit)};
  auto show = ejecutar_programa(git::argv_git(raiz.string(), show_args), solo_git());
  if (!show) return std::unexpected(fmt::format("git show {}:Cargo.lock: {}", commit, show.error()));
  // A git that ran but could not show the file also means no seed; only failing to run it is an
  // error.
  if (!show->estado.exito()) return {};
  if (auto r = escribir_nuevo(lock, show->salida); !r)
    return std::unexpected(fmt::format("escribir Cargo.lock sembrado: {}", r.error()));
  return {};
}

std::expected<Chequeo, std::string> ChequeadorCargo::cargo_check(std::string_view extra) const {
  proceso::Opciones opciones;
  opciones.directorio = directorio;
  opciones.entorno = {{"CARGO_TARGET_DIR", destino.string()}};
  opciones.limite = proceso::LIMITE_CARGO_CHECK;

  auto correr = [&](bool ejemplos) -> std::expected<Corrida, std::string> {
    std::vector<std::string> argv{"cargo", "check", "--workspace"};
    if (ejemplos) argv.emplace_back("--examples");
    argv.emplace_back("--keep-going");
    if (!extra.empty()) argv.emplace_back(extra);
    auto r = ejecutar_programa(std::move(argv), opciones);
    if (!r) return std::unexpected(fmt::format("cargo check: {}", r.error()));
    const std::string errores = texto::con_reemplazo(r->errores);
    // Tested before the files are gathered, because a refusal would otherwise reach the check
    // below as a failure naming no file. Without `extra` no lock was imposed, so the text is not
    // searched for one.
    if (!extra.empty() && lock_rechazado(errores)) return Corrida{{}, true};
    Corrida c{rotas_de_cargo(errores), false};
    // A failure that names no file (a cargo too old for "--keep-going", an
    // unreadable manifest, an unreachable registry) is not a green build.
    if (!r->estado.exito() && c.rotas.empty())
      return std::unexpected(
          fmt::format("cargo check: {}", primera_linea_de_error(errores).value_or(r->estado.descripcion())));
    return c;
  };

  std::set<std::string> rotas;
  // With "--examples" cargo selects the examples in place of its default targets, so one run
  // cannot cover both. The set drops files reported by both runs.
  for (const bool ejemplos : {false, true}) {
    auto c = correr(ejemplos);
    if (!c) return std::unexpected(c.error());
    // A refusal in either run discards the files found so far, as chequear repeats both runs
    // without the flag.
    if (c->lock_rechazado) return Chequeo{{}, true};
    rotas.merge(c->rotas);
  }
  return Chequeo{{rotas.begin(), rotas.end()}, false};
}

std::expected<void, std::string> ChequeadorCargo::limpiar() const { return arbol.limpiar(); }

}  // namespace kerlo_f0::extraer::cargo
