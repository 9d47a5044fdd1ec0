// Verdicts in clones that lack what a verdict reads: a shallow clone that
// stops at the judged commit (its parent is not there), a bare repository
// (no working tree), a repository git refuses as another user's, a partial
// clone (the parent's file texts never fetched). Each ends with an error that says what is missing and
// how to get it, from the engine and from the verdict tool; a shallow clone
// that holds the parent judges as the full clone does.
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "apoyo/avisos.hpp"
#include "apoyo/espacio_enviar.hpp"
#include "apoyo/herramienta_veredicto.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"
#include "kerlo_f0/proceso.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::Corrida;
using pruebas::herramienta_en;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;

namespace {

// A clone of the repository in `destino`, with git clone's further options.
fs::path clonar(const RepoTemporal& repo, const std::string& destino, std::vector<std::string> opciones) {
  const fs::path dir = repo.fuera() / destino;
  std::vector<std::string> argv = {"git", "clone", "-q"};
  argv.insert(argv.end(), opciones.begin(), opciones.end());
  // file:// so that --depth applies to a local clone too.
  argv.insert(argv.end(), {"file://" + repo.raiz().string(), dir.string()});
  auto r = proceso::ejecutar(argv);
  EXPECT_TRUE(r && r->estado.exito()) << (r ? std::string(r->errores.begin(), r->errores.end()) : r.error());
  return dir;
}

std::expected<std::pair<Veredicto, veredicto::ConoIncremental>, std::string> juzgar_en(const fs::path& dir) {
  git::GitCliente g{dir.string()};
  std::expected<std::pair<Veredicto, veredicto::ConoIncremental>, std::string> v =
      std::unexpected(std::string("sin correr"));
  (void)pruebas::avisos_de([&] { v = veredicto::veredicto_de_tanda(g, "HEAD"); });
  return v;
}

// Three commits; the last removes a::enviar while crates/b still calls it.
struct Historia {
  RepoTemporal repo;
  std::string head;
  Historia() {
    pruebas::espacio_enviar(repo, "pub fn queda() {}\n\npub fn enviar(x: u8) -> u8 {\n    x\n}\n");
    repo.commit("uno");
    repo.escribir("crates/b/src/main.rs", "fn main() {\n    a::enviar(2);\n}\n");
    repo.commit("dos");
    repo.escribir("crates/a/src/lib.rs", "pub fn queda() {}\n\npub fn nueva() {}\n");
    head = repo.commit("quita enviar");
  }
};

}  // namespace

TEST(ClonSuperficial, SinElPadreEsUnErrorYConElJuzgaComoElClonEntero) {
  Historia h;
  const auto entero = juzgar_en(clonar(h.repo, "entero", {}));
  ASSERT_TRUE(entero.has_value()) << entero.error();
  ASSERT_FALSE(entero->first.hallazgos.empty());
  ASSERT_FALSE(entero->second.por_semilla.empty());

  // Depth 1: the judged commit is the clone's edge.
  const fs::path uno = clonar(h.repo, "uno", {"--depth", "1"});
  const std::string error = fmt::format(git::ERROR_SUPERFICIAL, h.head);
  const auto v1 = juzgar_en(uno);
  ASSERT_FALSE(v1.has_value());
  EXPECT_EQ(v1.error(), error);
  const Corrida c = herramienta_en(uno);
  EXPECT_EQ(c.codigo, 1) << c.errores;
  EXPECT_EQ(c.salida, fmt::format("rev HEAD\nerror {}\n", error));

  // Depth 2: the parent is there.
  const auto v2 = juzgar_en(clonar(h.repo, "dos", {"--depth", "2"}));
  ASSERT_TRUE(v2.has_value()) << v2.error();
  EXPECT_EQ(v2->first.hallazgos, entero->first.hallazgos);
  EXPECT_EQ(v2->second, entero->second);
  EXPECT_EQ(herramienta_en(uno.parent_path() / "dos").codigo, 0);
}

// A shallow clone lists a root commit at its edge too: it judges as in the
// full clone, whatever its message says.
TEST(ClonSuperficial, UnCommitRaizJuzgaComoSiempre) {
  struct Caso {
    const char* que;
    const char* mensaje;
  };
  const Caso casos[] = {
      {"plain message", "raiz"},
      // Only the object's header names parents: a message line that looks
      // like one is not a parent cut off by the clone.
      {"a message line beginning \"parent \"",
       "raiz\n\nparent 0123456789abcdef0123456789abcdef01234567\n"},
      {"a subject beginning \"parent \"", "parent 0123456789abcdef0123456789abcdef01234567"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    RepoTemporal repo;
    repo.escribir("Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\n");
    repo.escribir("src/lib.rs", "pub fn a() {}\n");
    repo.commit(c.mensaje);
    const auto entero = juzgar_en(clonar(repo, "entero", {}));
    ASSERT_TRUE(entero.has_value()) << entero.error();
    const fs::path uno = clonar(repo, "uno", {"--depth", "1"});
    ASSERT_EQ(repo.git({"-C", uno.string(), "rev-parse", "--is-shallow-repository"}), "true");
    // A true root, its message kept as written (less the final line feeds
    // that the helper trims).
    const std::string objeto = repo.git({"-C", uno.string(), "cat-file", "commit", "HEAD"});
    const size_t corte = objeto.find("\n\n");
    ASSERT_EQ(objeto.substr(0, corte).find("\nparent "), std::string::npos);
    std::string mensaje = c.mensaje;
    while (mensaje.ends_with('\n')) mensaje.pop_back();
    ASSERT_EQ(objeto.substr(corte + 2), mensaje);
    const auto v = juzgar_en(uno);
    EXPECT_TRUE(v.has_value()) << v.error();
    if (!v) continue;
    EXPECT_EQ(v->first.hallazgos, entero->first.hallazgos);
    EXPECT_EQ(v->second, entero->second);
    EXPECT_FALSE(v->second.por_semilla.empty());
  }
}

TEST(RepositorioBare, ElErrorDiceQueFaltaElArbolDeTrabajo) {
  RepoTemporal repo;
  repo.escribir("src/lib.rs", "pub fn a() {}\n");
  repo.commit("uno");
  const fs::path bare = clonar(repo, "b.git", {"--bare"});
  const fs::path antes = fs::current_path();
  fs::current_path(bare);
  const auto g = git::GitCliente::detectar();
  fs::current_path(antes);
  ASSERT_FALSE(g.has_value());
  EXPECT_EQ(g.error(), git::ERROR_BARE);
  const Corrida c = herramienta_en(bare);
  EXPECT_EQ(c.codigo, 1);
  EXPECT_EQ(c.errores, fmt::format("kerlo: {}\n", git::ERROR_BARE));
}

// git refuses a repository that another user owns: the error names the step,
// as for a bare repository, and keeps git's text with its hint.
TEST(RepositorioAjeno, ElErrorNombraLaRaizYGuardaElConsejoDeGit) {
  RepoTemporal repo;
  repo.escribir("src/lib.rs", "pub fn a() {}\n");
  repo.commit("uno");
  // From here git takes every repository as another user's.
  ::setenv("GIT_TEST_ASSUME_DIFFERENT_OWNER", "1", 1);
  proceso::Opciones o;
  o.directorio = repo.raiz();
  const auto de_git = proceso::ejecutar({"git", "rev-parse", "--show-toplevel"}, o);
  const fs::path antes = fs::current_path();
  fs::current_path(repo.raiz());
  const auto g = git::GitCliente::detectar();
  fs::current_path(antes);
  const Corrida c = herramienta_en(repo.raiz());
  ::unsetenv("GIT_TEST_ASSUME_DIFFERENT_OWNER");
  ASSERT_TRUE(de_git.has_value());
  const std::string texto_de_git(de_git->errores.begin(), de_git->errores.end());
  ASSERT_NE(texto_de_git.find("safe.directory"), std::string::npos) << texto_de_git;
  ASSERT_FALSE(g.has_value());
  EXPECT_EQ(g.error(), "raíz del repositorio: " + texto_de_git);
  EXPECT_EQ(c.codigo, 1);
  EXPECT_EQ(c.errores, fmt::format("kerlo: raíz del repositorio: {}\n", texto_de_git));
}

// The engine fetches nothing: the parent's texts that a partial clone never
// fetched end the verdict with an error that says so.
TEST(ClonParcial, ElErrorDiceQueElVeredictoNoTraeNada) {
  Historia h;
  h.repo.git({"config", "uploadpack.allowFilter", "true"});
  const fs::path parcial = clonar(h.repo, "parcial", {"--no-local", "--filter=blob:none"});
  const auto v = juzgar_en(parcial);
  ASSERT_FALSE(v.has_value());
  const std::string prefijo(git::ERROR_PARCIAL.substr(0, git::ERROR_PARCIAL.find("{}")));
  EXPECT_TRUE(v.error().starts_with(prefijo)) << v.error();
  const Corrida c = herramienta_en(parcial);
  EXPECT_EQ(c.codigo, 1) << c.errores;
  EXPECT_NE(c.salida.find(prefijo), std::string::npos) << c.salida;
}
