// The lock-file check against the stand-in cargo of tests/falsos/.
#include "kerlo_f0/extraer/cargo.hpp"

#include <gtest/gtest.h>

#include "apoyo/base_privada.hpp"
#include "apoyo/dir_temporal.hpp"
#include "apoyo/repo_temporal.hpp"
#include "extraer/cargo/escaneo.hpp"
#include "kerlo_f0/extraer/toolchain.hpp"

namespace fs = std::filesystem;
using kerlo_f0::extraer::cargo::ChequeadorCargo;
using kerlo_f0::extraer::cargo::Chequeo;
using pruebas::BasePrivada;
using pruebas::CambioEntorno;
using pruebas::CambioPath;
using pruebas::DirTemporal;
using pruebas::escribir_archivo;
using pruebas::leer_archivo;
using pruebas::RepoTemporal;

namespace {

const std::string FALSOS = std::string(KERLO_TEST_BIN) + "/falsos-cargo";

// The stand-in first on PATH, its script in a directory of the test.
struct ConCargoFalso {
  // Must be declared before var, whose initialiser reads its path; members are destroyed in
  // reverse order, so the directory outlives both environment changes.
  DirTemporal guion{"kerlo-cargo-guion"};
  CambioPath path{{FALSOS, std::getenv("PATH")}};
  CambioEntorno var{"CARGO_FALSO_GUION", guion.dir.string()};

  // Records the answer for one kind of run, and must be called before that run. The key is "base"
  // without "--examples" or "ejemplos" with it, plus "-locked" when "--locked" is passed. 101 is
  // the code cargo exits with when a build fails; a run with no recorded answer succeeds.
  void grabar(const std::string& clave, const std::string& errores, const std::string& estado = "101") {
    escribir_archivo(guion.dir / (clave + ".err"), errores);
    escribir_archivo(guion.dir / (clave + ".estado"), estado);
  }
  std::string registro() const { return leer_archivo(guion.dir / "registro"); }
};

std::string corrida(const std::string& argv, const fs::path& dir, const fs::path& destino) {
  return "argv: " + argv + "\ndir: " + dir.string() + "\ntarget: " + destino.string() + "\n";
}

// Only crates/b/src/lib.rs should come out of this. The first location reduces to it, since
// "crates/./a/../b" is "crates/b", and the E0308 error names it again. build/gen.txt is not a Rust
// file, the location in crates/c belongs to a warning, and the closing error has no location.
const char* ERRORES_VARIADOS =
    "   Compiling b v0.1.0 (/w/crates/b)\n"
    "error[E0425]: cannot find value `x` in this scope\n"
    "  --> crates/./a/../b/src/lib.rs:3:5\n"
    "   |\n"
    "error: expected item, found `}`\n"
    " --> build/gen.txt:1:1\n"
    "error[E0308]: mismatched types\n"
    "  --> crates/b/src/lib.rs:9:1\n"
    "warning: unused variable: `y`\n"
    "  --> crates/c/src/main.rs:2:9\n"
    "error: could not compile `b` (lib) due to 3 previous errors\n";

}  // namespace

TEST(EscaneoCargo, Ubicaciones) {
  using kerlo_f0::extraer::cargo::rotas_de_cargo;
  struct Caso {
    const char* que;
    std::string errores;
    std::set<std::string> rotas;
  };
  // The scan keeps a state from line to line: "error:" or "error[" opens it, "warning:" closes it,
  // and a location counts only while it is open. Paths are normalised first, with a ".." that has
  // nothing before it dropped: "../..//src/./main.rs" becomes "src/main.rs".
  const Caso casos[] = {
      {"'.' y '..' tras un directorio, ajeno a .rs, error y luego warning, dos errores en un archivo",
       ERRORES_VARIADOS, {"crates/b/src/lib.rs"}},
      {"'..' sin nada antes y barras repetidas", "error: x\n --> ../..//src/./main.rs:1:1\n", {"src/main.rs"}},
      {"sin ':' se toma entero", "error[E1]: x\n --> src/sin_linea.rs\n", {"src/sin_linea.rs"}},
      {"una ubicación antes de todo error no cuenta", " --> src/a.rs:1:1\nerror: x\n", {}},
      {"'error' sin ':' ni '[' no abre el estado", "errores varios\n --> src/a.rs:1:1\n", {}},
      {"'warning:' cierra hasta el próximo error",
       "error: a\n --> src/a.rs:1:1\nwarning: b\n --> src/b.rs:1:1\nerror: c\n --> src/c.rs:1:1\n",
       {"src/a.rs", "src/c.rs"}},
      {"compilación limpia", "    Finished `dev` profile\n", {}},
  };
  for (const auto& c : casos) EXPECT_EQ(rotas_de_cargo(c.errores), c.rotas) << c.que;
}

TEST(ChequeadorCargo, ArgumentosDirectorioYDestino) {
  RepoTemporal repo;
  repo.escribir("Cargo.toml", "[workspace]\n");
  repo.escribir("Cargo.lock", "# lock\n");
  const auto c1 = repo.commit("primero");
  ConCargoFalso cargo;
  BasePrivada base;
  auto ch = ChequeadorCargo::nuevo(repo.raiz(), base.dir);
  ASSERT_TRUE(ch.has_value()) << ch.error();
  EXPECT_EQ(ch->directorio, base.dir / "kerlo-f0-chequeo");
  EXPECT_EQ(ch->destino, repo.raiz() / "target");
  auto r = ch->chequear(c1);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, (Chequeo{{}, false}));
  // Nothing is recorded, so both runs succeed and no third one follows. The whole log is compared,
  // which fixes the order too: first without examples, then with them.
  EXPECT_EQ(cargo.registro(),
            corrida("check --workspace --keep-going --locked", ch->directorio, ch->destino) +
                corrida("check --workspace --examples --keep-going --locked", ch->directorio, ch->destino));
}

TEST(ChequeadorCargo, ErroresGrabadosDeAmbasCorridas) {
  RepoTemporal repo;
  repo.escribir("Cargo.toml", "[workspace]\n");
  repo.escribir("Cargo.lock", "# lock\n");
  const auto c1 = repo.commit("primero");
  ConCargoFalso cargo;
  cargo.grabar("base-locked", ERRORES_VARIADOS);
  cargo.grabar("ejemplos-locked", "error[E0433]: failed to resolve\n --> examples/demo.rs:1:5\n");
  BasePrivada base;
  auto ch = ChequeadorCargo::nuevo(repo.raiz(), base.dir).value();
  auto r = ch.chequear(c1);
  ASSERT_TRUE(r.has_value()) << r.error();
  // The files of both runs are joined in one set. Status 101 is not a failure of the check here,
  // because each run gave at least one location.
  EXPECT_EQ(*r, (Chequeo{{"crates/b/src/lib.rs", "examples/demo.rs"}, false}));
}

TEST(ChequeadorCargo, LockRechazadoRepiteSinLocked) {
  const std::string rechazo =
      "error: the lock file /w/Cargo.lock needs to be updated but --locked was passed to prevent this\n"
      "If you want to try to generate the lock file without accessing the network, remove the --locked "
      "flag and use --offline instead.\n";
  struct Caso {
    const char* que;
    const char* clave_rechazo;
    // A refusal restarts both runs without "--locked". Refused at the first run: 1 + 2 = 3;
    // refused at the second: 2 + 2 = 4.
    size_t corridas;  // runs recorded
  };
  const Caso casos[] = {
      {"rechazo en la corrida sin ejemplos", "base-locked", 3},
      {"rechazo en la corrida con ejemplos", "ejemplos-locked", 4},
  };
  for (const auto& c : casos) {
    RepoTemporal repo;
    repo.escribir("Cargo.toml", "[workspace]\n");
    const auto c1 = repo.commit("sin lock");
    ConCargoFalso cargo;
    cargo.grabar(c.clave_rechazo, rechazo);
    // Only a run without "--locked" reads this answer, so src/lib.rs in the result proves that the
    // repeated run was the one used.
    cargo.grabar("base", "error[E0425]: x\n --> src/lib.rs:1:1\n");
    BasePrivada base;
    auto ch = ChequeadorCargo::nuevo(repo.raiz(), base.dir).value();
    auto r = ch.chequear(c1);
    ASSERT_TRUE(r.has_value()) << c.que << ": " << r.error();
    EXPECT_EQ(*r, (Chequeo{{"src/lib.rs"}, true})) << c.que;
    const auto reg = cargo.registro();
    size_t n = 0;
    // The step past each match is needed: without it find would return the same position for ever.
    for (size_t p = 0; (p = reg.find("argv: ", p)) != std::string::npos; ++p) ++n;
    EXPECT_EQ(n, c.corridas) << c.que << "\n" << reg;
    // The repetition must cover the examples as well, and must end with them.
    EXPECT_TRUE(reg.ends_with(corrida("check --workspace --examples --keep-going", ch.directorio, ch.destino)))
        << c.que;

    // Without "--locked" given, the same message is read like any other.
    cargo.grabar("base", rechazo, "0");
    // Status 0 makes the run a success, and an "error:" line with no location adds no file.
    EXPECT_EQ(ch.cargo_check("").value(), (Chequeo{{}, false})) << c.que;
  }
}

TEST(ChequeadorCargo, FallosSinUbicacionSonErrores) {
  RepoTemporal repo;
  repo.escribir("Cargo.toml", "[workspace]\n");
  const auto c1 = repo.commit("primero");
  struct Caso {
    const char* que;
    const char* clave;
    std::string errores, estado, error;
  };
  // A run that fails without giving a location is an error, not an empty result. Its text is the
  // first "error" line alone, so "Caused by" and later lines are dropped; with no such line it is
  // the signal or the exit code. In the second case the run without examples has no recorded
  // answer and passes, so the failure comes from the second run.
  const Caso casos[] = {
      {"cargo 1.65 y --keep-going", "base-locked",
       "error: the `--keep-going` flag is unstable, pass `-Z unstable-options` to enable it\n"
       "See https://github.com/rust-lang/cargo/issues/10496 for more information about the `--keep-going` "
       "flag.\n",
       "101", "cargo check: error: the `--keep-going` flag is unstable, pass `-Z unstable-options` to enable it"},
      {"manifiesto roto en la corrida con ejemplos", "ejemplos-locked",
       "error: failed to parse manifest at `/w/Cargo.toml`\n\nCaused by:\n  invalid type\n", "101",
       "cargo check: error: failed to parse manifest at `/w/Cargo.toml`"},
      {"muerto por una señal", "base-locked", "   Compiling a v0.1.0\n", "señal", "cargo check: señal 9"},
      {"salida sin línea de error", "base-locked", "algo raro\n", "3", "cargo check: código 3"},
  };
  for (const auto& c : casos) {
    ConCargoFalso cargo;
    cargo.grabar(c.clave, c.errores, c.estado);
    BasePrivada base;
    auto ch = ChequeadorCargo::nuevo(repo.raiz(), base.dir).value();
    auto r = ch.chequear(c1);
    ASSERT_FALSE(r.has_value()) << c.que;
    EXPECT_EQ(r.error(), c.error) << c.que;
  }
}

TEST(ChequeadorCargo, SinCargo) {
  RepoTemporal repo;
  repo.escribir("Cargo.toml", "[workspace]\n");
  const auto c1 = repo.commit("primero");
  DirTemporal bin("kerlo-solo-git");
  // The link has to be made while the old PATH is in force, because the lookup of git depends on
  // it. git is still needed to check out the revision.
  fs::create_symlink(*kerlo_f0::extraer::toolchain::buscar_programa("git"), bin.dir / "git");
  CambioPath path({bin.dir.string()});
  BasePrivada base;
  auto ch = ChequeadorCargo::nuevo(repo.raiz(), base.dir).value();
  // Creating the checker does not need cargo; its absence shows at the first run, with the
  // system's text for a missing file.
  EXPECT_EQ(ch.chequear(c1).error(), "cargo check: No such file or directory");
}

TEST(ChequeadorCargo, CargoDelArbolConPuntoEnPathNuncaCorre) {
  RepoTemporal repo;
  // Lies outside the working tree and appears only if the committed script runs.
  const auto marca = repo.fuera() / "corrio";
  repo.escribir("Cargo.toml", "[workspace]\n");
  repo.escribir("cargo", "#!/bin/sh\ntouch '" + marca.string() + "'\nexit 0\n");
  // git commits the executable bit. Without it the script could not run from the checked-out tree,
  // and the test would pass for the wrong reason.
  fs::permissions(repo.raiz() / "cargo", fs::perms::owner_all);
  const auto c1 = repo.commit("primero");
  ConCargoFalso cargo;
  CambioPath path({".", FALSOS, std::getenv("PATH")});
  BasePrivada base;
  auto ch = ChequeadorCargo::nuevo(repo.raiz(), base.dir).value();
  ASSERT_TRUE(ch.chequear(c1).has_value());
  // Guards the next check: the script was there to be run, so a missing mark means it was passed
  // over.
  ASSERT_TRUE(fs::exists(ch.directorio / "cargo"));
  EXPECT_FALSE(fs::exists(marca));
  EXPECT_NE(cargo.registro().find("argv: check --workspace --keep-going --locked\n"), std::string::npos);
}

TEST(ChequeadorCargo, SembrarLock) {
  RepoTemporal repo;
  repo.escribir("Cargo.toml", "[workspace]\n");
  const auto c0 = repo.commit("sin lock");
  repo.escribir("Cargo.lock", "# primero\n");
  repo.commit("lock");
  repo.escribir("Cargo.lock", "# segundo\n");
  repo.commit("lock cambiado");
  repo.borrar("Cargo.lock");
  const auto c3 = repo.commit("lock borrado");
  repo.escribir("otro.lock", "# otro\n");
  // The target is relative, so the link resolves inside whatever directory the revision is checked
  // out to.
  std::filesystem::create_symlink("otro.lock", repo.raiz() / "Cargo.lock");
  const auto c4 = repo.commit("lock como enlace");

  ConCargoFalso cargo;
  BasePrivada base;
  auto ch = ChequeadorCargo::nuevo(repo.raiz(), base.dir).value();
  struct Caso {
    const char* que;
    std::string rev;
    std::string lock;  // what the tree's Cargo.lock reads after seeding
    bool enlace;
  };
  // The seed is the lock as first added, "# primero", and not the latest one, "# segundo". The
  // order matters as well: the lock seeded for c3 must be gone when c4 is checked out, or its link
  // would not be there.
  const Caso casos[] = {
      {"sin lock en el árbol: el primero que se agregó", c3, "# primero\n", false},
      {"un enlace cuenta como lock", c4, "# otro\n", true},
      {"la revisión anterior al lock también se siembra", c0, "# primero\n", false},
  };
  for (const auto& c : casos) {
    // Seeding works on the tree as it stands, so the revision must be checked out first.
    ASSERT_TRUE(ch.arbol.en(c.rev).has_value()) << c.que;
    auto r = ch.sembrar_lock();
    ASSERT_TRUE(r.has_value()) << c.que << ": " << r.error();
    // Reading follows a link, so for c4 this gives the text of otro.lock; the next check tells a
    // link from a copy.
    EXPECT_EQ(leer_archivo(ch.directorio / "Cargo.lock"), c.lock) << c.que;
    EXPECT_EQ(fs::is_symlink(ch.directorio / "Cargo.lock"), c.enlace) << c.que;
  }
}

TEST(ChequeadorCargo, HistoriaSinLockCorreConLockedIgual) {
  RepoTemporal repo;
  repo.escribir("Cargo.toml", "[workspace]\n");
  const auto c1 = repo.commit("primero");
  ConCargoFalso cargo;
  BasePrivada base;
  auto ch = ChequeadorCargo::nuevo(repo.raiz(), base.dir).value();
  EXPECT_EQ(ch.chequear(c1).value(), (Chequeo{{}, false}));
  EXPECT_FALSE(fs::exists(ch.directorio / "Cargo.lock"));
  EXPECT_TRUE(cargo.registro().starts_with("argv: check --workspace --keep-going --locked\n"));
  EXPECT_TRUE(ch.limpiar().has_value());
  EXPECT_FALSE(fs::exists(ch.directorio));
}
