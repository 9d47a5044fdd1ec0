/*
 * Checks the rules that report a public unit removed from a changed file while code outside the
 * change still calls it. Scenes are built in a Tanda with the unit forms before and after, plus
 * grep lines stored under the name to look up; hallazgos_dt2a compares the forms, drops renames
 * and moves, and turns the remaining callers into evidence, implicated files and notes. The
 * helpers it builds on, such as aridad and the serialisation marks, are also tested directly. Many
 * cases start from quita_f and alter one condition, so the expected result hangs on that change.
 */
#include <gtest/gtest.h>

#include <functional>

#include "detectar/datos.hpp"
#include "kerlo_f0/detectar/detectar.hpp"
#include "detectar/dt2_reglas.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::detectar;
using namespace kerlo_f0::detectar::dt2;
using pruebas::datos::forma;
using pruebas::datos::linea;

namespace {

const std::string USO = linea("b/src/main.rs", 4, "    let x = f(1);");

// f removed from a/src/lib.rs, called from b/src/main.rs.
pruebas::datos::Tanda quita_f() {
  // No forms are given for after the change, and that absence is what makes f removed. The caller
  // must sit outside the changed file, or there would be no finding to start from.
  pruebas::datos::Tanda t;
  t.cambia("a/src/lib.rs").antes("a/src/lib.rs", {forma("f", "(u8) -> u8")}).callers("f", {USO});
  return t;
}

// Keeps the order of the findings, so a comparison with its result also checks the sorting.
std::vector<std::string> unidades(const std::vector<Hallazgo>& hs) {
  std::vector<std::string> r;
  for (const auto& h : hs) r.push_back(h.unidad);
  return r;
}

}  // namespace

TEST(Aridad, Ejemplos) {
  struct Caso { const char* firma; uint64_t n; };
  // The count is the number of top-level pieces between commas, with blank text giving 0. A
  // receiver such as &self counts as a parameter, the outer parentheses are optional, and commas
  // inside <>, () or [] do not split: "(x: Vec<(u8, u8)>, y: [u8; 2])" has one splitting comma, so
  // 2.
  const Caso casos[] = {
      {"(a, b) -> int", 2},
      {"(&self, x: u8) -> bool", 2},
      {"", 0},
      {"()", 0},
      {"  ( )  ", 0},
      {"(x: Vec<(u8, u8)>, y: [u8; 2])", 2},
      {"(f: impl Fn(u8) -> u8, x: u8)", 1},  // "->" inside a parameter ends the text early
      {"(a)", 1},
      {"a, b", 2},
      {"(x: u8))", 1},
  };
  for (const auto& c : casos) EXPECT_EQ(aridad(c.firma), c.n) << c.firma;
}

TEST(Aridad, GruposDeParametrosDart) {
  struct Caso { const char* firma; uint64_t n; const char* porque; };
  // A bracketed group is opened only when it ends the list: "(a:int,[b:int,c:int])" is 1 + 2 = 3,
  // while "([a:int,b:int],c:int)" keeps its group as one piece and gives 2. The Rust and Python
  // rows guard against opening too much: in "u8, [(u8 , u8) ; 2]" the comma lies inside the tuple,
  // so the last piece still counts once.
  const Caso casos[] = {
      {"(a:int,[b:int,c:int])", 3, "optional positional group after a parameter"},
      {"([a:int,b:int])", 2, "the whole list one optional group"},
      {"({!a:int,b:String})", 2, "named group"},
      {"(a:int,{b:int})", 2, "a group of one"},
      {"(k,[n:int?]) -> void", 2, "with a return type"},
      {"(a:int,[b:int,c:int]) -> Future<void>", 3, "generic return type"},
      {"(a:int,{b:Map<String, int>,c:int})", 3, "a comma inside a type of the group"},
      {"(cb:void Function(int, String),{!k:Map<String, List<int>>})", 2, "function type before a group"},
      {"(int a, [int b = 0, int c = 1])", 3, "source form with defaults"},
      {"(int a, {List<int> xs = const [1, 2], Map m = const {}})", 3, "list and map defaults inside the group"},
      {"(a:int,{b:int,c:int,})", 3, "a trailing comma in the group"},
      {"(a:int,[])", 2, "an empty group still counts once"},
      {"([a:int,b:int],c:int)", 2, "a group that does not end the list"},
      {"(a:int,[b:int] x)", 2, "a bracket that closes before the end"},
      // Rust and Python lists: as before.
      {"[u8 ; 2], u8", 2, "Rust array type first"},
      {"u8, [(u8 , u8) ; 2]", 2, "Rust array of tuples last"},
      {"&self, [u8 ; 4]", 2, "Rust array after the receiver"},
      {"(a:List[int, str])", 1, "Python subscript"},
      {"(self,x:Dict[str, int]=,*args)", 3, "Python annotations and star parameters"},
  };
  for (const auto& c : casos) EXPECT_EQ(aridad(c.firma), c.n) << c.porque << ": " << c.firma;
}

TEST(PasosComunes, EvidenciaEImplicados) {
  // The raw line "p0:corta:2" stops before any code. It therefore adds nothing to the evidence,
  // while its second field still counts as an implicated file.
  const std::vector<std::string> ls{linea("z.rs", 1, " f(1) "), "p0:corta:2", linea("a.rs", 9, "g(f, 2)"),
                                    linea("z.rs", 5, "x::f(3)")};
  // Evidence keeps the order of the lines and their blanks untouched; the implicated files are
  // sorted and listed once, so the two z.rs lines give one entry.
  EXPECT_EQ(evidencia_de(ls), " f(1) \ng(f, 2)\nx::f(3)");
  EXPECT_EQ(implicados_de(ls), (std::vector<std::string>{"a.rs", "corta", "z.rs"}));
  EXPECT_EQ(evidencia_de({}), "");
}

TEST(Dt2a, HallazgoCompletoConNotas) {
  auto t = quita_f();
  // This second call adds to the lines under "f" and leaves USO in place. The declaration lies in
  // the changed file, so it is no caller and stays out of the evidence, but it does count towards
  // df, which becomes 1.
  t.callers("f", {linea("a/src/lib.rs", 1, "pub fn f(x: u8) -> u8 {")});  // its own declaration
  t.d.ultimo_autor_por_archivo["a/src/lib.rs"] = "Ana <ana@x>";
  auto hs = hallazgos_dt2a(t.d);
  ASSERT_EQ(hs.size(), 1u);
  const Hallazgo& h = hs[0];
  EXPECT_EQ(h.detector, Detector::DT2a);
  EXPECT_EQ(h.tono, Tono::Info);
  EXPECT_EQ(h.unidad, "a/src/lib.rs::f");
  EXPECT_EQ(h.sha, "c1");
  // The parts have a fixed order: caller code, the author note, then the declaration count, which
  // uses the singular "archivo" for exactly 1.
  EXPECT_EQ(h.evidencia,
            "    let x = f(1);\n"
            "(atenuado: el autor re-toca su símbolo)\n"
            "(el nombre «f» se declara en 1 archivo del árbol)");
  EXPECT_EQ(h.implicados, std::vector<std::string>{"b/src/main.rs"});
  EXPECT_EQ(h.df, 1u);
  EXPECT_FALSE(h.alambre);
}

TEST(Dt2a, NotaDeEspecificidadPlural) {
  auto t = quita_f();  // the declaration is not among the grep lines: 0 files
  auto hs = hallazgos_dt2a(t.d);
  ASSERT_EQ(hs.size(), 1u);
  EXPECT_EQ(hs[0].evidencia, "    let x = f(1);\n(el nombre «f» se declara en 0 archivos del árbol)");
  EXPECT_EQ(hs[0].df, 0u);
  // Lines that declare f are counted but are not callers, even from files outside the change: df
  // rises to 2 while the evidence still shows only the call.
  t.callers("f", {linea("c/a.rs", 1, "fn f() {}"), linea("c/b.rs", 1, "fn f() {}")});
  hs = hallazgos_dt2a(t.d);
  ASSERT_EQ(hs.size(), 1u);
  EXPECT_EQ(hs[0].evidencia, "    let x = f(1);\n(el nombre «f» se declara en 2 archivos del árbol)");
}

TEST(Dt2a, NotasSinEvidenciaNoEmpiezanConSalto) {
  Hallazgo h = hallazgo(Detector::DT2a, Tono::Info, "a.rs::f", "c1", "", {});
  pruebas::datos::Tanda t;
  t.d.ultimo_autor_por_archivo["a.rs"] = "Ana <ana@x>";
  // The note is joined with a line break only when there is evidence before it, so empty evidence
  // must not yield a leading blank line.
  h = atenuado_si_dueño(h, "a.rs::f", t.d);
  EXPECT_EQ(h.evidencia, "(atenuado: el autor re-toca su símbolo)");
  // The size is in bytes: the text has 39 characters, and "í" takes two bytes in UTF-8.
  EXPECT_EQ(std::string_view("(atenuado: el autor re-toca su símbolo)").size(), 40u);
  t.d.ultimo_autor_por_archivo["a.rs"] = "Otra <o@x>";
  // Another last author leaves the finding as it was, with no note added.
  Hallazgo g = atenuado_si_dueño(hallazgo(Detector::DT2a, Tono::Info, "a.rs::f", "c1", "ev", {}), "a.rs::f", t.d);
  EXPECT_EQ(g.evidencia, "ev");
}

TEST(Dt2a, DeclaradoEn49Contra50Archivos) {
  // A name declared in 50 or more files is too common to tie a caller to this unit, so the finding
  // is dropped; 49 is the last count that reports.
  for (int archivos : {49, 50}) {
    auto t = quita_f();
    // Each declaration gets a file of its own because df counts files. USO is a call, not a
    // declaration, so it does not shift the number.
    for (int i = 0; i < archivos; ++i) t.callers("f", {linea("otros/m" + std::to_string(i) + ".rs", 1, "pub fn f() {}")});
    auto hs = hallazgos_dt2a(t.d);
    if (archivos == 49) {
      ASSERT_EQ(hs.size(), 1u);
      EXPECT_EQ(hs[0].df, 49u);
    } else {
      EXPECT_TRUE(hs.empty());
    }
  }
}

TEST(Dt2a, Omisiones) {
  struct Caso {
    const char* porque;
    // Runs on a fresh quita_f scene and changes just what the case is about.
    std::function<void(pruebas::datos::Tanda&)> preparar;
    bool hallazgo;
  };
  // Apart from the unchanged first row, each row alters the removal of f. "pubx" shows that
  // visibility is not judged by the prefix "pub" alone. A rename or move silences the finding only
  // if the counterpart is new: a unit that already existed under the other name or in the other
  // file explains nothing.
  const Caso casos[] = {
      {"plain removal", [](pruebas::datos::Tanda&) {}, true},
      {"still there", [](pruebas::datos::Tanda& t) { t.despues("a/src/lib.rs", {forma("f", "()")}); }, false},
      {"private", [](pruebas::datos::Tanda& t) { t.d.formas_antes[0].formas[0].visibilidad = ""; }, false},
      {"pubx", [](pruebas::datos::Tanda& t) { t.d.formas_antes[0].formas[0].visibilidad = "pubx"; }, false},
      {"pub(crate), called from its own crate",
       [](pruebas::datos::Tanda& t) {
         t.d.formas_antes[0].formas[0].visibilidad = "pub(crate)";
         // Assigning replaces the default caller, whereas t.callers would add to it. Only the line
         // from the unit's own crate is left, so the case shows that a pub(crate) unit is reported
         // for such a caller.
         t.d.callers_por_nombre["f"] = {linea("a/src/otro.rs", 2, "f(1)")};
       },
       true},
      {"holes in its file", [](pruebas::datos::Tanda& t) { t.d.agujeros["a/src/lib.rs"] = 1; }, false},
      {"holes elsewhere", [](pruebas::datos::Tanda& t) { t.d.agujeros["x.rs"] = 1; }, true},
      {"callers only inside the change",
       [](pruebas::datos::Tanda& t) {
         // The one remaining caller lies in the changed file itself and is not counted.
         t.d.callers_por_nombre["f"] = {linea("a/src/lib.rs", 9, "f(1)")};
       },
       false},
      {"no caller entry", [](pruebas::datos::Tanda& t) { t.d.callers_por_nombre.clear(); }, false},
      {"same-file rename: same kind and signature",
       [](pruebas::datos::Tanda& t) { t.despues("a/src/lib.rs", {forma("g", "(u8) -> u8")}); }, false},
      {"same-file rename: an old unit of the same kind and signature is no rename",
       [](pruebas::datos::Tanda& t) {
         // g is present both before and after, so it cannot be what f turned into.
         t.d.formas_antes[0].formas.push_back(forma("g", "(u8) -> u8"));
         t.despues("a/src/lib.rs", {forma("g", "(u8) -> u8")});
       },
       true},
      {"same signature, other kind",
       [](pruebas::datos::Tanda& t) { t.despues("a/src/lib.rs", {forma("g", "(u8) -> u8", TipoUnidad::Type)}); }, true},
      {"moved to exactly one other file",
       [](pruebas::datos::Tanda& t) { t.despues("c/src/nuevo.rs", {forma("f", "(u8) -> u8")}); }, false},
      {"moved to two other files",
       [](pruebas::datos::Tanda& t) {
         // With two new homes there is no single destination, so the removal is still reported.
         t.despues("c/src/nuevo.rs", {forma("f", "(u8) -> u8")});
         t.despues("d/src/otro.rs", {forma("f", "(u8) -> u8")});
       },
       true},
      {"a copy that existed before is no move",
       [](pruebas::datos::Tanda& t) {
         t.antes("c/src/viejo.rs", {forma("f", "(u8) -> u8")});
         t.despues("c/src/viejo.rs", {forma("f", "(u8) -> u8")});
       },
       true},
      {"moved with another signature",
       [](pruebas::datos::Tanda& t) { t.despues("c/src/nuevo.rs", {forma("f", "(u16) -> u8")}); }, true},
  };
  for (const auto& c : casos) {
    auto t = quita_f();
    c.preparar(t);
    EXPECT_EQ(hallazgos_dt2a(t.d).size(), c.hallazgo ? 1u : 0u) << c.porque;
  }
}

TEST(Dt2a, MiembroMovidoDeDuenoEnElMismoArchivo) {
  // Front-end method A::f removed while the same file gains B::f with the
  // same number of parameters: silent when B::f is new, reported when it
  // already existed (its signature differs, so no plain rename either).
  for (bool existia : {false, true}) {
    pruebas::datos::Tanda t;
    t.d.extensiones_fuente = {"rs", "py"};
    t.cambia("m.py");
    // The unit is called "A::f" but its callers are looked up under "f", since a call such as
    // obj.f(1) does not name the owner.
    std::vector<FormaUnidad> antes{pruebas::datos::con_consulta(forma("A::f", "(self, x)"), "f")};
    if (existia) antes.push_back(pruebas::datos::con_consulta(forma("B::f", "(self, y, z)"), "f"));
    t.antes("m.py", antes);
    // In the new-method case "(self, x)" and "(self, y)" differ as text but both count 2
    // parameters; for a change of owner the number is what has to match.
    t.despues("m.py", {pruebas::datos::con_consulta(forma("B::f", existia ? "(self, y, z)" : "(self, y)"), "f")});
    t.callers("f", {linea("u.py", 3, "obj.f(1)")});
    auto hs = hallazgos_dt2a(t.d);
    if (!existia) {
      EXPECT_TRUE(hs.empty());
    } else {
      ASSERT_EQ(hs.size(), 1u);
      // The unit shows the file and the full name, not the shorter name used for the lookup.
      EXPECT_EQ(hs[0].unidad, "m.py::A::f");
    }
  }
  // Other arity: reported.
  pruebas::datos::Tanda t;
  t.d.extensiones_fuente = {"rs", "py"};
  t.cambia("m.py");
  t.antes("m.py", {pruebas::datos::con_consulta(forma("A::f", "(self, x)"), "f")});
  // Two parameters before and three after, so B::f does not pass for the moved A::f although it is
  // new.
  t.despues("m.py", {pruebas::datos::con_consulta(forma("B::f", "(self, x, y)"), "f")});
  t.callers("f", {linea("u.py", 3, "obj.f(1)")});
  EXPECT_EQ(hallazgos_dt2a(t.d).size(), 1u);
}

TEST(Dt2a, OrdenadoPorUnidad) {
  pruebas::datos::Tanda t;
  t.cambia("a/src/lib.rs");
  // Declared out of order on purpose, and each unit has its own caller below, since a unit without
  // callers gives no finding.
  t.antes("a/src/lib.rs", {forma("zeta", "()"), forma("alfa", "()"), forma("mu", "()")});
  t.callers("zeta", {linea("b/x.rs", 1, "zeta()")});
  t.callers("alfa", {linea("b/x.rs", 2, "alfa()")});
  t.callers("mu", {linea("b/x.rs", 3, "mu()")});
  EXPECT_EQ(unidades(hallazgos_dt2a(t.d)),
            (std::vector<std::string>{"a/src/lib.rs::alfa", "a/src/lib.rs::mu", "a/src/lib.rs::zeta"}));
}

TEST(Alambre, SinLenguasDetectadas) {
  struct Caso { const char* codigo; bool forma_alambre; bool alambre; };
  // The flag needs three things at once: a serialised form, a marked caller line, and no keyed
  // format on that line. In the second row postcard:: marks the line, but serde_json:: on the same
  // line cancels it.
  const Caso casos[] = {
      {"let b = postcard::to_allocvec(&f(1));", true, true},
      {"let b = postcard::to_allocvec(&f(1)); serde_json::to_string(&f(2));", true, false},  // keyed too
      {"let b = postcard::to_allocvec(&f(1));", false, false},  // the form is not serialised
      {"let b = f(1);", true, false},                            // unmarked
      {"x::from_slice(&f(1))", true, true},
      {"toml::to_string(&f(1))", true, false},                   // toml:: is keyed, not marked
  };
  for (const auto& c : casos) {
    auto t = quita_f();
    if (c.forma_alambre) t.d.formas_antes[0].formas[0].alambre = true;
    t.d.callers_por_nombre["f"] = {linea("b/src/main.rs", 4, c.codigo)};
    auto hs = hallazgos_dt2a(t.d);
    // The finding itself comes out in every case; only its flag changes.
    ASSERT_EQ(hs.size(), 1u) << c.codigo;
    EXPECT_EQ(hs[0].alambre, c.alambre) << c.codigo;
  }
}

TEST(Alambre, ConLenguasDetectadas) {
  // With detected languages their lists apply to every line, Rust included.
  struct Caso { const char* codigo; bool alambre; };
  const Caso casos[] = {
      {"pickle.dumps(f(1))", true},
      {"json.dumps(f(1))", false},               // keyed
      {"postcard::to_allocvec(&f(1))", false},   // the built-in marks no longer apply
  };
  for (const auto& c : casos) {
    auto t = quita_f();
    t.d.formas_antes[0].formas[0].alambre = true;
    t.d.marcas_alambre = {"pickle.", "json."};
    // "json." is in both lists, so json.dumps is recognised as serialisation and then ruled out as
    // keyed, while pickle.dumps matches the first list only.
    t.d.marcas_alambre_con_clave = {"json."};
    t.d.callers_por_nombre["f"] = {linea("b/src/main.rs", 4, c.codigo)};
    auto hs = hallazgos_dt2a(t.d);
    ASSERT_EQ(hs.size(), 1u) << c.codigo;
    EXPECT_EQ(hs[0].alambre, c.alambre) << c.codigo;
  }
}

TEST(Alambre, MarcasIncorporadas) {
  // Each mark is wrapped in other letters to show that it is found anywhere in the text, with no
  // word boundary needed.
  for (const char* c : {"postcard::", "bincode::", "serde_json::", "serde::", "::from_bytes", "::to_allocvec",
                        "::to_stdvec", "::serialize", "::deserialize", "::from_slice"})
    EXPECT_TRUE(marca_de_alambre(std::string("x") + c + "y")) << c;
  EXPECT_FALSE(marca_de_alambre("toml::to_string(x)"));
  for (const char* c : {"serde_json::", "toml::", "serde_yaml::", "ron::"}) EXPECT_FALSE(alambre_posicional(c)) << c;
  EXPECT_TRUE(alambre_posicional("bincode::serialize(x)"));
  // The text holds "json::" and not "json.", so nothing in the list matches and the answer is
  // true. The check only says that no keyed mark is present; whether the line serialises at all is
  // for the mark test to decide.
  EXPECT_TRUE(alambre_posicional_en({"json."}, "serde_json::to_string(x)"));  // the list replaces the defaults
  EXPECT_FALSE(alambre_posicional_en({"json."}, "json.dumps(x)"));
}
