/*
 * Feeds literal tab-separated text to the strict number reader and to the two report readers,
 * leer_salida and leer_dt2c, then compares the parsed rows with expected values. A line that
 * breaks the rules disappears without an error, so the inputs mix good and bad lines and the
 * expected rows show which ones survive. The last test checks that text fields stay readable after
 * the parsed object has been copied, moved and destroyed.
 */
#include "kerlo_f0/medir/salida.hpp"

#include <gtest/gtest.h>

#include "medir/lectura.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::medir;

// One leading plus and leading zeros are accepted, while a minus, blanks on either side or
// trailing letters give no value. The type's limit is exact: 18446744073709551615 is read, and one
// more gives nullopt instead of wrapping to 0.
TEST(NumeroEstricto, Tabla) {
  struct Caso { const char* texto; std::optional<uint64_t> valor; };
  const Caso casos[] = {
      {"7", 7},
      {"+7", 7},
      {"007", 7},
      {"18446744073709551615", UINT64_MAX},
      {"-1", std::nullopt},
      {" 7", std::nullopt},
      {"7 ", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++7", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"7a", std::nullopt},
      {"٣", std::nullopt},  // a non-ASCII digit
  };
  for (const auto& c : casos) EXPECT_EQ(lectura::numero(c.texto), c.valor) << "\"" << c.texto << "\"";
  EXPECT_EQ(lectura::numero<uint8_t>("255"), uint8_t{255});
  EXPECT_EQ(lectura::numero<uint8_t>("256"), std::nullopt);
}

// A C line counts whole or not at all: with 10, 2 and x, the two good numbers are dropped along
// with the bad one.
TEST(LeerSalida, TotalesC) {
  struct Caso { const char* que; std::string texto; uint64_t p, g, f; };
  const Caso casos[] = {
      {"a valid line adds its three numbers", "C\t10\t2\t3\n", 10, 2, 3},
      {"without the tab after the kind", "C10\t2\t3\n", 10, 2, 3},
      {"third column not a number adds nothing", "C\t10\t2\tx\n", 0, 0, 0},
      {"two lines add up; extra columns ignored", "C\t1\t2\t3\t9\nC\t+4\t5\t6\n", 5, 7, 9},
      {"two columns", "C\t1\t2\n", 0, 0, 0},
      {"the sum stops at the top instead of wrapping", "C\t18446744073709551615\t0\t0\nC\t1\t0\t0\n",
       UINT64_MAX, 0, 0},
  };
  for (const auto& c : casos) {
    const SalidaF0 s = leer_salida(c.texto);
    EXPECT_EQ(s.procesados, c.p) << c.que;
    EXPECT_EQ(s.grandes, c.g) << c.que;
    EXPECT_EQ(s.fallidos, c.f) << c.que;
  }
}

TEST(LeerSalida, FilasDeCadaTipo) {
  // The flag of a T row is compared as text: "1" is true, while "01" and an empty flag are false
  // and the row stays. Detector and tone names are matched with exact case, so dt-2a and aviso
  // lose their rows.
  const std::string texto =
      "# comentario\n"
      "\n"
      "T\tabc\t120\t3\t1\n"
      "T\tabd\t5\t0\t01\n"
      "T\tabe\tx\t0\t1\n"
      "Tabf\t7\t0\t\r\n"
      "D\tabc\tDT-2a\t40\n"
      "D\tabc\tdt-2a\t40\n"
      "D\tabc\tDT-9\t40\n"
      "D\tabc\tDT-1\t-4\n"
      "H\tabc\tDT-1\tAviso\tsrc/a.rs::f\tuno\\tdos\\nfin\ta.rs;;b\\\\c.rs;\t2\n"
      "H\tabc\tDT-2a\taviso\tu\te\ti\t1\n"
      "H\tabc\tdt-1\tInfo\tu\te\ti\t1\n"
      "H\tabc\tDT-2b\tInfo\tu\te\ti\n"
      "X\tabc\t1\t2\t3\n"
      " T\tabc\t1\t2\t1\n"
      "é\tabc\t1\t2\t1\n"
      "H\tabd\tDT-2c\tInfo\t\t\t\t0";
  const SalidaF0 s = leer_salida(texto);
  EXPECT_EQ(s.tandas, (std::vector<FilaT>{{"abc", 120, 3, true}, {"abd", 5, 0, false}, {"abf", 7, 0, false}}));
  EXPECT_EQ(s.detectores, (std::vector<FilaD>{{"abc", 40, Detector::DT2a}}));
  ASSERT_EQ(s.hallazgos.size(), 2u);
  // The escapes are undone in the evidence, and the file list is split at semicolons with empty
  // pieces dropped, so "a.rs;;b\\c.rs;" yields two names.
  EXPECT_EQ(s.hallazgos[0], (FilaH{"abc", "src/a.rs::f", "uno\tdos\nfin", {"a.rs", "b\\c.rs"}, 2,
                                  Tono::Aviso, Detector::DT1}));
  EXPECT_EQ(s.hallazgos[1], (FilaH{"abd", "", "", {}, 0, Tono::Info, Detector::DT2c}));
}

TEST(LeerSalida, LineasQueEmpiezanConEspacioNoDanNada) {
  EXPECT_EQ(leer_salida(" C\t1\t2\t3\n T\ta\t1\t2\t1\n D\ta\tDT-1\t3\n"), SalidaF0{});
}

// Here the flag is read as a number that must fit in 8 bits, and only the value 1 is true. So +1
// is true, 2 is false, and 256 drops the whole row.
TEST(LeerDt2c, Filas) {
  struct Caso { const char* que; std::string texto; std::vector<FilaDt2c> esperado; };
  const Caso casos[] = {
      {"flag 1", "s\tancla\tpre\t3\t1\ta.rs;b\\tc.rs\n", {{"s", "ancla", "pre", 3, true, {"a.rs", "b\tc.rs"}}}},
      {"flag +1", "s\tx\tpost\t0\t+1\t\n", {{"s", "x", "post", 0, true, {}}}},
      {"flag 2 is false", "s\tx\tpost\t0\t2\t;;\n", {{"s", "x", "post", 0, false, {}}}},
      {"flag 256 skipped", "s\tx\tpre\t0\t256\t\n", {}},
      {"broken not a number", "s\tx\tpre\t-1\t0\t\n", {}},
      {"five columns", "s\tx\tpre\t0\t0\n", {}},
      {"comments, blanks and columns past the sixth",
       "#s\tx\tpre\t0\t0\t\n\ns\tx\tmedio\t4\t0\ta\textra\r\n", {{"s", "x", "medio", 4, false, {"a"}}}},
      {"not trimmed", " s\tx\tpre\t4\t0\t\n", {{" s", "x", "pre", 4, false, {}}}},
  };
  for (const auto& c : casos) EXPECT_EQ(leer_dt2c(c.texto), c.esperado) << c.que;
}

TEST(LeerSalida, LasCopiasCompartenElTexto) {
  // Short enough to live inside the string object itself.
  std::string corto = "T\ta\t1\t2\t1";
  // Both source objects die at the closing brace, so the checks after it can reach the text only
  // through these two.
  SalidaF0 copia, movida;
  {
    SalidaF0 s = leer_salida(std::move(corto));
    copia = s;
    SalidaF0 otra = leer_salida("H\tabc\tDT-1\tInfo\tu\tx\\ty\tn\\\\1;n2\t3\n");
    movida = std::move(otra);
  }
  EXPECT_EQ(copia.tandas, (std::vector<FilaT>{{"a", 1, 2, true}}));
  ASSERT_EQ(movida.hallazgos.size(), 1u);
  EXPECT_EQ(movida.hallazgos[0].evidencia, "x\ty");
  EXPECT_EQ(movida.hallazgos[0].implicados, (std::vector<std::string_view>{"n\\1", "n2"}));
  EXPECT_EQ(movida.hallazgos[0].cuenta, 3u);
}
