/*
 * Turns hand-built findings into feature rows with rasgos_de and checks what is read from the
 * evidence text, line by line, and what is copied or counted from the other fields. The amplitude
 * score is tested apart, on rows filled in directly, because it needs only df, citas and archivos.
 * Most tests are case tables whose que text names the failing case.
 */
#include "kerlo_f0/calibrar/rasgos.hpp"

#include <gtest/gtest.h>

using namespace kerlo_f0;
using namespace kerlo_f0::calibrar;

namespace {

Hallazgo hallazgo(Detector d, std::string evidencia, std::vector<std::string> implicados = {}) {
  Hallazgo h;
  h.detector = d;
  h.sha = "abc";
  h.unidad = "src/a.rs::f";
  h.evidencia = std::move(evidencia);
  h.implicados = std::move(implicados);
  return h;
}

}  // namespace

TEST(Amplitud, PasosDeLaEscala) {
  struct Caso { const char* que; std::optional<uint64_t> df; uint64_t citas, archivos; uint32_t esperado; };
  // Each of the three values adds 0 below 2, 1 from 2 to 4, 2 from 5 to 20 and 3 from 21 up; an
  // absent df adds 0. So 21, 5 and 2 give 3 + 2 + 1 = 6, and 9 is the maximum.
  const Caso casos[] = {
      {"df absent, 1 and 1", std::nullopt, 1, 1, 0},
      {"21, 5 and 2", 21, 5, 2, 6},
      {"df 0 scores step 0", 0, 0, 0, 0},
      {"boundaries 2, 5, 21 low side", 1, 4, 20, 0 + 1 + 2},
      {"boundaries high side", 2, 5, 21, 1 + 2 + 3},
      {"widest", 1000, 1000, 1000, 9},
  };
  for (const auto& c : casos) {
    Rasgos r;
    r.df = c.df;
    r.citas = c.citas;
    r.archivos = c.archivos;
    EXPECT_EQ(amplitud(r), c.esperado) << c.que;
  }
}

TEST(RasgosDe, Citas) {
  struct Caso { const char* que; std::string evidencia; uint64_t citas; };
  // A line counts unless it is blank or, once trimmed, both opens and closes with a parenthesis.
  // In the first case only "llama f()" and "g(f)" remain. U+3000 is a wide space, so trimming has
  // to know more than ASCII blanks.
  const Caso casos[] = {
      {"plain, note, empty, indented", "llama f()\n(una nota)\n\n    g(f)\n", 2},
      {"an unclosed parenthesis counts", "(abre y no cierra\n", 1},
      {"a note indented is still a note", "  (nota)  \n", 0},
      {"blank-only lines do not count", " \t \n\u3000\n", 0},
      {"no final line feed", "a\nb", 2},
      {"empty evidence", "", 0},
      {"closes but does not open", "cierra)\n", 1},
  };
  for (const auto& c : casos)
    EXPECT_EQ(rasgos_de(hallazgo(Detector::DT2a, c.evidencia), true).citas, c.citas) << c.que;
}

TEST(RasgosDe, Causa) {
  struct Caso { const char* que; Detector d; std::string evidencia; std::string causa; };
  // The cause is read for DT-1 only, from the first note that matches. Indentation before the note
  // is allowed, as in the first case, but other text before it is not.
  const Caso casos[] = {
      {"deleted file", Detector::DT1, "test_a\n  (el archivo se borró entero: x)\n", "archivo-borrado"},
      {"born in the same file", Detector::DT1, "(en el MISMO archivo nacieron 2 tests)\n",
       "nacio-otro-en-el-archivo"},
      {"the first note decides", Detector::DT1,
       "(en el MISMO archivo nacieron 1)\n(el archivo se borró entero)\n", "nacio-otro-en-el-archivo"},
      {"the first note decides, other order", Detector::DT1,
       "(el archivo se borró entero)\n(en el MISMO archivo nacieron 1)\n", "archivo-borrado"},
      {"not at the start of the line", Detector::DT1, "x (el archivo se borró entero)\n", ""},
      {"DT-1 only", Detector::DT2a, "(el archivo se borró entero)\n", ""},
      {"DT-2b neither", Detector::DT2b, "(en el MISMO archivo nacieron 1)\n", ""},
      {"no note", Detector::DT1, "test_a\n", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(rasgos_de(hallazgo(c.d, c.evidencia), false).causa, c.causa) << c.que;
}

TEST(RasgosDe, CopiaYCuentaSobreEvidenciaCrlf) {
  // The carriage return has to go before a line is judged, or the notes would not end in a
  // parenthesis and would count as citas. Only "test_borrado" and "otro" count, and the repeated
  // b.rs leaves three distinct files.
  Hallazgo h = hallazgo(Detector::DT1,
                        "test_borrado\r\n(atenuado: el autor re-toca su símbolo)\r\n"
                        "(el archivo se borró entero)\r\n   \r\notro\r\n",
                        {"b.rs", "a.rs", "b.rs", "c.rs"});
  h.df = 7;
  h.alambre = true;
  const Rasgos r = rasgos_de(h, true);
  Rasgos esperado;
  esperado.sha = "abc";
  esperado.unidad = "src/a.rs::f";
  esperado.detector = Detector::DT1;
  esperado.verdadero = true;
  esperado.df = 7;
  esperado.citas = 2;
  esperado.archivos = 3;
  esperado.atenuado = true;
  esperado.causa = "archivo-borrado";
  esperado.alambre = true;
  // Comparing the whole struct also catches a change in a field that the test does not set.
  EXPECT_EQ(r, esperado);
}

TEST(RasgosDe, AtenuadoEnCualquierLugar) {
  // Unlike the cause, this mark is found in the middle of a line and for other detectors than
  // DT-1, but it needs the colon.
  EXPECT_TRUE(rasgos_de(hallazgo(Detector::DT2a, "x (atenuado: algo) y"), true).atenuado);
  EXPECT_FALSE(rasgos_de(hallazgo(Detector::DT2a, "(atenuado sin dos puntos)"), true).atenuado);
}
