// Verdicts where the root manifest is itself a package (the root is a crate
// and a member of its own workspace) and where glob members are narrowed by
// `exclude`. Each case states what the verdict gave while the root was never
// a crate and globs were never narrowed.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::RepoTemporal;

namespace {

// "DETECTOR unit [implicated files]" of every finding of HEAD's verdict.
std::vector<std::string> hallazgos_de(RepoTemporal& repo) {
  git::GitCliente git{repo.raiz_texto()};
  auto r = veredicto::veredicto_de_tanda(git, "HEAD");
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
  std::vector<std::string> s;
  if (!r) return s;
  for (const auto& h : r->first.hallazgos)
    s.push_back(fmt::format("{} {} [{}]", texto(h.detector), h.unidad, fmt::join(h.implicados, ",")));
  return s;
}

const char* const PAQUETE = "[package]\nname = \"raiz\"\nversion = \"0.1.0\"\n";

}  // namespace

// Before: the added variant was reported for the `_ =>` match in src/usa.rs
// ("not compiled by the workspace"). Now the root crate compiles it.
TEST(RaizPaquete, VarianteAgregadaConBrazoComodinNoSeInforma) {
  RepoTemporal repo;
  repo.escribir("Cargo.toml", PAQUETE);
  repo.escribir("src/lib.rs", "pub mod usa;\n\npub enum Color {\n    Rojo,\n    Verde,\n}\n");
  repo.escribir("src/usa.rs",
                "pub fn f(c: crate::Color) -> u8 {\n    match c {\n        crate::Color::Rojo => 1,\n"
                "        _ => 0,\n    }\n}\n");
  repo.commit("primero");
  repo.escribir("src/lib.rs", "pub mod usa;\n\npub enum Color {\n    Rojo,\n    Verde,\n    Azul,\n}\n");
  repo.commit("agrega Azul");
  EXPECT_EQ(hallazgos_de(repo), std::vector<std::string>{});
}

// Before: `quitar(1)` in src/otro.rs, a call of the local closure, was
// reported as a caller of the removed fn (the root crate's bound names were
// never read).
TEST(RaizPaquete, ClausuraLocalConElNombreNoEsCaller) {
  RepoTemporal repo;
  repo.escribir("Cargo.toml", PAQUETE);
  repo.escribir("src/lib.rs", "pub mod otro;\n\npub fn quitar(x: u8) -> u8 {\n    x\n}\n\npub fn queda() {}\n");
  repo.escribir("src/otro.rs", "pub fn g() -> u8 {\n    let quitar = |x: u8| x + 1;\n    quitar(1)\n}\n");
  repo.commit("primero");
  repo.escribir("src/lib.rs", "pub mod otro;\n\npub fn queda() {}\n");
  repo.commit("quita quitar");
  EXPECT_EQ(hallazgos_de(repo), std::vector<std::string>{});
}

// Before: no finding ("src" and "src/flags" were taken for two crates, so
// the pub(crate) fn could not reach src/main.rs).
TEST(RaizPaquete, PubCrateQuitadoQueMainLlama) {
  RepoTemporal repo;
  repo.escribir("Cargo.toml", PAQUETE);
  repo.escribir("src/main.rs", "mod flags;\n\nfn main() {\n    flags::x::parsear();\n}\n");
  repo.escribir("src/flags/mod.rs", "pub mod x;\n");
  repo.escribir("src/flags/x.rs", "pub(crate) fn parsear() {}\n\npub(crate) fn queda(_x: u8) {}\n");
  repo.commit("primero");
  repo.escribir("src/flags/x.rs", "pub(crate) fn queda(_x: u8) {}\n");
  repo.commit("quita parsear");
  EXPECT_EQ(hallazgos_de(repo), std::vector<std::string>{"DT-2a src/flags/x.rs::parsear [src/main.rs]"});
}

// Before: the binary root's pub fn counted as reachable from crates/lib,
// which calls a function of the same name of another crate, and a DT-2a
// followed. A binary package is a crate nobody depends on.
TEST(RaizPaquete, PubDeUnBinarioNoLoAlcanzanOtrosCrates) {
  RepoTemporal repo;
  repo.escribir("Cargo.toml", std::string(PAQUETE) + "\n[workspace]\nmembers = [\"crates/*\"]\n");
  repo.escribir("src/main.rs", "pub fn ayuda(_n: u16) {}\n\npub fn queda(_x: u8) {}\n\nfn main() {}\n");
  repo.escribir("crates/lib/Cargo.toml", "[package]\nname = \"lib\"\nversion = \"0.1.0\"\n");
  repo.escribir("crates/lib/src/lib.rs", "pub fn g() {\n    otro::ayuda(1);\n}\n");
  repo.commit("primero");
  repo.escribir("src/main.rs", "pub fn queda(_x: u8) {}\n\nfn main() {}\n");
  repo.commit("quita ayuda");
  EXPECT_EQ(hallazgos_de(repo), std::vector<std::string>{});
}

// Before: crates/viejo, excluded but under the glob, counted as compiled, so
// its `_ =>` match of the enum was dropped and the added variant went
// unreported.
TEST(Exclusiones, CrateExcluidoBajoElPatronNoLoCompilaElWorkspace) {
  RepoTemporal repo;
  repo.escribir("Cargo.toml", "[workspace]\nmembers = [\"crates/*\"]\nexclude = [\"crates/viejo\"]\n");
  repo.escribir("crates/a/Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\n");
  repo.escribir("crates/a/src/lib.rs", "pub enum Color {\n    Rojo,\n    Verde,\n}\n");
  for (const char* c : {"nuevo", "viejo"}) {
    repo.escribir(fmt::format("crates/{}/Cargo.toml", c),
                  fmt::format("[package]\nname = \"{}\"\nversion = \"0.1.0\"\n\n[dependencies]\na = {{ path = \"../a\" }}\n", c));
    repo.escribir(fmt::format("crates/{}/src/lib.rs", c),
                  "pub fn f(c: a::Color) -> u8 {\n    match c {\n        a::Color::Rojo => 1,\n        _ => 0,\n    }\n}\n");
  }
  repo.commit("primero");
  repo.escribir("crates/a/src/lib.rs", "pub enum Color {\n    Rojo,\n    Verde,\n    Azul,\n}\n");
  repo.commit("agrega Azul");
  EXPECT_EQ(hallazgos_de(repo), std::vector<std::string>{"DT-2b crates/a/src/lib.rs::Color [crates/viejo/src/lib.rs]"});
}
