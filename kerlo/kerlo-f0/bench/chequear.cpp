// The lock-file check over consecutive revisions beside its floor, in one run.
//
//   kerlo_f0_bench_chequear [--revisiones N] [--dir DIR]
//
// The workspace is the verdict benchmark's generated one (50 crates of 40
// files, all depending on a core crate by path), with its lock file; each
// following revision edits one leaf crate. `ChequeadorCargo::chequear` moves
// its scratch tree through the revisions; the floor, in a worktree of its own
// with its own target directory, does the same moves (forced checkout and
// clean) and the same two bare "cargo check" runs. Both are warmed on the
// first revision, untimed. The scratch base must have nothing writable by
// others above it, so the run lives in DIR (default: the working directory),
// not in /tmp.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <texto/utf8.hpp>

#include "kerlo_f0/extraer/cargo.hpp"
#include "kerlo_f0/extraer/toolchain.hpp"
#include "kerlo_f0/proceso.hpp"
#include "generador.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

namespace {

double ms_desde(Reloj::time_point t) { return std::chrono::duration<double, std::milli>(Reloj::now() - t).count(); }

[[noreturn]] void morir(const std::string& que) {
  fmt::print(stderr, "{}\n", que);
  std::exit(1);
}

proceso::Terminado correr_o_morir(const std::vector<std::string>& argv, const proceso::Opciones& o = {}) {
  auto r = proceso::ejecutar(argv, o);
  if (!r || !r->estado.exito())
    morir(fmt::format("falló {}: {}", proceso::lista_argumentos(argv),
                      r ? texto::con_reemplazo(r->errores) : r.error()));
  return std::move(*r);
}

using banco::escribir;
using banco::git_o_morir;

struct Suelo {
  fs::path dir, destino;
  double movidas_ms = 0, cargo_ms = 0;

  void correr(const std::string& rev) {
    auto t = Reloj::now();
    git_o_morir(dir, {"checkout", "--detach", "--force", rev});
    git_o_morir(dir, {"clean", "-fdx"});
    movidas_ms += ms_desde(t);
    t = Reloj::now();
    proceso::Opciones o;
    o.directorio = dir;
    o.entorno = {{"CARGO_TARGET_DIR", destino.string()}};
    o.limite = proceso::LIMITE_CARGO_CHECK;
    const std::string cargo = toolchain::buscar_programa("cargo")->string();
    for (const bool ejemplos : {false, true}) {
      std::vector<std::string> argv{cargo, "check", "--workspace"};
      if (ejemplos) argv.emplace_back("--examples");
      argv.insert(argv.end(), {"--keep-going", "--locked"});
      if (!proceso::ejecutar(argv, o)) morir("cargo no arrancó");
    }
    cargo_ms += ms_desde(t);
  }
};

}  // namespace

int main(int argc, char** argv) {
  int revisiones = 4;
  fs::path donde = fs::current_path();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--revisiones" && i + 1 < argc) revisiones = std::atoi(argv[++i]);
    if (a == "--dir" && i + 1 < argc) donde = argv[++i];
  }
  if (!toolchain::buscar_programa("cargo")) morir("no hay cargo en PATH");
  std::string plantilla = (fs::canonical(donde) / "kerlo-banco-chequear-XXXXXX").string();
  if (!::mkdtemp(plantilla.data())) morir("mkdtemp");
  const fs::path base = plantilla;
  const fs::path raiz = base / "ws";
  if (!std::getenv("RUSTUP_HOME") && std::getenv("HOME"))
    ::setenv("RUSTUP_HOME", (fs::path(std::getenv("HOME")) / ".rustup").c_str(), 1);
  ::setenv("HOME", base.c_str(), 1);
  ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  ::setenv("GIT_AUTHOR_NAME", "Banco", 1);
  ::setenv("GIT_AUTHOR_EMAIL", "banco@example.com", 1);
  ::setenv("GIT_COMMITTER_NAME", "Banco", 1);
  ::setenv("GIT_COMMITTER_EMAIL", "banco@example.com", 1);
  ::setenv("CARGO_NET_OFFLINE", "true", 1);

  fs::create_directories(raiz);
  git_o_morir(raiz, {"init", "-q", "-b", "main"});
  banco::generar(raiz, 50, 40, /*compilable=*/true);
  escribir(raiz / ".gitignore", "/target\n/target-suelo\n");
  proceso::Opciones en_raiz;
  en_raiz.directorio = raiz;
  correr_o_morir({toolchain::buscar_programa("cargo")->string(), "generate-lockfile"}, en_raiz);
  git_o_morir(raiz, {"add", "-A"});
  git_o_morir(raiz, {"commit", "-q", "-m", "base"});
  std::vector<std::string> revs{texto::con_reemplazo(correr_o_morir({"git", "-C", raiz.string(), "rev-parse", "HEAD"}).salida)};
  for (int i = 1; i <= revisiones; ++i) {
    const fs::path m = raiz / "crates" / fmt::format("c{:02}", i) / "src/m0.rs";
    std::ofstream(m, std::ios::app) << fmt::format("\npub fn extra{}(x: u32) -> u32 {{\n    x + {}\n}}\n", i, i);
    git_o_morir(raiz, {"commit", "-q", "-a", "-m", fmt::format("toca c{:02}", i)});
    revs.push_back(texto::con_reemplazo(correr_o_morir({"git", "-C", raiz.string(), "rev-parse", "HEAD"}).salida));
  }
  for (auto& r : revs) r.erase(r.find_last_not_of("\n") + 1);

  auto ch = cargo::ChequeadorCargo::nuevo(raiz, base);
  if (!ch) morir(ch.error());
  Suelo suelo{base / "suelo", raiz / "target-suelo"};
  git_o_morir(raiz, {"worktree", "add", "-q", "--detach", suelo.dir.string(), revs[0]});

  auto t = Reloj::now();
  auto primero = ch->chequear(revs[0]);
  if (!primero) morir(primero.error());
  fmt::print("calentamiento chequear: {:.0f} ms, {} rotas, lock rechazado {}\n", ms_desde(t), primero->rotas.size(),
             primero->lock_rechazado);
  t = Reloj::now();
  suelo.correr(revs[0]);
  fmt::print("calentamiento suelo: {:.0f} ms\n", ms_desde(t));
  suelo.movidas_ms = suelo.cargo_ms = 0;

  double total_chequear = 0, total_suelo = 0;
  for (size_t i = 1; i < revs.size(); ++i) {
    t = Reloj::now();
    auto r = ch->chequear(revs[i]);
    const double ms_chequear = ms_desde(t);
    if (!r) morir(r.error());
    t = Reloj::now();
    suelo.correr(revs[i]);
    const double ms_suelo = ms_desde(t);
    total_chequear += ms_chequear;
    total_suelo += ms_suelo;
    fmt::print("revisión {}: chequear {:.0f} ms ({} rotas), suelo {:.0f} ms\n", i, ms_chequear, r->rotas.size(),
               ms_suelo);
  }
  fmt::print("total: chequear {:.0f} ms, suelo {:.0f} ms (movidas {:.0f} ms, cargo {:.0f} ms), razón {:.3}\n",
             total_chequear, total_suelo, suelo.movidas_ms, suelo.cargo_ms, total_chequear / total_suelo);
  (void)ch->limpiar();
  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}
