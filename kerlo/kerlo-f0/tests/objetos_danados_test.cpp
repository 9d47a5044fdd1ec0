// Verdicts on damaged object stores: a changed file whose tree names an
// object that git cannot read ends the verdict with an error naming the
// file and the revision, never a verdict that takes the file as absent. A
// submodule's entry, which names a commit of another repository, is judged
// as before. A caller file whose object is gone makes git grep complain on
// standard error and go on, whether or not other files match: the caller
// search fails with git's text instead of judging as if nobody called.
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "apoyo/herramienta_veredicto.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::Corrida;
using pruebas::herramienta_en;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;

namespace {

// A crate whose second commit removes a::quitada, still called by b.rs,
// and keeps a::queda.
struct QuitaQuitada {
  RepoTemporal repo;
  std::string padre, head;
  QuitaQuitada() {
    repo.escribir("Cargo.toml", "[package]\nname = \"c\"\nversion = \"0.1.0\"\n");
    repo.escribir("src/lib.rs", "pub mod a;\npub mod b;\n");
    repo.escribir("src/a.rs", "pub fn quitada() {}\n\npub fn queda() {}\n");
    repo.escribir("src/b.rs", "pub fn usa() {\n    crate::a::quitada();\n    crate::a::queda();\n}\n");
    padre = repo.commit("uno");
    repo.escribir("src/a.rs", "pub fn queda() {}\n");
  }
  void cerrar() { head = repo.commit("quita quitada"); }

  // Detector and unit of each finding, or the error.
  std::vector<std::string> hallazgos() {
    git::GitCliente git{repo.raiz_texto()};
    auto v = veredicto::veredicto_de_tanda(git, "HEAD");
    if (!v) return {"error: " + v.error()};
    std::vector<std::string> r;
    for (const auto& h : v->first.hallazgos) r.push_back(fmt::format("{} {}", texto(h.detector), h.unidad));
    return r;
  }

  // Removes the loose object of a revision's path; returns its id.
  std::string borrar_objeto(const std::string& objeto) {
    const std::string id = repo.git({"rev-parse", objeto});
    fs::remove(repo.raiz() / ".git/objects" / id.substr(0, 2) / id.substr(2));
    return id;
  }
};

}  // namespace

TEST(ObjetosDanados, UnTextoQueElArbolNombraYGitNoLeeEsUnErrorConSuRutaYRevision) {
  {
    QuitaQuitada intacto;
    intacto.cerrar();
    EXPECT_EQ(intacto.hallazgos(), std::vector<std::string>{"DT-2a src/a.rs::quitada"});
    EXPECT_EQ(herramienta_en(intacto.repo.raiz()).codigo, 0);
  }
  struct Caso {
    const char* que;
    std::string sufijo;  // the side whose object goes: the commit's or its parent's
  };
  const Caso casos[] = {
      {"the text after the change", ""},
      {"the text before the change", "^"},
  };
  for (const auto& c : casos) {
    QuitaQuitada h;
    h.cerrar();
    const std::string revision = h.head + c.sufijo;
    const std::string id = h.borrar_objeto(revision + ":src/a.rs");
    const std::string error = fmt::format(git::ERROR_ILEGIBLE, "\"src/a.rs\"", revision, id);
    EXPECT_EQ(h.hallazgos(), std::vector<std::string>{"error: " + error}) << c.que;
    const Corrida corrida = herramienta_en(h.repo.raiz());
    EXPECT_EQ(corrida.codigo, 1) << c.que << "\n" << corrida.salida;
    EXPECT_EQ(corrida.salida, fmt::format("rev HEAD\nerror {}\n", error)) << c.que;
  }
}

TEST(ObjetosDanados, UnFuenteQueNoEstaEnElArbolSigueAusente) {
  // Added in the change: nothing before it, and no error for that.
  QuitaQuitada h;
  h.repo.escribir("src/nuevo.rs", "pub fn nueva() {}\n");
  h.cerrar();
  EXPECT_EQ(h.hallazgos(), std::vector<std::string>{"DT-2a src/a.rs::quitada"});
}

TEST(ObjetosDanados, UnSubmoduloSeJuzgaComoAntes) {
  // A submodule whose path reads as a source names a commit this
  // repository does not hold.
  QuitaQuitada h;
  h.repo.git({"update-index", "--add", "--cacheinfo", "160000,1111111111111111111111111111111111111111,sub.rs"});
  fs::create_directories(h.repo.raiz() / "sub.rs");
  h.cerrar();
  ASSERT_EQ(h.repo.git({"ls-tree", "HEAD", "sub.rs"}), "160000 commit 1111111111111111111111111111111111111111\tsub.rs");
  EXPECT_EQ(h.hallazgos(), std::vector<std::string>{"DT-2a src/a.rs::quitada"});
  EXPECT_EQ(herramienta_en(h.repo.raiz()).codigo, 0);
}

TEST(ObjetosDanados, UnLlamadorIlegibleTerminaElVeredictoEnElPasoDelGrep) {
  QuitaQuitada h;
  h.cerrar();
  const std::string id = h.borrar_objeto(h.padre + ":src/b.rs");
  const std::string error =
      fmt::format("git grep [\"quitada\"]@{0}: error: '{0}:src/b.rs': unable to read {1}", h.padre, id);
  EXPECT_EQ(h.hallazgos(), std::vector<std::string>{"error: " + error});
  const Corrida corrida = herramienta_en(h.repo.raiz());
  EXPECT_EQ(corrida.codigo, 1) << corrida.salida;
  EXPECT_EQ(corrida.salida, fmt::format("rev HEAD\nerror {}\n", error));
}

// src/a.rs matches "quitada" at the parent, so git exits 0 beside its
// complaint; a name nobody holds makes it exit 1 with the same complaint.
// Only an exit 1 with nothing on standard error is "no match".
TEST(ObjetosDanados, LaQuejaDelGrepEsUnErrorConOSinCoincidencias) {
  QuitaQuitada h;
  h.cerrar();
  git::GitCliente g{h.repo.raiz_texto()};
  const auto nadie = g.callers(h.padre, std::vector<std::string>{"nadie"});
  ASSERT_TRUE(nadie.has_value()) << nadie.error();
  EXPECT_TRUE(nadie->empty());

  const std::string id = h.borrar_objeto(h.padre + ":src/b.rs");
  const std::string queja = fmt::format("error: '{}:src/b.rs': unable to read {}", h.padre, id);
  for (const std::string nombre : {"quitada", "nadie"}) {
    const auto r = g.callers(h.padre, std::vector<std::string>{nombre});
    ASSERT_FALSE(r.has_value()) << nombre;
    EXPECT_EQ(r.error(), fmt::format("git grep [\"{}\"]@{}: {}", nombre, h.padre, queja));
  }
}
