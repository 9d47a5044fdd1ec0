/*
 * Hand-built rows go into percentil, prefija, en_corpus, flips and calcular, and the results are
 * compared with values worked out by hand. Entrada gathers the inputs of one calculation, so a
 * test fills just the vectors it needs and the rest stay empty. The small row builders fill in the
 * fields that these tests do not vary. Expected lists are compared whole, which fixes their order
 * and duplicates as well as their contents.
 */
#include "kerlo_f0/medir/metricas.hpp"

#include <gtest/gtest.h>

using namespace kerlo_f0;
using namespace kerlo_f0::medir;
using namespace kerlo_f0::medir::metricas;
using extraer::corpus::IncidenteF0;

namespace {

// Rows borrow their texts: the shas here are literals.
FilaH hallazgo(std::string_view sha, Detector d) {
  FilaH h;
  h.sha = sha;
  h.detector = d;
  return h;
}

FilaDt2c chequeo(std::string sha, std::string tipo, std::string fase, uint64_t rotas) {
  return FilaDt2c{std::move(sha), std::move(tipo), std::move(fase), rotas, false, {}};
}

IncidenteF0 incidente(std::string id, std::string sha, std::string rol, std::string detectores) {
  return IncidenteF0{std::move(id), std::move(sha), std::move(rol), std::move(detectores), "", ""};
}

struct Entrada {
  std::vector<FilaT> tandas;
  std::vector<FilaD> detectores;
  std::vector<FilaH> hallazgos;
  std::vector<std::string> corpus;
  std::vector<IncidenteF0> incidentes;
  std::vector<FilaDt2c> dt2c;
  Metricas calcular() const {
    // 11, 12 and 13 differ from each other so that a swap among procesados, grandes and fallidos
    // would show.
    return metricas::calcular(tandas, detectores, hallazgos, 11, 12, 13, corpus, incidentes, dt2c);
  }
};

}  // namespace

TEST(Percentil, Tabla) {
  // In 1..n each value equals its own rank, so the expected number is the rank that percentil
  // picked.
  auto uno_a = [](uint64_t n) {
    std::vector<uint64_t> v;
    for (uint64_t i = 1; i <= n; ++i) v.push_back(i);
    return v;
  };
  struct Caso { const char* que; std::vector<uint64_t> v; double q; uint64_t esperado; };
  // The expected values fit the nearest rank, q·n rounded up and kept within 1..n: 0.5·4 = 2 gives
  // 20, and 0.99·101 = 99.99 gives the 100th value. An empty list gives 0.
  const Caso casos[] = {
      {"no values", {}, 0.5, 0},
      {"one value, p50", {7}, 0.5, 7},
      {"one value, p99", {7}, 0.99, 7},
      {"two values, p99 is the largest", {3, 8}, 0.99, 8},
      {"four values, p50 is the second", {10, 20, 30, 40}, 0.5, 20},
      {"four values, p99", {10, 20, 30, 40}, 0.99, 40},
      {"100 values, p99 is the 99th", uno_a(100), 0.99, 99},
      {"101 values, p99 is the 100th", uno_a(101), 0.99, 100},
      {"q 0 gives the smallest", {4, 5}, 0.0, 4},
      {"negative q gives the smallest", {4, 5}, -1.0, 4},
      {"q above 1 stays within", {4, 5}, 3.0, 5},
  };
  for (const auto& c : casos) EXPECT_EQ(percentil(c.v, c.q), c.esperado) << c.que;
}

TEST(Prefija, EnAmbosSentidos) {
  EXPECT_TRUE(prefija("abcdef", "abc"));
  EXPECT_TRUE(prefija("abc", "abcdef"));
  EXPECT_TRUE(prefija("", "abc"));
  EXPECT_FALSE(prefija("abd", "abc"));
  EXPECT_TRUE(en_corpus("abc", {"x", "abcd"}));
  EXPECT_FALSE(en_corpus("abc", {}));
}

TEST(Calcular, LatenciaYCostosas) {
  Entrada e;
  // Unsorted on purpose, with 9 three times: in order they are 1, 5, 7, 9, 9, 9, so p50 is the
  // third value, 7, and p99 the sixth, 9.
  const uint64_t costos[] = {5, 9, 9, 1, 7, 9};
  const char* shas[] = {"a", "b", "c", "d", "e", "f"};
  for (int i = 0; i < 6; ++i) e.tandas.push_back(FilaT{shas[i], costos[i], 0, false});
  e.detectores = {{"a", 30, Detector::DT2b}, {"a", 10, Detector::DT1}, {"b", 50, Detector::DT2c},
                  {"b", 20, Detector::DT1}, {"c", 40, Detector::DT1}};
  const Metricas m = e.calcular();
  // Dearest first, with equal costs in the order b, c, f. Five of the six batches are kept, and d,
  // which cost 1, drops out.
  EXPECT_EQ(m.costosas, (std::vector<std::pair<std::string, uint64_t>>{
                            {"b", 9}, {"c", 9}, {"f", 9}, {"e", 7}, {"a", 5}}));
  EXPECT_EQ(m.p50, 7u);
  EXPECT_EQ(m.p99, 9u);
  // Each entry holds the detector, its p50 and its p99. DT1 has 10, 20 and 40, so rank 2 gives 20
  // and rank 3 gives 40. A single value serves as both, and DT2a has no rows, hence no entry.
  EXPECT_EQ(m.latencia, (std::vector<LatenciaDetector>{
                            {Detector::DT1, 20, 40}, {Detector::DT2b, 30, 30}, {Detector::DT2c, 50, 50}}));
  EXPECT_EQ(m.procesados, 11u);
  EXPECT_EQ(m.grandes, 12u);
  EXPECT_EQ(m.fallidos, 13u);
}

TEST(Calcular, SinTandas) {
  const Metricas m = Entrada{}.calcular();
  EXPECT_EQ(m.p50, 0u);
  EXPECT_EQ(m.p99, 0u);
  EXPECT_TRUE(m.costosas.empty());
  EXPECT_TRUE(m.latencia.empty());
  EXPECT_EQ(m.limpias, 0u);
  EXPECT_EQ(m.precision, 0.0);
}

TEST(Flips, PreYPost) {
  const std::vector<FilaDt2c> filas = {
      chequeo("s2", "x", "pre", 2), chequeo("s2", "x", "post", 2),   // equal: no flip
      chequeo("s1", "x", "post", 3), chequeo("s1", "x", "pre", 2),   // one flip, order of rows free
      chequeo("s3", "x", "pre", 0), chequeo("s3", "x", "post", 0), chequeo("s3", "x", "post", 4),  // first post
      chequeo("s0", "ancla", "pre", 1), chequeo("s0", "ancla", "post", 6),  // the kind plays no part
      chequeo("s4", "x", "Pre", 0), chequeo("s4", "x", "post", 5),   // "Pre" never matches
  };
  // Ordered by sha, not by row: s0 comes first though its rows follow those of s1. s3 compares pre
  // 0 with its first post, also 0, so the later 4 counts for nothing.
  EXPECT_EQ(detectar::dt2c::flips(filas), (std::vector<Flip>{{"s0", 1, 6}, {"s1", 2, 3}}));
}

TEST(Calcular, Ancla) {
  struct Caso { const char* que; std::vector<FilaDt2c> filas; std::optional<Flip> ancla; };
  // In the last case x is passed over because its kind is not "ancla". The sha is then f, while
  // pre 4 comes from g and post 2 from f: the phases are looked up across all anchor rows,
  // whatever their sha.
  const Caso casos[] = {
      {"pre 5 and post 1", {chequeo("f", "ancla", "pre", 5), chequeo("f", "ancla", "post", 1)}, Flip{"f", 5, 1}},
      {"only pre", {chequeo("f", "ancla", "pre", 5)}, std::nullopt},
      {"the sha of the first anchor row, the first of each phase",
       {chequeo("x", "otro", "pre", 9), chequeo("f", "ancla", "post", 2), chequeo("g", "ancla", "pre", 4),
        chequeo("g", "ancla", "pre", 8), chequeo("g", "ancla", "post", 7)},
       Flip{"f", 4, 2}},
  };
  for (const auto& c : casos) {
    Entrada e;
    e.dt2c = c.filas;
    EXPECT_EQ(e.calcular().ancla, c.ancla) << c.que;
  }
}

TEST(Calcular, RecallYPrecision) {
  Entrada e;
  e.corpus = {"aaaa1111", "bbbb2222", "cccc3333", "dddd4444", "eeee5555", "ffff6666", "aaaa1111"};
  e.incidentes = {
      incidente("I2", "bbbb", "causa", "DT-2a + DT-2c"),  // detected twice over
      incidente("I1", "aaaa", "causa", "DT-1+dt-2a++DT-1"),  // repeated piece, lower-case ignored
      incidente("I2", "cccc3333", "causa", "DT-2b"),      // same incident, not detected
      incidente("I3", "dddd", "fix", "-"),                // no recall row, still labels
      incidente("I4", "eeee", "fix_unid", "DT-1"),        // no recall row, still labels
      incidente("I5", "9999", "causa", "DT-1"),           // outside the corpus: nothing
  };
  // The finding on 9999 counts nowhere: I5 gets no recall row from it, and it is not false because
  // 9999 is not in the corpus.
  e.hallazgos = {hallazgo("aaaa1111", Detector::DT1),    hallazgo("bbbb2222", Detector::DT2a),
                 hallazgo("ffff6666", Detector::DT2a),   hallazgo("ffff6666", Detector::DT2b),
                 hallazgo("ffff6666", Detector::DT1),    hallazgo("9999", Detector::DT1),
                 hallazgo("ffff", Detector::DT1)};  // not exactly a corpus entry: not false
  e.dt2c = {chequeo("bbbb2222", "x", "pre", 0), chequeo("bbbb2222", "x", "post", 2)};
  const Metricas m = e.calcular();

  ASSERT_EQ(m.recall.size(), 3u);
  // Recall rows keep the order of the incidents. The short sha bbbb reaches bbbb2222 by prefix.
  // DT-2a is met by a finding, while DT-2c is met by the flip from 0 to 2, with no DT-2c finding
  // present.
  EXPECT_EQ(m.recall[0], (FilaRecall{"I2", "bbbb", "causa", "DT-2a + DT-2c",
                                     {"DT-2a@bbbb2222", "DT-2c flip@bbbb2222 (0→2)"}, true}));
  // Split at "+", the text gives DT-1, dt-2a, an empty piece and DT-1. Both DT-1 pieces add their
  // evidence, so the same text appears twice.
  EXPECT_EQ(m.recall[1], (FilaRecall{"I1", "aaaa", "causa", "DT-1+dt-2a++DT-1",
                                     {"DT-1@aaaa1111", "DT-1@aaaa1111"}, true}));
  // The one DT-2b finding is on ffff6666, which is no evidence for cccc3333.
  EXPECT_EQ(m.recall[2], (FilaRecall{"I2", "cccc3333", "causa", "DT-2b", {}, false}));
  // One entry for each incident, ordered by id. The two rows of I2 are merged, and one detected
  // row is enough to make the incident detected.
  EXPECT_EQ(m.detalle, (std::vector<DetalleIncidente>{
                           {"I1", {"DT-1@aaaa1111", "DT-1@aaaa1111"}, true},
                           {"I2", {"DT-2a@bbbb2222", "DT-2c flip@bbbb2222 (0→2)"}, true}}));
  EXPECT_EQ(m.detectados, 2u);
  // Distinct ids with a recall row: I1 and I2. I3, I4 and I5 have none.
  EXPECT_EQ(m.incidentes, 2u);
  // Labelled: aaaa, bbbb, cccc, dddd, eeee (5 distinct); the duplicate aaaa
  // counts as a batch, so clean = 7 − 5 = 2 (ffff and the second aaaa).
  EXPECT_EQ(m.limpias, 2u);
  // ffff6666 raised three findings: one false batch.
  EXPECT_EQ(m.falsas, 1u);
  EXPECT_EQ(m.tasa_falsas, 0.5);
  EXPECT_EQ(m.precision, 0.5);
}

TEST(Calcular, ShaVacioYDt2cSolo) {
  Entrada e;
  e.corpus = {"aaaa", "bbbb", "cccc"};
  e.incidentes = {incidente("I1", "", "causa", "DT-2a")};
  e.hallazgos = {hallazgo("bbbb", Detector::DT2a), hallazgo("cccc", Detector::DT2c),
                 hallazgo("aaaa", Detector::DT2a)};
  const Metricas m = e.calcular();
  // The empty sha labels the first entry and collects every DT-2a finding.
  ASSERT_EQ(m.recall.size(), 1u);
  // Evidence follows the order of the findings, not of the corpus, so bbbb precedes aaaa. The
  // DT-2c finding on cccc is left out because the incident names DT-2a.
  EXPECT_EQ(m.recall[0].como, (std::vector<std::string>{"DT-2a@bbbb", "DT-2a@aaaa"}));
  EXPECT_EQ(m.limpias, 2u);
  // cccc's only finding is DT-2c: not false.
  EXPECT_EQ(m.falsas, 1u);
  EXPECT_EQ(m.tasa_falsas, 0.5);
}

TEST(Calcular, TodoEtiquetado) {
  Entrada e;
  e.corpus = {"aaaa", "bbbb"};
  // A "-" names no detector, so these rows label their batches but leave no recall row.
  e.incidentes = {incidente("I1", "aaaa", "causa", "-"), incidente("I2", "bbbb", "causa", "-")};
  e.hallazgos = {hallazgo("aaaa", Detector::DT1)};
  const Metricas m = e.calcular();
  EXPECT_EQ(m.limpias, 0u);
  EXPECT_EQ(m.falsas, 0u);
  // Clean = 2 − 2 = 0, and the rate is then 0 instead of a division by zero.
  EXPECT_EQ(m.tasa_falsas, 0.0);
  EXPECT_EQ(m.precision, 0.0);
  EXPECT_TRUE(m.recall.empty());
}
