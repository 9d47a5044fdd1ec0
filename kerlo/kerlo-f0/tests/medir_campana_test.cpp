// Campaign measurement and pruning over a real workspace: the report texts
// whole, byte for byte.
#include "kerlo_f0/campana/medir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "apoyo/avisos.hpp"
#include "apoyo/dir_temporal.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/campana/registro.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::campana;
using pruebas::avisos_de;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;
namespace git = kerlo_f0::extraer::git;

namespace {

// Closing note of the report, shared by the two tests that compare the whole text; a change in its
// wording has to be made here too.
const std::string NOTA =
    "\n> La cruda (todo lo etiquetado) es la honestidad del detector; la efectiva es lo que el operador ve tras la "
    "calibración R12. El recall del corpus lo guarda IF-5. Texto (regla 8); el `pendiente` no cuenta.\n";
// Prefix of the units in the register. The fixture's registro() puts it before each short name, so
// rows can also name functions that were never in lib.rs.
const std::string LIB = "crates/a/src/lib.rs::";
// A commit id that names nothing: its batch does not extract.
const std::string FANTASMA = "ffffffffffffffffffffffffffffffffffffffff";

// crates/b calls enviar, tercera and otra of crates/a; HEAD removes the
// first two, so the detectors emit two DT-2a findings for it.
class Medicion : public ::testing::Test {
 protected:
  // Runs before each test on a fresh repository, so a register or suppression file written by one
  // test cannot reach another. The order of the commits matters: c1 still has the three functions,
  // and c2, which is HEAD, is the one that drops enviar and tercera while b goes on calling them.
  void SetUp() override {
    repo.escribir("Cargo.toml", "[workspace]\nmembers = [\"crates/a\", \"crates/b\"]\n");
    repo.escribir("crates/a/Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\n");
    repo.escribir("crates/b/Cargo.toml",
                  "[package]\nname = \"b\"\nversion = \"0.1.0\"\n\n[dependencies]\na = { path = \"../a\" }\n");
    repo.escribir("crates/a/src/lib.rs",
                  "pub fn enviar(x: u8) -> u8 {\n    x\n}\n\npub fn tercera(y: u16) -> u16 {\n    y + 1\n}\n\n"
                  "pub fn otra() {}\n");
    repo.escribir("crates/b/src/main.rs", "fn main() {\n    a::enviar(1);\n    a::tercera(2);\n    a::otra();\n}\n");
    c1 = repo.commit("primero");
    repo.escribir("crates/a/src/lib.rs", "pub fn otra() {}\n");
    c2 = repo.commit("quita enviar y tercera");
  }
  // Writes the campaign register from short rows. Rows are keyed by batch, detector and unit, so a
  // repeated triple would overwrite the earlier one instead of adding to the counts. Only "falso"
  // rows get a cause. A failed ASSERT here returns from this helper alone; the calling test would
  // carry on.
  void registro(std::initializer_list<std::tuple<std::string, Detector, std::string, std::string>> filas) {
    MapaCampana m;
    for (const auto& [sha, d, u, et] : filas) {
      m[clave(sha, d, LIB + u)] = {sha, d, "Aviso", LIB + u, "ev", et, et == "falso" ? "causa" : ""};
    }
    ASSERT_TRUE(escribir_campana(campana(), m).has_value());
  }
  fs::path campana() const { return ruta(Registro::Campana, repo.raiz()); }
  // The reports show batches by the first ten characters of their id, so the expected texts are
  // built with this.
  std::string c10() const { return c2.substr(0, 10); }

  RepoTemporal repo;
  std::string c1, c2;
};

}  // namespace

// No register file exists here. It has to read as an empty campaign rather than an error, and with
// nothing labelled the precision is reported as having no data instead of as a number.
TEST_F(Medicion, RegistroVacio) {
  git::GitCliente git{repo.raiz_texto()};
  auto m = medir(git);
  ASSERT_TRUE(m.has_value()) << m.error();
  EXPECT_EQ(*m,
            "# Campaña de precisión — RESULTADO\n\ncapturados: 0 · etiquetados: 0 · pendientes: 0 · suprimidos (R12): 0 "
            "(registro: 0 always · 0 tanda) · cubiertos por regla: 0\n\n"
            "| detector | verdaderos | falsos | precisión |\n|---|---|---|---|\n"
            "\nprecisión **CRUDA** (todo lo etiquetado): **sin datos (etiquetá hallazgos)** · sobre 0 · por detector: \n"
            "precisión **EFECTIVA** (lo que se emite hoy): **sin datos (etiquetá hallazgos)** (target ≥ 0.9) · sobre 0\n" +
                NOTA);
  EXPECT_EQ(podar(git, false).value(), "sin pendientes: nada que podar");
  // Pruning with nothing pending must not create the register as a side effect.
  EXPECT_FALSE(fs::exists(campana()));
}

// FANTASMA gives a notice whenever its extraction is tried, as the next test shows, so an empty
// list of notices proves that a batch with only pending rows is not extracted.
TEST_F(Medicion, SoloPendientesNoExtraeNada) {
  registro({{FANTASMA, Detector::DT1, "t", "pendiente"}});
  git::GitCliente git{repo.raiz_texto()};
  std::expected<std::string, std::string> m;
  EXPECT_EQ(avisos_de([&] { m = medir(git); }), std::vector<std::string>{});
  ASSERT_TRUE(m.has_value());
  EXPECT_TRUE(m->find("capturados: 1 · etiquetados: 0 · pendientes: 1 ·") != std::string::npos) << *m;
}

// Six of the seven rows are labelled. Raw precision leaves out "dudosa", which is neither true nor
// false: 2 true of 5 is 0.400. The effective one drops tercera (suppressed) as well as fantasma
// and otra (no longer emitted), which leaves enviar, true, and T, false: 1 of 2 is 0.500. The
// three covered rows are fantasma, otra and rara.
TEST_F(Medicion, EmitidasSuprimidasCubiertasYMordazas) {
  registro({
      {c2, Detector::DT2a, "enviar", "verdadero"},   // still emitted, not suppressed
      {c2, Detector::DT2a, "tercera", "falso"},      // still emitted, suppressed for this batch
      {c2, Detector::DT2a, "otra", "falso"},         // no longer emitted, suppressed always: a gag
      {c2, Detector::DT1, "fantasma", "verdadero"},  // no longer emitted
      {c2, Detector::DT3, "rara", "dudosa"},         // another label: in neither map, no longer emitted
      {FANTASMA, Detector::DT2b, "T", "falso"},      // its batch does not extract: counts as emitted
      {c1, Detector::DT1, "t", "pendiente"},
  });
  // The "tanda" row applies because its id is c2. The two "always" rows carry other ids and still
  // reach otra in c2, and since they name the same detector and unit they count as one in the
  // report.
  repo.escribir(".kerlo/supresiones.tsv", fmt::format("{}\tDT-2a\t{}tercera\tc\t0\ttanda\n"
                                                      "x\tDT-2a\t{}otra\tc\t0\talways\n"
                                                      "y\tDT-2a\t{}otra\tc\t0\talways\n",
                                                      c2, LIB, LIB, LIB));
  git::GitCliente git{repo.raiz_texto()};
  std::expected<std::string, std::string> m;
  const auto lineas = avisos_de([&] { m = medir(git); });
  ASSERT_EQ(lineas.size(), 1u);
  // The text in the parentheses is the reason for the failed extraction; the test leaves it open
  // and fixes only what surrounds it.
  EXPECT_TRUE(lineas[0].starts_with("campana-medir: ffffffffff no extrae (") &&
              lineas[0].ends_with(") — sus filas cuentan igual"))
      << lineas[0];
  ASSERT_TRUE(m.has_value()) << m.error();
  const std::string c = c10();
  EXPECT_EQ(*m,
            "# Campaña de precisión — RESULTADO\n\ncapturados: 7 · etiquetados: 6 · pendientes: 1 · suprimidos (R12): 1 "
            "(registro: 1 always · 1 tanda) · cubiertos por regla: 3\n\n"
            "| detector | verdaderos | falsos | precisión |\n|---|---|---|---|\n"
            "| DT-2a | 1 | 0 | 1.000 |\n| DT-2b | 0 | 1 | 0.000 |\n"
            "\nprecisión **CRUDA** (todo lo etiquetado): **0.400** · sobre 5 · por detector: DT-1 1/1 · DT-2a 1/3 · "
            "DT-2b 0/1\n"
            "precisión **EFECTIVA** (lo que se emite hoy): **0.500** (target ≥ 0.9) · sobre 2\n"
            "\nfuera de la efectiva — una regla ya los cubre (3):\n- " +
                c + " DT-1 crates/a/src/lib.rs::fantasma\n- " + c + " DT-2a crates/a/src/lib.rs::otra\n- " + c +
                " DT-3 crates/a/src/lib.rs::rara\n"
                "\n**mordazas sin trabajo** (1) — el aviso ya no sale por una regla, la fila del registro sobra y hay "
                "que retirarla:\n- " +
                c + " DT-2a crates/a/src/lib.rs::otra\n" + NOTA);
}

// Feeds the counting function by hand, with no repository. Raw counts are {1 true, 2 false}. In
// the effective ones y is out as suppressed and z as not emitted, so only x remains: {0, 1}. z is
// then listed as covered, while the pending row of b is only counted, although it is not emitted
// either.
TEST(Cuentas, UnaPasada) {
  MapaCampana m;
  auto poner = [&](std::string sha, Detector d, std::string u, std::string et) {
    m[clave(sha, d, u)] = {sha, d, "Info", u, "", et, ""};
  };
  poner("a", Detector::DT2b, "x", "falso");
  poner("a", Detector::DT2b, "y", "falso");
  poner("a", Detector::DT2b, "z", "verdadero");
  poner("b", Detector::DT1, "t", "pendiente");
  Supresiones s;
  s.agregar("a", Detector::DT2b, "y", Alcance::Tanda);
  const Cuentas c = medicion(m, s, {}, {clave("a", Detector::DT2b, "x"), clave("a", Detector::DT2b, "y")});
  Cuentas esperado;
  esperado.crudo = {{Detector::DT2b, {1, 2}}};
  esperado.efectivo = {{Detector::DT2b, {0, 1}}};
  esperado.cuenta_pendientes = 1;
  esperado.cuenta_suprimidos = 1;
  esperado.cubiertos = {"a DT-2b z"};
  EXPECT_EQ(c, esperado);
}

// Of seven pending rows, five go: tercera, A, B, C and the DT-1 row of c2. Two stay: enviar, still
// produced, and the one of FANTASMA, since a batch that does not extract gives no proof that its
// finding is gone.
TEST_F(Medicion, PodaEnSecoYDeVerdad) {
  registro({
      {c2, Detector::DT2a, "enviar", "pendiente"},   // still produced: stays
      {c2, Detector::DT2a, "tercera", "pendiente"},  // suppressed now: no longer produced
      {c2, Detector::DT2b, "A", "pendiente"},
      {c2, Detector::DT2b, "B", "pendiente"},
      {c2, Detector::DT2b, "C", "pendiente"},
      {c2, Detector::DT1, "t", "pendiente"},
      {c2, Detector::DT3, "juzgada", "verdadero"},  // judged: never pruned
      {FANTASMA, Detector::DT1, "t", "pendiente"},  // does not extract: intact
  });
  // The detectors still find tercera in c2; this suppression is what makes its pending row
  // prunable.
  repo.escribir(".kerlo/supresiones.tsv", fmt::format("{}\tDT-2a\t{}tercera\tc\t0\ttanda\n", c2, LIB));
  git::GitCliente git{repo.raiz_texto()};
  // Taken before the dry run, to show that it leaves the register byte for byte as it was.
  const std::string antes = pruebas::leer_archivo(campana());
  const std::string c = c10();
  // The dry and the real run share cuerpo and cola; only the verb between them and the closing
  // line of the dry run differ.
  const std::string cuerpo = "# Poda del captura — pendientes que los detectores ya no producen\n\n" + c +
                             " DT-1 — 1\n" + c + " DT-2a — 1\n" + c + " DT-2b — 3\n\n5 filas ";
  const std::string cola = " · quedan 2 pendientes de verdad\n1 tandas no se pudieron extraer: intactas\n";

  std::expected<std::string, std::string> r;
  const auto lineas = avisos_de([&] { r = podar(git, true); });
  ASSERT_EQ(lineas.size(), 1u);
  EXPECT_TRUE(lineas[0].starts_with("campana-podar: ffffffffff no extrae (") &&
              lineas[0].ends_with(") — no se poda nada de esa tanda"))
      << lineas[0];
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, cuerpo + "se podarían" + cola + "(seco: no se escribió nada — sacá --dry-run para podar)");
  EXPECT_EQ(pruebas::leer_archivo(campana()), antes);

  avisos_de([&] { r = podar(git, false); });
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, cuerpo + "podadas" + cola);
  auto quedan = leer_campana(campana());
  ASSERT_TRUE(quedan.has_value());
  std::vector<std::string> claves;
  for (const auto& [k, f] : *quedan) claves.push_back(k);
  // The row for juzgada survives even though no detector produces it, because it has a label. The
  // list is sorted below since the register is walked in key order, and where c2 falls depends on
  // its hash.
  std::vector<std::string> esperadas = {clave(c2, Detector::DT2a, LIB + "enviar"),
                                        clave(c2, Detector::DT3, LIB + "juzgada"),
                                        clave(FANTASMA, Detector::DT1, LIB + "t")};
  std::sort(esperadas.begin(), esperadas.end());
  EXPECT_EQ(claves, esperadas);

  // What is left is all still produced (or intact).
  avisos_de([&] { r = podar(git, false); });
  ASSERT_TRUE(r.has_value());
  // The count of 2 includes the row of FANTASMA: not being able to extract a batch is treated as
  // its rows still being valid.
  EXPECT_EQ(*r, "2 pendientes, todos vigentes: los detectores siguen produciendo cada uno. Nada que podar.");
}

// Each row tests one reason to stay or go: a/x is pending and not produced, so it goes; a/y is in
// the produced set; a/z is already judged; and b/x is kept because its batch is in the second
// argument, whose rows are left alone.
TEST(Poda, ClavesAPodar) {
  MapaCampana m;
  for (const auto& [sha, u, et] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"a", "x", "pendiente"}, {"a", "y", "pendiente"}, {"a", "z", "falso"}, {"b", "x", "pendiente"}}) {
    m[clave(sha, Detector::DT1, u)] = {sha, Detector::DT1, "Info", u, "", et, ""};
  }
  EXPECT_EQ(claves_a_podar(m, {"b"}, {clave("a", Detector::DT1, "y")}),
            std::vector<std::string>{clave("a", Detector::DT1, "x")});
}
