// The caller search beside a data file: only the source files are searched,
// so a text file at the parent that mentions every queried name adds no
// caller line, whether git grep is given each name or, past
// NOMBRES_EN_GIT_GREP of them, asked for every line.
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/tanda.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::RepoTemporal;

namespace {

// Caller lines per name without their revision (the parents differ).
using SinRevision = std::map<std::string, std::vector<std::string>>;

SinRevision callers_de(const RepoTemporal& repo, const std::string& commit) {
  git::GitCliente git{repo.raiz_texto()};
  auto t = extraer_tanda(git, commit);
  EXPECT_TRUE(t.has_value()) << t.error();
  if (!t) return {};
  SinRevision out;
  for (const auto& [nombre, lineas] : t->datos.callers_por_nombre)
    for (const auto& l : lineas) out[nombre].push_back(l.substr(l.find(':') + 1));
  return out;
}

// A crate whose commit removes `n` public functions, each called from
// b.rs, judged twice: on "main" beside nothing, and on "datos", whose
// parent adds a text file mentioning every one of them.
struct ConYSinDatos {
  RepoTemporal repo;
  std::string solo, con;

  explicit ConYSinDatos(int n) {
    std::string a, b = "pub fn usa() {\n", datos, queda = "pub fn queda() {}\n";
    for (int i = 0; i < n; ++i) {
      a += fmt::format("pub fn f{}() {{}}\n", i);
      b += fmt::format("    crate::a::f{}();\n", i);
      datos += fmt::format("f{0} f{0}() a::f{0}\n", i);
    }
    repo.escribir("Cargo.toml", "[package]\nname = \"c\"\nversion = \"0.1.0\"\n");
    repo.escribir("src/lib.rs", "pub mod a;\npub mod b;\n");
    repo.escribir("src/a.rs", a + queda);
    repo.escribir("src/b.rs", b + "}\n");
    repo.commit("uno");
    repo.rama("datos");
    repo.escribir("datos/registro.txt", datos);
    repo.commit("datos");
    repo.escribir("src/a.rs", queda);
    con = repo.commit("quita");
    repo.cambiar("main");
    repo.escribir("src/a.rs", queda);
    solo = repo.commit("quita");
  }
};

}  // namespace

TEST(CallersConDatos, LasMismasLineasConYSinUnArchivoDeDatosAlLado) {
  for (const int n : {5, 40}) {
    ConYSinDatos r(n);
    const SinRevision solo = callers_de(r.repo, r.solo);
    // Each name: its own definition (in the change) and its call in b.rs.
    ASSERT_EQ(solo.size(), static_cast<size_t>(n)) << n;
    EXPECT_EQ(solo.at("f3"), (std::vector<std::string>{"src/a.rs:4:pub fn f3() {}", "src/b.rs:5:    crate::a::f3();"}))
        << n;
    EXPECT_EQ(callers_de(r.repo, r.con), solo) << n;
  }
}
