#include <gtest/gtest.h>

#include "detectar/datos.hpp"
#include "detectar/dt2_reglas.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::detectar;
using namespace kerlo_f0::detectar::dt2;
using pruebas::datos::forma;
using pruebas::datos::linea;

TEST(Miembros, PartirFirmas) {
  using M = std::map<std::string, std::string>;
  EXPECT_EQ(miembros(TipoUnidad::Struct, "a: u8, b: Vec<u8>"), (M{{"a", "u8"}, {"b", "Vec<u8>"}}));
  EXPECT_EQ(miembros(TipoUnidad::Enum, "A; B(u8, String)"), (M{{"A", ""}, {"B", "(u8, String)"}}));
  EXPECT_EQ(miembros(TipoUnidad::Enum, "C { x: u8, y: u8 }"), (M{{"C", "{ x: u8, y: u8 }"}}));
  EXPECT_EQ(miembros(TipoUnidad::Struct, "u8, String"), (M{{"String", ""}, {"u8", ""}}));  // tuple struct
  EXPECT_EQ(miembros(TipoUnidad::Struct, "f: fn(u8) -> u8, m: HashMap<K, V>"),
            (M{{"f", "fn(u8) -> u8"}, {"m", "HashMap<K, V>"}}));  // "->" keeps the depth
  EXPECT_EQ(miembros(TipoUnidad::Struct, "a: u8, , a: u16"), (M{{"a", "u16"}}));  // a later piece replaces
  EXPECT_EQ(miembros(TipoUnidad::Struct, "a:: u8"), (M{{"a", "u8"}}));           // leading ":" dropped
  EXPECT_TRUE(miembros(TipoUnidad::Struct, "").empty());
}

namespace {

// Foo in a/src/lib.rs before and after; one caller line per case, in a file
// of crate "b" which the workspace compiles unless said otherwise.
struct Escena {
  FormaUnidad antes, despues;
  std::vector<std::string> marcas, con_clave;
};

bool queda(const Escena& e, const std::string& codigo) {
  pruebas::datos::Tanda t;
  t.d.marcas_alambre = e.marcas;
  t.d.marcas_alambre_con_clave = e.con_clave;
  auto ls = filtrar_por_forma(t.d, {linea("b/src/x.rs", 1, codigo)}, e.antes, e.despues);
  return !ls.empty();
}

}  // namespace

TEST(FiltrarPorForma, StructCampoQuitado) {
  Escena e{forma("Foo", "a: u8, b: u8", TipoUnidad::Struct), forma("Foo", "a: u8", TipoUnidad::Struct), {}, {}};
  struct Caso { const char* codigo; bool queda; };
  const Caso casos[] = {
      {"x.b + 1", true},              // the removed field as a whole word
      {"let bb = x.a;", false},
      {"Foo { a: 1, b: 2 }", true},
      {"let f: Foo = hecho();", false},  // only the struct's name
  };
  for (const auto& c : casos) EXPECT_EQ(queda(e, c.codigo), c.queda) << c.codigo;
  // A serialised struct keeps marked lines once a member is gone.
  e.antes.alambre = true;
  EXPECT_TRUE(queda(e, "bincode::serialize(&foo)"));
  EXPECT_FALSE(queda(e, "let f: Foo = hecho();"));
}

TEST(FiltrarPorForma, StructCampoAgregado) {
  Escena e{forma("Foo", "a: u8", TipoUnidad::Struct), forma("Foo", "a: u8, b: u8", TipoUnidad::Struct), {}, {}};
  struct Caso { const char* codigo; bool queda; };
  const Caso casos[] = {
      {"let f = Foo { a: 1 };", true},                           // a literal listing a field
      {"let f = Foo { a: 1, ..Default::default() };", false},    // ".." fills the new field
      {"let f = Foo::new();", false},
      {"let f = Foo {};", false},                                // "Foo {" but no member named
      {"let f = Foo{ a: 1 };", false},                           // needs "Foo {"
  };
  for (const auto& c : casos) EXPECT_EQ(queda(e, c.codigo), c.queda) << c.codigo;
  // Members only added to a serialised struct: positional formats only.
  e.antes.alambre = true;
  EXPECT_TRUE(queda(e, "postcard::to_allocvec(&foo)"));
  EXPECT_FALSE(queda(e, "serde_json::to_string(&foo)"));
}

TEST(FiltrarPorForma, EnumVarianteAgregada) {
  Escena e{pruebas::datos::con_miembros(forma("Color", "Red; Green", TipoUnidad::Enum), {"Red", "Green"}),
           pruebas::datos::con_miembros(forma("Color", "Red; Green; Blue", TipoUnidad::Enum), {"Red", "Green", "Blue"}),
           {},
           {}};
  struct Caso { const char* codigo; bool queda; };
  const Caso casos[] = {
      {"let c = Color::Red;", true},
      {"c = Color.red", true},
      {"match c { Color => 1 }", true},
      {"switch (Color) {", true},
      {"match x { _ => 0 }", false},    // match without the enum
      {"Color {", true},
      {"let c: Color = x;", false},
      {"let c = MiColor::Red;", true},  // "Color::" as a substring
  };
  for (const auto& c : casos) EXPECT_EQ(queda(e, c.codigo), c.queda) << c.codigo;
}

TEST(FiltrarPorForma, EnumSerializado) {
  auto antes = pruebas::datos::con_alambre(pruebas::datos::con_miembros(forma("Modo", "A; B", TipoUnidad::Enum), {"A", "B"}));
  // A variant appended at the end: positional serialisation keeps the old
  // indices, so a marked line that does not name the enum is dropped.
  Escena al_final{antes, pruebas::datos::con_miembros(forma("Modo", "A; B; C", TipoUnidad::Enum), {"A", "B", "C"}), {}, {}};
  EXPECT_FALSE(queda(al_final, "let v = postcard::to_allocvec(&m)?;"));
  // Inserted in the middle: the indices move.
  Escena en_medio{antes, pruebas::datos::con_miembros(forma("Modo", "A; C; B", TipoUnidad::Enum), {"A", "C", "B"}), {}, {}};
  EXPECT_TRUE(queda(en_medio, "let v = postcard::to_allocvec(&m)?;"));
  EXPECT_FALSE(queda(en_medio, "let v = serde_json::to_string(&m)?;"));  // keyed format
  // A variant removed: every marked line stays.
  Escena quitada{antes, pruebas::datos::con_miembros(forma("Modo", "A", TipoUnidad::Enum), {"A"}), {}, {}};
  EXPECT_TRUE(queda(quitada, "let v = serde_json::to_string(&m)?;"));
  EXPECT_FALSE(queda(quitada, "let v = m;"));
}

namespace {

pruebas::datos::Tanda cambia_firma(FormaUnidad antes, FormaUnidad despues, std::vector<std::string> lineas) {
  pruebas::datos::Tanda t;
  const std::string n = antes.nombre;
  t.cambia("a/src/lib.rs").antes("a/src/lib.rs", {std::move(antes)}).despues("a/src/lib.rs", {std::move(despues)});
  t.callers(n, std::move(lineas));
  return t;
}

}  // namespace

TEST(Dt2b, FuncionConFirmaCambiada) {
  const std::string uso = linea("b/src/x.rs", 3, "let y = f(1);");
  auto t = cambia_firma(forma("f", "(u8)"), forma("f", "(u8, u8)"), {uso});
  auto hs = hallazgos_dt2b(t.d);
  ASSERT_EQ(hs.size(), 1u);
  EXPECT_EQ(hs[0].detector, Detector::DT2b);
  EXPECT_EQ(hs[0].unidad, "a/src/lib.rs::f");
  EXPECT_EQ(hs[0].evidencia, "let y = f(1);\n(el nombre «f» se declara en 0 archivos del árbol)");
  EXPECT_EQ(hs[0].implicados, std::vector<std::string>{"b/src/x.rs"});
  EXPECT_EQ(hs[0].df, 0u);

  // Callers only inside the batch, an unchanged signature, a private unit.
  EXPECT_TRUE(hallazgos_dt2b(cambia_firma(forma("f", "(u8)"), forma("f", "(u8, u8)"),
                                          {linea("a/src/lib.rs", 9, "f(1)")}).d).empty());
  EXPECT_TRUE(hallazgos_dt2b(cambia_firma(forma("f", "(u8)"), forma("f", "(u8)"), {uso}).d).empty());
  EXPECT_TRUE(hallazgos_dt2b(cambia_firma(forma("f", "(u8)", TipoUnidad::Fn, ""), forma("f", "(u8, u8)"), {uso}).d)
                  .empty());
  // Removed units belong to DT-2a.
  pruebas::datos::Tanda quitada = cambia_firma(forma("f", "(u8)"), forma("g", "(u8)"), {uso});
  EXPECT_TRUE(hallazgos_dt2b(quitada.d).empty());
  // No after forms at all: nothing.
  t.d.formas_despues.clear();
  EXPECT_TRUE(hallazgos_dt2b(t.d).empty());
}

TEST(Dt2b, ClavesAditivas) {
  const std::string uso = linea("u.py", 3, "f(1)");
  for (bool alambre : {false, true}) {
    auto antes = forma("f", "(a)");
    antes.alambre = alambre;
    pruebas::datos::Tanda t;
    t.d.extensiones_fuente = {"rs", "py"};
    t.cambia("m.py").antes("m.py", {antes}).despues("m.py", {forma("f", "(a, b=1)")}).callers("f", {uso});
    t.d.claves_aditivas = {"m.py::f"};
    // A serialised unit is never skipped by the additive rule.
    EXPECT_EQ(hallazgos_dt2b(t.d).size(), alambre ? 1u : 0u) << alambre;
    t.d.claves_aditivas = {"m.py::otra"};
    EXPECT_EQ(hallazgos_dt2b(t.d).size(), 1u);
  }
}

TEST(Dt2b, EnumSoloFueraDelWorkspace) {
  auto antes = pruebas::datos::con_miembros(forma("Color", "Red; Green", TipoUnidad::Enum), {"Red", "Green"});
  auto despues = pruebas::datos::con_miembros(forma("Color", "Red; Green; Blue", TipoUnidad::Enum), {"Red", "Green", "Blue"});
  const std::string dentro = linea("b/src/x.rs", 1, "Color::Red => 1,");
  const std::string fuera = linea("tools/y.rs", 2, "Color::Green => 2,");
  auto t = cambia_firma(antes, despues, {dentro, fuera});
  t.d.crate_por_archivo = {{"a/src/lib.rs", "a"}, {"b/src/x.rs", "b"}, {"tools/y.rs", "tools"}};
  t.d.miembros_workspace = {"a", "b"};
  auto hs = hallazgos_dt2b(t.d);
  ASSERT_EQ(hs.size(), 1u);
  EXPECT_EQ(hs[0].implicados, std::vector<std::string>{"tools/y.rs"});
  // A serialised enum keeps the callers the compiler sees too.
  t.d.formas_antes[0].formas[0].alambre = true;
  hs = hallazgos_dt2b(t.d);
  ASSERT_EQ(hs.size(), 1u);
  EXPECT_EQ(hs[0].implicados, (std::vector<std::string>{"b/src/x.rs", "tools/y.rs"}));
  // Every caller compiled by the workspace: nothing.
  t.d.formas_antes[0].formas[0].alambre = false;
  t.d.miembros_workspace = {"*"};
  EXPECT_TRUE(hallazgos_dt2b(t.d).empty());
}

TEST(Dt2, DetectarDaDt2aAntesQueDt2b) {
  pruebas::datos::Tanda t;
  t.cambia("a/src/lib.rs");
  t.antes("a/src/lib.rs", {forma("a_cambia", "(u8)"), forma("z_quitada", "()")});
  t.despues("a/src/lib.rs", {forma("a_cambia", "(u16)")});
  t.callers("a_cambia", {linea("b/x.rs", 1, "a_cambia(1)")});
  t.callers("z_quitada", {linea("b/x.rs", 2, "z_quitada()")});
  auto hs = dt2::detectar(t.d);
  ASSERT_EQ(hs.size(), 2u);
  EXPECT_EQ(hs[0].detector, Detector::DT2a);
  EXPECT_EQ(hs[0].unidad, "a/src/lib.rs::z_quitada");
  EXPECT_EQ(hs[1].detector, Detector::DT2b);
  EXPECT_EQ(hs[1].unidad, "a/src/lib.rs::a_cambia");
}

TEST(Dt2b, MetodoPrivadoHomonimoEnOtroImplNoCambiaLaFirma) {
  for (bool con_homonimo : {false, true}) {
    pruebas::datos::Tanda t;
    t.cambia("a/src/lib.rs");
    t.antes("a/src/lib.rs", {forma("add_ignore", "(&mut self, glob: &str) -> &mut Self")});
    std::vector<FormaUnidad> despues{forma("add_ignore", "(&mut self, glob: &str) -> &mut Self")};
    if (con_homonimo) despues.push_back(forma("add_ignore", "(&mut self)", TipoUnidad::Fn, ""));
    else despues[0].firma = "(&mut self)";
    t.despues("a/src/lib.rs", despues);
    t.callers("add_ignore", {linea("b/src/main.rs", 3, "    w.add_ignore(\"*.o\");")});
    // Without the namesake the public method really changed; with it, it did not.
    EXPECT_EQ(hallazgos_dt2b(t.d).size(), con_homonimo ? 0u : 1u) << con_homonimo;
  }
}
