/*
 * Drives the real git program inside a throwaway directory. The constructor saves and replaces
 * environment variables and then runs git init; after that, nearly every operation is an argument
 * list handed to git(), which reports failures to gtest and returns the trimmed output. Commits
 * and merges go through commit_con_fecha, whose counter sets their dates, so the same steps give
 * the same shas from run to run. The destructor restores the environment and deletes the
 * directory.
 */
#include "apoyo/repo_temporal.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "apoyo/dir_temporal.hpp"
#include "kerlo_f0/proceso.hpp"

namespace pruebas {

namespace {

// Returns an empty string when no directory could be made, and the path as created when it cannot
// be made canonical.
std::string crear_temporal() {
  const auto dir = crear_dir_temporal("kerlo-repo");
  if (dir.empty()) return {};
  // Canonical, so that paths compare equal to what git prints.
  std::error_code ec;
  auto canon = std::filesystem::canonical(dir, ec);
  return ec ? dir.string() : canon.string();
}

// Variables that would let the machine's own git setup leak in.
constexpr const char* QUITADAS[] = {
    "GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
    "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_NAMESPACE", "GIT_COMMON_DIR",
    "GIT_CONFIG", "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT", "GIT_PAGER",
    "GIT_EXTERNAL_DIFF", "GIT_DIFF_OPTS", "GIT_GRAFT_FILE", "GIT_REPLACE_REF_BASE",
    "GIT_NO_REPLACE_OBJECTS", "GIT_QUARANTINE_PATH", "GIT_TRACE", "EMAIL",
};

}  // namespace

RepoTemporal::RepoTemporal() {
  base_ = crear_temporal();
  raiz_ = base_ / "repo";
  fuera_ = base_ / "fuera";
  const auto home = base_ / "home";
  std::filesystem::create_directories(raiz_);
  std::filesystem::create_directories(fuera_);
  std::filesystem::create_directories(home / ".config");

  escribir_archivo(home / ".gitconfig",
                   "[init]\n\tdefaultBranch = main\n"
                   "[commit]\n\tgpgSign = false\n"
                   "[tag]\n\tgpgSign = false\n\tforceSignAnnotated = false\n"
                   "[core]\n\tautocrlf = false\n"
                   "[user]\n\tname = Ana Prueba\n\temail = ana@example.com\n");

  // LC_ALL=C keeps git's messages untranslated, so tests can compare error texts word for word.
  const std::pair<const char*, std::string> puestas[] = {
      {"HOME", home.string()},
      {"XDG_CONFIG_HOME", (home / ".config").string()},
      {"GIT_CONFIG_NOSYSTEM", "1"},
      {"GIT_CONFIG_GLOBAL", (home / ".gitconfig").string()},
      {"GIT_CEILING_DIRECTORIES", base_.string()},
      {"GIT_AUTHOR_NAME", "Ana Prueba"},
      {"GIT_AUTHOR_EMAIL", "ana@example.com"},
      {"GIT_COMMITTER_NAME", "Beto Prueba"},
      {"GIT_COMMITTER_EMAIL", "beto@example.com"},
      {"GIT_AUTHOR_DATE", fmt::format("{} +0000", FECHA_BASE)},
      {"GIT_COMMITTER_DATE", fmt::format("{} +0000", FECHA_BASE)},
      {"GIT_TERMINAL_PROMPT", "0"},
      {"LC_ALL", "C"},
  };
  // Keeps "not set" (nullopt) apart from "set to empty", because the destructor must unset the
  // first and set the second.
  auto guardar = [&](const char* nombre) {
    const char* v = std::getenv(nombre);
    entorno_previo_.emplace_back(nombre, v ? std::optional<std::string>(v) : std::nullopt);
  };
  for (const auto& [nombre, valor] : puestas) {
    // Saved before the change; the other way round, the destructor would restore the test value.
    guardar(nombre);
    ::setenv(nombre, valor.c_str(), 1);
  }
  for (const char* nombre : QUITADAS) {
    guardar(nombre);
    ::unsetenv(nombre);
  }
  // Runs last: git init has to see the replaced environment, and it takes the branch name main
  // from the .gitconfig written above.
  git({"init", "-q"});
}

RepoTemporal::~RepoTemporal() {
  // Undone from last to first, so a name recorded twice would end with its oldest value.
  for (auto it = entorno_previo_.rbegin(); it != entorno_previo_.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
  // With an error code a failed removal is ignored; an exception leaving a destructor would end
  // the process.
  std::error_code ec;
  if (!base_.empty()) std::filesystem::remove_all(base_, ec);
}

std::string RepoTemporal::git(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"git", "-C", raiz_.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = kerlo_f0::proceso::ejecutar(argv);
  if (!r) {
    ADD_FAILURE() << kerlo_f0::proceso::lista_argumentos(args) << ": " << r.error();
    return {};
  }
  // A non-zero exit is reported but does not stop the call: whatever git printed on standard
  // output is still returned.
  if (!r->estado.exito()) {
    ADD_FAILURE() << kerlo_f0::proceso::lista_argumentos(args) << " " << r->estado.descripcion() << ": "
                  << std::string(r->errores.begin(), r->errores.end());
  }
  std::string out(r->salida.begin(), r->salida.end());
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void RepoTemporal::escribir(std::string_view ruta, std::string_view contenido) {
  escribir_archivo(raiz_ / std::filesystem::path(std::string(ruta)), contenido);
}

void RepoTemporal::borrar(std::string_view ruta) { git({"rm", "-q", std::string(ruta)}); }

void RepoTemporal::mover(std::string_view de, std::string_view a) {
  const auto destino = raiz_ / std::filesystem::path(std::string(a));
  std::error_code ec;
  // git mv does not create missing parent directories of the destination.
  std::filesystem::create_directories(destino.parent_path(), ec);
  git({"mv", std::string(de), std::string(a)});
}

std::string RepoTemporal::commit_con_fecha(const std::vector<std::string>& args) {
  // The first commit gets 1700000000, the second 1700000100, the third 1700000200. The variables
  // stay set afterwards, so an annotated tag carries the date of the latest commit.
  const std::string fecha = fmt::format("{} +0000", FECHA_BASE + 100 * commits_);
  ++commits_;
  ::setenv("GIT_AUTHOR_DATE", fecha.c_str(), 1);
  ::setenv("GIT_COMMITTER_DATE", fecha.c_str(), 1);
  git(args);
  return sha("HEAD");
}

std::string RepoTemporal::commit(std::string_view mensaje) {
  git({"add", "-A"});
  return commit_con_fecha({"commit", "-q", "--allow-empty", "--no-verify", "--cleanup=verbatim",
                           "-m", std::string(mensaje)});
}

void RepoTemporal::tag(std::string_view nombre, std::optional<std::string_view> mensaje) {
  if (mensaje) {
    git({"tag", "-a", "-m", std::string(*mensaje), std::string(nombre)});
  } else {
    git({"tag", std::string(nombre)});
  }
}

void RepoTemporal::rama(std::string_view nombre) {
  git({"checkout", "-q", "-b", std::string(nombre)});
}

void RepoTemporal::cambiar(std::string_view nombre) {
  git({"checkout", "-q", std::string(nombre)});
}

std::string RepoTemporal::merge(std::string_view rama, std::string_view mensaje) {
  // Takes its date from the same counter as commit(), so a merge after two commits is number 2. A
  // conflict makes git exit non-zero and so fails the test.
  return commit_con_fecha({"merge", "-q", "--no-ff", "--no-edit", "--no-verify", "-m",
                           std::string(mensaje), std::string(rama)});
}

std::string RepoTemporal::sha(std::string_view revision) {
  // The ^{commit} suffix makes an annotated tag resolve to the commit it points at, not to the tag
  // object.
  return git({"rev-parse", "--verify", std::string(revision) + "^{commit}"});
}

}  // namespace pruebas
