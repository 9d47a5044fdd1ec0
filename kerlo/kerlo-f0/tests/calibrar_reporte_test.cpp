/*
 * Renders the calibration report from three lists (feature rows, labels set aside, batches that
 * could not be extracted) and compares it with golden files and with single lines spelled out
 * here. The verdict of a threshold follows from its interval: it certifies when the floor reaches
 * 0.9, is refuted when the ceiling falls below 0.9, and otherwise lacks data. The spelled-out
 * lines keep those verdicts fixed even if a golden file is regenerated.
 */
#include "kerlo_f0/calibrar/reporte.hpp"

#include <gtest/gtest.h>

#include "apoyo/dorado.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::calibrar;

namespace {

// One cita and one file score 0, so rows left as built here all fall under the threshold ≤ 0.
Rasgos fila(Detector d, bool verdadero, std::string unidad = "src/a.rs::f") {
  Rasgos r;
  r.sha = "0123456789abcdef";
  r.unidad = std::move(unidad);
  r.detector = d;
  r.verdadero = verdadero;
  r.citas = 1;
  r.archivos = 1;
  return r;
}

bool tiene_linea(const std::string& texto, const std::string& linea) {
  // The line feed put in front lets the first line match too. A last line without its own line
  // feed would not be found.
  return ("\n" + texto).find("\n" + linea + "\n") != std::string::npos;
}

}  // namespace

TEST(ReporteCalibracion, SinFilas) {
  const std::string r = reporte({}, {}, {});
  EXPECT_TRUE(pruebas::igual_a_dorado("calibrar/sin_filas.md", r));
  EXPECT_TRUE(tiene_linea(r, "### todos los detectores (n = 0)"));
  EXPECT_TRUE(tiene_linea(r, "| ≤ 0 | 0 | 0 | 0.000 | 0.000 | 1.000 | falta n |"));
  // The paragraph on refuted thresholds is left out when there are none.
  EXPECT_EQ(r.find("REFUTADOS"), std::string::npos);
}

TEST(ReporteCalibracion, VeintidosVerdaderosCertifican) {
  // Twenty-two true rows give a floor of 0.1^(1/22) ≈ 0.901, just enough; the next test takes one
  // row away and falls to 0.896.
  const std::vector<Rasgos> filas(22, fila(Detector::DT2a, true));
  const std::string r = reporte(filas, {}, {});
  EXPECT_TRUE(pruebas::igual_a_dorado("calibrar/certifica.md", r));
  EXPECT_TRUE(tiene_linea(r, "| ≤ 0 | 22 | 22 | 1.000 | 0.901 | 1.000 | **certifica** |"));
  EXPECT_TRUE(tiene_linea(r,
      "El umbral ≤ 0 certifica 0.9 con δ = 0.1: piso **0.901** sobre 22 retenidos (hacían falta 22 sin un solo falso)."));
}

TEST(ReporteCalibracion, VeintiunoNoAlcanzan) {
  const std::vector<Rasgos> filas(21, fila(Detector::DT1, true));
  const std::string r = reporte(filas, {}, {});
  EXPECT_TRUE(tiene_linea(r, "| ≤ 0 | 21 | 21 | 1.000 | 0.896 | 1.000 | falta n |"));
  EXPECT_TRUE(tiene_linea(r,
      "Ningún umbral certifica 0.9 con δ = 0.1: el piso más alto del barrido es **0.896**, sobre 21 retenidos. "
      "Para certificar hacen falta **22 retenidos sin un solo falso** (δ^(1/k) ≥ 0.9)."));
}

TEST(ReporteCalibracion, DiezFalsosRefutados) {
  std::vector<Rasgos> filas(10, fila(Detector::DT2b, false));
  for (int i = 0; i < 5; ++i) filas[i].alambre = true;
  const std::string r = reporte(filas, {}, {});
  EXPECT_TRUE(pruebas::igual_a_dorado("calibrar/refutados.md", r));
  // Ten false rows put the ceiling at 1 − 0.1^(1/10) ≈ 0.206, far below 0.9, so more data of the
  // same kind is not awaited.
  EXPECT_TRUE(tiene_linea(r, "| ≤ 0 | 10 | 0 | 0.000 | 0.000 | 0.206 | **refutado** |"));
  // All rows score 0, so one sweep has a single threshold; the 3 is a count over several sweeps of
  // the report.
  EXPECT_NE(r.find("**Y 3 de los umbrales ya no esperan datos: están REFUTADOS**"), std::string::npos);
}

TEST(ReporteCalibracion, UnFalsoYUnaFilaFuera) {
  const std::string r = reporte(std::vector<Rasgos>{fila(Detector::DT2a, false)},
                                {"0123456789 DT-2c crates/a"}, {});
  EXPECT_TRUE(pruebas::igual_a_dorado("calibrar/un_falso.md", r));
  // The ceiling of a single false row is exactly 0.9. Refuting needs a ceiling strictly below the
  // objective, so the verdict stays at lacking data.
  EXPECT_TRUE(tiene_linea(r, "| ≤ 0 | 1 | 0 | 0.000 | 0.000 | 0.900 | falta n |"));
  EXPECT_NE(r.find("fuera de la calibración — una regla ya los cubre (1):\n- 0123456789 DT-2c crates/a\n\n\n## La tabla\n"),
            std::string::npos);
}

TEST(ReporteCalibracion, RasgosVariados) {
  std::vector<Rasgos> filas;
  auto agregar = [&](Detector d, bool v, std::optional<uint64_t> df, uint64_t citas, uint64_t archivos,
                     bool atenuado, std::string causa, bool alambre, std::string unidad) {
    Rasgos r = fila(d, v, std::move(unidad));
    r.df = df;
    r.citas = citas;
    r.archivos = archivos;
    r.atenuado = atenuado;
    r.causa = std::move(causa);
    r.alambre = alambre;
    filas.push_back(r);
  };
  agregar(Detector::DT1, true, std::nullopt, 0, 1, false, "archivo-borrado", false, "src/a.rs::t1");
  agregar(Detector::DT1, false, std::nullopt, 2, 1, true, "nacio-otro-en-el-archivo", false, "src/a.rs::t2");
  agregar(Detector::DT2a, true, 0, 1, 0, false, "", true, "src/b.rs::f");
  agregar(Detector::DT2a, true, 3, 5, 4, false, "", true, "src/b.rs::g");
  // The widest row of the set: df 25, 30 citas and 7 files score 3 + 3 + 2 = 8, which is how far
  // the sweep over all rows has to run.
  agregar(Detector::DT2a, false, 25, 30, 7, true, "", false, "src/b.rs::h");
  agregar(Detector::DT2b, true, 1, 21, 5, false, "", true, "src/c.rs::S");
  agregar(Detector::DT2b, false, 20, 4, 2, false, "", false, "src/c.rs::E");
  const std::string r = reporte(filas, {"0123456789 DT-2a x::y", "fedcba9876 DT-3 z"},
                                {"0000000000 no extrae (git: falló)", "1111111111 no extrae (otro)"});
  EXPECT_TRUE(pruebas::igual_a_dorado("calibrar/variado.md", r));
  EXPECT_TRUE(tiene_linea(r, "| f | DT-2a | 25 | 30 | 7 | sí | — | `src/b.rs::h` |"));
  // The buckets stand in byte order of their labels, which puts the dash for an absent df before
  // "≥21". The two DT-1 rows, one true and one false, make up the dash line.
  EXPECT_NE(r.find("### df\n\n| valor | verdaderos | falsos |\n|---|---|---|\n| 0 | 1 | 0 |\n| 1 | 1 | 0 |\n"
                   "| 2–4 | 1 | 0 |\n| 5–20 | 0 | 1 |\n| — | 1 | 1 |\n| ≥21 | 0 | 1 |\n\n"),
            std::string::npos);
}
