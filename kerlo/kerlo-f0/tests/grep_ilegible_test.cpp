// A caller file whose object the store cannot read: git grep says so on
// standard error and goes on, whether or not other files match. The caller
// search fails with git's text, and the verdict ends naming it, from the
// engine and from the verdict tool, instead of judging as if nobody called.
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "apoyo/avisos.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"
#include "kerlo_f0/proceso.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;

namespace {

// A crate whose second commit removes quitada from src/a.rs while src/b.rs
// still calls it.
struct Crate {
  RepoTemporal repo;
  std::string padre;
  Crate() {
    repo.escribir("Cargo.toml", "[package]\nname = \"c\"\nversion = \"0.1.0\"\n");
    repo.escribir("src/lib.rs", "pub mod a;\npub mod b;\n");
    repo.escribir("src/a.rs", "pub fn quitada() {}\n\npub fn queda() {}\n");
    repo.escribir("src/b.rs", "pub fn usa() {\n    crate::a::quitada();\n    crate::a::queda();\n}\n");
    padre = repo.commit("uno");
    repo.escribir("src/a.rs", "pub fn queda() {}\n");
    repo.commit("quita quitada");
  }
  // Deletes the loose object of a path at the parent; returns its id.
  std::string borrar_objeto(const std::string& ruta) {
    const std::string id = repo.git({"rev-parse", padre + ":" + ruta});
    const fs::path objeto = repo.raiz() / ".git/objects" / id.substr(0, 2) / id.substr(2);
    EXPECT_TRUE(fs::remove(objeto)) << objeto;
    return id;
  }
};

std::expected<std::pair<Veredicto, veredicto::ConoIncremental>, std::string> juzgar(const RepoTemporal& repo) {
  git::GitCliente g{repo.raiz_texto()};
  std::expected<std::pair<Veredicto, veredicto::ConoIncremental>, std::string> v =
      std::unexpected(std::string("sin correr"));
  (void)pruebas::avisos_de([&] { v = veredicto::veredicto_de_tanda(g, "HEAD"); });
  return v;
}

// The verdict tool run on HEAD in the repository: its exit code and output.
std::pair<int, std::string> herramienta(const RepoTemporal& repo) {
  proceso::Opciones o;
  o.directorio = repo.raiz();
  auto r = proceso::ejecutar({KERLO_HERRAMIENTA_VEREDICTO, "HEAD"}, o);
  EXPECT_TRUE(r.has_value()) << r.error();
  if (!r) return {-1, ""};
  return {r->estado.por_senal ? -1 : r->estado.codigo, std::string(r->salida.begin(), r->salida.end())};
}

}  // namespace

TEST(GrepIlegible, ElVeredictoTerminaEnElPasoDelGrepConElTextoDeGit) {
  Crate c;
  const auto intacto = juzgar(c.repo);
  ASSERT_TRUE(intacto.has_value()) << intacto.error();
  ASSERT_EQ(intacto->first.hallazgos.size(), 1u);
  EXPECT_EQ(intacto->first.hallazgos[0].unidad, "src/a.rs::quitada");

  const std::string id = c.borrar_objeto("src/b.rs");
  const std::string error = fmt::format("git grep [\"quitada\"]@{0}: error: '{0}:src/b.rs': unable to read {1}",
                                        c.padre, id);
  const auto v = juzgar(c.repo);
  ASSERT_FALSE(v.has_value()) << v->first.hallazgos.size() << " hallazgos";
  EXPECT_EQ(v.error(), error);
  const auto [codigo, salida] = herramienta(c.repo);
  EXPECT_EQ(codigo, 1);
  EXPECT_EQ(salida, fmt::format("rev HEAD\nerror {}\n", error));
}

// src/a.rs matches "quitada" at the parent, so git exits 0 beside its
// complaint; a name nobody holds makes it exit 1 with the same complaint.
// Only an exit 1 with nothing on standard error is "no match".
TEST(GrepIlegible, LaQuejaDeGitEsUnErrorConOSinCoincidencias) {
  Crate c;
  git::GitCliente g{c.repo.raiz_texto()};
  const auto nadie = g.callers(c.padre, std::vector<std::string>{"nadie"});
  ASSERT_TRUE(nadie.has_value()) << nadie.error();
  EXPECT_TRUE(nadie->empty());

  const std::string id = c.borrar_objeto("src/b.rs");
  const std::string queja = fmt::format("error: '{}:src/b.rs': unable to read {}", c.padre, id);
  for (const std::string nombre : {"quitada", "nadie"}) {
    const auto r = g.callers(c.padre, std::vector<std::string>{nombre});
    ASSERT_FALSE(r.has_value()) << nombre;
    EXPECT_EQ(r.error(), fmt::format("git grep [\"{}\"]@{}: {}", nombre, c.padre, queja));
  }
}
