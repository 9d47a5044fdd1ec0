// The road of one label with the real engine: capture, labelling "falso",
// the verdict that no longer shows the finding, measurement, and the retro
// sweep and pending list around it.
#include "kerlo_f0/campana/captura.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "apoyo/avisos.hpp"
#include "apoyo/dir_temporal.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/campana/etiquetar.hpp"
#include "kerlo_f0/campana/medir.hpp"
#include "kerlo_f0/campana/registro.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::campana;
using pruebas::avisos_de;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;
namespace git = kerlo_f0::extraer::git;

namespace {

// Tests compare the whole register with this header plus the expected rows, so a renamed or
// reordered column, or a missing final newline, fails them.
const std::string CAB = "# sha\tdetector\ttono\tunidad\tevidencia\tetiqueta\tcausa\n";
const std::string UNIDAD = "crates/a/src/lib.rs::enviar";
const std::string EVIDENCIA =
    "    a::enviar(1);\n(atenuado: el autor re-toca su símbolo)\n(el nombre «enviar» se declara en 1 archivo del árbol)";
// Closing text of the measurement report. It starts with a newline because the precision lines
// before it end with one, which leaves a blank line between them.
const std::string NOTA =
    "\n> La cruda (todo lo etiquetado) es la honestidad del detector; la efectiva es lo que el operador ve tras la "
    "calibración R12. El recall del corpus lo guarda IF-5. Texto (regla 8); el `pendiente` no cuenta.\n";

// crates/b calls a::enviar and a::otra; HEAD removes enviar from crates/a.
class Rodaje : public ::testing::Test {
 protected:
  // c1 holds both functions, and c2 removes enviar while main.rs keeps calling it, which is what
  // makes c2 yield its DT-2a finding. otra survives c2, so that commit has a single finding. HEAD
  // is c2 when each test starts.
  void SetUp() override {
    repo.escribir("Cargo.toml", "[workspace]\nmembers = [\"crates/a\", \"crates/b\"]\n");
    repo.escribir("crates/a/Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\n");
    // The path dependency is what makes `a::` in main.rs name the sibling crate.
    repo.escribir("crates/b/Cargo.toml",
                  "[package]\nname = \"b\"\nversion = \"0.1.0\"\n\n[dependencies]\na = { path = \"../a\" }\n");
    repo.escribir("crates/a/src/lib.rs", "pub fn enviar(x: u8) -> u8 {\n    x\n}\n\npub fn otra() {}\n");
    repo.escribir("crates/b/src/main.rs", "fn main() {\n    a::enviar(1);\n    a::otra();\n}\n");
    c1 = repo.commit("primero");
    repo.escribir("crates/a/src/lib.rs", "pub fn otra() {}\n");
    c2 = repo.commit("quita enviar");
  }
  // Asks the engine for the register's location, whereas the suppressions path below is spelled
  // out and has to follow the engine by hand.
  fs::path campana() const { return ruta(Registro::Campana, repo.raiz()); }
  fs::path supresiones() const { return repo.raiz() / ".kerlo/supresiones.tsv"; }
  std::string leer(const fs::path& p) const { return pruebas::leer_archivo(p); }

  // gtest builds a new fixture for each test, so every test gets its own repository, with no
  // registers left over from another.
  RepoTemporal repo;
  // Full hashes, as they appear in the first column of the registers; messages show only the first
  // ten characters.
  std::string c1, c2;
};

// Counts the lines that start with the prefix. For "ab\nac\n" and "a", i goes 0, 3, 6 and the
// result is 2: the final newline adds no empty line. A last line without a newline still counts.
size_t filas_con_prefijo(const std::string& texto, const std::string& prefijo) {
  size_t n = 0;
  for (size_t i = 0; i < texto.size();) {
    size_t j = texto.find('\n', i);
    if (j == std::string::npos) j = texto.size();
    // compare() clamps the length to what is left of the text, so a prefix longer than the
    // remainder is a mismatch and not an out-of-range read.
    if (texto.compare(i, prefijo.size(), prefijo) == 0) ++n;
    i = j + 1;
  }
  return n;
}

}  // namespace

TEST_F(Rodaje, CapturaEtiquetaSupresionYMedicion) {
  git::GitCliente git{repo.raiz_texto()};
  // Capturing does two things: it returns the one-line suggestion for the user and records the
  // finding as "pendiente" in the register.
  auto s = capturar(git);
  ASSERT_TRUE(s.has_value()) << s.error();
  EXPECT_EQ(*s, "➜ revisá DT-2a en lib.rs::enviar");
  // The evidence has line breaks, which the register stores as a backslash and an n, so a finding
  // stays on one line. The row ends in a tab because the cause column is still empty.
  const std::string fila_pendiente = fmt::format("{}\tDT-2a\tInfo\t{}\t{}\tpendiente\t\n", c2, UNIDAD,
                                                 "    a::enviar(1);\\n(atenuado: el autor re-toca su símbolo)\\n"
                                                 "(el nombre «enviar» se declara en 1 archivo del árbol)");
  EXPECT_EQ(leer(campana()), CAB + fila_pendiente);

  // A second capture adds nothing.
  ASSERT_TRUE(capturar(git).has_value());
  EXPECT_EQ(leer(campana()), CAB + fila_pendiente);
  // Capturing alone creates no suppressions file; here it first appears with the "falso" label
  // below.
  EXPECT_FALSE(fs::exists(supresiones()));

  auto e = etiquetar(git, c2, "DT-2a", UNIDAD, "falso", "se quita a propósito", Alcance::Tanda, Registro::Campana);
  ASSERT_TRUE(e.has_value()) << e.error();
  EXPECT_EQ(*e, "etiquetado DT-2a@crates/a/src/lib.rs::enviar como falso — supresión registrada (R12), sólo esta tanda");
  const std::string sup = leer(supresiones());
  // The prefix stops at the cause and the check resumes at the scope, because the column between
  // them is not pinned by this test. The count proves there is one row for c2.
  const std::string prefijo = fmt::format("{}\tDT-2a\t{}\tse quita a propósito\t", c2, UNIDAD);
  EXPECT_TRUE(sup.starts_with(prefijo) && sup.ends_with("\ttanda\n") && filas_con_prefijo(sup, c2) == 1) << sup;
  // Cuts the 11 characters of "pendiente", tab and newline off the row and appends the new label
  // and cause, so labelling must leave the other columns byte for byte as captured.
  const std::string fila_falsa =
      fila_pendiente.substr(0, fila_pendiente.size() - std::string("pendiente\t\n").size()) +
      "falso\tse quita a propósito\n";
  EXPECT_EQ(leer(campana()), CAB + fila_falsa);

  // The next verdict drops the finding, so a third capture adds nothing.
  auto v = extraer::veredicto::veredicto_de_tanda(git, "HEAD");
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE(v->first.hallazgos.empty());
  ASSERT_TRUE(capturar(git).has_value());
  EXPECT_EQ(leer(campana()), CAB + fila_falsa);

  // Measured without suppressions it is still emitted: raw, and suppressed.
  auto m = medir(git);
  ASSERT_TRUE(m.has_value()) << m.error();
  // One finding, labelled false, gives a raw precision of 0/1 = 0.000. Being suppressed, it leaves
  // the effective figure with 0 findings, reported as no data and not as zero, and the detector
  // table without rows.
  EXPECT_EQ(*m,
            "# Campaña de precisión — RESULTADO\n\ncapturados: 1 · etiquetados: 1 · pendientes: 0 · suprimidos (R12): 1 "
            "(registro: 0 always · 1 tanda) · cubiertos por regla: 0\n\n"
            "| detector | verdaderos | falsos | precisión |\n|---|---|---|---|\n"
            "\nprecisión **CRUDA** (todo lo etiquetado): **0.000** · sobre 1 · por detector: DT-2a 0/1\n"
            "precisión **EFECTIVA** (lo que se emite hoy): **sin datos (etiquetá hallazgos)** (target ≥ 0.9) · sobre 0\n" +
                NOTA);

  // Labelled again: still one suppression row, now with the second cause.
  auto e2 = etiquetar(git, c2, "DT-2a", UNIDAD, "falso", "otra causa", Alcance::Always, Registro::Campana);
  ASSERT_TRUE(e2.has_value()) << e2.error();
  EXPECT_EQ(*e2, "etiquetado DT-2a@crates/a/src/lib.rs::enviar como falso — supresión registrada (R12), TODA tanda futura");
  const std::string sup2 = leer(supresiones());
  EXPECT_EQ(filas_con_prefijo(sup2, c2), 1u) << sup2;
  EXPECT_TRUE(sup2.starts_with(fmt::format("{}\tDT-2a\t{}\totra causa\t", c2, UNIDAD)) && sup2.ends_with("\talways\n"))
      << sup2;

  // "verdadero" keeps the suppression row and needs no cause.
  auto e3 = etiquetar(git, c2, "DT-2a", UNIDAD, "verdadero", "", Alcance::Tanda, Registro::Campana);
  ASSERT_TRUE(e3.has_value()) << e3.error();
  EXPECT_EQ(*e3, "etiquetado DT-2a@crates/a/src/lib.rs::enviar como verdadero");
  // The call above passed Alcance::Tanda, yet the row still ends in "always": a "verdadero" does
  // not touch the scope either.
  EXPECT_EQ(leer(supresiones()), sup2);
}

TEST_F(Rodaje, TablaDeEtiquetas) {
  git::GitCliente git{repo.raiz_texto()};
  // The capture makes the row for c2, DT-2a and UNIDAD exist, so each rejection below comes from
  // the argument its case changes and not from a missing finding.
  ASSERT_TRUE(capturar(git).has_value());
  const std::string antes = leer(campana());
  struct Caso { const char* que; std::string detector, etiqueta, causa, unidad; std::string error; };
  // Labels are matched exactly and echoed as given, hence the two spaces after "falso" in the
  // second error. The blank cause includes U+3000, so blankness is not just ASCII. DT-2b is a
  // known detector, so that case gets past the name check and fails on the lookup.
  const std::vector<Caso> casos = {
      {"label in other case", "DT-2a", "Falso", "c", UNIDAD, "etiqueta inválida: Falso (verdadero | falso)"},
      {"label with a trailing blank", "DT-2a", "falso ", "c", UNIDAD, "etiqueta inválida: falso  (verdadero | falso)"},
      {"verdadero in other case", "DT-2a", "VERDADERO", "", UNIDAD, "etiqueta inválida: VERDADERO (verdadero | falso)"},
      {"blank cause", "DT-2a", "falso", " \t\u3000\n", UNIDAD,
       "un falso exige causa (R5): una supresión sin causa no existe"},
      {"empty cause", "DT-2a", "falso", "", UNIDAD, "un falso exige causa (R5): una supresión sin causa no existe"},
      {"unknown detector", "dt-2a", "falso", "c", UNIDAD, "detector desconocido: dt-2a"},
      {"no such row", "DT-2b", "falso", "c", UNIDAD,
       fmt::format("no hay un hallazgo capturado con esa clave: {}\tDT-2b\t{}", c2, UNIDAD)},
  };
  for (const auto& c : casos) {
    auto r = etiquetar(git, c2, c.detector, c.unidad, c.etiqueta, c.causa, Alcance::Tanda, Registro::Campana);
    ASSERT_FALSE(r.has_value()) << c.que;
    EXPECT_EQ(r.error(), c.error) << c.que;
  }
  EXPECT_EQ(leer(campana()), antes);
  EXPECT_FALSE(fs::exists(supresiones()));

  // The label is checked before any file is read.
  fs::remove(campana());
  // With a directory in the register's place, reading it fails with its own message, so the error
  // returned tells which check ran first. The valid label further down is the counterpart: it gets
  // as far as the read.
  fs::create_directories(campana());
  auto r = etiquetar(git, c2, "DT-2a", UNIDAD, "falsa", "c", Alcance::Tanda, Registro::Campana);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "etiqueta inválida: falsa (verdadero | falso)");
  auto leido = etiquetar(git, c2, "DT-2a", UNIDAD, "falso", "c", Alcance::Tanda, Registro::Campana);
  ASSERT_FALSE(leido.has_value());
  EXPECT_EQ(leido.error(), "campana.tsv: Is a directory");
}

TEST_F(Rodaje, BarridoRetroSaltaLasClavesDeLaCampana) {
  // Now both functions are gone while main.rs still calls them. otra is lost in this commit, so c3
  // gets a finding of its own.
  repo.escribir("crates/a/src/lib.rs", "pub struct Vacia;\n");
  const std::string c3 = repo.commit("quita otra");
  git::GitCliente git{repo.raiz_texto()};
  // The campaign already holds c2's finding (judged): the sweep leaves it out.
  ASSERT_TRUE(escribir_campana(campana(), {{fmt::format("{}\tDT-2a\t{}", c2, UNIDAD),
                                            {c2, Detector::DT2a, "Info", UNIDAD, "ev", "verdadero", ""}}})
                  .has_value());
  std::expected<std::string, std::string> r;
  const auto lineas = avisos_de([&] { r = capturar_retro(git, 5000); });
  ASSERT_TRUE(r.has_value()) << r.error();
  // Revisions are swept from oldest to newest. c2 still reports 1 finding, since these counts are
  // taken before the campaign's keys are left out.
  EXPECT_EQ(lineas, (std::vector<std::string>{fmt::format("retro {} (0 hallazgos)", c1.substr(0, 10)),
                                              fmt::format("retro {} (1 hallazgos)", c2.substr(0, 10)),
                                              fmt::format("retro {} (1 hallazgos)", c3.substr(0, 10))}));
  // Two findings were seen, but c2's is already in the campaign, so the register grows from 0 to 1
  // with c3's.
  EXPECT_EQ(*r, "retro: 3 tandas barridas (0 no extraen) · el registro pasó de 0 a 1 filas · 1 nuevas por juzgar");
  auto retro = leer_campana(ruta(Registro::Retro, repo.raiz()));
  ASSERT_TRUE(retro.has_value());
  ASSERT_EQ(retro->size(), 1u);
  EXPECT_EQ(retro->begin()->first, fmt::format("{}\tDT-2a\tcrates/a/src/lib.rs::otra", c3));
  EXPECT_EQ(retro->begin()->second.etiqueta, "pendiente");

  // Again: nothing new.
  const auto otra_vez = avisos_de([&] { r = capturar_retro(git, 5000); });
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, "retro: 3 tandas barridas (0 no extraen) · el registro pasó de 1 a 1 filas · 0 nuevas por juzgar");

  // "falso" in the retro register writes no suppression.
  auto e = etiquetar(git, c3, "DT-2a", "crates/a/src/lib.rs::otra", "falso", "c", Alcance::Always, Registro::Retro);
  ASSERT_TRUE(e.has_value()) << e.error();
  EXPECT_EQ(*e, "etiquetado DT-2a@crates/a/src/lib.rs::otra como falso — registro retro (A3), sin mordaza");
  EXPECT_FALSE(fs::exists(supresiones()));

  // No revision in the window.
  const auto ninguna = avisos_de([&] { r = capturar_retro(git, 0); });
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, "retro: 0 tandas barridas (0 no extraen) · el registro pasó de 1 a 1 filas · 0 nuevas por juzgar");
}

TEST(Pendientes, CorteALosDoscientosCaracteres) {
  pruebas::DirTemporal t;
  // A directory without a register counts as nothing pending, not as an error.
  EXPECT_EQ(pendientes(t.dir, Registro::Campana).value(), "sin hallazgos pendientes de etiquetar (corré kerlo-f0 bell)");
  std::string doscientos;
  // Alternating newlines and "é" gives 200 characters but 300 bytes, so a cut made by bytes would
  // show. The newlines are also escaped on disk, so the length must be measured on the text once
  // read back.
  for (int i = 0; i < 200; ++i) doscientos += i % 2 ? "é" : "\n";
  const std::string sha = "0123456789abcdef0123456789abcdef01234567";
  MapaCampana m;
  // Evidence of exactly 200 characters is listed whole, the next row with 201 loses its last one
  // to an ellipsis, and the third is already labelled and stays out, which leaves 2 pending.
  m[clave(sha, Detector::DT1, "a.rs::t")] = {sha, Detector::DT1, "Info", "a.rs::t", doscientos, "pendiente", ""};
  m[clave(sha, Detector::DT2a, "b.rs::f")] = {sha, Detector::DT2a, "Aviso", "b.rs::f", doscientos + "ñ", "pendiente", ""};
  m[clave(sha, Detector::DT2b, "c.rs::T")] = {sha, Detector::DT2b, "Aviso", "c.rs::T", "x", "falso", "c"};
  ASSERT_TRUE(escribir_campana(ruta(Registro::Retro, t.dir), m).has_value());
  auto p = pendientes(t.dir, Registro::Retro);
  ASSERT_TRUE(p.has_value()) << p.error();
  EXPECT_EQ(*p, "0123456789 DT-1 a.rs::t\n  " + doscientos + "\n0123456789 DT-2a b.rs::f\n  " + doscientos +
                    "…\n\n2 pendientes · etiquetá con: kerlo-f0 bell-label <sha> <detector> <unidad> verdadero|falso "
                    "[causa]");
}

TEST_F(Rodaje, FallosDeEscrituraAlCapturarYEtiquetar) {
  git::GitCliente git{repo.raiz_texto()};
  // A capture that cannot write still gives its suggestion, and says so.
  fs::create_directories(campana());
  std::expected<std::string, std::string> s;
  EXPECT_EQ(avisos_de([&] { s = capturar(git); }),
            std::vector<std::string>{"campana: no capturé los hallazgos: campana.tsv: Is a directory"});
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(*s, "➜ revisá DT-2a en lib.rs::enviar");
  // remove() deletes only an empty directory, so this also relies on the failed capture having
  // left nothing inside.
  fs::remove(campana());
  ASSERT_TRUE(capturar(git).has_value());
  const std::string capturado = leer(campana());

  // An unreadable suppression register fails the "falso" before anything is written.
  fs::create_directories(supresiones());
  auto e = etiquetar(git, c2, "DT-2a", UNIDAD, "falso", "c", Alcance::Tanda, Registro::Campana);
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error(), "supresiones.tsv: no es un archivo regular");
  EXPECT_EQ(leer(campana()), capturado);
  fs::remove(supresiones());

  // The register write fails after the suppression row is written (its lock
  // cannot be taken): the row stays.
  fs::remove(fs::path(campana().string() + ".lock"));
  fs::create_directories(fs::path(campana().string() + ".lock"));
  auto f = etiquetar(git, c2, "DT-2a", UNIDAD, "falso", "c", Alcance::Tanda, Registro::Campana);
  ASSERT_FALSE(f.has_value());
  EXPECT_EQ(f.error(), "campana.tsv: Is a directory");
  EXPECT_EQ(leer(campana()), capturado);
  // The surviving row does no harm to a retry, since labelling the same finding again replaces its
  // row.
  EXPECT_EQ(filas_con_prefijo(leer(supresiones()), c2 + "\tDT-2a\t" + UNIDAD + "\tc\t"), 1u);
}
