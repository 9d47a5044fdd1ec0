// The lock-file check with the real cargo, when one recent enough is on PATH
// (1.74 or later: older ones refuse "--keep-going"). The fixtures need no
// registry: CARGO_HOME is the test's own and cargo is kept offline.
#include "kerlo_f0/extraer/cargo.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "apoyo/base_privada.hpp"
#include "apoyo/dir_temporal.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/toolchain.hpp"
#include "kerlo_f0/proceso.hpp"

namespace fs = std::filesystem;
using kerlo_f0::extraer::cargo::ChequeadorCargo;
using kerlo_f0::extraer::cargo::Chequeo;
using pruebas::BasePrivada;
using pruebas::CambioEntorno;
using pruebas::leer_archivo;
using pruebas::RepoTemporal;

namespace {

// Why the real cargo cannot be used, or nothing when it can.
std::optional<std::string> sin_cargo_util() {
  const auto ruta = kerlo_f0::extraer::toolchain::buscar_programa("cargo");
  if (!ruta) return "no hay cargo en PATH";
  // A cargo can be on PATH and still not run, as a rustup proxy with no toolchain behind it, so it
  // must start and exit with zero before its output is read.
  auto r = kerlo_f0::proceso::ejecutar({ruta->string(), "--version"});
  if (!r || !r->estado.exito()) return "\"cargo --version\" falla en " + ruta->string();
  const std::string v(r->salida.begin(), r->salida.end());
  unsigned mayor = 0, menor = 0;
  // Both numbers must convert: "cargo 1.74.0 (...)" gives mayor 1 and menor 74, and the patch
  // number is left unread.
  if (std::sscanf(v.c_str(), "cargo %u.%u", &mayor, &menor) != 2) return "versión ilegible: " + v;
  // The minor number counts only under major 1: 1.73 is refused, 1.74 and 2.0 pass.
  if (mayor < 1 || (mayor == 1 && menor < 74)) return "hace falta cargo 1.74 o posterior; hay " + v;
  return std::nullopt;
}

// rustup's proxies find their toolchains through RUSTUP_HOME, which defaults
// to one under HOME; pin it before the hermetic repository moves HOME.
std::optional<std::string> rustup_home() {
  if (const char* r = std::getenv("RUSTUP_HOME")) return r;
  const char* h = std::getenv("HOME");
  // The default is taken only if the directory exists; with neither source there is no value to
  // pin.
  if (h && fs::is_directory(fs::path(h) / ".rustup")) return (fs::path(h) / ".rustup").string();
  return std::nullopt;
}

const char* LIB_SANA = "pub fn doble(x: u32) -> u32 {\n    x * 2\n}\n";
// Differs from LIB_SANA by one undeclared name, so the compiler's error falls in the library and
// not in the binary that calls it.
const char* LIB_ROTA = "pub fn doble(x: u32) -> u32 {\n    x * y\n}\n";

// deps is appended as it stands after the package keys, so it must open its own table, as
// "[dependencies]" does below.
std::string paquete(const std::string& nombre, const std::string& version, const std::string& deps = "") {
  return "[package]\nname = \"" + nombre + "\"\nversion = \"" + version + "\"\nedition = \"2021\"\n" + deps;
}

}  // namespace

TEST(CargoReal, RupturaArregloLockViejoYLockSembrado) {
  if (auto porque = sin_cargo_util()) GTEST_SKIP() << *porque;
  CambioEntorno rustup("RUSTUP_HOME", rustup_home());
  RepoTemporal repo;
  CambioEntorno cargo_home("CARGO_HOME", (repo.fuera() / "cargo-home").string());
  CambioEntorno offline("CARGO_NET_OFFLINE", "true");

  // A library without examples beside a binary that uses it.
  repo.escribir("Cargo.toml", "[workspace]\nmembers = [\"a\", \"b\"]\nresolver = \"2\"\n");
  repo.escribir("a/Cargo.toml", paquete("a", "0.1.0"));
  repo.escribir("a/src/lib.rs", LIB_SANA);
  repo.escribir("b/Cargo.toml", paquete("b", "0.1.0", "\n[dependencies]\na = { path = \"../a\" }\n"));
  repo.escribir("b/src/main.rs", "fn main() {\n    println!(\"{}\", a::doble(2));\n}\n");
  // Build output lands in the repository's own target directory; ignoring it keeps it out of the
  // commits.
  repo.escribir(".gitignore", "/target\n");
  kerlo_f0::proceso::Opciones en_raiz;
  en_raiz.directorio = repo.raiz();
  auto lock = kerlo_f0::proceso::ejecutar(
      {kerlo_f0::extraer::toolchain::buscar_programa("cargo")->string(), "generate-lockfile"}, en_raiz);
  ASSERT_TRUE(lock && lock->estado.exito()) << (lock ? std::string(lock->errores.begin(), lock->errores.end()) : lock.error());
  // Kept from before the later commits, to compare with the lock seeded for the last case.
  const std::string lock_original = leer_archivo(repo.raiz() / "Cargo.lock");
  const auto sano = repo.commit("espacio con lock");
  repo.escribir("a/src/lib.rs", LIB_ROTA);
  const auto roto = repo.commit("rompe la biblioteca");
  repo.escribir("a/src/lib.rs", LIB_SANA);
  const auto arreglado = repo.commit("arregla la biblioteca");
  // The lock still records a at 0.1.0, so cargo would have to update it, which "--locked" forbids.
  repo.escribir("a/Cargo.toml", paquete("a", "0.2.0"));
  const auto manifiesto = repo.commit("manifiesto nuevo, lock viejo");
  // Back to 0.1.0 before the lock goes, so that the lock seeded from history fits the manifest and
  // is accepted.
  repo.escribir("a/Cargo.toml", paquete("a", "0.1.0"));
  repo.borrar("Cargo.lock");
  const auto sin_lock = repo.commit("sin lock");

  BasePrivada base;
  auto ch = ChequeadorCargo::nuevo(repo.raiz(), base.dir);
  ASSERT_TRUE(ch.has_value()) << ch.error();
  struct Caso {
    const char* que;
    std::string rev;
    Chequeo esperado;
  };
  // One checker goes through the revisions in this order. The case without a lock must stay last,
  // since the lock read after the loop is the one seeded for it.
  const Caso casos[] = {
      {"sano", sano, {{}, false}},
      {"biblioteca rota", roto, {{"a/src/lib.rs"}, false}},
      {"arreglada", arreglado, {{}, false}},
      {"manifiesto bajo el lock viejo: cargo lo rechaza", manifiesto, {{}, true}},
      {"sin lock: se siembra el de la historia", sin_lock, {{}, false}},
  };
  for (const auto& c : casos) {
    auto r = ch->chequear(c.rev);
    ASSERT_TRUE(r.has_value()) << c.que << ": " << r.error();
    EXPECT_EQ(*r, c.esperado) << c.que;
  }
  // Equal bytes show both that the lock came from history and that the cargo runs left it
  // unchanged.
  EXPECT_EQ(leer_archivo(ch->directorio / "Cargo.lock"), lock_original);
  EXPECT_TRUE(fs::is_directory(repo.raiz() / "target/debug"));
  EXPECT_FALSE(fs::exists(ch->directorio / "target"));
  // Cleaning comes last because the checks above still read the checker's directory.
  EXPECT_TRUE(ch->limpiar().has_value());
}
