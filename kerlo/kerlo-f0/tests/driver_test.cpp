/*
 * Tests the last stage of detection: the order in which findings are reported, and run_tanda,
 * which turns a filled batch into a Veredicto. The order is checked on findings made by hand, then
 * again on what the detectors produce from one small scene. That scene yields three findings, and
 * the suppression cases count how many of them remain.
 */
#include <gtest/gtest.h>

#include "detectar/datos.hpp"
#include "kerlo_f0/detectar/detectar.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::detectar;
using pruebas::datos::forma;
using pruebas::datos::linea;

namespace {

Hallazgo h(Detector d, Tono t, bool alambre, std::optional<uint64_t> df, std::string unidad) {
  // hallazgo leaves alambre unset and df absent, so both are filled in afterwards.
  Hallazgo r = hallazgo(d, t, std::move(unidad), "c1", "", {});
  r.alambre = alambre;
  r.df = df;
  return r;
}

std::string resumen(const Hallazgo& x) {
  // The detector is part of the text because several findings share a unit; without it the ties on
  // a::t could not be told apart.
  return std::string(texto(x.detector)) + " " + x.unidad;
}

}  // namespace

TEST(OrdenDeHallazgos, PorLoQueImporta) {
  using D = Detector;
  // The wire finding y::f has no df and still comes before q::f with df 0, so the wire flag
  // outranks df. With df 3 on both, b::f passes z::f although it was added later, so the unit
  // decides before input order does.
  std::vector<Hallazgo> hs{
      h(D::DT1, Tono::Info, false, std::nullopt, "a::t"),
      h(D::DT2a, Tono::Info, false, 3, "z::f"),
      h(D::DT2a, Tono::Info, true, std::nullopt, "y::f"),
      h(D::DT3, Tono::Aviso, false, std::nullopt, "x.rs"),
      h(D::DT2b, Tono::Info, false, 3, "b::f"),
      h(D::DT2b, Tono::Info, false, 0, "q::f"),
      h(D::DT2a, Tono::Info, false, std::nullopt, "a::t"),  // equal to the first on every key
      h(D::DT2b, Tono::Info, false, std::nullopt, "a::t"),
  };
  ordenar_por_lo_que_importa(hs);
  std::vector<std::string> r;
  for (const auto& x : hs) r.push_back(resumen(x));
  EXPECT_EQ(r, (std::vector<std::string>{
                   "DT-3 x.rs",     // Aviso first
                   "DT-2a y::f",    // then the wire findings
                   "DT-2b q::f",    // then df ascending
                   "DT-2b b::f",    // df 3, unit b before z
                   "DT-2a z::f",
                   "DT-1 a::t",     // absent df last; ties keep their order
                   "DT-2a a::t",
                   "DT-2b a::t",
               }));
}

namespace {

// One vanished test, one removed public fn with a wire caller, one changed fn.
pruebas::datos::Tanda escena() {
  pruebas::datos::Tanda t;
  t.d.evento.mensaje = "quita cosas";
  t.d.evento.ts = 1700000000;
  t.cambia("a/src/lib.rs");
  // quitada has no form afterwards and so counts as removed, while cambia stays with u16 in place
  // of u8 and counts as changed.
  t.antes("a/src/lib.rs", {pruebas::datos::con_alambre(forma("quitada", "()")), forma("cambia", "(u8)")});
  t.despues("a/src/lib.rs", {forma("cambia", "(u16)")});
  t.callers("quitada", {linea("b/src/x.rs", 1, "postcard::to_allocvec(&quitada())")});
  t.callers("cambia", {linea("b/src/x.rs", 2, "cambia(1)")});
  DiffLineas d;
  d.tests_quitados = {"prueba_vieja"};
  t.d.diff_por_archivo["a/src/lib.rs"] = d;
  t.d.agujeros = {{"m.py", 2}};
  return t;
}

}  // namespace

TEST(RunTanda, VeredictoOrdenado) {
  auto t = escena();
  Veredicto v = run_tanda(t.d);
  EXPECT_EQ(v.evento_tanda, t.d.evento);
  EXPECT_EQ(v.evento_tanda.sha, "c1");
  EXPECT_EQ(v.evento_tanda.padre, "p0");
  EXPECT_EQ(v.evento_tanda.autor, "Ana <ana@x>");
  EXPECT_EQ(v.evento_tanda.mensaje, "quita cosas");
  EXPECT_EQ(v.evento_tanda.archivos, std::vector<std::string>{"a/src/lib.rs"});
  EXPECT_EQ(v.evento_tanda.ts, 1700000000u);
  std::vector<std::string> r;
  for (const auto& x : v.hallazgos) r.push_back(resumen(x));
  // Wire DT-2a first, then DT-2b (df 0), then DT-1 (df absent).
  EXPECT_EQ(r, (std::vector<std::string>{"DT-2a a/src/lib.rs::quitada", "DT-2b a/src/lib.rs::cambia",
                                         "DT-1 a/src/lib.rs::prueba_vieja"}));
  EXPECT_TRUE(v.hallazgos[0].alambre);
  EXPECT_EQ(v.agujeros, t.d.agujeros);
  // ms stays 0 and completo false, here and for the empty batch, so neither tells how long the run
  // took or whether it finished.
  EXPECT_EQ(v.ms, 0u);
  EXPECT_FALSE(v.completo);
}

TEST(RunTanda, Supresiones) {
  // quedan is measured against the three findings of the scene: 2 means one was dropped, 3 that
  // the entry matched nothing.
  struct Caso { const char* sha; Detector detector; const char* unidad; Alcance alcance; size_t quedan; };
  const Caso casos[] = {
      {"otra", Detector::DT2a, "a/src/lib.rs::quitada", Alcance::Always, 2},  // always: any sha
      {"c1", Detector::DT2a, "a/src/lib.rs::quitada", Alcance::Tanda, 2},     // tanda of this batch
      {"otra", Detector::DT2a, "a/src/lib.rs::quitada", Alcance::Tanda, 3},   // tanda of another batch
      {"c1", Detector::DT2b, "a/src/lib.rs::quitada", Alcance::Always, 3},    // another detector
      {"c1", Detector::DT1, "a/src/lib.rs::prueba_vieja", Alcance::Always, 2},
  };
  for (const auto& c : casos) {
    // The scene is rebuilt for each case, so suppressions do not pile up from one to the next.
    auto t = escena();
    t.d.supresiones.agregar(c.sha, c.detector, c.unidad, c.alcance);
    EXPECT_EQ(run_tanda(t.d).hallazgos.size(), c.quedan) << c.sha << " " << texto(c.detector) << " " << c.unidad;
  }
}

TEST(RunTanda, SinHallazgos) {
  pruebas::datos::Tanda t;
  // Holes reach the verdict even when there is no changed file and no finding.
  t.d.agujeros = {{"x.dart", 1}};
  Veredicto v = run_tanda(t.d);
  EXPECT_TRUE(v.hallazgos.empty());
  EXPECT_EQ(v.agujeros, t.d.agujeros);
  EXPECT_EQ(v.ms, 0u);
  EXPECT_FALSE(v.completo);
}
