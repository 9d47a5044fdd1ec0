// A judged repository can name programs in its git settings (its config, a
// file that config includes, .gitattributes): git would start them for a
// command that reads the index, verifies a signature, checks out, fetches a
// missing object or renders a diff. None of them runs for the engine's git
// children. Each case plants one such program, a marker that leaves a file
// when it runs; first the engine runs (no marker), then a plain git command
// that does start it (the marker appears), so each case shows that the
// planted setting is live.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "apoyo/avisos.hpp"
#include "apoyo/base_privada.hpp"
#include "apoyo/dir_temporal.hpp"
#include "apoyo/espacio_enviar.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/arbol.hpp"
#include "kerlo_f0/extraer/cargo.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"
#include "kerlo_f0/proceso.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;

namespace {

// The lock file that the lock-file check's case adds in a signed commit.
constexpr std::string_view LOCK = "# lock\n";

// Which of the engine's entries a case runs.
enum class Entrada {
  Veredicto,     // the verdict of HEAD in the repository
  ClonParcial,   // the verdict of HEAD in a partial clone of it (the parent's files are not fetched)
  ArbolScratch,  // a batch tool's scratch worktree moved to both commits and removed
  ChequeoCargo,  // the lock-file check seeding a tree that has no lock from the history
};

struct Escena;

struct Caso {
  const char* que;
  Entrada entrada;
  // Plants the marker (its path given) in the judged repository.
  std::function<void(Escena&, const std::string& marca)> plantar;
  // A plain git command in the judged repository that starts it.
  std::vector<std::string> disparo;
};

// The judged repository: crates/b calls a::enviar, which HEAD removes.
struct Escena {
  RepoTemporal repo;
  fs::path juzgado = repo.raiz();  // the partial clone when there is one
  std::string padre, head;

  Escena() {
    pruebas::espacio_enviar(repo, "pub fn queda() {}\n\npub fn enviar(x: u8) -> u8 {\n    x\n}\n");
    padre = repo.commit("uno");
    repo.escribir("crates/a/src/lib.rs", "pub fn queda() {}\n");
    head = repo.commit("quita enviar");
  }

  // `git config` in the judged repository.
  void config(const std::string& clave, const std::string& valor) {
    git({"config", clave, valor});
  }
  // git in the judged repository, status ignored (a marker exits 1).
  void git(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"git", "-C", juzgado.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    (void)pruebas::avisos_de([&] { (void)proceso::ejecutar(argv); });
  }
  std::string salida_git(const std::vector<std::string>& args, const std::string& entrada) const {
    std::vector<std::string> argv = {"git", "-C", juzgado.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    proceso::Opciones o;
    o.entrada = entrada;
    auto r = proceso::ejecutar(argv, o);
    EXPECT_TRUE(r && r->estado.exito()) << fmt::format("{}", fmt::join(args, " "));
    return r ? std::string(r->salida.begin(), r->salida.end()) : std::string();
  }

  // HEAD made a signed commit: the same commit with a signature header of
  // the given armour (a verifier is started for it, whatever it finds).
  void firmar_head(std::string_view inicio, std::string_view fin) {
    std::string objeto = salida_git({"cat-file", "commit", "HEAD"}, "");
    const size_t corte = objeto.find("\n\n");
    objeto.insert(corte + 1, fmt::format("gpgsig {}\n \n AAAA\n {}\n", inicio, fin));
    std::string id = salida_git({"hash-object", "-t", "commit", "-w", "--stdin"}, objeto);
    while (!id.empty() && id.back() == '\n') id.pop_back();
    git({"update-ref", "refs/heads/main", id});
    head = id;
  }

  // A partial clone (no file contents fetched but those of HEAD) becomes the
  // judged repository.
  void clon_parcial() {
    repo.git({"config", "uploadpack.allowFilter", "true"});
    const fs::path clon = repo.fuera() / "clon";
    auto r = proceso::ejecutar({"git", "clone", "-q", "--no-local", "--filter=blob:none",
                                "file://" + repo.raiz().string(), clon.string()});
    ASSERT_TRUE(r && r->estado.exito()) << (r ? std::string(r->errores.begin(), r->errores.end()) : r.error());
    juzgado = clon;
  }
};

// A program that leaves its mark file and fails.
std::string marca_en(const fs::path& dir) {
  const fs::path guion = dir / "marca.sh";
  pruebas::escribir_archivo(guion, fmt::format("#!/bin/sh\ntouch '{}'\nexit 1\n", (dir / "corrio").string()));
  fs::permissions(guion, fs::perms::owner_all);
  return guion.string();
}

// A hooks folder with the marker under the hook's name.
void gancho(const fs::path& dir, const std::string& nombre, const std::string& marca) {
  fs::create_directories(dir);
  fs::copy_file(marca, dir / nombre, fs::copy_options::overwrite_existing);
  fs::permissions(dir / nombre, fs::perms::owner_all);
}

void correr(Escena& e, Entrada entrada) {
  switch (entrada) {
    case Entrada::Veredicto:
    case Entrada::ClonParcial: {
      git::GitCliente g{e.juzgado.string()};
      // A partial clone cannot fetch the parent's files: the verdict ends
      // with an error, which is all it may do there.
      (void)pruebas::avisos_de([&] { (void)veredicto::veredicto_de_tanda(g, "HEAD"); });
      break;
    }
    case Entrada::ArbolScratch: {
      pruebas::BasePrivada base;
      auto a = arbol::ArbolScratch::nuevo(e.juzgado, base.dir / "arbol");
      ASSERT_TRUE(a.has_value()) << a.error();
      EXPECT_TRUE(a->en(e.padre).has_value());
      EXPECT_TRUE(a->en(e.head).has_value());
      EXPECT_TRUE(a->limpiar().has_value());
      break;
    }
    case Entrada::ChequeoCargo: {
      pruebas::BasePrivada base;
      auto ch = cargo::ChequeadorCargo::nuevo(e.juzgado, base.dir);
      ASSERT_TRUE(ch.has_value()) << ch.error();
      // The parent's tree has no lock: the seed is the one HEAD added, which
      // the checker's log walks to.
      ASSERT_TRUE(ch->arbol.en(e.padre).has_value());
      const auto r = ch->sembrar_lock();
      EXPECT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(pruebas::leer_archivo(ch->directorio / "Cargo.lock"), LOCK);
      EXPECT_TRUE(ch->limpiar().has_value());
      break;
    }
  }
}

// HEAD signed with an armour of that kind, its signature shown by log and
// show and checked by the program that setting names.
std::function<void(Escena&, const std::string&)> firmado(std::string armadura, std::string programa) {
  return [=](Escena& e, const std::string& m) {
    e.firmar_head(fmt::format("-----BEGIN {}-----", armadura), fmt::format("-----END {}-----", armadura));
    // An SSH signature is checked only against a list of signers.
    pruebas::escribir_archivo(e.repo.fuera() / "firmantes", "");
    e.config("gpg.ssh.allowedSignersFile", (e.repo.fuera() / "firmantes").string());
    e.config("log.showSignature", "true");
    e.config(programa, m);
  };
}

// HEAD a new commit that adds the lock file, then signed as `firmado` signs
// it.
std::function<void(Escena&, const std::string&)> lock_firmado(std::string armadura, std::string programa) {
  auto firmar = firmado(std::move(armadura), std::move(programa));
  return [=](Escena& e, const std::string& m) {
    e.repo.escribir("Cargo.lock", LOCK);
    e.head = e.repo.commit("agrega el lock");
    firmar(e, m);
  };
}

}  // namespace

TEST(ProgramasDelRepo, NingunoCorreParaElMotor) {
  const std::vector<std::string> diff = {"diff", "HEAD~1", "HEAD"};
  const std::vector<Caso> casos = {
      {"core.fsmonitor, verdict", Entrada::Veredicto,
       [](Escena& e, const std::string& m) { e.config("core.fsmonitor", m); },
       {"diff-tree", "-r", "--root", "HEAD"}},
      {"core.fsmonitor through include.path", Entrada::Veredicto,
       [](Escena& e, const std::string& m) {
         pruebas::escribir_archivo(e.repo.fuera() / "incluido", fmt::format("[core]\n\tfsmonitor = {}\n", m));
         e.config("include.path", (e.repo.fuera() / "incluido").string());
       },
       {"diff-tree", "-r", "--root", "HEAD"}},
      {"core.fsmonitor, scratch worktree", Entrada::ArbolScratch,
       [](Escena& e, const std::string& m) { e.config("core.fsmonitor", m); }, {"status"}},
      {"gpg.program with log.showSignature", Entrada::Veredicto, firmado("PGP SIGNATURE", "gpg.program"),
       {"log", "-1"}},
      {"gpg.x509.program with log.showSignature", Entrada::Veredicto,
       firmado("SIGNED MESSAGE", "gpg.x509.program"), {"log", "-1"}},
      {"gpg.ssh.program with log.showSignature", Entrada::Veredicto, firmado("SSH SIGNATURE", "gpg.ssh.program"),
       {"log", "-1"}},
      {"gpg.program with log.showSignature, lock-file check", Entrada::ChequeoCargo,
       lock_firmado("PGP SIGNATURE", "gpg.program"),
       {"log", "--reverse", "--diff-filter=A", "--format=%H", "--", "Cargo.lock"}},
      {"diff.external", Entrada::Veredicto,
       [](Escena& e, const std::string& m) { e.config("diff.external", m); }, diff},
      {"diff.<driver>.command", Entrada::Veredicto,
       [](Escena& e, const std::string& m) {
         pruebas::escribir_archivo(e.juzgado / ".gitattributes", "*.rs diff=x\n");
         e.config("diff.x.command", m);
       },
       diff},
      {"diff.<driver>.textconv", Entrada::Veredicto,
       [](Escena& e, const std::string& m) {
         pruebas::escribir_archivo(e.juzgado / ".gitattributes", "*.rs diff=x\n");
         e.config("diff.x.textconv", m);
       },
       diff},
      {"filter.<driver>.clean and smudge", Entrada::Veredicto,
       [](Escena& e, const std::string& m) {
         pruebas::escribir_archivo(e.juzgado / ".gitattributes", "*.rs filter=x\n");
         e.config("filter.x.clean", m);
         e.config("filter.x.smudge", m);
       },
       {"cat-file", "--filters", "HEAD:crates/b/src/main.rs"}},
      {"hook post-checkout", Entrada::ArbolScratch,
       [](Escena& e, const std::string& m) { gancho(e.juzgado / ".git" / "hooks", "post-checkout", m); },
       {"checkout", "-q", "--detach", "HEAD"}},
      {"hook reference-transaction", Entrada::ArbolScratch,
       [](Escena& e, const std::string& m) { gancho(e.juzgado / ".git" / "hooks", "reference-transaction", m); },
       {"checkout", "-q", "--detach", "HEAD"}},
      {"core.hooksPath", Entrada::ArbolScratch,
       [](Escena& e, const std::string& m) {
         gancho(e.repo.fuera() / "ganchos", "post-checkout", m);
         e.config("core.hooksPath", (e.repo.fuera() / "ganchos").string());
       },
       {"checkout", "-q", "--detach", "HEAD"}},
      {"remote.<name>.uploadpack in a lazy fetch", Entrada::ClonParcial,
       [](Escena& e, const std::string& m) { e.config("remote.origin.uploadpack", m); },
       {"cat-file", "-p", "HEAD~1:crates/a/src/lib.rs"}},
      {"ext:: URL allowed by protocol.ext.allow", Entrada::ClonParcial,
       [](Escena& e, const std::string& m) {
         e.config("remote.origin.url", "ext::" + m);
         e.config("protocol.ext.allow", "always");
       },
       {"cat-file", "-p", "HEAD~1:crates/a/src/lib.rs"}},
      {"core.sshCommand", Entrada::ClonParcial,
       [](Escena& e, const std::string& m) {
         e.config("remote.origin.url", "ssh://servidor/repo");
         e.config("core.sshCommand", m);
       },
       {"cat-file", "-p", "HEAD~1:crates/a/src/lib.rs"}},
      {"core.gitProxy", Entrada::ClonParcial,
       [](Escena& e, const std::string& m) {
         e.config("remote.origin.url", "git://servidor/repo");
         e.config("core.gitProxy", m);
       },
       {"cat-file", "-p", "HEAD~1:crates/a/src/lib.rs"}},
  };
  for (const auto& c : casos) {
    Escena e;
    if (c.entrada == Entrada::ClonParcial) e.clon_parcial();
    const fs::path marcas = e.repo.fuera() / "marcas";
    fs::create_directories(marcas);
    c.plantar(e, marca_en(marcas));
    correr(e, c.entrada);
    EXPECT_FALSE(fs::exists(marcas / "corrio")) << c.que << ": the engine started the repository's program";
    e.git(c.disparo);
    EXPECT_TRUE(fs::exists(marcas / "corrio")) << c.que << ": the planted program is not live";
  }
}
