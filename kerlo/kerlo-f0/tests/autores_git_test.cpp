// The last authors of many files from one walk of the history answer as one
// "git log -1" per file does: on a history with merges, renames, a mode
// change and a file changed on both sides of a merge, and on this
// repository's own history when the sources are a git checkout.
#include "extraer/autores_git.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "apoyo/dir_temporal.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/proceso.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer::git;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;

namespace {

using Respuestas = std::vector<AutorDelRecorrido>;
using Estado = AutorDelRecorrido::Estado;

// The commits that follow are made by this author.
void autor(const std::string& nombre) {
  ::setenv("GIT_AUTHOR_NAME", nombre.c_str(), 1);
  ::setenv("GIT_AUTHOR_EMAIL", fmt::format("{}@example.com", nombre).c_str(), 1);
}

std::vector<std::string> lineas(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

// Every path settled by the walk except those in `sueltas`, and each answer
// the one ultimo_autor_de gives for that path alone.
void igual_que_uno_por_uno(const GitCliente& git, const std::string& revision, const std::vector<std::string>& rutas,
                           const std::vector<std::string>& sueltas = {}) {
  std::vector<std::optional<std::string>> uno_por_uno;
  for (const auto& ruta : rutas) uno_por_uno.push_back(git.ultimo_autor_de(revision, ruta));
  const Respuestas r = autores_en_un_recorrido(git, revision, rutas);
  ASSERT_EQ(r.size(), rutas.size());
  for (size_t i = 0; i < rutas.size(); ++i) {
    const bool suelta = std::find(sueltas.begin(), sueltas.end(), rutas[i]) != sueltas.end();
    EXPECT_EQ(r[i].estado != Estado::Suelto, !suelta) << rutas[i] << " en " << revision;
    if (r[i].estado != Estado::Suelto) {
      EXPECT_EQ(r[i].respuesta(), uno_por_uno[i]) << rutas[i] << " en " << revision;
    }
  }
  // And through the client, the paths left over asked one by one.
  EXPECT_EQ(git.ultimos_autores_de(revision, rutas), uno_por_uno) << revision;
}

// A root, a side branch and a main line that both change files, merged; a
// rename, a mode change, a file removed and added again, a file changed
// by hand in a merge. Every commit has an author of its own.
struct Ramas {
  RepoTemporal repo;
  std::string m, evil, fin;
  GitCliente git;
  const std::vector<std::string> rutas = {
      "a.rs",        "b.rs",  "c.rs",       "d.rs", "e.rs",    "src/r.rs", "src/viejo.rs", "g.rs",
      "h.rs",        "x.rs",  "dir/f.rs",   "dir",  "no/esta.rs", "x[1].rs",  "x1.rs",  "src",
  };

  static std::string diez(const std::string& cambio_en_1, const std::string& cambio_en_9) {
    std::string s;
    for (int i = 0; i < 10; ++i) s += i == 1 ? cambio_en_1 + "\n" : i == 9 ? cambio_en_9 + "\n" : fmt::format("l{}\n", i);
    return s;
  }

  Ramas() {
    // A user's log.follow must not change the lookup one by one.
    repo.git({"config", "log.follow", "true"});
    autor("Raiz");
    for (const char* r : {"a.rs", "b.rs", "d.rs", "e.rs", "g.rs", "h.rs", "x.rs", "dir/f.rs", "x1.rs"})
      repo.escribir(r, fmt::format("// {}\n", r));
    repo.escribir("c.rs", diez("l1", "l9"));
    repo.escribir("src/viejo.rs", "fn viejo() {}\n");
    repo.commit("raíz");

    repo.rama("tema");
    autor("Lado1");
    repo.escribir("a.rs", "// a en el lado\n");
    repo.escribir("c.rs", diez("lado", "l9"));
    repo.escribir("d.rs", "// d igual en los dos\n");
    repo.commit("lado uno");
    autor("Lado2");
    repo.mover("src/viejo.rs", "src/r.rs");
    repo.commit("lado renombra");

    repo.cambiar("main");
    autor("Main1");
    repo.escribir("b.rs", "// b en main\n");
    repo.escribir("c.rs", diez("l1", "main"));
    repo.escribir("d.rs", "// d igual en los dos\n");
    repo.commit("main uno");
    autor("Main2");
    fs::permissions(repo.raiz() / "g.rs", fs::perms::owner_exec, fs::perm_options::add);
    repo.borrar("h.rs");
    repo.commit("main quita h y hace ejecutable g");
    autor("Une");
    m = repo.merge("tema", "une tema");

    repo.rama("otro");
    autor("Otro");
    repo.escribir("x.rs", "// x del otro\n");
    repo.commit("otro");
    repo.cambiar("main");
    autor("Main3");
    repo.escribir("h.rs", "// h vuelve\n");
    repo.escribir("x[1].rs", "// con corchetes\n");
    repo.commit("main devuelve h");
    // A merge that changes x.rs beyond what either side had.
    autor("Mano");
    repo.git({"merge", "-q", "--no-ff", "--no-commit", "otro"});
    repo.escribir("x.rs", "// x a mano en la unión\n");
    evil = repo.commit("une otro a mano");
    autor("Ultimo");
    repo.escribir("dir/f.rs", "// f al final\n");
    fin = repo.commit("último");
    git = GitCliente{repo.raiz_texto()};
  }
};

}  // namespace

TEST(AutoresEnUnRecorrido, IgualQueUnaConsultaPorArchivoConMergesYRenombres) {
  Ramas h;
  // The glob-like path is left to its own lookup, where git matches x1.rs too.
  for (const std::string& revision : {h.fin, h.evil, h.m, h.repo.sha(h.m + "^1"), h.repo.sha(h.m + "^2")})
    igual_que_uno_por_uno(h.git, revision, h.rutas, {"x[1].rs"});
  // The answers that a walk with all paths at once, or one that takes
  // renames or first parents only, would get wrong.
  // The answer of a path the walk settled.
  auto resuelta = [](const AutorDelRecorrido& a) {
    EXPECT_NE(a.estado, Estado::Suelto);
    return a.respuesta();
  };
  const Respuestas r = autores_en_un_recorrido(h.git, h.m, h.rutas);
  auto de = [&](std::string_view ruta) {
    const size_t i = std::find(h.rutas.begin(), h.rutas.end(), ruta) - h.rutas.begin();
    return resuelta(r.at(i));
  };
  EXPECT_EQ(de("a.rs"), "Lado1 <Lado1@example.com>");     // the merge takes it from its second parent
  EXPECT_EQ(de("b.rs"), "Main1 <Main1@example.com>");
  EXPECT_EQ(de("c.rs"), "Une <Une@example.com>");         // the merge differs from both parents
  EXPECT_EQ(de("d.rs"), "Main1 <Main1@example.com>");     // the same on both sides: the first parent
  EXPECT_EQ(de("e.rs"), "Raiz <Raiz@example.com>");
  EXPECT_EQ(de("src/r.rs"), "Lado2 <Lado2@example.com>");  // renames are not followed
  EXPECT_EQ(de("g.rs"), "Main2 <Main2@example.com>");     // a mode change counts
  EXPECT_EQ(de("h.rs"), "Main2 <Main2@example.com>");     // removed: the removal
  EXPECT_EQ(de("src"), "Lado2 <Lado2@example.com>");      // a folder: everything below it
  EXPECT_EQ(de("no/esta.rs"), std::nullopt);
  const Respuestas f = autores_en_un_recorrido(h.git, h.evil, h.rutas);
  EXPECT_EQ(resuelta(f.at(9)), "Mano <Mano@example.com>");  // x.rs, changed by hand in the merge
  EXPECT_EQ(resuelta(f.at(8)), "Main3 <Main3@example.com>");  // h.rs, back again
}

TEST(AutoresEnUnRecorrido, LoQueNoSeRecorre) {
  Ramas h;
  // The empty revision: none for every path, as the lookup answers without git.
  const Respuestas vacia = autores_en_un_recorrido(h.git, "", h.rutas);
  for (const auto& a : vacia) EXPECT_EQ(a, (AutorDelRecorrido{Estado::SinAutor, {}}));
  // Anything but a full id is left to the lookups, which read it as git does.
  for (const std::string& revision : {std::string("HEAD"), std::string("main~1"), h.fin.substr(0, 12)})
    for (const auto& a : autores_en_un_recorrido(h.git, revision, h.rutas)) EXPECT_EQ(a.estado, Estado::Suelto) << revision;
  // So are paths git would not take as written.
  const std::vector<std::string> raras = {"", "/a.rs", ":a.rs", "*.rs", "a?.rs", "./a.rs", "dir/../a.rs", "dir/",
                                          "dir//f.rs"};
  for (const auto& a : autores_en_un_recorrido(h.git, h.fin, raras)) EXPECT_EQ(a.estado, Estado::Suelto);
  std::vector<std::optional<std::string>> uno_por_uno;
  for (const auto& ruta : raras) uno_por_uno.push_back(h.git.ultimo_autor_de(h.fin, ruta));
  EXPECT_EQ(h.git.ultimos_autores_de(h.fin, raras), uno_por_uno);
}

TEST(AutoresEnUnRecorrido, DosProcesosParaTodos) {
  Ramas h;
  // git behind a wrapper that notes each run.
  pruebas::DirTemporal tmp{"kerlo-autores"};
  const auto real = proceso::ejecutar({"sh", "-c", "command -v git"});
  ASSERT_TRUE(real && real->estado.exito());
  std::string git_real(real->salida.begin(), real->salida.end());
  while (!git_real.empty() && git_real.back() == '\n') git_real.pop_back();
  {
    std::ofstream f(tmp.dir / "git");
    f << "#!/bin/sh\necho \"$1 $2 $3 $4 $5 $6 $7 $8 $9\" >> \"" << (tmp.dir / "corridas").string() << "\"\nexec "
      << git_real << " \"$@\"\n";
  }
  fs::permissions(tmp.dir / "git", fs::perms::owner_all);
  const std::string path_previo = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (tmp.dir.string() + ":" + path_previo).c_str(), 1);
  std::vector<std::string> rutas;
  for (int i = 0; i < 40; ++i) rutas.push_back(i % 2 == 0 ? "a.rs" : "c.rs");
  const auto autores = h.git.ultimos_autores_de(h.fin, rutas);
  ::setenv("PATH", path_previo.c_str(), 1);
  for (size_t i = 0; i < rutas.size(); ++i)
    EXPECT_EQ(autores[i], i % 2 == 0 ? "Lado1 <Lado1@example.com>" : "Une <Une@example.com>");
  EXPECT_EQ(lineas(pruebas::leer_archivo(tmp.dir / "corridas")).size(), 2u);
}

TEST(AutoresEnUnRecorrido, IgualQueUnaConsultaPorArchivoEnEsteRepositorio) {
  // The sources' own checkout, when they are one.
  const fs::path fuentes = fs::path(KERLO_TEST_DATA) / ".." / ".." / ".." / "..";
  const auto raiz = proceso::ejecutar({"git", "-C", fuentes.string(), "rev-parse", "--show-toplevel"});
  if (!raiz || !raiz->estado.exito()) GTEST_SKIP() << "las fuentes no son un repositorio git";
  std::string r(raiz->salida.begin(), raiz->salida.end());
  while (!r.empty() && r.back() == '\n') r.pop_back();
  const GitCliente git{r};
  auto salida = [&](const std::vector<std::string>& args) {
    auto x = git.git_ok(args);
    return x ? *x : std::string();
  };
  std::vector<std::string> revisiones = lineas(salida({"rev-list", "-n1", "HEAD"}));
  for (const auto& m : lineas(salida({"rev-list", "--merges", "-n1", "HEAD"}))) revisiones.push_back(m);
  if (revisiones.empty()) GTEST_SKIP() << "sin commits";
  for (const auto& revision : revisiones) {
    std::vector<std::string> rutas;
    const auto todas = lineas(salida({"ls-tree", "-r", "--name-only", revision}));
    // Every eighth file keeps the lookups one by one short.
    for (size_t i = 0; i < todas.size(); i += 8) rutas.push_back(todas[i]);
    std::vector<std::string> sueltas;
    for (const auto& ruta : rutas)
      if (ruta.find_first_of("*?[\\") != std::string::npos) sueltas.push_back(ruta);
    igual_que_uno_por_uno(git, revision, rutas, sueltas);
  }
}
