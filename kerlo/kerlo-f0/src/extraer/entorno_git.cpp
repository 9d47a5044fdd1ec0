#include "extraer/entorno_git.hpp"

#include <algorithm>
#include <array>
#include <string>

extern char** environ;

namespace kerlo_f0::extraer::git {

namespace {

// No git child may start a program that the judged repository chose: its
// .git/config, a worktree's config, or a file they include (include.path,
// includeIf) can name one. Settings given with -c win over every file, and
// git hands them on to the git processes it starts itself.
//
// Pinned here:
// - core.fsmonitor: a program git asks which files changed; diff-tree
//   starts it, and so do the scratch checkouts. Empty is "off" both for
//   the gits that take it as a boolean and for older ones that take a path.
// - core.hooksPath: hooks (.git/hooks or the path the repository sets);
//   the scratch checkouts of the batch tools run post-checkout and
//   reference-transaction. Nothing can live below /dev/null.
// - log.showSignature: show and log would run gpg.program,
//   gpg.openpgp.program, gpg.x509.program or gpg.ssh.program to verify a
//   signed commit.
// Shut in the environment (entorno_hijo): every transport. A partial clone
// fetches a missing object on its own (cat-file, grep, diff-tree), and a
// fetch runs what the repository names: a remote URL "ext::<command>",
// core.sshCommand, core.gitProxy, remote.<name>.uploadpack,
// credential.helper, core.askPass, and core.alternateRefsCommand once
// connected. GIT_ALLOW_PROTOCOL, unlike protocol.allow, overrides the
// repository's protocol.<name>.allow; empty, it allows none.
//
// Left to the commands, since the driver names are the repository's to
// choose: diff.external, diff.<driver>.command and diff.<driver>.textconv
// run only for porcelain patches; the engine's patches and searches come
// from diff-tree and grep, which say --no-ext-diff and --no-textconv too.
//
// Not reached, so not pinned:
// - filter.<driver>.clean, smudge and process: objects are read as stored
//   (cat-file without --filters, trees compared by diff-tree, grep at a
//   revision). Only the batch tools' scratch checkouts convert, and those
//   tools build the repository's code anyway: they are for trusted
//   repositories.
// - core.pager, pager.<command>: only for a terminal; a child's output is
//   always a pipe here.
// - core.editor, sequence.editor: only commands that edit a message or a
//   todo list (commit, rebase, tag), never issued.
// - uploadpack.packObjectsHook: git reads it only from the system, global
//   and command-line settings, never from a repository.
// - submodule.recurse: a checkout then goes into submodules, as git itself
//   with these same settings.
// - alias.<name>: git's own commands cannot be aliased.
const std::vector<std::string> AJUSTES_FIJOS = {
    "-c", "core.fsmonitor=",
    "-c", "core.hooksPath=/dev/null",
    "-c", "log.showSignature=false",
};

constexpr std::array<std::string_view, 24> NOMBRES = {
    // Which repository, index and objects are read.
    "GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY", "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_COMMON_DIR", "GIT_NAMESPACE", "GIT_IMPLICIT_WORK_TREE", "GIT_SHALLOW_FILE", "GIT_QUARANTINE_PATH",
    // History rewritten on the fly.
    "GIT_GRAFT_FILE", "GIT_REPLACE_REF_BASE", "GIT_NO_REPLACE_OBJECTS",
    // Configuration given by the environment instead of the repository's files.
    "GIT_CONFIG", "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT",
    // What diffs, pathspecs and logs print.
    "GIT_EXTERNAL_DIFF", "GIT_DIFF_OPTS", "GIT_LITERAL_PATHSPECS", "GIT_GLOB_PATHSPECS", "GIT_NOGLOB_PATHSPECS",
    "GIT_ICASE_PATHSPECS", "GIT_NOTES_REF", "GIT_ATTR_SOURCE",
};

// Families: GIT_CONFIG_KEY_<n> and GIT_CONFIG_VALUE_<n> go with
// GIT_CONFIG_COUNT; GIT_TRACE and its kin write into standard error.
constexpr std::array<std::string_view, 3> PREFIJOS = {"GIT_CONFIG_KEY_", "GIT_CONFIG_VALUE_", "GIT_TRACE"};

}  // namespace

std::vector<std::string> argv_git(std::optional<std::string_view> directorio, std::span<const std::string> args) {
  std::vector<std::string> argv = {"git"};
  argv.reserve(3 + AJUSTES_FIJOS.size() + args.size());
  if (directorio) {
    argv.emplace_back("-C");
    argv.emplace_back(*directorio);
  }
  argv.insert(argv.end(), AJUSTES_FIJOS.begin(), AJUSTES_FIJOS.end());
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

bool cambia_lo_que_lee(std::string_view nombre) {
  if (std::find(NOMBRES.begin(), NOMBRES.end(), nombre) != NOMBRES.end()) return true;
  return std::any_of(PREFIJOS.begin(), PREFIJOS.end(), [&](std::string_view p) { return nombre.starts_with(p); });
}

std::vector<proceso::CambioEntorno> entorno_hijo(std::vector<proceso::CambioEntorno> propios) {
  std::vector<proceso::CambioEntorno> cambios;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view v(*e);
    const std::string_view nombre = v.substr(0, v.find('='));
    if (cambia_lo_que_lee(nombre)) cambios.push_back({std::string(nombre), std::nullopt});
  }
  cambios.push_back({"GIT_ALLOW_PROTOCOL", std::string()});
  cambios.insert(cambios.end(), std::make_move_iterator(propios.begin()), std::make_move_iterator(propios.end()));
  return cambios;
}

}  // namespace kerlo_f0::extraer::git
