/*
 * Checks a git client and its object reader from two sides: against real temporary repositories,
 * with expected answers written by hand or taken from a second route through git, and against
 * shell scripts placed first on PATH under the name git, which fix the output, exit code and
 * timing or record what they receive. Calls that can fail mostly return std::expected, so a test
 * asserts has_value before it compares the value, or compares the error text. PATH and the working
 * directory are process-wide state that helpers change and put back, so tests that count or record
 * runs install their script after building the repository.
 */
#include "kerlo_f0/extraer/git.hpp"

#include <gtest/gtest.h>
#include <texto/utf8.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "apoyo/avisos.hpp"
#include "apoyo/dir_temporal.hpp"
#include "apoyo/repo_temporal.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer::git;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;

namespace {

// The languages to read, as bare extensions. The client turns them into the pathspecs "*.rs" and
// "*.py", in this order, and the exact command lines expected in LineasDeOrdenExactas depend on
// that order. Files such as notas.txt and LEEME.txt fall outside them and serve as things that
// must not be reported.
const std::vector<std::string> EXTS = {"rs", "py"};

// Runs f with the process's working directory at dir.
template <class F>
void en_directorio(const std::filesystem::path& dir, F f) {
  const auto antes = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  f();
  // A failed ASSERT inside f returns from the lambda alone, so control still reaches this line and
  // later tests start from the original directory.
  std::filesystem::current_path(antes);
}

// The first four lines are shared with PARCIAL_DESPUES so that git still pairs the moved file with
// its old path: 52 bytes in common out of the larger file's 78 is about 66%, above git's default
// rename threshold of 50%. The removed "-- nota" shows in a patch as "--- nota", and the added "++
// extra" as "+++ extra", which are shaped like file headers. Shortening the shared part could turn
// the rename into a deletion plus an addition.
const std::string PARCIAL_ANTES =
    "fn uno() {}\nfn dos() {}\nfn tres() {}\nfn cuatro() {}\n-- nota\nfn cinco() {}\n";
const std::string PARCIAL_DESPUES =
    "fn uno() {}\nfn dos() {}\nfn tres() {}\nfn cuatro() {}\nfn cinco() { 5 }\n++ extra\n";

// A root commit, then one change with every kind of file event, then a
// merge of a side branch, tagged.
struct Historia {
  RepoTemporal repo;
  // Commit ids in the order they are made: c0 is the root, c1 the commit with the file events,
  // lado the tip of branch "tema" and m the merge. The commit "main sigue" is not kept here; tests
  // reach it as main^1, the first parent of m.
  std::string c0, c1, lado, m;
  GitCliente git;

  Historia() {
    // With this set, git log and git show would check signatures and could print about them amid
    // the output being parsed. Setting it in the fixture means the expected answers hold only if
    // the client overrides it.
    repo.git({"config", "log.showSignature", "true"});
    repo.escribir("src/viejo.rs", "pub fn viejo() {}\n");
    repo.escribir("src/parcial.rs", PARCIAL_ANTES);
    repo.escribir("src/borrar.rs", "fn borrar() {}\n");
    repo.escribir("py/a.py", "def a():\n    pass\n");
    repo.escribir("LEEME.txt", "hola\n");
    c0 = repo.commit("raíz\n");

    repo.mover("src/viejo.rs", "src/nuevo.rs");
    repo.mover("src/parcial.rs", "src/parcial2.rs");
    // The content changes after the move, so this is a rename with edits, while src/viejo.rs and
    // py/a.py are moved untouched. Both sorts must land in the rename map, but only this one has
    // lines in the diff.
    repo.escribir("src/parcial2.rs", PARCIAL_DESPUES);
    repo.borrar("src/borrar.rs");
    // The second line holds nothing but blanks. It must be missing from the added lines of the
    // diff yet present in the blob, which is compared byte for byte.
    repo.escribir("src/my x.rs", "fn espacio() {}\n   \n");
    repo.escribir("src/café.rs", "fn cafe() {}\n");
    repo.mover("py/a.py", "py/b.py");
    repo.escribir("notas.txt", "no es fuente\n");
    // The message contains \x1e, the same byte the client uses to separate the fields it asks git
    // for, so splitting on each one would cut the message short. The literal is broken in two
    // because the "c" that follows is a hex digit and would be taken into the escape. The feeds at
    // the end are there to be trimmed, while the blank line before "cuerpo" has to stay.
    c1 = repo.commit("cambio\x1e" "con separador\n\ncuerpo\n\n\n");

    repo.rama("tema");
    repo.escribir("src/tema.rs", "fn tema() {}\n");
    lado = repo.commit("lado");
    // Back on main, one more commit is made before merging, so the two branches have truly
    // diverged and the merge has a first parent that differs from its branch point. That makes it
    // visible which parent a comparison is made against.
    repo.cambiar("main");
    repo.escribir("src/nuevo.rs", "pub fn viejo() {}\npub fn otra() {}\n");
    repo.commit("main sigue");
    m = repo.merge("tema", "une tema");
    repo.tag("v1", "versión uno");
    git = GitCliente{repo.raiz_texto()};
  }
};

}  // namespace

TEST(GitCliente, DetectarDentroYFuera) {
  RepoTemporal repo;
  repo.escribir("src/x.rs", "");
  // Starting in a subfolder shows that the answer is the top of the repository and not simply the
  // current directory.
  en_directorio(repo.raiz() / "src", [&] {
    auto g = GitCliente::detectar();
    ASSERT_TRUE(g.has_value()) << g.error();
    EXPECT_EQ(g->raiz_repo, repo.raiz_texto());
  });
  en_directorio(repo.fuera(), [&] {
    auto g = GitCliente::detectar();
    ASSERT_FALSE(g.has_value());
    // git's own text, unprefixed, with its line feed.
    EXPECT_TRUE(g.error().starts_with("fatal: not a git repository")) << g.error();
    EXPECT_TRUE(g.error().ends_with("\n")) << g.error();
  });
}

TEST(GitCliente, ArchivosDeLaRaizYDelCambio) {
  Historia h;
  auto raiz = h.git.archivos_fuente(h.c0, EXTS);
  ASSERT_TRUE(raiz.has_value()) << raiz.error();
  // A root commit has nothing to be compared with, so its files count as added: they are listed,
  // with no renames and no deletions. The list comes in byte order of the paths, and LEEME.txt is
  // left out by its extension.
  EXPECT_EQ(raiz->archivos, (std::vector<std::string>{"py/a.py", "src/borrar.rs",
                                                      "src/parcial.rs", "src/viejo.rs"}));
  EXPECT_TRUE(raiz->renombres.empty());
  EXPECT_TRUE(raiz->borrados.empty());

  auto a = h.git.archivos_fuente(h.c1, EXTS);
  ASSERT_TRUE(a.has_value()) << a.error();
  // The list holds the paths touched by the commit: a renamed file under its new name, and a
  // deleted file too. That is why src/borrar.rs appears both here and in borrados; the old names
  // of renamed files appear only as values of the rename map.
  EXPECT_EQ(a->archivos,
            (std::vector<std::string>{"py/b.py", "src/borrar.rs", "src/café.rs", "src/my x.rs",
                                      "src/nuevo.rs", "src/parcial2.rs"}));
  // Renames of every language read are kept, the Python one too.
  EXPECT_EQ(a->renombres, (MapaRenombres{{"src/nuevo.rs", "src/viejo.rs"},
                                         {"src/parcial2.rs", "src/parcial.rs"},
                                         {"py/b.py", "py/a.py"}}));
  EXPECT_EQ(a->borrados, (std::set<std::string>{"src/borrar.rs"}));
}

TEST(GitCliente, MergeContraSuPrimerPadre) {
  Historia h;
  auto a = h.git.archivos_fuente(h.m, EXTS);
  ASSERT_TRUE(a.has_value()) << a.error();
  // Compared with main^1, the merge brings in just the file from the side branch. The second line
  // of src/nuevo.rs came from "main sigue", which is that first parent, so seeing src/nuevo.rs
  // here would mean the comparison was made against the other parent.
  EXPECT_EQ(a->archivos, (std::vector<std::string>{"src/tema.rs"}));
  auto d = h.git.diff_lineas(h.m, EXTS);
  ASSERT_TRUE(d.has_value()) << d.error();
  ASSERT_EQ(d->size(), 1u);
  EXPECT_EQ(d->at("src/tema.rs").agregadas, (std::vector<std::string>{"fn tema() {}"}));
  auto b = h.git.blobs_pareja(h.m, a->archivos, a->renombres);
  ASSERT_TRUE(b.has_value()) << b.error();
  EXPECT_EQ(*b, (std::vector<BlobAntesDespues>{{"src/tema.rs", std::nullopt, "fn tema() {}\n"}}));
}

TEST(GitCliente, BlobsParejaDeRaizYCambio) {
  Historia h;
  auto raiz = h.git.archivos_fuente(h.c0, EXTS).value();
  auto b0 = h.git.blobs_pareja(h.c0, raiz.archivos, raiz.renombres);
  ASSERT_TRUE(b0.has_value()) << b0.error();
  ASSERT_EQ(b0->size(), 4u);
  for (const auto& b : *b0) {
    EXPECT_FALSE(b.antes.has_value()) << b.ruta;  // a root commit has no "before"
    EXPECT_TRUE(b.despues.has_value()) << b.ruta;
  }
  // Answers follow the order of the requested paths, so index 3 is src/viejo.rs, the last of the
  // four listed for the root commit.
  EXPECT_EQ((*b0)[3].despues, "pub fn viejo() {}\n");

  auto a = h.git.archivos_fuente(h.c1, EXTS).value();
  auto b1 = h.git.blobs_pareja(h.c1, a.archivos, a.renombres);
  ASSERT_TRUE(b1.has_value()) << b1.error();
  // Each entry is the path, the text before and the text after. For a renamed file the text before
  // is looked up in the parent under the old name given by the rename map: src/nuevo.rs does not
  // exist in c0, so its first text can only come from src/viejo.rs. A missing side is nullopt,
  // which is different from an empty file.
  const std::vector<BlobAntesDespues> esperado = {
      // A renamed Python file is read on both sides, as a Rust one.
      {"py/b.py", "def a():\n    pass\n", "def a():\n    pass\n"},
      {"src/borrar.rs", "fn borrar() {}\n", std::nullopt},
      {"src/café.rs", std::nullopt, "fn cafe() {}\n"},
      {"src/my x.rs", std::nullopt, "fn espacio() {}\n   \n"},
      {"src/nuevo.rs", "pub fn viejo() {}\n", "pub fn viejo() {}\n"},
      {"src/parcial2.rs", PARCIAL_ANTES, PARCIAL_DESPUES},
  };
  EXPECT_EQ(*b1, esperado);

  auto vacio = h.git.blobs_pareja(h.c1, {}, {});
  ASSERT_TRUE(vacio.has_value()) << vacio.error();
  EXPECT_TRUE(vacio->empty());
}

TEST(GitCliente, DiffLineasDelCambio) {
  Historia h;
  auto d = h.git.diff_lineas(h.c1, EXTS);
  ASSERT_TRUE(d.has_value()) << d.error();
  MapaDiff esperado;
  esperado["py/b.py"] = {};       // pure rename: an entry with empty lists
  esperado["src/nuevo.rs"] = {};  // pure rename
  esperado["src/borrar.rs"].quitadas = {"fn borrar() {}"};
  esperado["src/café.rs"].agregadas = {"fn cafe() {}"};
  esperado["src/my x.rs"].agregadas = {"fn espacio() {}"};  // the blank-only line is not kept
  // "-- nota" and "++ extra" look like file headers in the patch: not recorded.
  esperado["src/parcial2.rs"].quitadas = {"fn cinco() {}"};
  esperado["src/parcial2.rs"].agregadas = {"fn cinco() { 5 }"};
  EXPECT_EQ(*d, esperado);

  // With "py" alone as the extension list, the Rust files of the same commit disappear from the
  // map. The diff of a root commit gives whole files as added lines, and the leading blanks of "
  // pass" are kept: a line is dropped when it is blank, but not trimmed.
  auto raiz = h.git.diff_lineas(h.c0, std::vector<std::string>{"py"});
  ASSERT_TRUE(raiz.has_value()) << raiz.error();
  ASSERT_EQ(raiz->size(), 1u);
  EXPECT_EQ(raiz->at("py/a.py").agregadas, (std::vector<std::string>{"def a():", "    pass"}));
}

TEST(GitCliente, DiffLineasConBlancosSinCabecerasDeArchivo) {
  RepoTemporal repo;
  repo.escribir("d/my x.rs", "fn a() {}\n");
  repo.escribir("d/otro y.rs", "fn b() {}\n");
  repo.commit("uno");
  // A mode change has no ---/+++ lines: the path comes from the header.
  fs::permissions(repo.raiz() / "d/my x.rs", fs::perms::owner_exec, fs::perm_options::add);
  repo.borrar("d/otro y.rs");
  const std::string c = repo.commit("dos");
  GitCliente git{repo.raiz_texto()};
  auto d = git.diff_lineas(c, std::vector<std::string>{"rs"});
  ASSERT_TRUE(d.has_value()) << d.error();
  MapaDiff esperado;
  // The file whose mode changed still gets an entry, with both lists empty, in the same way as a
  // pure rename. Its name holds a blank, which git does not quote in the "diff --git" header, so
  // the header cannot simply be split at blanks to find the path.
  esperado["d/my x.rs"] = {};
  esperado["d/otro y.rs"].quitadas = {"fn b() {}"};
  EXPECT_EQ(*d, esperado);
}

TEST(GitCliente, Metadatos) {
  Historia h;
  auto m1 = h.git.metadatos(h.c1);
  ASSERT_TRUE(m1.has_value()) << m1.error();
  // The fields are the first parent, the author, the commit time in seconds and the message. The
  // message is whatever follows the third separator, so the \x1e within it survives, and its
  // trailing line feeds are gone.
  EXPECT_EQ(*m1, (Metadatos{h.c0, "Ana Prueba <ana@example.com>", 1700000100,
                            "cambio\x1e" "con separador\n\ncuerpo"}));
  auto m0 = h.git.metadatos(h.c0);
  ASSERT_TRUE(m0.has_value()) << m0.error();
  // A root commit is not an error: its parent is the empty string.
  EXPECT_EQ(*m0, (Metadatos{"", "Ana Prueba <ana@example.com>", 1700000000, "raíz"}));
  auto mm = h.git.metadatos(h.m);
  ASSERT_TRUE(mm.has_value()) << mm.error();
  // git prints both parents of a merge, separated by a blank; the client keeps the first, in line
  // with the first-parent comparison used for the files and the diff.
  EXPECT_EQ(mm->padre, h.repo.sha("main^1"));
  EXPECT_EQ(mm->mensaje, "une tema");
}

TEST(GitCliente, Resolve) {
  Historia h;
  struct Caso { const char* que; std::string revision; std::string esperado; };
  // The last commit on main is m, so main~2 steps from m to "main sigue" and from there to c1. The
  // message searches begin with ":/", where what follows is search text, so nothing can be
  // appended to the revision without changing what is looked for.
  const Caso casos[] = {
      {"branch", "main", h.m},
      {"annotated tag peels to its commit", "v1", h.m},
      {"full id", h.c1, h.c1},
      {"relative", "main~2", h.c1},
      {"message search", ":/con separador", h.c1},
      {"message search of a merge", ":/une tema", h.m},
  };
  for (const auto& c : casos) {
    auto r = h.git.resolve(c.revision);
    ASSERT_TRUE(r.has_value()) << c.que << ": " << r.error();
    EXPECT_EQ(*r, c.esperado) << c.que;
  }
  struct Fallo { const char* que; std::string revision; };
  const Fallo fallos[] = {
      {"range", h.c0 + ".." + h.c1},
      {"option-like", "-x"},
      {"absent", "no-existe"},
      {"message search without a match", ":/ningún mensaje dice esto"},
  };
  for (const auto& f : fallos) {
    auto r = h.git.resolve(f.revision);
    ASSERT_FALSE(r.has_value()) << f.que;
    // The error quotes the bare revision, without the "^{commit}" suffix that a successful lookup
    // appends. The four failures differ in nature but share git's one message, so the quoted
    // revision is what tells them apart. The option-like "-x" gets the same treatment because
    // --end-of-options comes before it.
    EXPECT_EQ(r.error(), "git [\"rev-parse\", \"--verify\", \"--end-of-options\", \"" + f.revision +
                             "\"]: fatal: Needed a single revision")
        << f.que;
  }
  // A tree resolves but peels to no commit: the error names the peeling step.
  const std::string arbol = h.repo.git({"rev-parse", h.c1 + "^{tree}"});
  auto t = h.git.resolve(arbol);
  ASSERT_FALSE(t.has_value());
  EXPECT_TRUE(t.error().starts_with("git [\"rev-parse\", \"--verify\", \"--end-of-options\", \"" + arbol +
                                    "^{commit}\"]: "))
      << t.error();
}

TEST(GitCliente, ContieneSimbolo) {
  struct Caso { std::string_view texto; bool menciona; };
  // A match needs a neighbour on neither side that is an ASCII letter, a digit or an underscore.
  // The "é" is not one of those, so "fooé" mentions foo while "foo1" and "_foo" do not. One failed
  // occurrence does not end the search: in "foobar foo" the second one counts, and in "afoo foob"
  // both fail.
  const Caso casos[] = {
      {"foo", true},          {"foo(", true},         {"x.foo", true},
      {"foo::bar", true},     {"(foo)", true},        {"let y = foo", true},
      {"fooé", true},         {"éfoo", true},         {"foobar", false},
      {"_foo", false},        {"foo_bar", false},     {"foo1", false},
      {"1foo", false},        {"foobar foo", true},   {"afoo foob", false},
  };
  for (const auto& c : casos) EXPECT_EQ(contiene_simbolo(c.texto, "foo"), c.menciona) << c.texto;
}

TEST(GitCliente, Callers) {
  RepoTemporal repo;
  repo.escribir("src/uso.rs",
                "foo(1)\nfoobar()\n_foo\nfoo1\nx.foo\nfoo::bar\nfooé\nsolo bar\nnada: foo\n");
  repo.escribir("src/otro.rs", "let a = bar;\n");
  const std::string c = repo.commit("uso");
  GitCliente git{repo.raiz_texto()};

  auto r = git.callers(c, std::vector<std::string>{"foo", "bar"});
  ASSERT_TRUE(r.has_value()) << r.error();
  const std::string u = c + ":src/uso.rs:";
  EXPECT_EQ(*r, (MapaCallers{
                    {"foo", {u + "1:foo(1)", u + "5:x.foo", u + "6:foo::bar", u + "7:fooé",
                             u + "9:nada: foo"}},
                    {"bar", {c + ":src/otro.rs:1:let a = bar;", u + "6:foo::bar", u + "8:solo bar"}},
                }));

  auto nada = git.callers(c, std::vector<std::string>{"ningunnombre"});  // grep exits 1
  ASSERT_TRUE(nada.has_value()) << nada.error();
  EXPECT_TRUE(nada->empty());

  // With no names to look for, the answer is empty before the revision matters: this one does not
  // exist and would be an error if git were asked about it.
  auto sin_nombres = git.callers("ni-siquiera-se-mira", {});
  ASSERT_TRUE(sin_nombres.has_value());
  EXPECT_TRUE(sin_nombres->empty());

  // A revision that does not exist is a failure, unlike a search without matches. The names are
  // quoted in the message, so a\"b is shown with its quote escaped, and git's own text follows in
  // full except for its last line feed.
  auto ausente = git.callers("no-existe", std::vector<std::string>{"foo", "a\"b"});
  ASSERT_FALSE(ausente.has_value());
  EXPECT_EQ(ausente.error(),
            "git grep [\"foo\", \"a\\\"b\"]@no-existe: fatal: ambiguous argument 'no-existe': "
            "unknown revision or path not in the working tree.\n"
            "Use '--' to separate paths from revisions, like this:\n"
            "'git <command> [<revision>...] -- [<file>...]'");
}

TEST(GitCliente, CatFileBatch) {
  RepoTemporal repo;
  // Ten megabytes with a line feed at offset 0 and at every 77th byte after it. The reader has to
  // take the number of bytes given in the header; stopping at a line feed would lose its place in
  // the stream, and the later, smaller answers would then be wrong.
  std::string grande(10 * 1000 * 1000, 'k');
  for (size_t i = 0; i < grande.size(); i += 77) grande[i] = '\n';
  repo.escribir("grande.txt", grande);
  repo.escribir("chico.txt", "chico\n");
  // The length is given because the text holds a NUL, which would end a plain C string after two
  // bytes. The \xFF cannot occur in UTF-8 and is there to be replaced on reading.
  repo.escribir("bin.dat", std::string("a\xFF\x00z", 4));
  const std::string c = repo.commit("objetos");
  GitCliente git{repo.raiz_texto()};

  auto cero = git.cat_file_batch({});
  ASSERT_TRUE(cero.has_value()) << cero.error();
  EXPECT_TRUE(cero->empty());

  // Hits and misses are interleaved on purpose: each answer must land at the index of its own
  // request, and a miss must not shift those after it. The bare commit id and the trailing ":" ask
  // for a commit and a tree, so the objects read are not just files.
  const std::vector<std::string> pedidos = {
      c + ":grande.txt", c + ":no existe con blancos.rs", c + ":chico.txt", c,
      c + ":", c + ":bin.dat", "dos\nlineas"};
  auto r = git.cat_file_batch(pedidos);
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_EQ(r->size(), pedidos.size());
  ASSERT_TRUE((*r)[0].has_value());
  EXPECT_EQ((*r)[0]->size(), grande.size());
  EXPECT_TRUE(*(*r)[0] == grande);
  EXPECT_FALSE((*r)[1].has_value());  // missing, though its name holds blanks
  EXPECT_EQ((*r)[2], "chico\n");       // still in step after 10 MB
  ASSERT_TRUE((*r)[3].has_value());
  EXPECT_TRUE((*r)[3]->starts_with("tree "));  // a commit object's raw text
  ASSERT_TRUE((*r)[4].has_value());             // the root tree: raw entries, lossy
  // A raw tree entry is the mode, a blank, the name and a NUL, here 6 + 1 + 9 + 1 = 17 bytes,
  // followed by the id in binary. The explicit length keeps the NUL in the search, and the binary
  // id is why the text needs repair to pass as UTF-8.
  EXPECT_NE((*r)[4]->find(std::string("100644 chico.txt\0", 17)), std::string::npos);
  EXPECT_TRUE(texto::utf8_valido(*(*r)[4]));
  // The one invalid byte becomes the three bytes of U+FFFD while the NUL is kept, so four bytes
  // read from git turn into six.
  EXPECT_EQ((*r)[5], std::string("a\xEF\xBF\xBD\x00z", 6));
  EXPECT_FALSE((*r)[6].has_value());  // missing, though its name spans two lines
}

TEST(GitCliente, CatFileBatchDeMuchosPedidosEnOrden) {
  RepoTemporal repo;
  repo.escribir("a.txt", "a\n");
  repo.escribir("dir/b.txt", "b\n");
  repo.commit("dos");
  GitCliente git{repo.raiz_texto()};
  // Far more request bytes than are ever written ahead of the answers.
  const std::string largo = "HEAD:" + std::string(3000, 'x');
  std::vector<std::string> pedidos;
  for (int i = 0; i < 1500; ++i) {
    pedidos.push_back("HEAD:a.txt");
    pedidos.push_back(i % 7 == 0 ? largo : "HEAD:no-esta");
    // Requests end in a NUL on the wire, so a name that contains one cannot be sent as it stands:
    // git would see two requests and the answers that follow would be off by one. It has to come
    // back as missing, in its own place.
    pedidos.push_back(std::string("HEAD:a\0b", 8));
    pedidos.push_back("HEAD:dir");
    pedidos.push_back("HEAD:dir/b.txt");
  }
  for (const bool solo_blobs : {false, true}) {
    auto r = git.cat_file_batch(pedidos, solo_blobs);
    ASSERT_TRUE(r.has_value()) << r.error();
    ASSERT_EQ(r->size(), pedidos.size());
    // The list was built in groups of five, so i is the start of a group and the offsets 0 to 4
    // are the file, the two missing names, the folder and the nested file. Checking 1500 groups
    // shows that the order holds to the end.
    for (size_t i = 0; i < pedidos.size(); i += 5) {
      ASSERT_EQ((*r)[i], "a\n") << i;
      ASSERT_FALSE((*r)[i + 1].has_value()) << i;
      ASSERT_FALSE((*r)[i + 2].has_value()) << i;
      // A tree is an answer of its own unless only blobs are asked for.
      ASSERT_EQ((*r)[i + 3].has_value(), !solo_blobs) << i;
      ASSERT_EQ((*r)[i + 4], "b\n") << i;
    }
  }
}

TEST(GitCliente, CatFileBatchFueraDeUnRepositorio) {
  RepoTemporal repo;
  GitCliente git{repo.fuera().string()};
  auto r = git.cat_file_batch(std::vector<std::string>{"HEAD"});
  ASSERT_FALSE(r.has_value());
  // git refuses to start there. When the request reaches the pipe before git
  // is gone, its output ends before any header; when git is already gone,
  // the request cannot be written. Which comes first is up to the scheduler.
  EXPECT_TRUE(r.error() == "cat-file header raro: \"\"" ||
              r.error() == "cat-file stdin flush: Broken pipe")
      << r.error();
  // With no request there is no header to wait for and nothing to write, so the exit code of git
  // is the one sign of failure. An empty batch therefore still starts git and judges how it ended.
  auto s = git.cat_file_batch({});
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error(), "git cat-file --batch falló (código 128)");
}

TEST(GitCliente, ConsultasDeLaHerramienta) {
  Historia h;
  // git merge-base answers through its exit code: 0 is yes, 1 is no, and other codes are errors.
  // The comparison is with the whole expected, so an error would not pass for false.
  EXPECT_EQ(h.git.es_ancestro(h.c0, h.c1), true);
  EXPECT_EQ(h.git.es_ancestro(h.c1, h.c0), false);
  auto e = h.git.es_ancestro("nope", h.c1);
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error(), "git merge-base --is-ancestor nope " + h.c1 + ": falló");

  EXPECT_EQ(h.git.blob_de(h.c1 + ":src/café.rs").value(), "fn cafe() {}\n");
  // A path that does not exist is a successful answer holding nullopt; value() would throw if it
  // had been reported as a failure.
  EXPECT_EQ(h.git.blob_de(h.c1 + ":no/esta.rs").value(), std::nullopt);

  EXPECT_EQ(h.git.revs_en(h.c0 + ".." + h.c1).value(), std::vector<std::string>{h.c1});
  // The commits carry fixed times from 1700000000 on, so the window in days has to be wide enough
  // to reach back to them from the present. The five are c0, c1, the side commit, "main sigue" and
  // the merge, oldest first.
  const auto todas = h.git.revs_desde(10000).value();
  ASSERT_EQ(todas.size(), 5u);
  EXPECT_EQ(todas.front(), h.c0);
  EXPECT_EQ(todas.back(), h.m);

  // The author lookup returns a plain optional: an empty revision, a path with no history and a
  // revision that does not exist give the same nullopt. Callers cannot tell a failed git from an
  // unknown author.
  EXPECT_EQ(h.git.ultimo_autor_de("", "src/tema.rs"), std::nullopt);
  EXPECT_EQ(h.git.ultimo_autor_de(h.m, "src/tema.rs"), "Ana Prueba <ana@example.com>");
  EXPECT_EQ(h.git.ultimo_autor_de(h.m, "no/esta.rs"), std::nullopt);
  EXPECT_EQ(h.git.ultimo_autor_de("no-existe", "src/tema.rs"), std::nullopt);
}

TEST(GitCliente, ErroresDeGitOk) {
  Historia h;
  // git_ok makes an unsuccessful exit an error, with the arguments quoted and git's message
  // trimmed. The plain git call below it hands back the exit state and the output bytes untouched,
  // line feed included. The answer "tag" also confirms that v1 is an annotated tag, as the peeling
  // cases need.
  auto r = h.git.git_ok({"cat-file", "-t", "no-existe"});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "git [\"cat-file\", \"-t\", \"no-existe\"]: fatal: Not a valid object name no-existe");
  auto t = h.git.git({"cat-file", "-t", "v1"});
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_TRUE(t->estado.exito());
  EXPECT_EQ(std::string(t->salida.begin(), t->salida.end()), "tag\n");
}

namespace {

// A stand-in "git" first on PATH, whose behaviour is a shell script body.
struct GitFalso {
  pruebas::DirTemporal tmp{"kerlo-gitfalso"};
  std::string path_previo;
  explicit GitFalso(const std::string& cuerpo) {
    const fs::path& dir = tmp.dir;
    {
      // The stream lives in a scope of its own so that the script is written out and closed before
      // it is run; Linux refuses to execute a file that is still open for writing.
      std::ofstream f(dir / "git");
      f << "#!/bin/sh\n" << cuerpo << "\n";
    }
    fs::permissions(dir / "git", fs::perms::owner_all);
    // The previous PATH is kept after the new directory, since the scripts themselves call dd,
    // cat, ls and others from it. The saved value is also what the destructor puts back, so nested
    // uses must end in reverse order, as scopes do.
    const char* v = std::getenv("PATH");
    path_previo = v ? v : "";
    ::setenv("PATH", (dir.string() + ":" + path_previo).c_str(), 1);
  }
  // The directory goes after PATH is restored (members outlive the body).
  ~GitFalso() { ::setenv("PATH", path_previo.c_str(), 1); }
};

}  // namespace

TEST(GitFalso, RespuestasRarasDeCatFile) {
  struct Caso { const char* que; std::string guion; std::string error; };
  // The scripts start with dd to take exactly two bytes, the request "x" and its NUL, so the
  // answer is not sent before the request has arrived. Most then drain their input with cat, which
  // keeps the client's writing end from breaking. In the last case the answer is well formed, and
  // the exit code of 3 is what turns the whole batch into an error.
  const Caso casos[] = {
      {"size that does not read", "dd bs=1 count=2 2>/dev/null >/dev/null; printf 'x blob zz\\n'; cat >/dev/null",
       "cat-file size raro en \"x blob zz\""},
      {"header of one word", "dd bs=1 count=2 2>/dev/null >/dev/null; printf 'uno\\t\\n'; cat >/dev/null",
       "cat-file header raro: \"uno\""},
      {"output ends before a header", "dd bs=1 count=2 2>/dev/null >/dev/null", "cat-file header raro: \"\""},
      {"content cut short", "dd bs=1 count=2 2>/dev/null >/dev/null; printf 'x blob 5\\nab'", "cat-file cuerpo: la salida terminó antes de tiempo"},
      {"no line feed after the content", "dd bs=1 count=2 2>/dev/null >/dev/null; printf 'x blob 2\\nab'",
       "cat-file newline: la salida terminó antes de tiempo"},
      {"failing exit", "dd bs=1 count=2 2>/dev/null >/dev/null; printf 'x blob +3\\nabc\\n'; cat >/dev/null; exit 3",
       "git cat-file --batch falló (código 3)"},
  };
  for (const auto& c : casos) {
    GitFalso falso(c.guion);
    GitCliente git{"/no/importa"};
    auto r = git.cat_file_batch(std::vector<std::string>{"x"});
    ASSERT_FALSE(r.has_value()) << c.que;
    EXPECT_EQ(r.error(), c.error) << c.que;
  }
  // The second request is "y z" plus its NUL, hence four bytes. Its answer has three words, like
  // the header of an object, and must still be read as missing because of how it ends. The size
  // "+3" is accepted as 3.
  GitFalso mas(
      "dd bs=1 count=2 2>/dev/null >/dev/null; printf 'x blob +3\\nabc\\n'; "
      "dd bs=1 count=4 2>/dev/null >/dev/null; printf 'y z missing\\n'; cat >/dev/null");
  GitCliente git{"/no/importa"};
  auto r = git.cat_file_batch(std::vector<std::string>{"x", "y z"});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, (std::vector<std::optional<std::string>>{"abc", std::nullopt}));
}

TEST(GitFalso, MetadatosConHoraIlegibleYDetectarSinUtf8) {
  {
    // \036 in octal is the \x1e separator. Of two parents the first is kept, the time "+9x" does
    // not read as a number and becomes 0 without failing the call, and the separator inside the
    // message stays part of it.
    GitFalso falso("printf 'p1 p2\\036A <a>\\036+9x\\036msg\\036resto\\n\\n'");
    GitCliente git{"/no/importa"};
    auto m = git.metadatos("c");
    ASSERT_TRUE(m.has_value()) << m.error();
    EXPECT_EQ(*m, (Metadatos{"p1", "A <a>", 0, "msg\x1eresto"}));
  }
  {
    // The byte \377 cannot be part of UTF-8. File contents are repaired with a replacement
    // character, but a root path altered like that would name another folder, so here it is an
    // error.
    GitFalso falso("printf '/r\\377\\n'");
    auto g = GitCliente::detectar();
    ASSERT_FALSE(g.has_value());
    EXPECT_EQ(g.error(), "git rev-parse: stdout no es utf8");
  }
  {
    // With two separators instead of three there is no message field, which gives an empty message
    // and not a failure. The time "+42" reads as 42.
    GitFalso falso("printf 'p\\036A\\036+42\\n'");
    GitCliente git{"/no/importa"};
    auto m = git.metadatos("c");
    ASSERT_TRUE(m.has_value()) << m.error();
    EXPECT_EQ(*m, (Metadatos{"p", "A", 42, ""}));
  }
}

TEST(GitFalso, GitQueNoArranca) {
  const char* v = std::getenv("PATH");
  const std::string previo = v ? v : "";
  ::setenv("PATH", "/kerlo/no/existe", 1);
  // The calls run and their results are stored while PATH is broken; the assertions come after it
  // is restored. An ASSERT placed in between could return early and leave the tests that follow
  // without git.
  GitCliente git{"/no/importa"};
  const auto r = git.resolve("HEAD");
  const auto d = GitCliente::detectar();
  const auto c = git.cat_file_batch({});
  const auto a = git.ultimo_autor_de("HEAD", "x.rs");
  ::setenv("PATH", previo.c_str(), 1);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "git: No such file or directory");
  ASSERT_FALSE(d.has_value());
  EXPECT_EQ(d.error(), "git rev-parse: No such file or directory");
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error(), "git cat-file --batch: No such file or directory");
  EXPECT_EQ(a, std::nullopt);
}

namespace {

// The arguments the stand-in git received, one list per run, each NUL-
// terminated argument followed by \1 after the run's last.
std::vector<std::vector<std::string>> argumentos_recibidos(const fs::path& archivo) {
  const std::string crudo = pruebas::leer_archivo(archivo);
  // There is one open list from the start, and each \1 closes it by opening the next, so an empty
  // one is left at the end and removed. For "a\0b\0\1" the lists are {a, b} and {}, and after
  // pop_back just {a, b}.
  std::vector<std::vector<std::string>> out(1);
  size_t ini = 0;
  // The separator set begins with a NUL, so its length of 2 must be given or it would be read as
  // empty. The continue for \1 still goes through the loop's step, which moves ini past the
  // separator.
  for (size_t p; (p = crudo.find_first_of(std::string_view("\0\1", 2), ini)) != std::string::npos; ini = p + 1) {
    if (crudo[p] == '\1') {
      out.emplace_back();
      continue;
    }
    out.back().push_back(crudo.substr(ini, p - ini));
  }
  out.pop_back();
  return out;
}

}  // namespace

TEST(GitFalso, LineasDeOrdenExactas) {
  // Records its arguments next to itself, answers nothing, succeeds.
  GitFalso falso("printf '%s\\0' \"$@\" >> \"$(dirname \"$0\")/args\"; printf '\\1' >> \"$(dirname \"$0\")/args\"; "
                  "cat >/dev/null");
  const fs::path args = falso.tmp.dir / "args";
  // The blank in the root shows that it is passed to git as one argument and not joined into a
  // command line.
  const std::string raiz = "/raiz con blanco";
  GitCliente git{raiz};
  // The settings every git child gets, then the client's own.
  const std::vector<std::string> fijos = {"-c", "core.fsmonitor=", "-c", "core.hooksPath=/dev/null",
                                          "-c", "log.showSignature=false"};
  std::vector<std::string> pre = {"-C", raiz};
  pre.insert(pre.end(), fijos.begin(), fijos.end());
  pre.insert(pre.end(), {"-c", "core.quotePath=false", "-c", "grep.column=false", "-c", "i18n.logOutputEncoding=UTF-8",
                         "-c", "advice.graftFileDeprecated=false", "-c", "core.warnAmbiguousRefs=false"});
  // detectar runs before there is a root, so it gets the common settings without -C or the
  // client's own. Of the cases below it is the one that uses this form; the rest go through
  // con_pre.
  auto con_fijos = [&](std::vector<std::string> resto) {
    std::vector<std::string> v = fijos;
    v.insert(v.end(), resto.begin(), resto.end());
    return v;
  };
  auto con_pre = [&](std::vector<std::string> resto) {
    std::vector<std::string> v = pre;
    v.insert(v.end(), resto.begin(), resto.end());
    return v;
  };
  struct Caso { const char* que; std::function<bool()> llamar; std::vector<std::vector<std::string>> esperado; };
  // Each case pairs a call with the complete argument lists of the processes it starts, so an
  // extra process fails the comparison as much as a changed flag. The calls must also succeed on
  // empty output and exit 0; the author case is negated because no output means no author. Paths
  // to leave out are expected in sorted order, although they are given here the other way round.
  const std::vector<Caso> casos = {
      {"detectar", [&] { return GitCliente::detectar().has_value(); },
       {con_fijos({"rev-parse", "--show-toplevel"})}},
      // Resolved and peeled by one process.
      {"resolve", [&] { return git.resolve("v1").has_value(); },
       {con_pre({"rev-parse", "--verify", "--end-of-options", "v1^{commit}"})}},
      // A message search would take the suffix in: the second step peels
      // what the first printed (nothing here).
      {"resolve of a message search", [&] { return git.resolve(":/v1").has_value(); },
       {con_pre({"rev-parse", "--verify", "--end-of-options", ":/v1"}),
        con_pre({"rev-parse", "--verify", "--end-of-options", "^{commit}"})}},
      // No parent shown: the commit's object says whether it names one.
      {"metadatos", [&] { return git.metadatos("c1").has_value(); },
       {con_pre({"show", "-s", "--no-show-signature", "--encoding=UTF-8", "--format=%P%x1e%an <%ae>%x1e%ct%x1e%B",
                 "c1"}),
        con_pre({"cat-file", "commit", "c1"})}},
      // Only the paths of the extension list are compared.
      {"archivos_fuente", [&] { return git.archivos_fuente("c1", EXTS).has_value(); },
       {con_pre({"diff-tree", "-z", "--no-commit-id", "--name-status", "-M", "-r", "--root",
                 "--diff-merges=first-parent", "c1", "--", "*.rs", "*.py"})}},
      {"cat_file_batch", [&] { return git.cat_file_batch({}).has_value(); },
       {con_pre({"cat-file", "--batch", "-z"})}},
      {"blobs_pareja", [&] { return git.blobs_pareja("c1", {}, {}).has_value(); },
       {con_pre({"cat-file", "--batch", "-z"})}},
      {"diff_lineas", [&] { return git.diff_lineas("c1", EXTS).has_value(); },
       {con_pre({"diff-tree", "--no-commit-id", "-p", "-r", "-M", "--no-color", "--text", "--no-ext-diff",
                 "--no-textconv", "--root", "--diff-merges=first-parent", "c1", "--", "*.rs", "*.py"})}},
      // Left out by their exact names, whatever they hold.
      {"diff_lineas leaving paths out",
       [&] { return git.diff_lineas("c1", EXTS, {"d/b.rs", "a*[x].rs"}).has_value(); },
       {con_pre({"diff-tree", "--no-commit-id", "-p", "-r", "-M", "--no-color", "--text", "--no-ext-diff",
                 "--no-textconv", "--root", "--diff-merges=first-parent", "c1", "--", "*.rs", "*.py",
                 ":(exclude,literal)a*[x].rs", ":(exclude,literal)d/b.rs"})}},
      {"callers",
       [&] { return git.callers("r1", std::vector<std::string>{"foo", "b c"}).has_value(); },
       {con_pre({"grep", "--no-color", "--text", "--no-textconv", "-z", "-F", "-n", "--threads=1", "-e", "foo", "-e",
                 "b c", "r1"})}},
      {"callers in the sources",
       [&] { return git.callers("r1", std::vector<std::string>{"foo"}, EXTS).has_value(); },
       {con_pre({"grep", "--no-color", "--text", "--no-textconv", "-z", "-F", "-n", "--threads=1", "-e", "foo", "r1",
                 "--", "*.rs", "*.py"})}},
      {"ultimo_autor_de", [&] { return !git.ultimo_autor_de("r1", "d/my x.rs").has_value(); },
       {con_pre({"log", "-1", "--no-show-signature", "--no-follow", "--encoding=UTF-8", "--format=%an <%ae>", "r1",
                 "--", "d/my x.rs"})}},
      {"revs_desde", [&] { return git.revs_desde(30).has_value(); },
       {con_pre({"rev-list", "--reverse", "--since=30 days ago", "HEAD"})}},
      {"revs_en", [&] { return git.revs_en("a..b").has_value(); },
       {con_pre({"rev-list", "--reverse", "--end-of-options", "a..b"})}},
      {"es_ancestro", [&] { return git.es_ancestro("a", "b").has_value(); },
       {con_pre({"merge-base", "--is-ancestor", "--end-of-options", "a", "b"})}},
      {"blob_de", [&] { return git.blob_de("c1:x.rs").has_value(); },
       {con_pre({"cat-file", "blob", "c1:x.rs"})}},
  };
  for (const auto& c : casos) {
    // The script appends to its record, so the file is removed before each case or the runs of the
    // previous one would be counted too.
    fs::remove(args);
    EXPECT_TRUE(c.llamar()) << c.que;
    EXPECT_EQ(argumentos_recibidos(args), c.esperado) << c.que;
  }
}

TEST(GitFalso, ResolveEnUnSoloProcesoDondeElSufijoPelaTodo) {
  // Counts its runs next to itself and answers one id.
  GitFalso falso("echo >> \"$(dirname \"$0\")/corridas\"; printf 'id\\n'");
  const fs::path corridas = falso.tmp.dir / "corridas";
  GitCliente git{"/no/importa"};
  struct Caso { const char* revision; size_t procesos; };
  const Caso casos[] = {
      {"v1", 1}, {"main~2", 1}, {"HEAD@{1}", 1}, {"v1^{}", 1},
      {":/texto", 2},       // the suffix would join the search
      {"c1:src/a.rs", 2},   // ... or the path
      {"HEAD^{/abierto", 2},  // ... or an open "{"
      {"HEAD}{", 2},
  };
  // The script writes one line feed per run, so counting them gives the number of processes. It
  // answers "id" whatever it is asked, and both the one-step and the two-step route must return
  // that, trimmed.
  for (const auto& c : casos) {
    fs::remove(corridas);
    EXPECT_EQ(git.resolve(c.revision).value(), "id") << c.revision;
    const std::string r = pruebas::leer_archivo(corridas);
    EXPECT_EQ(static_cast<size_t>(std::count(r.begin(), r.end(), '\n')), c.procesos) << c.revision;
  }
}

TEST(GitFalso, LosUltimosAutoresCorrenALaVez) {
  // Each lookup takes 200 ms; a path named "sin/autor.rs" has no author.
  GitFalso falso("sleep 0.2; for a; do r=\"$a\"; done; [ \"$r\" = sin/autor.rs ] || printf 'Autor de %s <a@x>\\n' \"$r\"");
  // The loop in the script ends with its last argument in r, and the last argument of an author
  // lookup is the path. Each answer thus names the path it was asked for, which makes a result in
  // the wrong slot visible.
  GitCliente git{"/no/importa"};
  std::vector<std::string> rutas;
  std::vector<std::optional<std::string>> esperado;
  for (int i = 0; i < 10; ++i) {
    rutas.push_back(i == 6 ? "sin/autor.rs" : fmt::format("src/a{}.rs", i));
    esperado.push_back(i == 6 ? std::nullopt : std::optional<std::string>(fmt::format("Autor de src/a{}.rs <a@x>", i)));
  }
  const auto t0 = std::chrono::steady_clock::now();
  const auto autores = git.ultimos_autores_de("r1", rutas);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // The lookups may finish in any order, but the results must line up with the paths, including
  // the nullopt at index 6.
  EXPECT_EQ(autores, esperado);
  // One after another the ten would take 2 s.
  EXPECT_LT(ms, 1500);
  // An empty revision still gives one entry per path, each nullopt, so callers can index the
  // result by the same position.
  EXPECT_EQ(git.ultimos_autores_de("", rutas), std::vector<std::optional<std::string>>(10));
  EXPECT_TRUE(git.ultimos_autores_de("r1", {}).empty());
}

TEST(GitFalso, LosUltimosAutoresNoPasanDelTope) {
  // Each run notes how many runs are under way when it has started.
  GitFalso falso(
      "d=\"$(dirname \"$0\")\"; mkdir -p \"$d/en_curso\"; touch \"$d/en_curso/$$\"; sleep 0.2; "
      "ls \"$d/en_curso\" | wc -l >> \"$d/vistos\"; rm \"$d/en_curso/$$\"; echo autor");
  GitCliente git{"/no/importa"};
  // Six lookups with a limit of three. A run leaves a file named after its process id in a shared
  // folder, sleeps, counts the files there and removes its own, so the number it notes is how many
  // runs overlapped with it.
  const std::vector<std::string> rutas(6, "x.rs");
  const auto autores = git.ultimos_autores_de("r1", rutas, 3);
  EXPECT_EQ(autores, std::vector<std::optional<std::string>>(6, "autor"));
  size_t mayor = 0;
  std::istringstream vistos(pruebas::leer_archivo(falso.tmp.dir / "vistos"));
  for (std::string l; std::getline(vistos, l);) mayor = std::max<size_t>(mayor, std::stoul(l));
  EXPECT_LE(mayor, 3u);
  // The upper bound is the rule being checked. This lower one shows that the runs do overlap;
  // asking for exactly three would depend on how the processes happen to be scheduled.
  EXPECT_GE(mayor, 2u);
}

TEST(GitFalso, EstadosYSalidasDeLasConsultas) {
  {
    // Only whole 40-hex ids count, after trimming, in output order.
    const std::string a(40, 'a'), b = "0123456789ABCDEF0123456789abcdef01234567";
    // Five lines are printed: a with blanks around it counts, its first 12 characters are too
    // short, "-" plus a is not hex throughout, b counts in mixed case once its carriage return is
    // trimmed, and a plus "0" has 41 digits. The result is a, then b.
    GitFalso falso("printf '  " + a + " \\n" + a.substr(0, 12) + "\\n-" + a + "\\n" + b +
                   "\\r\\n" + a + "0\\n'");
    GitCliente git{"/no/importa"};
    EXPECT_EQ(git.revs_en("x..y").value(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(git.revs_desde(1).value(), (std::vector<std::string>{a, b}));
  }
  {
    GitFalso falso("printf ' uy \\n' >&2; exit 2");
    // One failing git, seen through each query: most put the trimmed complaint "uy" after a
    // description of the command, es_ancestro says just that it failed, and the author lookup
    // gives nullopt. Exit code 2 is an error for the search, whereas 1 would have meant no
    // matches.
    GitCliente git{"/no/importa"};
    auto b = git.blob_de("c:x.rs");
    ASSERT_FALSE(b.has_value());
    EXPECT_EQ(b.error(), "git cat-file blob c:x.rs: uy");
    auto e = git.es_ancestro("a", "b");
    ASSERT_FALSE(e.has_value());
    EXPECT_EQ(e.error(), "git merge-base --is-ancestor a b: falló");
    auto r = git.revs_en("a..b");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "git [\"rev-list\", \"--reverse\", \"--end-of-options\", \"a..b\"]: uy");
    auto c = git.callers("r", std::vector<std::string>{"f"});
    ASSERT_FALSE(c.has_value());
    EXPECT_EQ(c.error(), "git grep [\"f\"]@r: uy");
    EXPECT_EQ(git.ultimo_autor_de("r", "x.rs"), std::nullopt);
  }
  {
    // Not trimmed: the object's text exactly.
    GitFalso falso("printf '  dos\\n\\n'");
    GitCliente git{"/no/importa"};
    EXPECT_EQ(git.blob_de("c:x.rs").value(), "  dos\n\n");
    // The same output read by calls that expect a single value is trimmed: surrounding blanks and
    // line feeds are no part of an author or an id.
    EXPECT_EQ(git.ultimo_autor_de("r", "x.rs"), "dos");
    EXPECT_EQ(git.resolve("r").value(), "dos");
  }
}

TEST(GitCliente, LoQueNoCuenta) {
  RepoTemporal repo;
  repo.escribir("notas.txt", "nota\n");
  // A NUL makes git treat a file as binary, and grep would then report that it matches without
  // showing the line. The explicit length keeps the NUL in the content.
  repo.escribir("bin.rs", std::string("foo\0bin\n", 8));
  repo.commit("uno");
  repo.borrar("notas.txt");
  repo.escribir("q\"u.rs", "fn foo() {}\n");  // git quotes it in a patch even with core.quotePath off
  const std::string c = repo.commit("dos");
  GitCliente git{repo.raiz_texto()};

  // A deleted path that matches no extension adds nothing, not even to
  // borrados; a name git would quote comes as it is.
  auto a = git.archivos_fuente(c, EXTS);
  ASSERT_TRUE(a.has_value()) << a.error();
  EXPECT_EQ(a.value(), (ArchivosFuente{{"q\"u.rs"}, {}, {}}));
  auto d = git.diff_lineas(c, EXTS);
  ASSERT_TRUE(d.has_value()) << d.error();
  MapaDiff esperado;
  esperado["q\"u.rs"].agregadas = {"fn foo() {}"};
  EXPECT_EQ(*d, esperado);

  // A source file with a NUL byte is still searched as text; the path of
  // each line comes unquoted.
  auto r = git.callers(c, std::vector<std::string>{"foo"});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, (MapaCallers{{"foo", {c + ":bin.rs:1:" + std::string("foo\0bin", 7), c + ":q\"u.rs:1:fn foo() {}"}}}));
}

// The root is git's output less its line feed: a folder "tw " beside a
// repository "tw" is its own repository.
TEST(GitCliente, DetectarEnUnaCarpetaConBlancoAlFinal) {
  RepoTemporal repo;
  // Both folders are made into repositories so that a trimmed answer would not fail by itself:
  // ".../tw" exists and is valid, and the client would go on to read the wrong one.
  for (const char* nombre : {"tw", "tw "}) {
    const fs::path dir = repo.fuera() / nombre;
    fs::create_directories(dir / "src");
    auto r = proceso::ejecutar({"git", "-C", dir.string(), "init", "-q"});
    ASSERT_TRUE(r.has_value() && r->estado.exito());
  }
  en_directorio(repo.fuera() / "tw " / "src", [&] {
    auto g = GitCliente::detectar();
    ASSERT_TRUE(g.has_value()) << g.error();
    EXPECT_EQ(g->raiz_repo, (repo.fuera() / "tw ").string());
  });
}

// .gitattributes cannot make a source file binary: its lines and its
// callers read as they do without the attribute.
TEST(GitCliente, AtributosQueVuelvenBinarioNoCallanUnFuente) {
  // The empty entry is the baseline; the others switch off text diffs for *.rs in different ways,
  // after which git would by default report that binary files differ instead of giving lines. The
  // expected values are the same for the four.
  const char* atributos[] = {"", "*.rs -diff\n", "*.rs binary\n", "*.rs -text -diff\n"};
  for (const char* a : atributos) {
    RepoTemporal repo;
    repo.escribir(".gitattributes", a);
    repo.escribir("src/a.rs", "pub fn quita() {}\npub fn queda() {}\n");
    repo.escribir("src/b.rs", "fn main() { quita(); }\n");
    const std::string c1 = repo.commit("uno");
    repo.escribir("src/a.rs", "pub fn queda() {}\n");
    const std::string c2 = repo.commit("dos");
    GitCliente git{repo.raiz_texto()};
    auto d = git.diff_lineas(c2, EXTS);
    ASSERT_TRUE(d.has_value()) << d.error();
    MapaDiff esperado;
    esperado["src/a.rs"].quitadas = {"pub fn quita() {}"};
    EXPECT_EQ(*d, esperado) << a;
    // The search is made at c1, where the definition is still there; at c2 src/a.rs no longer
    // mentions the name and just the call in src/b.rs would be found.
    auto r = git.callers(c1, std::vector<std::string>{"quita"});
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, (MapaCallers{{"quita", {c1 + ":src/a.rs:1:pub fn quita() {}", c1 + ":src/b.rs:1:fn main() { quita(); }"}}}))
        << a;
  }
}

// Names git would quote come byte for byte in every answer; a name with a
// ":" cannot be carried in a caller line and is reported, not miscounted.
TEST(GitCliente, NombresQueGitCitaria) {
  RepoTemporal repo;
  // The names are listed in byte order because the client's lists are compared with them as they
  // stand. "lat\xE9.rs" is not valid UTF-8, and it must come back with that byte unchanged:
  // contents are repaired on reading, paths are not.
  const std::vector<std::string> raros = {"back\\slash.rs", std::string("lat\xE9.rs"), "line\nfeed.rs",
                                          "tab\there.rs", "we\"ird.rs"};
  for (const auto& r : raros) repo.escribir("d/" + r, "pub fn f() {}\nfn g() { f(); }\n");
  // The answer of a search is text of the form "commit:path:line:text", so a colon in the path
  // would leave its end unclear. The file is not touched by the second commit and therefore
  // matters to the search alone.
  repo.escribir("d/a:b.rs", "fn h() { f(); }\n");
  const std::string c1 = repo.commit("uno");
  for (const auto& r : raros) repo.borrar("d/" + r);
  const std::string c2 = repo.commit("dos");
  GitCliente git{repo.raiz_texto()};

  auto a = git.archivos_fuente(c2, EXTS);
  ASSERT_TRUE(a.has_value()) << a.error();
  std::vector<std::string> rutas;
  for (const auto& r : raros) rutas.push_back("d/" + r);
  EXPECT_EQ(a->archivos, rutas);
  EXPECT_EQ(a->borrados, std::set<std::string>(rutas.begin(), rutas.end()));

  auto b = git.blobs_pareja(c2, a->archivos, a->renombres);
  ASSERT_TRUE(b.has_value()) << b.error();
  ASSERT_EQ(b->size(), rutas.size());
  for (size_t i = 0; i < rutas.size(); ++i) {
    EXPECT_EQ((*b)[i], (BlobAntesDespues{rutas[i], "pub fn f() {}\nfn g() { f(); }\n", std::nullopt})) << rutas[i];
  }

  auto d = git.diff_lineas(c2, EXTS);
  ASSERT_TRUE(d.has_value()) << d.error();
  MapaDiff esperado;
  for (const auto& r : rutas) esperado[r].quitadas = {"pub fn f() {}", "fn g() { f(); }"};
  EXPECT_EQ(*d, esperado);

  // Declared outside so that the lambda can fill it in: avisos_de returns the notices given while
  // it ran, and the search result has to be carried out separately.
  std::expected<MapaCallers, std::string> c;
  const auto avisos = pruebas::avisos_de([&] { c = git.callers(c1, std::vector<std::string>{"f"}); });
  ASSERT_TRUE(c.has_value()) << c.error();
  std::vector<std::string> lineas;
  for (const auto& r : rutas) {
    lineas.push_back(c1 + ":" + r + ":1:pub fn f() {}");
    lineas.push_back(c1 + ":" + r + ":2:fn g() { f(); }");
  }
  // The call in d/a:b.rs matches the search but is absent from the result; the notice compared
  // next is what tells the user about the omission, so both checks are needed.
  EXPECT_EQ(*c, (MapaCallers{{"f", lineas}}));
  EXPECT_EQ(avisos, std::vector<std::string>{
                        "kerlo: \"d/a:b.rs\" tiene «:» en el nombre — sus líneas de caller no se pueden llevar y no cuentan"});
}

// A rename to a path that is not read is the deletion of the old path; one
// from such a path is an addition.
TEST(GitCliente, RenombresHaciaYDesdeRutasQueNoSeLeen) {
  RepoTemporal repo;
  repo.escribir("src/util.rs", "pub fn f() {}\n");
  repo.escribir("src/notas.txt", "pub fn g() {}\n");
  repo.commit("uno");
  repo.mover("src/util.rs", "src/util.txt");
  repo.mover("src/notas.txt", "src/notas.rs");
  const std::string c = repo.commit("dos");
  GitCliente git{repo.raiz_texto()};
  auto a = git.archivos_fuente(c, EXTS);
  ASSERT_TRUE(a.has_value()) << a.error();
  // The fields are the touched paths, the renames and the deletions. src/util.rs counts as deleted
  // because its new name is outside the languages read, and src/notas.rs is merely listed, with no
  // old path to look up for its text before.
  EXPECT_EQ(*a, (ArchivosFuente{{"src/notas.rs", "src/util.rs"}, {}, {"src/util.rs"}}));
  auto b = git.blobs_pareja(c, a->archivos, a->renombres);
  ASSERT_TRUE(b.has_value()) << b.error();
  EXPECT_EQ(*b, (std::vector<BlobAntesDespues>{{"src/notas.rs", std::nullopt, "pub fn g() {}\n"},
                                               {"src/util.rs", "pub fn f() {}\n", std::nullopt}}));
}

// Settings in the user's git configuration that change git's output do not
// change what the client reads.
TEST(GitCliente, AjustesDelUsuarioNoCambianLoLeido) {
  RepoTemporal repo;
  ::setenv("GIT_AUTHOR_NAME", "José Núñez", 1);  // restored with the repository's environment
  repo.escribir("src/a.rs", "pub fn quita() {}\n// quita se va\npub fn queda() {}\n");
  repo.escribir("src/b.rs", "fn main() {\n\n    quita();\n}\n");
  repo.escribir("src/viejo.rs", "pub fn v() {}\n");
  repo.escribir("src/my x.rs", "pub fn e() {}\n");
  const std::string c1 = repo.commit("uno");
  repo.escribir("src/a.rs", "// quita se fue\npub fn queda() {}\n");
  repo.escribir("src/my x.rs", "pub fn e() { 1 }\n");
  repo.mover("src/viejo.rs", "src/nuevo.rs");
  const std::string c2 = repo.commit("señal: quita «quita»\n\ncuerpo\n");
  // Gives notes.displayRef, one of the settings tried below, a note on the commit that metadatos
  // reads.
  repo.git({"notes", "add", "-m", "una nota", c2});
  GitCliente git{repo.raiz_texto()};

  struct Lectura {
    std::string resuelto;
    Metadatos meta;
    ArchivosFuente archivos;
    std::vector<BlobAntesDespues> blobs;
    MapaDiff diff;
    MapaCallers callers;
    std::optional<std::string> autor;
    bool operator==(const Lectura&) const = default;
  };
  auto leer = [&] {
    // Failures are replaced with empty values instead of stopping, so a setting that breaks one
    // call shows up as a difference from the base reading, and the other settings are still tried.
    Lectura l;
    l.resuelto = git.resolve("HEAD").value_or("falló");
    l.meta = git.metadatos(c2).value_or(Metadatos{});
    l.archivos = git.archivos_fuente(c2, EXTS).value_or(ArchivosFuente{});
    l.blobs = git.blobs_pareja(c2, l.archivos.archivos, l.archivos.renombres).value_or(std::vector<BlobAntesDespues>{});
    l.diff = git.diff_lineas(c2, EXTS).value_or(MapaDiff{});
    l.callers = git.callers(c1, std::vector<std::string>{"quita", "queda"}).value_or(MapaCallers{});
    l.autor = git.ultimo_autor_de(c1, "src/a.rs");
    return l;
  };
  const Lectura base = leer();
  // The base reading is itself checked against known values; otherwise a reading that fails in the
  // same way each time would compare equal to it. The accents in the author and message would
  // expose a change of output encoding.
  EXPECT_EQ(base.resuelto, c2);
  EXPECT_EQ(base.meta, (Metadatos{c1, "José Núñez <ana@example.com>", 1700000100, "señal: quita «quita»\n\ncuerpo"}));
  EXPECT_EQ(base.autor, "José Núñez <ana@example.com>");
  EXPECT_EQ(base.archivos.archivos, (std::vector<std::string>{"src/a.rs", "src/my x.rs", "src/nuevo.rs"}));
  // In c1 the name is on two lines of src/a.rs, the definition and the comment, and on one of
  // src/b.rs.
  EXPECT_EQ(base.callers.at("quita").size(), 3u);

  struct Ajuste { const char* clave; const char* valor; };
  const Ajuste ajustes[] = {
      {"grep.column", "true"},
      {"grep.lineNumber", "false"},
      {"grep.patternType", "perl"},
      {"grep.extendedRegexp", "true"},
      {"grep.fullName", "true"},
      {"color.ui", "always"},
      {"color.grep", "always"},
      {"color.diff", "always"},
      {"i18n.logOutputEncoding", "UTF-16"},
      {"i18n.logOutputEncoding", "ISO-8859-1"},
      {"log.showSignature", "true"},
      {"log.follow", "true"},
      {"log.decorate", "full"},
      {"format.pretty", "oneline"},
      {"notes.displayRef", "refs/notes/*"},
      {"core.quotePath", "true"},
      {"diff.noprefix", "true"},
      {"diff.mnemonicPrefix", "true"},
      {"diff.external", "/bin/false"},
      {"diff.renames", "copies"},
      {"diff.suppressBlankEmpty", "true"},
      {"diff.context", "0"},
      {"diff.algorithm", "patience"},
  };
  for (const auto& a : ajustes) {
    // One setting is in force at a time and is removed after its reading, so a mismatch points to
    // the setting named in the message.
    repo.git({"config", "--global", a.clave, a.valor});
    EXPECT_TRUE(leer() == base) << a.clave << "=" << a.valor;
    repo.git({"config", "--global", "--unset", a.clave});
  }
}

namespace {

// The git found on PATH before any stand-in goes first.
std::string git_real() {
  // The search must happen before a script is put on PATH, or it would find the script and the
  // script would run itself without end. The callers meet this by building the script text as the
  // argument of GitFalso, which is evaluated before its constructor changes PATH.
  const char* v = std::getenv("PATH");
  std::istringstream dirs(v ? v : "");
  for (std::string d; std::getline(dirs, d, ':');) {
    const fs::path p = fs::path(d) / "git";
    if (!d.empty() && ::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return "/usr/bin/git";
}

// A stand-in that notes the command of each run (the first argument after
// the -C and -c settings) beside itself, then runs the real git.
std::string guion_que_cuenta() {
  // p remembers that the previous word was -C or -c, so the next one is skipped as its value, and
  // o takes the first word left. For "-C /r -c k=v cat-file --batch" that is cat-file. The final
  // exec replaces the shell, so the real git gets the same pipes and its exit code reaches the
  // client unchanged.
  return "for a; do case \"$p\" in -C|-c) p=;; *) case \"$a\" in -C|-c) p=$a;; *) [ -z \"$o\" ] && o=$a;; esac;; "
         "esac; done; echo \"$o\" >> \"$(dirname \"$0\")/corridas\"; exec " +
         git_real() + " \"$@\"";
}

}  // namespace

TEST(LectorObjetos, CadaLecturaComoUnLoteDeUnSoloHijo) {
  Historia h;
  // The batches mix what could put a long-lived child out of step: a missing name with blanks, an
  // empty batch, a commit, a tree, and names with a line feed and a NUL. The reader must return
  // for each what a fresh process would.
  const std::vector<std::vector<std::string>> lotes = {
      {h.c1 + ":src/nuevo.rs", h.c1 + "^:src/viejo.rs", h.c1 + ":no existe con blancos.rs"},
      {},
      {h.c1, h.c1 + ":src", "dos\nlineas", std::string("HEAD:a\0b", 8)},
      {h.m + ":src/nuevo.rs", h.m + ":src/tema.rs"},
  };
  GitFalso falso(guion_que_cuenta());
  LectorObjetos lector(h.git);
  for (const bool solo_blobs : {false, true}) {
    for (size_t i = 0; i < lotes.size(); ++i) {
      auto r = lector.leer(lotes[i], solo_blobs);
      ASSERT_TRUE(r.has_value()) << i << ": " << r.error();
      const auto esperado = h.git.cat_file_batch(lotes[i], solo_blobs);
      ASSERT_TRUE(esperado.has_value()) << esperado.error();
      EXPECT_EQ(*r, *esperado) << "lote " << i << (solo_blobs ? " (solo blobs)" : "");
    }
  }
  // The reader is closed before the runs are counted; closing also reports a failed exit of its
  // child, so success here means that the one process ended well.
  ASSERT_TRUE(lector.cerrar().has_value());
  // One child answers the reader's eight reads; each batch compared with
  // has its own.
  const std::string corridas = pruebas::leer_archivo(falso.tmp.dir / "corridas");
  EXPECT_EQ(static_cast<size_t>(std::count(corridas.begin(), corridas.end(), '\n')), 1 + 2 * lotes.size());
}

// A text over its request's limit is judged by the size its object's header
// gives: its content is never held. One at its limit is read, and the child
// answers on after both.
TEST(LectorObjetos, UnTextoSobreSuTopeSeJuzgaPorSuTamano) {
  RepoTemporal repo;
  repo.escribir("justo.rs", std::string(100, 'a'));
  repo.escribir("sobra.rs", std::string(101, 'b'));
  const std::string c = repo.commit("uno");
  const GitCliente git{repo.raiz_texto()};
  LectorObjetos lector(git);
  const std::vector<std::string> pedidos = {c + ":justo.rs", c + ":sobra.rs", c + ":sobra.rs", c + ":no.rs"};
  // Limits go with requests by position. The text of 100 bytes meets its limit and is returned,
  // that of 101 is refused at 100 and returned at 101. The flag separates the two reasons for
  // having no text: true for too large, false for the missing path, even though its limit is 0.
  const std::vector<uint64_t> topes = {100, 100, 101, 0};
  const auto r = lector.leer_textos(pedidos, topes);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, (std::vector<TextoDeRuta>{
                    {std::string(100, 'a'), false}, {std::nullopt, true}, {std::string(101, 'b'), false}, {}}));
  // A further read through the same reader shows that the refused content did not stay in the
  // stream, where it would be taken for the next header.
  const auto despues = lector.leer(std::vector<std::string>{c + ":justo.rs"});
  ASSERT_TRUE(despues.has_value()) << despues.error();
  EXPECT_EQ(*despues, std::vector<std::optional<std::string>>{std::string(100, 'a')});
}

// Paths at a commit id are found by walking the trees on the reader's side:
// every answer is still the one cat-file gives for "id:path", through one
// child, trees read again from the reader's own store.
TEST(LectorObjetos, RutasPorLosArbolesComoLasLeeGit) {
  RepoTemporal repo;
  repo.escribir("raiz.rs", "fn raiz() {}\n");
  repo.escribir("src/a/b/c.rs", "fn c() {}\n");
  // The names around "a" are chosen for the order of entries in a tree. git sorts a folder as if
  // its name ended in "/", so src holds a-b.rs, a, ab.rs, although "a" alone would sort first. A
  // lookup that stops early on plain name order would miss the folder.
  repo.escribir("src/a/b.rs", "fn b() {}\n");
  repo.escribir("src/a-b.rs", "fn guion() {}\n");
  repo.escribir("src/ab.rs", "fn ab() {}\n");
  repo.escribir("src/café.rs", "fn cafe() {}\n");
  repo.escribir("src/con\nsalto.rs", "fn salto() {}\n");
  // git stores a symbolic link as a blob whose content is the target path. Asking for "enlace"
  // gives that text, not the file it points to, and nothing can be found below it.
  fs::create_symlink("src/ab.rs", fs::path(repo.raiz_texto()) / "enlace");
  const std::string c0 = repo.commit("raíz");
  repo.escribir("src/a/b/c.rs", "fn c2() {}\n");
  repo.escribir("nuevo/x.rs", "fn x() {}\n");
  const std::string c1 = repo.commit("cambio");
  // Mode 160000 is a submodule entry, which names a commit instead of a file or a folder. Using c0
  // as that commit avoids the need for a second repository.
  repo.git({"update-index", "--add", "--cacheinfo", "160000," + c0 + ",vendor/sub"});
  repo.git({"commit", "-q", "-m", "submódulo"});
  const std::string c2 = repo.sha("HEAD");
  std::string mayusculas = c1;
  for (auto& ch : mayusculas) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  GitCliente git{repo.raiz_texto()};

  // Besides plain paths there are those whose form matters: a trailing or doubled slash, a file
  // used as a folder, "./", "..", a leading slash, an id in capitals, a "~1" suffix and an empty
  // path. The expected answers are not spelled out but taken from cat-file itself. The order
  // counts, since the last checks pick entries by index.
  const std::vector<std::string> rutas = {
      c1 + ":src/a/b/c.rs",   c1 + "^:src/a/b/c.rs", c1 + ":src/a/b/",     c1 + ":src/a",
      c1 + ":src/a//b.rs",    c1 + ":src/a-b.rs",    c1 + ":src/ab.rs/x",  c1 + ":enlace",
      c1 + ":enlace/x",       c1 + ":no/existe.rs",  c1 + ":nuevo/x.rs",   c1 + "^:nuevo/x.rs",
      c0 + "^:raiz.rs",       c1 + ":./raiz.rs",     c1 + ":src/../raiz.rs", c1 + ":/raiz.rs",
      mayusculas + ":raiz.rs", c1 + ":src/café.rs",  c1 + ":src/con\nsalto.rs", c1 + "~1:src/ab.rs",
      c1 + ":",
  };
  const std::vector<std::vector<std::string>> lotes = {
      rutas,
      {c2 + ":vendor/sub", c2 + ":vendor/sub/x", c2 + ":vendor", c2 + ":src/ab.rs"},
      rutas,  // the trees again, from the reader's store
  };
  GitFalso falso(guion_que_cuenta());
  LectorObjetos lector(git);
  for (const bool solo_blobs : {false, true}) {
    for (size_t i = 0; i < lotes.size(); ++i) {
      auto r = lector.leer(lotes[i], solo_blobs);
      ASSERT_TRUE(r.has_value()) << i << ": " << r.error();
      const auto esperado = git.cat_file_batch(lotes[i], solo_blobs);
      ASSERT_TRUE(esperado.has_value()) << esperado.error();
      ASSERT_EQ(r->size(), esperado->size());
      for (size_t k = 0; k < r->size(); ++k)
        EXPECT_EQ((*r)[k], (*esperado)[k]) << lotes[i][k] << (solo_blobs ? " (solo blobs)" : "");
    }
  }
  ASSERT_TRUE(lector.cerrar().has_value());
  // Read before the direct batch below, which also goes through the counting script and would add
  // a run. With three batches in two modes the expected count is 1 + 2 * 3 = 7.
  const std::string corridas = pruebas::leer_archivo(falso.tmp.dir / "corridas");
  EXPECT_EQ(static_cast<size_t>(std::count(corridas.begin(), corridas.end(), '\n')), 1 + 2 * lotes.size());
  // The table holds files, trees and absent paths alike.
  const auto una = git.cat_file_batch(rutas);
  ASSERT_TRUE(una.has_value());
  EXPECT_EQ((*una)[0], std::optional<std::string>("fn c2() {}\n"));
  EXPECT_EQ((*una)[1], std::optional<std::string>("fn c() {}\n"));
  EXPECT_EQ((*una)[9], std::nullopt);
  // c0 is the root commit, so "c0^" names nothing and the path under it is missing, not an error.
  EXPECT_EQ((*una)[12], std::nullopt);
}

// Each tree is asked of git once per reader: a second read of the same
// paths asks only for the objects found, by id.
TEST(LectorObjetos, CadaArbolSePideUnaVez) {
  Historia h;
  const std::vector<std::string> rutas = {h.c1 + ":src/nuevo.rs", h.c1 + ":src/café.rs", h.c1 + "^:src/viejo.rs",
                                          h.c1 + ":src/no-existe.rs", h.c1 + ":py/b.py"};
  // A git whose object reader notes every request it is given.
  GitFalso falso("for a; do if [ \"$a\" = --batch ]; then tee -a \"$(dirname \"$0\")/pedidos\" | " + git_real() +
                 " \"$@\"; exit $?; fi; done; exec " + git_real() + " \"$@\"");
  LectorObjetos lector(h.git);
  const fs::path anotados = falso.tmp.dir / "pedidos";
  auto pedidos = [&] {
    std::vector<std::string> out;
    std::istringstream todo(pruebas::leer_archivo(anotados));
    // Requests are separated by NULs, as the batch command is run with -z, so the record is split
    // at the same byte.
    for (std::string p; std::getline(todo, p, '\0');) out.push_back(p);
    return out;
  };
  const auto primera = lector.leer(rutas);
  ASSERT_TRUE(primera.has_value()) << primera.error();
  const auto segunda = lector.leer(rutas);
  ASSERT_TRUE(segunda.has_value()) << segunda.error();
  EXPECT_EQ(*segunda, *primera);
  ASSERT_TRUE(lector.cerrar().has_value());
  // The list is taken before the comparison on the next line, whose own batch passes through the
  // same script and would add its requests to the record.
  const auto todos = pedidos();
  EXPECT_EQ(*primera, *h.git.cat_file_batch(rutas));
  // First: the two root trees, "src" and "py" at c1 and "src" at its
  // parent, then the four files found (one path is missing). Second: the
  // four files again.
  ASSERT_EQ(todos.size(), 2u + 3u + 4u + 4u) << testing::PrintToString(todos);
  EXPECT_EQ(todos[0], h.c1 + "^{tree}");
  EXPECT_EQ(todos[1], h.c1 + "^^{tree}");
  // Beyond the two root trees, which are named through a commit, the requests are bare 40-digit
  // ids: the reader took them from the trees it had parsed and no longer asks by path.
  for (size_t i = 2; i < todos.size(); ++i) EXPECT_EQ(todos[i].size(), 40u) << todos[i];
  EXPECT_EQ(std::vector<std::string>(todos.end() - 4, todos.end()),
            std::vector<std::string>(todos.end() - 8, todos.end() - 4));
}

TEST(LectorObjetos, ResolveComoRevParseConLosMismosErrores) {
  Historia h;
  const std::string arbol = h.repo.git({"rev-parse", h.c1 + "^{tree}"});
  struct Caso { const char* que; std::string revision; size_t procesos; };
  // The number is how many times rev-parse runs. Zero means the reader's own cat-file child
  // settled the revision; the rest fall back on rev-parse, once if that is enough, twice for a
  // message search or a revision that cannot be resolved, and three times for the tree, which
  // resolves but cannot be peeled.
  const Caso casos[] = {
      {"branch", "main", 0},
      {"annotated tag peels to its commit", "v1", 0},
      {"full id", h.c1, 0},
      {"relative", "main~2", 0},
      {"reflog", "main@{0}", 0},
      {"message search: asked of rev-parse", ":/con separador", 2},
      {"range", h.c0 + ".." + h.c1, 2},
      {"option-like", "-x", 2},
      {"absent", "no-existe", 2},
      {"a tree peels to no commit", arbol, 3},
      {"a short id: asked of rev-parse", h.c1.substr(0, 12), 1},
      {"a short id with a suffix", h.c1.substr(0, 12) + "~1", 1},
  };
  for (const auto& c : casos) {
    // The reference comes from the plain route before the counting script is installed, so its
    // processes are not in the count. The two results are compared as a whole, which covers the
    // error text of the failing cases.
    const auto esperado = h.git.resolve(c.revision);
    GitFalso falso(guion_que_cuenta());
    LectorObjetos lector(h.git);
    const auto r = h.git.resolve(c.revision, lector);
    EXPECT_EQ(r, esperado) << c.que;
    // Then a blob through the same child.
    const auto b = lector.leer(std::vector<std::string>{h.c1 + ":src/café.rs"});
    ASSERT_TRUE(b.has_value()) << c.que << ": " << b.error();
    EXPECT_EQ(*b, (std::vector<std::optional<std::string>>{"fn cafe() {}\n"})) << c.que;
    ASSERT_TRUE(lector.cerrar().has_value()) << c.que;
    const std::string corridas = pruebas::leer_archivo(falso.tmp.dir / "corridas");
    // Exactly one cat-file is expected even though a blob is read afterwards, so both the revision
    // and the blob must have gone through the same child.
    std::string esperadas = "cat-file\n";
    for (size_t i = 0; i < c.procesos; ++i) esperadas += "rev-parse\n";
    std::string vistas = corridas;
    // The order of the reader's start and rev-parse is not the point here.
    std::sort(vistas.begin(), vistas.end());
    std::sort(esperadas.begin(), esperadas.end());
    EXPECT_EQ(vistas, esperadas) << c.que << ": " << corridas;
  }
}

TEST(GitFalso, ElLectorEmpiezaDeNuevoTrasUnFalloYCuentaUnaSalidaFallida) {
  // The first child answers a header of one word; the next ones answer one
  // object each and fail on exit.
  GitFalso falso(
      "d=\"$(dirname \"$0\")\"; if [ ! -e \"$d/ya\" ]; then touch \"$d/ya\"; dd bs=1 count=2 2>/dev/null >/dev/null; "
      "printf 'uno\\n'; cat >/dev/null; exit 0; fi; "
      "dd bs=1 count=2 2>/dev/null >/dev/null; printf 'x blob 3\\nabc\\n'; cat >/dev/null; exit 3");
  // The script leaves a marker file on its first run, so that later runs can tell they are not the
  // first and behave differently. That is what makes a restart of the child observable.
  GitCliente git{"/no/importa"};
  LectorObjetos lector(git);
  const std::vector<std::string> pedido = {"x"};
  auto a = lector.leer(pedido);
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error(), "cat-file header raro: \"uno\"");
  // The bad header ended the first child's use: the same request now succeeds, which needs a new
  // process. After a misread header the position in the stream is unknown, so going on with the
  // old one could pair answers with the wrong requests.
  auto b = lector.leer(pedido);
  ASSERT_TRUE(b.has_value()) << b.error();
  EXPECT_EQ(*b, (std::vector<std::optional<std::string>>{"abc"}));
  // The read above had already succeeded, so the failed exit surfaces only on closing. A caller
  // that skips cerrar would not hear of it, whereas cat_file_batch, which owns its process for one
  // batch, fails at once.
  auto c = lector.cerrar();
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error(), "git cat-file --batch falló (código 3)");
  EXPECT_TRUE(lector.cerrar().has_value());  // no child left
}

// The paths a patch is asked without are left out by their exact names,
// however git would quote them; every other file reads the same.
TEST(GitCliente, DiffLineasDejaFueraLasRutasDadas) {
  RepoTemporal repo;
  // The pair "a*.rs" and "ab.rs" checks that exclusion is literal: taken as a pattern, the first
  // name would remove the second file as well.
  const std::vector<std::string> raros = {"back\\slash.rs", std::string("lat\xE9.rs"), "line\nfeed.rs",
                                          "tab\there.rs", "we\"ird.rs", "my x.rs", "a*.rs", "ab.rs"};
  for (const auto& r : raros) repo.escribir("d/" + r, "pub fn f() {}\n");
  repo.escribir("modo.rs", "fn x() {}\n");
  repo.commit("uno");
  for (const auto& r : raros) repo.escribir("d/" + r, "pub fn f() {}\npub fn g() {}\n");
  fs::permissions(fs::path(repo.raiz_texto()) / "modo.rs", fs::perms::owner_exec, fs::perm_options::add);
  const std::string r1 = repo.commit("dos");
  GitCliente git{repo.raiz_texto()};

  const auto todo = git.diff_lineas(r1, EXTS);
  ASSERT_TRUE(todo.has_value()) << todo.error();
  // The eight files with a line added, plus modo.rs, whose change of mode yields an entry with
  // empty lists.
  EXPECT_EQ(todo->size(), raros.size() + 1);
  for (const auto& r : raros) {
    const auto sin_uno = git.diff_lineas(r1, EXTS, {"d/" + r, "modo.rs"});
    ASSERT_TRUE(sin_uno.has_value()) << sin_uno.error();
    // The expected map is the full one less the two excluded paths, so a missing neighbour or a
    // changed line elsewhere would show.
    auto esperado = *todo;
    esperado.erase("d/" + r);
    esperado.erase("modo.rs");
    EXPECT_EQ(*sin_uno, esperado) << r;
  }
}

// git's complaints on standard error are told by kind, each kind once with
// how many distinct lines it has: a kind is the line with its variable
// words (those holding a digit, "/", "\", "." or ":") masked, the quotes
// and brackets around them kept. A line repeated counts once; advice and
// blank lines are nothing. The grep's complaints about the repository and
// the batch reader's lines are told the same way.
TEST(GitFalso, LasQuejasSeNombranPorClaseConSuCuenta) {
  struct Caso {
    const char* que;
    std::vector<std::string> lineas;  // what git writes on standard error
    std::vector<std::string> clases;  // each kind as told
  };
  const std::string carpeta = "error: object directory ";
  const std::string rev = "0123456789abcdef0123456789abcdef01234567";
  // In the expected text "error:" stays as it is and "5)." turns into "…).", so punctuation at the
  // end of a word is neither masked nor a reason for masking. A kind with a single distinct line
  // is told word for word, without masking: the three "x/y gone" lines, one with blanks around it,
  // come out as that line itself.
  const Caso casos[] = {
      {"lines that differ in their paths only are one kind",
       {carpeta + "/a/1 does not exist; check .git/objects/info/alternates",
        carpeta + "/b/2 does not exist; check .git/objects/info/alternates"},
       {carpeta + "… does not exist; check … (2 líneas de esta clase, la primera: " + carpeta +
        "/a/1 does not exist; check .git/objects/info/alternates)"}},
      {"other words make other kinds, in the order of their first line",
       {"error: commit-graph signature 1 does not match signature 2", "error: commit-graph file is too small",
        "error: commit-graph signature 3 does not match signature 4"},
       {"error: commit-graph signature … does not match signature … (2 líneas de esta clase, la primera: "
        "error: commit-graph signature 1 does not match signature 2)",
        "error: commit-graph file is too small"}},
      {"a line repeated counts once",
       {"warning: x/y gone", "warning: x/y gone", "  warning: x/y gone  "},
       {"warning: x/y gone"}},
      {"quotes and brackets around a masked word stay",
       {"error: '/x/1' gone (code 5).", "error: '/y/2' gone (code 7)."},
       {"error: '…' gone (code …). (2 líneas de esta clase, la primera: error: '/x/1' gone (code 5).)"}},
      {"advice and blank lines are nothing",
       {"hint: a/1", "", "   ", "hint: b/2", "error: a/1 gone"},
       {"error: a/1 gone"}},
  };
  for (const auto& c : casos) {
    pruebas::DirTemporal dir{"kerlo-quejas"};
    std::string errores;
    for (const auto& l : c.lineas) errores += l + "\n";
    // The complaints go through a file, so lines with quotes and brackets need no escaping in the
    // shell script that prints them.
    pruebas::escribir_archivo(dir.dir / "errores", errores);
    const std::string decir = "cat '" + (dir.dir / "errores").string() + "' >&2";
    {
      // No match: exit 1 beside complaints that name nothing of the search.
      GitFalso falso(decir + "; exit 1");
      GitCliente git{"/no/importa"};
      std::vector<std::string> avisos;
      // For the search, the notice names the revision and adds that the complaint concerns the
      // repository and that the search goes on. The result must agree: with exit code 1 the call
      // succeeds with an empty map in spite of the text on standard error.
      for (const auto& k : c.clases)
        avisos.push_back("kerlo: git grep@" + rev + ": " + k +
                         " — queja del repositorio, no de un archivo buscado: la búsqueda sigue");
      std::expected<MapaCallers, std::string> r;
      EXPECT_EQ(pruebas::avisos_de([&] { r = git.callers(rev, std::vector<std::string>{"f"}); }), avisos) << c.que;
      ASSERT_TRUE(r.has_value()) << c.que << ": " << r.error();
      EXPECT_TRUE(r->empty()) << c.que;
    }
    {
      // The batch reader gets the same complaints ahead of a valid answer. They must become
      // notices without the search's closing remark, and the object read from standard output has
      // to be unaffected by them.
      GitFalso falso(decir + "; dd bs=1 count=2 2>/dev/null >/dev/null; printf 'x blob +3\\nabc\\n'; cat >/dev/null");
      GitCliente git{"/no/importa"};
      std::vector<std::string> avisos;
      for (const auto& k : c.clases) avisos.push_back("kerlo: git cat-file: " + k);
      std::expected<std::vector<std::optional<std::string>>, std::string> r;
      EXPECT_EQ(pruebas::avisos_de([&] { r = git.cat_file_batch(std::vector<std::string>{"x"}); }), avisos) << c.que;
      ASSERT_TRUE(r.has_value()) << c.que << ": " << r.error();
      EXPECT_EQ(*r, (std::vector<std::optional<std::string>>{"abc"})) << c.que;
    }
  }
}
