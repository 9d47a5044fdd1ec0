/*
 * Checks the Markdown report rendered from a measurement, both whole against golden files and line
 * by line, so that a failure points to the rule that broke. Corrida holds the raw rows; its
 * metricas() turns them into figures and its render() passes those on with the same incidents and
 * corpus. Most tests change some of its fields before rendering, which works because nothing is
 * computed until then. The failing-gate test skips that path and fills in the figures by hand.
 */
#include "kerlo_f0/medir/reporte.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "apoyo/dorado.hpp"
#include "medir/corpus_medido.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::medir;
using namespace kerlo_f0::medir::metricas;
using extraer::corpus::IncidenteF0;

namespace {

// Matches whole lines, not fragments. The newline put before the text lets its first line match
// too; a last line with no newline after it would not be found.
bool tiene_linea(const std::string& texto, const std::string& linea) {
  return ("\n" + texto).find("\n" + linea + "\n") != std::string::npos;
}

const std::string CONGELADA =
    "> ⚠️ **SUPERFICIE CONGELADA** — el gate no pasó: el resultado se archiva tal cual, sin afinado "
    "sobre el corpus (eso lo haría el F1, no este spike).";

// A measurement with something in every block, computed from corpus files.
struct Corrida {
  // The incident table names batches by the first eight characters of these ids. 99999999 and
  // 88888888 start none of them, so I4 and I5 fall outside the window.
  std::vector<std::string> corpus = {"aaaa1111aaaa1111", "bbbb2222bbbb2222", "cccc3333cccc3333",
                                     "dddd4444dddd4444", "eeee5555eeee5555", "ffff6666ffff6666"};
  std::vector<IncidenteF0> incidentes = {
      {"I1", "aaaa1111", "causante", "DT-1", "", ""},
      {"I2", "bbbb2222", "causante", "DT-2a+DT-2c", "", ""},
      {"I3", "cccc3333", "fix", "-", "", ""},
      {"I4", "99999999", "causante", "DT-3", "[fuera de ventana]", ""},
      {"I5", "88888888", "fix_unid", "DT-2b", "", ""},
  };
  // With four times, the 99th percentile is the slowest one, 5000 ms, which is exactly the gate's
  // limit.
  std::vector<FilaT> tandas = {{"aaaa1111aaaa1111", 900, 0, false}, {"bbbb2222bbbb2222", 5000, 0, false},
                               {"cccc3333cccc3333", 40, 0, false}, {"dddd4444dddd4444", 12, 0, false}};
  // The 70000 ms of DT-2c must not reach the p99, which covers only the immediate detectors; if it
  // did, the gate would fail.
  std::vector<FilaD> detectores = {{"aaaa1111aaaa1111", 3, Detector::DT1},
                                   {"aaaa1111aaaa1111", 8, Detector::DT2a},
                                   {"bbbb2222bbbb2222", 70000, Detector::DT2c}};
  // The last row falls on eeee, a batch that no incident names, so it counts as a false alarm even
  // with the Info tone.
  std::vector<FilaH> hallazgos = {
      {"aaaa1111aaaa1111", "u", "e", {}, 1, Tono::Aviso, Detector::DT1},
      {"bbbb2222bbbb2222", "u", "e", {}, 1, Tono::Aviso, Detector::DT2a},
      {"eeee5555eeee5555", "u", "e", {}, 1, Tono::Info, Detector::DT2b},
  };
  // Broken counts before and after each batch: the causante goes from 0 to 3 and is marked as a
  // flip, and the ancla goes down from 4 to 1 without one.
  std::vector<FilaDt2c> dt2c = {
      {"bbbb2222bbbb2222", "causante", "pre", 0, false, {}},
      {"bbbb2222bbbb2222", "causante", "post", 3, true, {}},
      {"cccc3333cccc3333", "ancla", "pre", 4, false, {}},
      {"cccc3333cccc3333", "ancla", "post", 1, false, {}},
  };
  Metricas metricas() const {
    return calcular(tandas, detectores, hallazgos, 120, 1, 2, corpus, incidentes, dt2c);
  }
  std::string render() const { return reporte::render(metricas(), incidentes, corpus); }
};

}  // namespace

TEST(ShaCorto, CortaEnBordeDeCaracter) {
  struct Caso { const char* que; std::string sha; std::string corto; };
  // The cut is at ten bytes, unless it would split a character. In UTF-8 é takes two bytes: after
  // nine digits it fills bytes 10 and 11, so the id is left whole, xy included; after ten digits
  // it starts at byte 11 and the cut falls cleanly before it.
  const Caso casos[] = {
      {"longer than 10", "0123456789abcdef", "0123456789"},
      {"exactly 10", "0123456789", "0123456789"},
      {"shorter", "abc", "abc"},
      {"11th byte continues a character", "012345678\u00e9xy", "012345678\u00e9xy"},
      {"11th byte begins a character", "0123456789\u00e9", "0123456789"},
  };
  for (const auto& c : casos) EXPECT_EQ(reporte::sha_corto(c.sha), c.corto) << c.que;
}

TEST(ReporteMedicion, PasaEnLosBordes) {
  const Corrida c;
  const Metricas m = c.metricas();
  // These two guard the premise: if the sample rows change and the figures leave the limits (at
  // least 2 detected, at most 5000 ms), the test would no longer exercise the edges.
  ASSERT_EQ(m.detectados, 2u);
  ASSERT_EQ(m.p99, 5000u);
  const std::string r = c.render();
  EXPECT_TRUE(pruebas::igual_a_dorado("medir/pasa.md", r));
  EXPECT_TRUE(r.starts_with(fmt::format("# F0 — RESULTADO ({})\n\nCorpus: **6 tandas** (`aaaa1111aa`..`HEAD` de corte {})\n",
                                        corpus_medido::FECHA, corpus_medido::CORTE)));
  EXPECT_TRUE(tiene_linea(r, "- **GATE PASA ✅**"));
  EXPECT_EQ(r.find("SUPERFICIE CONGELADA"), std::string::npos);
  // Clean: dddd, eeee, ffff; false: eeee.
  EXPECT_TRUE(tiene_linea(r, "- tasa de falsas: **0.333**"));
  EXPECT_TRUE(tiene_linea(r, "- ancla (fix): `cccc3333cc` **4 rotas → 1 rotas** — sanity ✅ el fix baja el conteo y no voltea."));
  EXPECT_TRUE(r.ends_with("-- medir > 02_pelun/kerlo/corpus/RESULTADO.md\n```\n"));
}

TEST(ReporteMedicion, GateQueNoPasa) {
  struct Caso { const char* que; uint64_t detectados, p99; const char* dorado; std::string recall, p99_linea; };
  // Each case breaks one limit by a single unit and meets the other, so either condition alone has
  // to fail the gate.
  const Caso casos[] = {
      {"one detected incident", 1, 5000, "medir/un_detectado.md",
       "- Recall: **1/3** incidentes detectados (≥2 para pasar) — ❌",
       "- p99 (inmediatos): **5000 ms** (≤5000 ms para pasar) — ✅"},
      {"p99 of 5001 ms", 3, 5001, "medir/p99_5001.md",
       "- Recall: **3/3** incidentes detectados (≥2 para pasar) — ✅",
       "- p99 (inmediatos): **5001 ms** (≤5000 ms para pasar) — ❌"},
  };
  for (const auto& c : casos) {
    // Filled in directly, so the gate sees exact values that do not depend on how rows are
    // counted.
    Metricas m;
    m.detectados = c.detectados;
    m.incidentes = 3;
    m.p99 = c.p99;
    m.p50 = 7;
    m.limpias = 2;
    m.precision = 1.0;
    const std::vector<std::string> corpus = {"abc", "def"};
    const std::string r = reporte::render(m, {}, corpus);
    EXPECT_TRUE(pruebas::igual_a_dorado(c.dorado, r)) << c.que;
    EXPECT_TRUE(tiene_linea(r, c.recall)) << c.que;
    EXPECT_TRUE(tiene_linea(r, c.p99_linea)) << c.que;
    EXPECT_TRUE(tiene_linea(r, "- **GATE NO PASA ❌**")) << c.que;
    // Fixes the place of the frozen notice, right after the last line of its section and before
    // DT-2c, which a search for single lines could not do.
    EXPECT_NE(r.find("): **0**\n\n" + CONGELADA + "\n\n## DT-2c"), std::string::npos) << c.que;
    EXPECT_TRUE(tiene_linea(r, "- precisión: **1.000** (1.000 = ninguna falsa; es medida, no gate)")) << c.que;
    // A short first entry is shown whole.
    EXPECT_TRUE(tiene_linea(r, fmt::format("Corpus: **2 tandas** (`abc`..`HEAD` de corte {})", corpus_medido::CORTE)));
  }
}

TEST(ReporteMedicion, CorpusVacio) {
  Corrida c;
  // With no batches, no incident can match one: I1 and I2 join I4 and I5 outside the window, and
  // the start of the range is shown as `?`. I3, a plain fix, is not listed.
  c.corpus.clear();
  const std::string r = c.render();
  EXPECT_TRUE(pruebas::igual_a_dorado("medir/corpus_vacio.md", r));
  EXPECT_TRUE(tiene_linea(r, fmt::format("Corpus: **0 tandas** (`?`..`HEAD` de corte {})", corpus_medido::CORTE)));
  EXPECT_TRUE(tiene_linea(r,
      "Filas de la tabla **fuera de la ventana** (no cuentan al recall): `aaaa1111` (I1 · causante), "
      "`bbbb2222` (I2 · causante), `99999999` (I4 · causante), `88888888` (I5 · fix_unid)"));
  EXPECT_NE(r.find("|---|---|---|---|---|---|\n\nFilas de la tabla"), std::string::npos) << "no recall rows";
}

TEST(ReporteMedicion, ShaMultibyteSinVolteosNiAncla) {
  Corrida c;
  c.corpus = {"012345678\u00e9abc", "fedcba9876543210"};
  c.incidentes = {};
  c.dt2c = {};
  c.hallazgos = {};
  // Both batches appear among the costliest, slowest first; the first keeps its full id because é
  // straddles the ten-byte cut.
  c.tandas = {{"012345678\u00e9abc", 30, 0, false}, {"fedcba9876543210", 10, 0, false}};
  const std::string r = c.render();
  EXPECT_TRUE(pruebas::igual_a_dorado("medir/multibyte.md", r));
  EXPECT_TRUE(tiene_linea(r, "Corpus: **2 tandas** (`012345678\u00e9abc`..`HEAD` de corte " +
                                 std::string(corpus_medido::CORTE) + ")"));
  EXPECT_TRUE(tiene_linea(r, "- tandas más costosas: `012345678\u00e9abc` 30ms, `fedcba9876` 10ms"));
  // Without rows the DT-2c section is a single sentence, followed at once by the next heading,
  // with no gap left for the anchor.
  EXPECT_NE(r.find("## DT-2c (cargo real, asíncrono)\n\n- no hubo volteos verde→rojo.\n\n## Limitaciones\n"),
            std::string::npos);
  EXPECT_EQ(r.find("ancla (fix)"), std::string::npos);
  // No findings means none is false, so precision is 1.000 and not a division by zero.
  EXPECT_TRUE(tiene_linea(r, "- precisión: **1.000** (1.000 = ninguna falsa; es medida, no gate)"));
  EXPECT_TRUE(tiene_linea(r, "| Incidente | sha (tabla) | rol | detector | resultado | como |"));
}

TEST(ReporteMedicion, AnclaQueNoDesciende) {
  Corrida c;
  // An equal count, 2 and 2, is not a descent. Replacing the rows also removes the flip of
  // bbbb2222.
  c.dt2c = {{"cccc3333cccc3333", "ancla", "pre", 2, false, {}}, {"cccc3333cccc3333", "ancla", "post", 2, false, {}}};
  const std::string r = c.render();
  EXPECT_TRUE(pruebas::igual_a_dorado("medir/ancla_plana.md", r));
  EXPECT_TRUE(tiene_linea(r, "- ancla (fix): `cccc3333cc` **2 rotas → 2 rotas** — ⚠️ el ancla no desciende (revisar la corrida)."));
  // The escapes spell out the invisible variation selector after the warning sign, whose absence
  // from a pasted literal would be hard to see.
  EXPECT_NE(r.find("\u26a0\ufe0f el ancla"), std::string::npos);
  // Without its flip, I2 is still caught by DT-2a.
  EXPECT_TRUE(tiene_linea(r, "| I2 | `bbbb2222` | causante | DT-2a+DT-2c | sí | DT-2a@bbbb2222bbbb2222 |"));
}
