/*
 * Runs analizar on temporary git repositories and checks which commit it judges and what it
 * returns on failure. It takes only a revision, so the repository is chosen by the process's
 * current directory, which EnDirectorio switches and restores. linea_de_error, which flattens an
 * error to one line, is also checked on plain strings.
 */
#include "kerlo_app_tessuri/motor.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "apoyo/dir_temporal.hpp"
#include "apoyo/repo_temporal.hpp"

namespace kerlo_app_tessuri {
namespace {

namespace fs = std::filesystem;

// Runs in `dir` and comes back.
struct EnDirectorio {
  // Initialised before the constructor body runs, so it holds the old directory and not `dir`. The
  // directory belongs to the whole process. Declared after the repository, the guard is destroyed
  // first and leaves the directory before the repository goes.
  fs::path antes = fs::current_path();
  explicit EnDirectorio(const fs::path& dir) { fs::current_path(dir); }
  ~EnDirectorio() { fs::current_path(antes); }
};

TEST(Analizar, FueraDeUnRepositorioDaElErrorDeGitTalCual) {
  pruebas::RepoTemporal repo;
  EnDirectorio aqui(repo.fuera());
  auto r = analizar("HEAD");
  ASSERT_FALSE(r.has_value());
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(r.error().rfind("fatal: not a git repository", 0), 0u) << r.error();
  // The raw error keeps git's final line feed; linea_de_error is what removes it.
  EXPECT_EQ(r.error().back(), '\n');
  EXPECT_EQ(linea_de_error(r.error()).find('\n'), std::string::npos);
}

TEST(Analizar, RevisionDesconocidaEsUnError) {
  pruebas::RepoTemporal repo;
  repo.escribir("a.txt", "a\n");
  repo.commit("primero");
  EnDirectorio aqui(repo.raiz());
  auto r = analizar("no-existe");
  ASSERT_FALSE(r.has_value());
  EXPECT_FALSE(r.error().empty());
}

TEST(Analizar, JuzgaLaRevisionDada) {
  pruebas::RepoTemporal repo;
  repo.escribir("a.txt", "a\n");
  const std::string c1 = repo.commit("primero");
  repo.escribir("a.txt", "b\n");
  const std::string c2 = repo.commit("segundo");
  EnDirectorio aqui(repo.raiz() / "");
  auto r1 = analizar("HEAD~1");
  ASSERT_TRUE(r1.has_value()) << r1.error();
  EXPECT_EQ(r1->first.evento_tanda.sha, c1);
  auto r2 = analizar("HEAD");
  ASSERT_TRUE(r2.has_value()) << r2.error();
  EXPECT_EQ(r2->first.evento_tanda.sha, c2);
}

// The viewer's client gets the engine's pinned settings: a program the
// judged repository names for git to run does not run.
TEST(Analizar, NoCorreElProgramaQueNombraElRepositorio) {
  pruebas::RepoTemporal repo;
  repo.escribir("a.rs", "pub fn a() {}\n");
  repo.commit("primero");
  repo.escribir("a.rs", "pub fn b() {}\n");
  repo.commit("segundo");
  const fs::path marca = repo.fuera() / "corrio";
  const fs::path guion = repo.fuera() / "marca.sh";
  pruebas::escribir_archivo(guion, "#!/bin/sh\ntouch '" + marca.string() + "'\nexit 1\n");
  fs::permissions(guion, fs::perms::owner_all);
  // Set after both commits, so that making them cannot run the script and leave the mark early.
  repo.git({"config", "core.fsmonitor", guion.string()});
  {
    EnDirectorio aqui(repo.raiz());
    auto r = analizar("HEAD");
    ASSERT_TRUE(r.has_value()) << r.error();
  }
  EXPECT_FALSE(fs::exists(marca));
  // The control for the check above, and it has to come after it: it shows the script does leave
  // its mark when git obeys the setting.
  repo.git({"diff-tree", "-r", "HEAD"});  // plain git runs it
  EXPECT_TRUE(fs::exists(marca));
}

TEST(LineaDeError, UnaSolaLinea) {
  struct Caso {
    const char* que;
    std::string error;
    std::string linea;
  };
  // A "\r\n" pair counts as one break and gives one blank, while "\n\n" gives two. Blanks are
  // trimmed at the end only.
  const std::vector<Caso> casos = {
      {"trailing line feed dropped", "fatal: not a git repository\n", "fatal: not a git repository"},
      {"inner breaks as blanks", "uno\ndos\r\ntres\rcuatro\n\n", "uno dos tres cuatro"},
      {"trailing blanks dropped", "git rev-parse: x \t \n", "git rev-parse: x"},
      {"leading text kept", "  a\nb", "  a b"},
      {"two breaks two blanks", "a\n\nb", "a  b"},
      {"already one line", "resolve: algo", "resolve: algo"},
  };
  for (const Caso& c : casos) EXPECT_EQ(linea_de_error(c.error), c.linea) << c.que;
}

}  // namespace
}  // namespace kerlo_app_tessuri
