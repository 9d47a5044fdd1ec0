/*
 * Exercises a scratch worktree handle against real temporary repositories, and the checks on the
 * directory that holds it. The handle is made with nuevo, which clears whatever is at the path; en
 * then creates the worktree or moves it to a revision, and limpiar removes it along with its
 * registration. The tests look at both sides, the files on disk and git's own worktree list, and
 * several change the directory or PATH between calls to see that the handle copes.
 */
#include "kerlo_f0/extraer/arbol.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "apoyo/base_privada.hpp"
#include "apoyo/dir_temporal.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/proceso.hpp"

namespace fs = std::filesystem;
using kerlo_f0::extraer::arbol::ArbolScratch;
using pruebas::BasePrivada;
using pruebas::CambioEntorno;
using pruebas::CambioPath;
using pruebas::escribir_archivo;
using pruebas::leer_archivo;
using pruebas::RepoTemporal;
namespace arbol = kerlo_f0::extraer::arbol;

namespace {

// Two commits that differ in a.txt alone, "uno" in c1 and "dos" in c2, so reading that file tells
// which revision is checked out. The .gitignore gives the tests a kind of file that git status
// does not show.
struct Historia {
  RepoTemporal repo;
  std::string c1, c2;
  Historia() {
    repo.escribir("a.txt", "uno\n");
    repo.escribir(".gitignore", "*.o\n");
    c1 = repo.commit("primero");
    repo.escribir("a.txt", "dos\n");
    c2 = repo.commit("segundo");
  }
};

// lstat does not follow links, so a link counts as present even when its target is gone;
// fs::exists would report the target instead.
bool existe_sin_seguir(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

std::string worktrees(RepoTemporal& repo) { return repo.git({"worktree", "list", "--porcelain"}); }

}  // namespace

TEST(ArbolScratch, NuevoBorraUnDirectorioPlanoYEnCreaElWorktree) {
  Historia h;
  BasePrivada base;
  const auto dir = base.dir / "arbol";
  escribir_archivo(dir / "viejo.txt", "x");
  auto a = ArbolScratch::nuevo(h.repo.raiz(), dir);
  ASSERT_TRUE(a.has_value()) << a.error();
  // nuevo only clears the path; the directory appears with the first call to en.
  EXPECT_FALSE(existe_sin_seguir(dir));
  ASSERT_TRUE(a->en(h.c1).has_value());
  EXPECT_EQ(leer_archivo(dir / "a.txt"), "uno\n");
  ASSERT_TRUE(a->en(h.c2).has_value());
  EXPECT_EQ(leer_archivo(dir / "a.txt"), "dos\n");
  EXPECT_NE(worktrees(h.repo).find(dir.string()), std::string::npos);
}

TEST(ArbolScratch, EnDosVecesQuitaLoNoSeguidoYLoIgnorado) {
  Historia h;
  BasePrivada base;
  const auto dir = base.dir / "arbol";
  auto a = ArbolScratch::nuevo(h.repo.raiz(), dir).value();
  ASSERT_TRUE(a.en(h.c1).has_value());
  escribir_archivo(dir / "nuevo.txt", "x");
  // Ignored through *.o, and the only file in sub, so the folder has to go as well. A clean that
  // skips ignored files would leave both.
  escribir_archivo(dir / "sub/obj.o", "x");
  escribir_archivo(dir / "a.txt", "tocado\n");
  auto r = a.en(h.c1);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_FALSE(fs::exists(dir / "nuevo.txt"));
  EXPECT_FALSE(fs::exists(dir / "sub"));
  EXPECT_EQ(leer_archivo(dir / "a.txt"), "uno\n");
}

TEST(ArbolScratch, RevisionDesconocidaEnRutaNueva) {
  Historia h;
  BasePrivada base;
  const auto dir = base.dir / "arbol";
  auto a = ArbolScratch::nuevo(h.repo.raiz(), dir).value();
  auto r = a.en("no-existe");
  ASSERT_FALSE(r.has_value());
  // The whole message is pinned: the step, its argument list and git's own error without the final
  // line feed.
  EXPECT_EQ(r.error(), "git worktree add [\"worktree\", \"add\", \"--detach\", \"" + dir.string() +
                           "\", \"no-existe\"]: fatal: invalid reference: no-existe");
  EXPECT_FALSE(existe_sin_seguir(dir));

  // On a reused tree the error names the checkout, and the tree stays.
  ASSERT_TRUE(a.en(h.c1).has_value());
  r = a.en("no-existe");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with(
      "git checkout en árbol [\"checkout\", \"--detach\", \"--force\", \"no-existe\"]: "))
      << r.error();
  // The failed checkout must leave the earlier revision in place.
  EXPECT_EQ(leer_archivo(dir / "a.txt"), "uno\n");
}

TEST(ArbolScratch, RevisionQueParaceOpcionRechazada) {
  Historia h;
  BasePrivada base;
  auto a = ArbolScratch::nuevo(h.repo.raiz(), base.dir / "arbol").value();
  // Starts with a dash, so git would read it as an option. The expected error has no git step in
  // it, unlike the one for an unknown revision.
  auto r = a.en("--orphan=x");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "árbol scratch: revisión no válida: --orphan=x");
  EXPECT_FALSE(existe_sin_seguir(base.dir / "arbol"));
}

TEST(ArbolScratch, LimpiarSinDirectorioPodaElRegistro) {
  Historia h;
  BasePrivada base;
  const auto dir = base.dir / "arbol";
  auto a = ArbolScratch::nuevo(h.repo.raiz(), dir).value();
  // Nothing has been created yet: cleaning is a success, not an error.
  EXPECT_TRUE(a.limpiar().has_value());
  ASSERT_TRUE(a.en(h.c1).has_value());
  fs::remove_all(dir);  // deleted by hand: the registration is stale
  EXPECT_TRUE(a.limpiar().has_value());
  EXPECT_EQ(worktrees(h.repo).find(dir.string()), std::string::npos);
  // Works again after the pruning, on the same path and with the same handle.
  ASSERT_TRUE(a.en(h.c2).has_value());
  EXPECT_TRUE(a.limpiar().has_value());
  EXPECT_FALSE(existe_sin_seguir(dir));
  EXPECT_EQ(worktrees(h.repo).find(dir.string()), std::string::npos);
}

TEST(ArbolScratch, EnlaceAOtroRepositorioSeQuitaComoEnlace) {
  Historia h;
  BasePrivada base;
  const auto dir = base.dir / "arbol";
  // A second repository with work of its own that is not committed.
  const auto otro = h.repo.fuera() / "otro";
  fs::create_directories(otro);
  ASSERT_TRUE(kerlo_f0::proceso::ejecutar({"git", "-C", otro.string(), "init", "-q"}).value().estado.exito());
  escribir_archivo(otro / "mio.txt", "no es tuyo\n");

  // The link stands where the worktree should go. Removal must take the link itself and leave the
  // target's uncommitted file alone.
  fs::create_directory_symlink(otro, dir);
  auto a = ArbolScratch::nuevo(h.repo.raiz(), dir);
  ASSERT_TRUE(a.has_value()) << a.error();
  EXPECT_FALSE(existe_sin_seguir(dir));
  EXPECT_EQ(leer_archivo(otro / "mio.txt"), "no es tuyo\n");

  // Planted again after the handle was made: `en` also removes it as a link.
  fs::create_directory_symlink(otro, dir);
  auto r = a->en(h.c1);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_FALSE(fs::is_symlink(dir));
  EXPECT_EQ(leer_archivo(dir / "a.txt"), "uno\n");
  EXPECT_EQ(leer_archivo(otro / "mio.txt"), "no es tuyo\n");
  // Had the checkout written through the link, a.txt would have landed in the other repository.
  EXPECT_FALSE(fs::exists(otro / "a.txt"));
}

TEST(ArbolScratch, DirectorioDeOtroRepositorioNoSeReusa) {
  Historia h;
  BasePrivada base;
  const auto dir = base.dir / "arbol";
  auto a = ArbolScratch::nuevo(h.repo.raiz(), dir).value();
  // Made after nuevo, so en itself has to notice that this is a repository, but not a worktree of
  // h.repo. Its stray file must vanish and the path must appear in h.repo's worktree list.
  fs::create_directories(dir);
  ASSERT_TRUE(kerlo_f0::proceso::ejecutar({"git", "-C", dir.string(), "init", "-q"}).value().estado.exito());
  escribir_archivo(dir / "suelto.txt", "x");
  auto r = a.en(h.c1);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_FALSE(fs::exists(dir / "suelto.txt"));
  EXPECT_EQ(leer_archivo(dir / "a.txt"), "uno\n");
  EXPECT_NE(worktrees(h.repo).find(dir.string()), std::string::npos);
}

TEST(ArbolScratch, ProgramaDelArbolConPuntoEnPathNuncaCorre) {
  RepoTemporal repo;
  const auto marca = repo.fuera() / "corrio";
  // The repository tracks an executable called git, which leaves a mark if it ever runs. Checking
  // out c1 puts it in the scratch tree.
  repo.escribir("git", "#!/bin/sh\ntouch '" + marca.string() + "'\nexit 0\n");
  fs::permissions(repo.raiz() / "git", fs::perms::owner_all);
  repo.escribir("a.txt", "uno\n");
  const auto c1 = repo.commit("primero");
  BasePrivada base;
  const auto dir = base.dir / "arbol";
  const std::string path_previo = std::getenv("PATH");
  // "." and an empty entry both mean the current directory, and they come before the real PATH. A
  // search for git made from inside the tree would find the tracked script first.
  CambioPath path({".", "", path_previo});
  auto a = ArbolScratch::nuevo(repo.raiz(), dir).value();
  ASSERT_TRUE(a.en(c1).has_value());
  // Confirms that the script is in place, so the second en and limpiar really run with it there.
  ASSERT_TRUE(fs::exists(dir / "git"));
  ASSERT_TRUE(a.en(c1).has_value());
  ASSERT_TRUE(a.limpiar().has_value());
  EXPECT_FALSE(fs::exists(marca));
}

TEST(ArbolScratch, SinGit) {
  Historia h;
  BasePrivada base;
  const auto dir = base.dir / "arbol";
  // Made while git can still be found, so the failures below belong to en and not to nuevo.
  auto a = ArbolScratch::nuevo(h.repo.raiz(), dir).value();
  pruebas::DirTemporal vacio("kerlo-sin-git");
  {
    CambioPath path({vacio.dir.string()});
    auto r = a.en(h.c1);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "git worktree add: No such file or directory");
    EXPECT_EQ(ArbolScratch::git(dir, {"status"}, "git estado").error(),
              "git estado: No such file or directory");
  }
  ASSERT_TRUE(a.en(h.c1).has_value());
  {
    CambioPath path({vacio.dir.string()});
    // The tree exists now, so the step that fails is the checkout, where before it was worktree
    // add.
    EXPECT_EQ(a.en(h.c2).error(), "git checkout en árbol: No such file or directory");
    // With a worktree at the path, nuevo has to remove it first, and that is the step named in the
    // error.
    auto n = ArbolScratch::nuevo(h.repo.raiz(), dir);
    ASSERT_FALSE(n.has_value());
    EXPECT_EQ(n.error(), "git worktree remove: No such file or directory");
  }
  // The failures leave the handle usable once git is found again.
  EXPECT_TRUE(a.limpiar().has_value());
}

TEST(BaseScratch, BaseQueOtrosPuedenEscribirSeRechaza) {
  Historia h;
  BasePrivada base;
  struct Caso {
    const char* que;
    fs::perms permisos;
    bool vale;
  };
  // Write permission for others is what decides: group read and execute are accepted, group or
  // world write is refused.
  const Caso casos[] = {
      {"privada", fs::perms::owner_all, true},
      {"legible por el grupo", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, true},
      {"escribible por el grupo", fs::perms::owner_all | fs::perms::group_write, false},
      {"escribible por todos", fs::perms::owner_all | fs::perms::others_write, false},
  };
  for (const auto& c : casos) {
    fs::permissions(base.dir, c.permisos);
    auto a = ArbolScratch::nuevo(h.repo.raiz(), base.dir / "arbol");
    EXPECT_EQ(a.has_value(), c.vale) << c.que;
    if (!c.vale) {
      EXPECT_EQ(a.error(), "scratch: " + base.dir.string() + " se deja escribir por otros") << c.que;
    }
  }
  // Private again, so the link below is refused for being a link and not for its target's
  // permissions.
  fs::permissions(base.dir, fs::perms::owner_all);

  // A link as the base, and a base below a directory everyone may write.
  fs::create_directory_symlink(base.dir, h.repo.fuera() / "enlace");
  EXPECT_EQ(arbol::comprobar_base(h.repo.fuera() / "enlace").error(),
            "scratch: " + (h.repo.fuera() / "enlace").string() + " no es un directorio");
  const fs::path compartido = h.repo.fuera() / "compartido";
  fs::create_directories(compartido / "base");
  // The sticky bit does not excuse a world-writable parent. The base itself is private, and the
  // error names the parent, which shows that the check also looks above the base.
  fs::permissions(compartido, fs::perms::all | fs::perms::sticky_bit);
  fs::permissions(compartido / "base", fs::perms::owner_all);
  EXPECT_EQ(arbol::comprobar_base(compartido / "base").error(),
            "scratch: " + compartido.string() + " se deja escribir por otros");
}

TEST(BaseScratch, EnElDirectorioDeEstadoDelUsuario) {
  BasePrivada base;
  {
    CambioEntorno estado("XDG_STATE_HOME", (base.dir / "estado").string());
    auto b = arbol::base_scratch();
    ASSERT_TRUE(b.has_value()) << b.error();
    EXPECT_EQ(*b, base.dir / "estado/kerlo/scratch");
    // Both levels are checked, since the kerlo folder above scratch must be closed to others too.
    for (const auto& p : {base.dir / "estado/kerlo", base.dir / "estado/kerlo/scratch"})
      EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_all) << p;
    EXPECT_EQ(arbol::base_scratch().value(), *b);  // made once, then reused
  }
  {
    // With HOME and XDG_STATE_HOME both unset there is nowhere to derive the path from, and the
    // result is an error, not a fallback directory.
    CambioEntorno sin_casa("HOME", std::nullopt);
    CambioEntorno sin_estado("XDG_STATE_HOME", std::nullopt);
    EXPECT_EQ(arbol::base_scratch().error(), "scratch: no hay directorio de estado del usuario");
  }
}
