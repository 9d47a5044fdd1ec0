// A changed Rust file that the reader cannot read is named, in the verdict's
// holes and on standard error, whichever side it fails on: nothing of what
// it removes is judged.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "apoyo/avisos.hpp"
#include "apoyo/espacio_enviar.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::RepoTemporal;

namespace {

// `enviar` is well formed here; only the stray `fn (` at the end spoils the file.
const char* const ROTO = "pub fn enviar(x: u8) -> u8 {\n    x\n}\n\nfn (\n";
// Broken in another way, and `enviar` goes from one parameter to two, so there is a changed
// signature on which the verdict has to keep silent.
const char* const ROTO_OTRA_VEZ = "pub fn enviar(x: u8, y: u8) -> u8 {\n    x + y\n}\n\nfn ) {\n";
const char* const SANO = "pub fn enviar(x: u8) -> u8 {\n    x\n}\n";
// Const-trait syntax, read as its plain form.
const char* const RASGOS_CONST =
    "pub const trait Enviar {\n    fn enviar(&self);\n}\n\nimpl const Enviar for u8 {\n    fn enviar(&self) {}\n}\n\n"
    "pub fn enviar<T: [const] Enviar>(x: T) -> T {\n    x\n}\n";
const char* const RASGOS_CONST_OTRA_VEZ =
    "pub const trait Enviar {\n    fn enviar(&self);\n}\n\nimpl<T> const Enviar for Option<T> {\n    fn enviar(&self) {}\n}\n\n"
    "pub fn enviar<T: ~const Enviar>(x: T) -> T where T: const Copy {\n    x\n}\n";
const char* const NOTA = "kerlo: crates/a/src/otro.rs no se pudo leer entero (1 agujero(s) nuevo(s)) — DT-2a callado ahí";

}  // namespace

// A hole is expected when the file already existed and its judged version cannot be read. A file
// that is new and broken, or one that becomes readable, yields neither hole nor notice.
TEST(RustIlegible, UnArchivoQueNoSeLeeNiAntesNiDespuesEsUnAgujero) {
  struct Caso {
    const char* que;
    // With nullptr the file is not written before the first commit, so the second one adds it.
    const char* antes;    // crates/a/src/otro.rs at the first commit, or none
    const char* despues;  // and at the judged one
    bool agujero;
  };
  const std::vector<Caso> casos = {
      {"roto antes y después", ROTO, ROTO_OTRA_VEZ, true},
      {"se lee antes, roto después", SANO, ROTO, true},
      {"roto antes, se lee después", ROTO, SANO, false},
      {"nuevo y roto", nullptr, ROTO, false},
      {"se lee antes y después", SANO, "pub fn enviar(x: u8) -> u8 {\n    x + 1\n}\n", false},
      {"con sintaxis de rasgos const antes y después", RASGOS_CONST, RASGOS_CONST_OTRA_VEZ, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    RepoTemporal repo;
    pruebas::espacio_enviar(repo, "pub mod otro;\n", "fn main() {}\n");
    if (c.antes) repo.escribir("crates/a/src/otro.rs", c.antes);
    repo.commit("uno");
    repo.escribir("crates/a/src/otro.rs", c.despues);
    const std::string sha = repo.commit("dos");
    git::GitCliente git{repo.raiz_texto()};
    // Starts as an error so that, if the callback never ran, the assertion below would fail with
    // this text.
    std::expected<veredicto::Juicio, std::string> j = std::unexpected(std::string("sin correr"));
    // The judgement leaves the callback through the captured `j`, since the return value of
    // avisos_de carries the notices.
    const auto avisos = pruebas::avisos_de([&] { j = veredicto::juzgar(git, sha); });
    ASSERT_TRUE(j.has_value()) << j.error();
    if (c.agujero) {
      // The whole map is compared, so a hole counted in any other file fails the case too.
      EXPECT_EQ(j->veredicto.agujeros, (std::map<std::string, uint64_t>{{"crates/a/src/otro.rs", 1}}));
      EXPECT_EQ(avisos, std::vector<std::string>{NOTA});
    } else {
      EXPECT_TRUE(j->veredicto.agujeros.empty());
      EXPECT_EQ(avisos, std::vector<std::string>{});
    }
  }
}
