// Verdicts on changes that carry large files: a data file beside the change
// is never diffed, and a source over the Rust reader's limit is judged by
// its size alone. Either way the verdict is that of the change without it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "apoyo/avisos.hpp"
#include "apoyo/espacio_enviar.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"
#include "kerlo_f0/extraer/tanda.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;

namespace {

// What a user reads of a verdict: findings, holes and cones, or the error.
std::string juicio(const RepoTemporal& repo, const std::string& revision) {
  git::GitCliente git{repo.raiz_texto()};
  std::expected<veredicto::Juicio, std::string> j = std::unexpected(std::string("sin correr"));
  (void)pruebas::avisos_de([&] { j = veredicto::juzgar(git, revision); });
  if (!j) return "error: " + j.error();
  std::string s;
  for (const auto& h : j->veredicto.hallazgos)
    s += fmt::format("{} {} [{}] {}\n", texto(h.detector), h.unidad, fmt::join(h.implicados, ","), h.evidencia);
  for (const auto& [ruta, n] : j->veredicto.agujeros) s += fmt::format("agujero {} {}\n", ruta, n);
  for (const auto& c : j->conos.por_semilla)
    s += fmt::format("semilla {} cono={} directos={}\n", grafo::texto(c.semilla), c.cono.size(), c.directos.size());
  return s;
}

// The workspace of the verdict tests at its first commit (with what `base`
// writes beside it); then `cambio` (removing a::enviar, still called by
// crates/b) is committed twice from there: alone on "main", and with
// `junto` written beside it on "junto".
struct DosVersiones {
  RepoTemporal repo;
  std::string solo, con;

  template <class Junto>
  explicit DosVersiones(Junto junto) : DosVersiones([](RepoTemporal&) {}, junto) {}

  template <class Base, class Junto>
  DosVersiones(Base base, Junto junto) {
    // The data file is compressed fast; its size, not its bytes, is the point.
    repo.git({"config", "core.compression", "1"});
    repo.git({"config", "core.looseCompression", "1"});
    pruebas::espacio_enviar(repo, "pub fn queda() {}\n\npub fn enviar(x: u8) -> u8 {\n    x\n}\n");
    base(repo);
    repo.commit("uno");
    repo.rama("junto");
    repo.escribir("crates/a/src/lib.rs", "pub fn queda() {}\n");
    junto(repo);
    con = repo.commit("quita enviar, y algo grande al lado");
    repo.cambiar("main");
    repo.escribir("crates/a/src/lib.rs", "pub fn queda() {}\n");
    solo = repo.commit("quita enviar");
  }
};

}  // namespace

// git cannot diff a file over 1 GiB ("unable to generate diff"); the verdict
// never asks it to.
TEST(CambiosGrandes, UnArchivoDeDatosDeUnGigabyteNoCambiaElVeredicto) {
  DosVersiones v([](RepoTemporal& repo) {
    const fs::path datos = repo.raiz() / "datos.bin";
    std::ofstream(datos, std::ios::binary).close();
    fs::resize_file(datos, (uint64_t{1} << 30) + 1);  // sparse: no disk for its zeros
  });
  const std::string solo = juicio(v.repo, v.solo);
  ASSERT_NE(solo.find("DT-2a crates/a/src/lib.rs::enviar"), std::string::npos) << solo;
  EXPECT_EQ(juicio(v.repo, v.con), solo);
}

// The same for a source: the reader skips it by its size, and git is not
// asked to diff it either.
TEST(CambiosGrandes, UnFuenteDeUnGigabyteNoCambiaElVeredicto) {
  DosVersiones v([](RepoTemporal& repo) {
    const fs::path datos = repo.raiz() / "crates/a/src/datos.rs";
    std::ofstream(datos, std::ios::binary).close();
    fs::resize_file(datos, (uint64_t{1} << 30) + 1);
  });
  const std::string solo = juicio(v.repo, v.solo);
  ASSERT_NE(solo.find("DT-2a crates/a/src/lib.rs::enviar"), std::string::npos) << solo;
  EXPECT_EQ(juicio(v.repo, v.con), solo);
}

// A Rust file over the reader's limit is skipped whole, before or after.
TEST(CambiosGrandes, UnFuenteSobreElLimiteDelLectorNoCambiaElVeredicto) {
  const std::string grande = "// " + std::string(sintaxis::LIMITE_BYTES, 'x') + "\n";
  DosVersiones v([&](RepoTemporal& repo) { repo.escribir("crates/a/src/generado.rs", grande); });
  const std::string solo = juicio(v.repo, v.solo);
  ASSERT_NE(solo.find("DT-2a crates/a/src/lib.rs::enviar"), std::string::npos) << solo;
  EXPECT_EQ(juicio(v.repo, v.con), solo);
  git::GitCliente git{v.repo.raiz_texto()};
  std::expected<veredicto::Juicio, std::string> j = std::unexpected(std::string("sin correr"));
  (void)pruebas::avisos_de([&] { j = veredicto::juzgar(git, v.con); });
  ASSERT_TRUE(j.has_value()) << j.error();
  EXPECT_EQ(j->cobertura, (sintaxis::Cobertura{.vistos = 2, .omitidos = 1, .fallidos = 0}));
}

// A Rust file that grows over the limit could no longer be read: a hole, where
// DT-2a stays silent, as for a file that stops parsing.
TEST(CambiosGrandes, UnFuenteQueCreceSobreElLimiteEsUnAgujero) {
  RepoTemporal repo;
  pruebas::espacio_enviar(repo, "pub fn queda() {}\n\npub fn enviar(x: u8) -> u8 {\n    x\n}\n");
  repo.commit("uno");
  repo.escribir("crates/a/src/lib.rs", "pub fn queda() {}\n// " + std::string(sintaxis::LIMITE_BYTES, 'x') + "\n");
  const std::string c = repo.commit("crece");
  EXPECT_EQ(juicio(repo, c), "agujero crates/a/src/lib.rs 1\n");
}

// A file over the limit moved with a change of its own stays out of the
// patch under both names: left out under its new one only, git would show
// the old one as deleted, with every test in it gone.
TEST(CambiosGrandes, UnFuenteSobreElLimiteMovidoNoEntraEnElDiffPorNingunaRuta) {
  const std::string relleno = "// " + std::string(sintaxis::LIMITE_BYTES, 'x') + "\n";
  const std::string tests = "#[test]\nfn t() {}\n#[test]\nfn u() {}\n";
  DosVersiones v([&](RepoTemporal& repo) { repo.escribir("crates/a/src/grande.rs", tests + relleno); },
                 [&](RepoTemporal& repo) {
                   repo.mover("crates/a/src/grande.rs", "crates/a/src/movido.rs");
                   repo.escribir("crates/a/src/movido.rs", tests + relleno + "// movido\n");
                 });
  git::GitCliente git{v.repo.raiz_texto()};
  auto t = extraer_tanda(git, v.con);
  ASSERT_TRUE(t.has_value()) << t.error();
  ASSERT_EQ(t->datos.renombres, (git::MapaRenombres{{"crates/a/src/movido.rs", "crates/a/src/grande.rs"}}));
  std::vector<std::string> en_el_diff;
  for (const auto& [ruta, d] : t->datos.diff_por_archivo) en_el_diff.push_back(ruta);
  std::sort(en_el_diff.begin(), en_el_diff.end());
  EXPECT_EQ(en_el_diff, std::vector<std::string>{"crates/a/src/lib.rs"});
  EXPECT_EQ(juicio(v.repo, v.con), juicio(v.repo, v.solo));
}
