/*
 * Checks the two steps that turn diff lines into findings about vanished tests. nombres_test walks
 * the lines in order with a flag that a test attribute raises and the next function head lowers,
 * and returns the names as a set. detectar takes such sets per file, removed and added, and
 * reports a removed name that no file of the batch gained, with notes about a deleted file or
 * names born in the same file. The detector tests fill the sets by hand through diff, except
 * DeLasLineasAlHallazgo, which chains both steps.
 */
#include "kerlo_f0/detectar/dt1.hpp"

#include <gtest/gtest.h>

#include "detectar/datos.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::detectar;

TEST(NombresTest, Reconocedor) {
  using S = std::set<std::string>;
  struct Caso { std::vector<std::string> lineas; S nombres; const char* porque; };
  // Two rows pin the order of work. In "#[test] fn uno() {}" the head is looked at while the flag
  // is still down, and the attribute raises it afterwards, so the next line's "dos" is taken and
  // "uno" is not. In "fn é()" the name stops at once and nothing is recorded, yet the flag falls,
  // so "once" on the following line is not taken either.
  const Caso casos[] = {
      {{"#[test]", "fn uno() {"}, {"uno"}, "plain test"},
      {{"#[rt::test]", "async fn dos() {"}, {"dos"}, "path attribute"},
      {{"#[rstest]", "fn tres() {"}, {"tres"}, "prefixed name"},
      {{"#[rt::test(modo = 1)]", "fn cuatro() {"}, {"cuatro"}, "attribute with arguments"},
      {{"#[cfg(test)]", "fn no() {"}, {}, "cfg(test) does not arm"},
      {{"#[test_case(1, 2)]", "fn no() {"}, {}, "a comma after test"},
      {{"#[should_panic]", "fn no() {"}, {}, "other attribute"},
      {{"#[test]", "#[should_panic]", "/// doc", "", "fn cinco() {"}, {"cinco"}, "lines between"},
      {{"#[test]", "// fn helper"}, {"helper"}, "a comment head consumes the flag"},
      {{"#[test]", "pub(crate) async fn ok_1() {"}, {"ok_1"}, "restricted async"},
      {{"#[test]", "fn a::b()"}, {"a::b"}, "':' is a name character"},
      {{"#[test] fn uno() {}", "fn dos() {}"}, {"dos"}, "head before attribute on one line"},
      {{"fn sin() {}", "#[test]", "fn seis() {}", "fn siete() {}"}, {"seis"}, "the flag is consumed once"},
      {{"#[test]", "fn(x)", "fn ocho() {"}, {"ocho"}, "\"fn(\" is no head"},
      {{"#[test]", "let my_fn x", "fn nueve()"}, {"nueve"}, "\"my_fn \" is no head"},
      {{"#[test]", "fn  \tdiez()"}, {"diez"}, "blanks after fn"},
      {{"#[test]", "fn é()"}, {}, "non-ASCII ends the name: empty, flag cleared"},
      {{"#[test]", "fn é()", "fn once()"}, {}, "the empty name still clears the flag"},
      {{"#[tes]", "fn no()"}, {}, "content shorter than four"},
      {{"#[x] #[test]", "fn doce()"}, {"doce"}, "second attribute on the line"},
      {{"#[test", "fn no()"}, {}, "unclosed attribute"},
      {{"#[path = \"test\"]", "fn no()"}, {}, "a blank before test"},
      {{"#[test]", "fn trece()", "#[test]", "fn trece()"}, {"trece"}, "a set"},
  };
  for (const auto& c : casos) EXPECT_EQ(dt1::nombres_test(c.lineas), c.nombres) << c.porque;
}

TEST(NombresTest, AtributoDeTestConListaDePares) {
  struct Caso { const char* atributo; bool arma; const char* porque; };
  // The attribute arms when "test" is followed, blanks allowed, by one balanced list that runs to
  // the closing bracket and whose items are all name = value. Commas inside quotes do not split:
  // "a, b" in the nombre row is a single value, so that list has two pairs. One bare item such as
  // the 8 after flavor is enough to refuse the whole list.
  const Caso casos[] = {
      {"#[tokio::test(flavor = \"multi_thread\", worker_threads = 8)]", true, "two name = value pairs"},
      {"#[tokio::test(flavor = \"current_thread\", start_paused = true)]", true, "a boolean value"},
      {"#[tokio::test (flavor = \"multi_thread\", worker_threads = 2)]", true, "a blank before the list"},
      {"    #[test(nombre = \"a, b\", veces = 2)]", true, "a comma inside a string value"},
      {"#[rt::test(modo = 1)]", true, "one pair, as before"},
      {"#[test_case(1, 2)]", false, "positional arguments after test_case"},
      {"#[test_case(a = 1, b = 2)]", false, "pairs, but not right after test"},
      {"#[cfg(test)]", false, "a '(' before test"},
      {"#[cfg_attr(test, tokio::test(flavor = \"x\", y = 1))]", false, "inside cfg_attr"},
      {"#[cfg_attr(test, derive(Debug))]", false, "cfg_attr"},
      {"#[tokio::test(flavor = \"multi_thread\", 8)]", false, "one item is no pair"},
      {"#[tokio::test(flavor = \"multi_thread\",)]", false, "an empty item after the comma"},
      {"#[test(a == 1, b = 2)]", false, "a comparison is no pair"},
      {"#[test(a = 1), b = 2]", false, "text after the list"},
      {"#[test(a = 1)), (b = 2]", false, "an unbalanced list"},
      {"#[test(a = \"x, b = 2)]", false, "an open string"},
  };
  for (const auto& c : casos) {
    // The head is the same in every case, so the attribute alone decides between {"prueba"} and
    // the empty set.
    const std::vector<std::string> lineas{c.atributo, "async fn prueba() {"};
    EXPECT_EQ(dt1::nombres_test(lineas), c.arma ? std::set<std::string>{"prueba"} : std::set<std::string>{})
        << c.porque << ": " << c.atributo;
  }
}

namespace {

// Fills only the two test sets and leaves the rest of DiffLineas at its defaults. Being sets, they
// drop duplicates and hold the names sorted, whatever order a test writes them in.
DiffLineas diff(std::set<std::string> quitados, std::set<std::string> agregados) {
  DiffLineas d;
  d.tests_quitados = std::move(quitados);
  d.tests_agregados = std::move(agregados);
  return d;
}

}  // namespace

TEST(Dt1, UnTestQuePareceSoloSuNombre) {
  pruebas::datos::Tanda t;
  t.d.diff_por_archivo["src/a.rs"] = diff({"uno"}, {});
  auto hs = dt1::detectar(t.d);
  ASSERT_EQ(hs.size(), 1u);
  EXPECT_EQ(hs[0].detector, Detector::DT1);
  EXPECT_EQ(hs[0].tono, Tono::Info);
  EXPECT_EQ(hs[0].unidad, "src/a.rs::uno");
  EXPECT_EQ(hs[0].sha, "c1");
  EXPECT_EQ(hs[0].evidencia, "uno");
  EXPECT_EQ(hs[0].implicados, std::vector<std::string>{"src/a.rs"});
  // DT1 sets neither a declaration count nor the serialisation flag; the DT2a findings use both.
  EXPECT_FALSE(hs[0].df.has_value());
  EXPECT_FALSE(hs[0].alambre);
}

TEST(Dt1, ArchivoBorrado) {
  pruebas::datos::Tanda t;
  t.d.diff_por_archivo["t/x.rs"] = diff({"a", "b", "c"}, {});
  t.d.borrados = {"t/x.rs"};
  auto hs = dt1::detectar(t.d);
  ASSERT_EQ(hs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // 'a' + i is computed as a size_t, hence the cast back to char: i = 0, 1, 2 gives "a", "b",
    // "c", the sorted order of the removed set.
    const std::string n(1, static_cast<char>('a' + i));
    EXPECT_EQ(hs[i].unidad, "t/x.rs::" + n);
    // The count is that of the whole file, so each of the three findings repeats the same 3.
    EXPECT_EQ(hs[i].evidencia, n + "\n(el archivo se borró entero: 3 test(s) se fueron con él)");
  }
}

TEST(Dt1, NotaDeNacidos6Contra7) {
  pruebas::datos::Tanda t;
  // The note spells out at most six born names and folds the rest into a number: six give the
  // plain list, seven give six plus "y 1 más". The list is the full added set, so n1 appears in it
  // although it was also removed here and yields no finding.
  t.d.diff_por_archivo["seis.rs"] = diff({"ido", "n1"}, {"n1", "n2", "n3", "n4", "n5", "n6"});
  t.d.diff_por_archivo["siete.rs"] = diff({"ido"}, {"n1", "n2", "n3", "n4", "n5", "n6", "n7"});
  auto hs = dt1::detectar(t.d);
  ASSERT_EQ(hs.size(), 2u);  // n1 moved within seis.rs: in both sets, no finding
  EXPECT_EQ(hs[0].unidad, "seis.rs::ido");
  EXPECT_EQ(hs[0].evidencia, "ido\n(en el MISMO archivo nacieron: n1, n2, n3, n4, n5, n6 — ¿renombre?)");
  EXPECT_EQ(hs[1].unidad, "siete.rs::ido");
  EXPECT_EQ(hs[1].evidencia, "ido\n(en el MISMO archivo nacieron: n1, n2, n3, n4, n5, n6 y 1 más — ¿renombre?)");
}

TEST(Dt1, BorradoYNacidosEnEseOrden) {
  pruebas::datos::Tanda t;
  t.d.diff_por_archivo["x.rs"] = diff({"a"}, {"b"});
  t.d.borrados = {"x.rs"};
  auto hs = dt1::detectar(t.d);
  ASSERT_EQ(hs.size(), 1u);
  // Both notes hang on the same finding, each on its own line after the name: first the deletion,
  // then the possible rename.
  EXPECT_EQ(hs[0].evidencia,
            "a\n(el archivo se borró entero: 1 test(s) se fueron con él)"
            "\n(en el MISMO archivo nacieron: b — ¿renombre?)");
}

TEST(Dt1, OrdenYVacios) {
  pruebas::datos::Tanda t;
  EXPECT_TRUE(dt1::detectar(t.d).empty());
  // b.rs goes in before a.rs, and "z" is written before "a", so the expected list shows that
  // findings come out by file and then by name, not by insertion.
  t.d.diff_por_archivo["b.rs"] = diff({"z", "a"}, {});
  t.d.diff_por_archivo["a.rs"] = diff({"m"}, {});
  // A file that only gains tests has nothing to report.
  t.d.diff_por_archivo["c.rs"] = diff({}, {"nuevo"});
  auto hs = dt1::detectar(t.d);
  std::vector<std::string> us;
  for (const auto& h : hs) us.push_back(h.unidad);
  EXPECT_EQ(us, (std::vector<std::string>{"a.rs::m", "b.rs::a", "b.rs::z"}));
}

TEST(Dt1, DeLasLineasAlHallazgo) {
  // The extraction fills the sets from the diff's lines with nombres_test.
  const std::vector<std::string> quitadas{"#[test]", "fn vieja() {", "    assert!(true);", "}"};
  const std::vector<std::string> agregadas{"fn vieja_renombrada() {"};  // head edited alone: not armed
  pruebas::datos::Tanda t;
  t.d.diff_por_archivo["x.rs"] = diff(dt1::nombres_test(quitadas), dt1::nombres_test(agregadas));
  auto hs = dt1::detectar(t.d);
  ASSERT_EQ(hs.size(), 1u);
  // The added set is empty because its head had no attribute, so the evidence carries no rename
  // note even though a renamed function sits in the diff.
  EXPECT_EQ(hs[0].evidencia, "vieja");
}

TEST(Dt1, TestMovidoAOtroArchivoDelCambio) {
  pruebas::datos::Tanda t;
  // "va" moves from a.rs to b.rs; "queda_ido" vanishes; "renombrado" is the
  // same-file rename note of a.rs.
  t.d.diff_por_archivo["a.rs"] = diff({"va", "queda_ido"}, {"renombrado"});
  // "va" counts as moved because another file of the same batch gained that name. Names are
  // compared without their path.
  t.d.diff_por_archivo["b.rs"] = diff({}, {"va"});
  auto hs = dt1::detectar(t.d);
  ASSERT_EQ(hs.size(), 1u);
  EXPECT_EQ(hs[0].unidad, "a.rs::queda_ido");
  EXPECT_EQ(hs[0].evidencia, "queda_ido\n(en el MISMO archivo nacieron: renombrado — ¿renombre?)");

  // A deleted file whose tests all moved elsewhere gives nothing; the count
  // of the deleted-file note is the tests that did vanish.
  pruebas::datos::Tanda u;
  u.d.diff_por_archivo["viejo.rs"] = diff({"x", "y", "z"}, {});
  u.d.borrados = {"viejo.rs"};
  u.d.diff_por_archivo["nuevo.rs"] = diff({}, {"x", "y"});
  hs = dt1::detectar(u.d);
  ASSERT_EQ(hs.size(), 1u);
  EXPECT_EQ(hs[0].unidad, "viejo.rs::z");
  // Three tests were removed and two reappear in nuevo.rs, so the note says 3 - 2 = 1.
  EXPECT_EQ(hs[0].evidencia, "z\n(el archivo se borró entero: 1 test(s) se fueron con él)");
  // The assignment replaces the file's whole entry; now "z" has a new home too.
  u.d.diff_por_archivo["nuevo.rs"] = diff({}, {"x", "y", "z"});
  EXPECT_TRUE(dt1::detectar(u.d).empty());
}
