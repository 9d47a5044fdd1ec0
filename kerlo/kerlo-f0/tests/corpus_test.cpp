/*
 * Checks how the corpus loaders find and parse f0.txt, which gives one word per line, and
 * f0_incidentes.tsv, which gives one incident per row. The parsing tests build a fresh temporary
 * root for each case, write the file, load it by the root's path and compare the whole result,
 * order included. A loader returns either a value or an error text, so has_value is checked before
 * either is read.
 */
#include "kerlo_f0/extraer/corpus.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "apoyo/dir_temporal.hpp"
#include "apoyo/repo_temporal.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer::corpus;
namespace fs = std::filesystem;

namespace {

// A root in the own layout: the corpus directory is R/.kerlo.
struct Raiz {
  pruebas::DirTemporal dir;
  fs::path corpus() const { return dir.dir / ".kerlo"; }
  void escribir(const std::string& nombre, const std::string& texto) const {
    fs::create_directories(corpus());
    pruebas::escribir_archivo(corpus() / nombre, texto);
  }
};

}  // namespace

TEST(Corpus, DirectorioDelCorpus) {
  Raiz r;
  // Nothing here has created .kerlo yet, so it is the answer even before it exists; the longer
  // path takes over once that directory is there.
  EXPECT_EQ(corpus_dir(r.dir.dir), r.corpus());
  fs::create_directories(r.dir.dir / "02_pelun/kerlo/corpus");
  EXPECT_EQ(corpus_dir(r.dir.dir), r.dir.dir / "02_pelun/kerlo/corpus");
}

TEST(Corpus, LineasDeF0) {
  // The length of the word alone does not decide: "abcdef" is dropped as a line of 6 bytes, while
  // "abcd comentario", 15 bytes long, yields its 4-byte word.
  struct Caso { const char* que; std::string texto; std::vector<std::string> tandas; };
  const Caso casos[] = {
      {"comment, 3 bytes and exactly 6 bytes yield nothing", "# 0123456789 comentario\nabc\nabcdef\n", {}},
      {"a 10-character word, a blank and a comment", "0123456789 lo que sea\n", {"0123456789"}},
      {"16 characters between blanks", "  0123456789abcdef \t\n", {"0123456789abcdef"}},
      {"a 4-character word with a comment", "abcd comentario\n", {"abcd"}},
      {"file order and duplicates kept, CRLF, no final line feed",
       "bbbbbbbbbb\r\naaaaaaaaaa\nbbbbbbbbbb", {"bbbbbbbbbb", "aaaaaaaaaa", "bbbbbbbbbb"}},
      {"blank then #: trimmed first, so a comment", "   # 0123456789\n", {}},
      {"a word ended by a no-break space", "0123456789\u00a0resto\n", {"0123456789"}},
  };
  for (const auto& c : casos) {
    Raiz r;
    r.escribir("f0.txt", c.texto);
    const auto t = cargar_corpus(r.dir.dir);
    // The streamed part is evaluated only on failure, so error() is not called on a result that
    // holds a value.
    ASSERT_TRUE(t.has_value()) << c.que << ": " << t.error();
    EXPECT_EQ(*t, c.tandas) << c.que;
  }
}

TEST(Corpus, F0Ilegible) {
  Raiz r;
  const auto falta = cargar_corpus(r.dir.dir);
  ASSERT_FALSE(falta.has_value());
  // The message names the file under corpus/ although this root keeps it in .kerlo, so it does not
  // show the real directory.
  EXPECT_EQ(falta.error(), "corpus/f0.txt: No such file or directory");
  r.escribir("f0.txt", "0123456789\xff\n");
  const auto mal = cargar_corpus(r.dir.dir);
  ASSERT_FALSE(mal.has_value());
  EXPECT_EQ(mal.error(), "corpus/f0.txt: no es UTF-8 válido");
  // A directory in the file's place gives a failure other than a missing file.
  fs::create_directories(r.corpus() / "f0_incidentes.tsv");
  const auto dir = cargar_incidentes(r.dir.dir);
  ASSERT_FALSE(dir.has_value());
  EXPECT_EQ(dir.error(), "corpus/f0_incidentes.tsv: Is a directory");
}

TEST(Corpus, DesdeElClienteGit) {
  pruebas::RepoTemporal repo;
  pruebas::escribir_archivo(repo.raiz() / ".kerlo/f0.txt", "0123456789abc\n");
  const extraer::git::GitCliente git{repo.raiz_texto()};
  // The file is only written here, not committed, so it has to be found in the working tree.
  const auto t = cargar_corpus_de(git);
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(*t, std::vector<std::string>{"0123456789abc"});
}

TEST(Incidentes, Filas) {
  // The header has five columns and other cases keep their first line, so neither count nor
  // position drops it. Lines are trimmed before they are split: "I4" and four tabs shrink to one
  // column.
  struct Caso { const char* que; std::string texto; std::vector<IncidenteF0> esperado; };
  const Caso casos[] = {
      {"header skipped", "incidente\tsha\trol\tdetectores\tnota\n", {}},
      {"exactly 5 columns: sixth empty", "I1\tabc\tcausa\tDT-1\tnota\n",
       {{"I1", "abc", "causa", "DT-1", "nota", ""}}},
      {"4 columns skipped", "I1\tabc\tcausa\tDT-1\n", {}},
      {"8 columns keep six", "I1\tabc\tcausa\tDT-1\tq\ts\tsiete\tocho\n", {{"I1", "abc", "causa", "DT-1", "q", "s"}}},
      {"trimmed, tabs included; comments and blanks skipped",
       "\t I2\tdef\tfix\t-\tq\t \n# I3\tx\ty\tz\tw\n\n   \n", {{"I2", "def", "fix", "-", "q", ""}}},
      {"empty columns between tabs count", "I4\t\t\t\t\n", {}},
      {"empty middle columns", "I4\t\tr\t\tq\n", {{"I4", "", "r", "", "q", ""}}},
      {"no column is unescaped", "I5\ta\\tb\tr\td\tq\n", {{"I5", "a\\tb", "r", "d", "q", ""}}},
  };
  for (const auto& c : casos) {
    Raiz r;
    r.escribir("f0_incidentes.tsv", c.texto);
    const auto t = cargar_incidentes(r.dir.dir);
    ASSERT_TRUE(t.has_value()) << c.que << ": " << t.error();
    EXPECT_EQ(*t, c.esperado) << c.que;
  }
}

TEST(Incidentes, LecturaParaTrasElPrimeroPasadaLaLinea10000) {
  // Lines 0 … 10000 are incidents, then comments, then two more incidents.
  std::string texto;
  for (int i = 0; i <= 10000; ++i) texto += fmt::format("I{}\ts\tr\td\tq\n", i);
  texto += "# comentario\n\nI-a\ts\tr\td\tq\nI-b\ts\tr\td\tq\n";
  Raiz r;
  r.escribir("f0_incidentes.tsv", texto);
  const auto t = cargar_incidentes(r.dir.dir);
  ASSERT_TRUE(t.has_value()) << t.error();
  // The loop writes 10001 rows and I-a makes 10002; the comment and the blank line before it do
  // not end the read, but I-b is left out.
  ASSERT_EQ(t->size(), 10002u);
  EXPECT_EQ((*t)[10000].incidente, "I10000");
  EXPECT_EQ(t->back().incidente, "I-a");
}
