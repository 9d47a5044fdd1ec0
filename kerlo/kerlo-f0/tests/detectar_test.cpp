/*
 * Tests the helpers around the detectors: building a finding and its key, telling public forms,
 * mapping forms by key, choosing the names whose callers are to be looked up, and dropping
 * suppressed findings. Forms are built in memory as the state before and after a change. The
 * lookup tests rest on the same pairing of forms as the maps, since a name is queried only when
 * its public form is gone or has another signature.
 */
#include "kerlo_f0/detectar/detectar.hpp"

#include "apoyo/formas.hpp"
#include <gtest/gtest.h>

using namespace kerlo_f0;
using namespace kerlo_f0::detectar;
using pruebas::forma;

TEST(Ayudas, HallazgoEmpiezaSinAlambreNiDf) {
  Hallazgo h = hallazgo(Detector::DT2a, Tono::Info, "a.rs::f", "abc", "ev", {"b.rs"});
  EXPECT_EQ(h.detector, Detector::DT2a);
  EXPECT_EQ(h.tono, Tono::Info);
  EXPECT_EQ(h.unidad, "a.rs::f");
  EXPECT_EQ(h.sha, "abc");
  EXPECT_EQ(h.evidencia, "ev");
  EXPECT_EQ(h.implicados, std::vector<std::string>{"b.rs"});
  EXPECT_FALSE(h.alambre);
  // An absent df is not the same as 0: ordering puts 0 first and absent last.
  EXPECT_FALSE(h.df.has_value());
}

TEST(Ayudas, Clave) {
  EXPECT_EQ(clave("src/a.rs", "f"), "src/a.rs::f");
  EXPECT_EQ(clave("a.py", "C::m"), "a.py::C::m");
}

TEST(Ayudas, EsPublica) {
  // The text must be exactly "pub" or start with "pub("; testing for the prefix "pub" alone would
  // let "pubx" and "public" through.
  struct Caso { const char* vis; bool publica; };
  const Caso casos[] = {
      {"pub", true}, {"pub(crate)", true}, {"pub(super)", true},
      {"pub(", true},     // the four bytes alone
      {"pub ", false},    // "pub" and a blank
      {"pubx", false}, {"public", false}, {"", false}, {"pu", false},
  };
  for (const auto& c : casos) EXPECT_EQ(es_publica(forma("f", "()", c.vis)), c.publica) << c.vis;
}

TEST(Ayudas, MapaFormasGuardaElUltimoDuplicado) {
  std::vector<FormasPorArchivo> fs{{"a.rs", {forma("f", "(u8)"), forma("g", "()"), forma("f", "(u16)")}},
                                   {"b.rs", {forma("f", "()")}}};
  auto m = mapa_formas(fs);
  // Four forms leave three entries: both f of a.rs share a key and the later one wins, while the f
  // of b.rs has its own key because the file is part of it.
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m.at("a.rs::f").firma, "(u16)");
  EXPECT_EQ(m.at("a.rs::g").firma, "()");
  EXPECT_EQ(m.at("b.rs::f").firma, "()");
}

TEST(Ayudas, UnidadesAConsultar) {
  // The result holds bare names, sorted and without repeats, so the files they came from are lost
  // and quitada ends up last although it is listed first here.
  std::vector<FormasPorArchivo> antes{
      {"a.rs",
       {forma("quitada", "()"), forma("cambiada", "(u8)"), forma("igual", "()"), forma("privada", "()", ""),
        forma("ahora_privada", "()"), forma("C::m", "(self)", "pub", std::string("m"))}},
      {"b.rs", {forma("quitada", "(x)"), forma("solo_vis", "()", "pub")}},
  };
  std::vector<FormasPorArchivo> despues{
      {"a.rs",
       {forma("cambiada", "(u16)"), forma("igual", "()"), forma("ahora_privada", "()", "")}},
      {"b.rs", {forma("solo_vis", "()", "pub(crate)")}},
  };
  // Removed (twice, once per file), changed signature, removed method by its
  // query name; unchanged, private, now-private and visibility-only are not.
  EXPECT_EQ(unidades_a_consultar(antes, despues), (std::vector<std::string>{"cambiada", "m", "quitada"}));
  EXPECT_TRUE(unidades_a_consultar({}, {}).empty());
}

TEST(FiltroDeSupresiones, FiltrarSuprimidos) {
  Supresiones s;
  // Always ignores the sha it was recorded with, so this entry, stored under "otro", also drops a
  // finding of s1. Tanda needs the sha to match as well.
  s.agregar("otro", Detector::DT2a, "a.rs::f", Alcance::Always);
  s.agregar("otro", Detector::DT1, "a.rs::t", Alcance::Tanda);
  std::vector<Hallazgo> hs{
      hallazgo(Detector::DT2a, Tono::Info, "a.rs::f", "s1", "", {}),  // always: dropped
      hallazgo(Detector::DT2b, Tono::Info, "a.rs::f", "s1", "", {}),  // other detector: kept
      hallazgo(Detector::DT1, Tono::Info, "a.rs::t", "s1", "", {}),   // tanda of another sha: kept
      hallazgo(Detector::DT1, Tono::Info, "a.rs::t", "otro", "", {}), // tanda of its sha: dropped
  };
  auto r = filtrar_suprimidos(hs, s);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].detector, Detector::DT2b);
  EXPECT_EQ(r[1].detector, Detector::DT1);
  // Both DT1 findings share detector and unit, so only the sha shows that the right one stayed.
  EXPECT_EQ(r[1].sha, "s1");
}

TEST(Ayudas, MapasDeFormasEmparejanPorFirmaIgual) {
  // If the last form won, as in mapa_formas, the first case would set (&mut self, glob: &str)
  // against the private (&mut self) and show a change that never happened. Forms with equal
  // signatures are matched across the two sides instead, wherever the namesake stands in the file.
  // The third case guards the other direction: the unchanged private pair must not hide the move
  // from u8 to u16.
  struct Caso {
    const char* que;
    std::vector<FormaUnidad> antes, despues;
    std::string firma_antes, firma_despues;
    std::vector<std::string> consultar;
  };
  const std::vector<Caso> casos = {
      {"a private namesake added in another impl does not stand for the public method",
       {forma("add_ignore", "(&mut self, glob: &str)")},
       {forma("add_ignore", "(&mut self, glob: &str)"), forma("add_ignore", "(&mut self)", "")},
       "(&mut self, glob: &str)", "(&mut self, glob: &str)", {}},
      {"the namesake added first in the file",
       {forma("add_ignore", "(&mut self, glob: &str)")},
       {forma("add_ignore", "(&mut self)", ""), forma("add_ignore", "(&mut self, glob: &str)")},
       "(&mut self, glob: &str)", "(&mut self, glob: &str)", {}},
      {"a public change still shows beside an unchanged private namesake",
       {forma("f", "(&self)", ""), forma("f", "(&self, x: u8)")},
       {forma("f", "(&self)", ""), forma("f", "(&self, x: u16)")},
       "(&self, x: u8)", "(&self, x: u16)", {"f"}},
      {"one form on each side: as before",
       {forma("f", "(u8)")}, {forma("f", "(u16)")}, "(u8)", "(u16)", {"f"}},
  };
  for (const auto& c : casos) {
    const std::vector<FormasPorArchivo> antes{{"a.rs", c.antes}}, despues{{"a.rs", c.despues}};
    const auto m = mapas_de_formas(antes, despues);
    ASSERT_EQ(m.antes.size(), 1u) << c.que;
    ASSERT_EQ(m.despues.size(), 1u) << c.que;
    // Every form in a case has the same name, so the first one's name gives the single key on both
    // sides.
    EXPECT_EQ(m.antes.at("a.rs::" + c.antes[0].nombre).firma, c.firma_antes) << c.que;
    EXPECT_EQ(m.despues.at("a.rs::" + c.antes[0].nombre).firma, c.firma_despues) << c.que;
    EXPECT_EQ(unidades_a_consultar(antes, despues), c.consultar) << c.que;
  }
  // Keys on one side only keep their later form.
  const auto m = mapas_de_formas({{"a.rs", {forma("q", "(u8)"), forma("q", "(u16)")}}},
                                 {{"b.rs", {forma("n", "()"), forma("n", "(x)")}}});
  // The two files differ, so no key has a counterpart to match signatures with.
  EXPECT_EQ(m.antes.at("a.rs::q").firma, "(u16)");
  EXPECT_EQ(m.despues.at("b.rs::n").firma, "(x)");
}
