#pragma once
// A hermetic temporary git repository for engine tests.
//
//   pruebas::RepoTemporal repo;          // git init on branch "main"
//   repo.escribir("src/a.rs", "fn a() {}\n");
//   std::string c1 = repo.commit("primero");       // git add -A + commit, returns the sha
//   repo.mover("src/a.rs", "src/b.rs");            // git mv
//   repo.borrar("src/b.rs");                        // git rm
//   repo.rama("tema"); ...; repo.cambiar("main");
//   std::string m = repo.merge("tema", "une tema"); // always a merge commit (--no-ff)
//   repo.tag("v1", "anotada");                      // annotated; tag("v1") is lightweight
//   kerlo_f0::extraer::git::GitCliente git{repo.raiz_texto()};
//
// While it lives, the process environment is made hermetic (and restored at
// destruction): HOME and XDG_CONFIG_HOME point into the temporary directory,
// whose .gitconfig sets init.defaultBranch=main and turns signing off;
// GIT_CONFIG_NOSYSTEM=1; GIT_CEILING_DIRECTORIES stops repository discovery
// at the temporary directory; GIT_DIR and friends are unset; author and
// committer are fixed ("Ana Prueba <ana@example.com>", "Beto Prueba
// <beto@example.com>"). Commit n (counting from 0) gets author and committer
// date FECHA_BASE + 100 * n, zone +0000. So git children of the code under
// test see the same hermetic setup.
//
// Because it changes the process environment, keep one alive at a time (or
// destroy them in reverse order of creation). The whole temporary directory
// is removed at destruction. Every failing git step is reported as a test
// failure (ADD_FAILURE) with git's standard error.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pruebas {

class RepoTemporal {
 public:
  static constexpr uint64_t FECHA_BASE = 1700000000;

  RepoTemporal();
  ~RepoTemporal();
  RepoTemporal(const RepoTemporal&) = delete;
  RepoTemporal& operator=(const RepoTemporal&) = delete;

  // The repository's working tree (the top level).
  const std::filesystem::path& raiz() const { return raiz_; }
  std::string raiz_texto() const { return raiz_.string(); }
  // An existing directory inside the temporary directory but outside any
  // repository.
  const std::filesystem::path& fuera() const { return fuera_; }

  // Writes a file (bytes as given), creating its parent directories.
  void escribir(std::string_view ruta, std::string_view contenido);
  // git rm / git mv.
  void borrar(std::string_view ruta);
  void mover(std::string_view de, std::string_view a);

  // git add -A, then a commit with exactly this message (no clean-up, so
  // trailing line feeds are kept); empty commits are allowed. Returns its sha.
  std::string commit(std::string_view mensaje);
  // Annotated tag with a message, or lightweight without one, on HEAD.
  void tag(std::string_view nombre, std::optional<std::string_view> mensaje = std::nullopt);
  // New branch from HEAD and switch to it / switch to an existing branch.
  void rama(std::string_view nombre);
  void cambiar(std::string_view nombre);
  // Merges a branch into the current one, always as a merge commit. Returns its sha.
  std::string merge(std::string_view rama, std::string_view mensaje);

  // Full sha of a revision.
  std::string sha(std::string_view revision);
  // Runs git -C <raiz> with the arguments; returns its standard output,
  // trimmed of trailing line feeds. A failure is reported as a test failure.
  std::string git(const std::vector<std::string>& args);

 private:
  std::string commit_con_fecha(const std::vector<std::string>& args);

  std::filesystem::path base_, raiz_, fuera_;
  std::vector<std::pair<std::string, std::optional<std::string>>> entorno_previo_;
  uint64_t commits_ = 0;
};

}  // namespace pruebas
