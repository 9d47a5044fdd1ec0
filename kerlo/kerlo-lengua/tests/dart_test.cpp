#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/fijaciones.hpp"
#include "apoyo/impresion.hpp"

#include <kerlo_lengua/dart.hpp>

#include "dart/dart_interno.hpp"

namespace kerlo_lengua::dart {
namespace {

using V = VisibilidadSimbolo;
using T = TipoSimbolo;
using Lista = std::vector<std::string>;
using Conjunto = std::set<std::string>;

const Dart dart;

TEST(DartConstantes, NombreExtensionesYMarcas) {
  EXPECT_EQ(dart.nombre(), "Dart");
  EXPECT_EQ(Lista(dart.extensiones().begin(), dart.extensiones().end()), (Lista{"dart"}));
  auto [todas, con_claves] = dart.marcas_de_alambre();
  EXPECT_EQ(Lista(todas.begin(), todas.end()),
            (Lista{"jsonDecode", "jsonEncode", "json.decode", "json.encode", ".fromJson", ".toJson", "Hive.",
                   ".box<", "writeToBuffer", "fromBuffer", "utf8.decode"}));
  EXPECT_EQ(Lista(con_claves.begin(), con_claves.end()), Lista(todas.begin(), todas.begin() + 6));
}

TEST(DartSimbolos, Tabla) {
  struct Caso {
    const char* que;
    std::string fuente;
    std::vector<Simbolo> esperado;
  };
  const std::vector<Caso> casos = {
      {"empty text", "", {}},
      {"enum constants", "enum Color { rojo, verde, azul }",
       {sim("Color", "azul;rojo;verde", {"rojo", "verde", "azul"}, {}, {}, false, V::Publica, T::Enumeracion)}},
      {"getter and setter of one name, and a method",
       "class K {\n  int get v => 1;\n  set v(int x) {}\n  void poner() {}\n}\n",
       {sim("K", "poner,v", {"v", "v", "poner"}, {}, {}, false, V::Publica, T::Estructura),
        sim("poner", "() -> void", {}, "K", {}, false, V::Publica, T::Metodo)}},
      {"constructors in source order with the methods",
       "class Caja {\n  Caja(this._v);\n  int m() => 1;\n  Caja.vacia();\n}\n",
       {sim("Caja", "m", {"m"}, {}, {}, false, V::Publica, T::Estructura),
        sim("nuevo", "(_v)", {"_v"}, "Caja", "Caja", false, V::Publica, T::Metodo),
        sim("m", "() -> int", {}, "Caja", {}, false, V::Publica, T::Metodo),
        sim("nuevo.vacia", "()", {}, "Caja", "Caja.vacia", false, V::Publica, T::Metodo)}},
      {"top-level function with named and required parameters",
       "Future<int> cargar(String ruta, {required bool forzar, int intentos = 3}) async {}",
       {sim("cargar", "(ruta:String,{!forzar:bool,intentos:int}) -> Future<int>", {"ruta", "forzar", "intentos"}, {},
            {}, false, V::Publica, T::Funcion)}},
      {"void return", "void main() {}", {sim("main", "() -> void", {}, {}, {}, false, V::Publica, T::Funcion)}},
      {"private class, constructors tested by their own name",
       "class _Interna {\n  _Interna.crear();\n  _Interna();\n}\n",
       {sim("_Interna", "", {}, {}, {}, false, V::Privada, T::Estructura),
        sim("nuevo.crear", "()", {}, "_Interna", "_Interna.crear", false, V::Publica, T::Metodo),
        sim("nuevo", "()", {}, "_Interna", "_Interna", false, V::Privada, T::Metodo)}},
      {"extension declarations yield nothing", "extension E on int {\n  int doble() => this * 2;\n}\n", {}},
      {"mixin: name from its identifier, no fields so no members",
       "mixin M on A {\n  void m() {}\n}\n", {sim("M", "", {}, {}, {}, false, V::Publica, T::Rasgo)}},
      {"type alias and final or const variables (a plain var list is no declaration kind here)",
       "typedef F = int Function(int);\nfinal a = 1, b = 2;\nconst _c = 3;\nvar d = 4;\n",
       {sim("F", "typedef F = int Function(int);", {}, {}, {}, false, V::Publica, T::AliasDeTipo),
        sim("a", "", {}, {}, {}, false, V::Publica, T::Variable),
        sim("_c", "", {}, {}, {}, false, V::Privada, T::Variable)}},
      {"old function typedefs are named by the name before their parameters, whatever type comes first",
       "typedef bool Predicado(Object key);\ntypedef Map<String, int> Tabla<T>(T x);\ntypedef p.Caja Hecha();\n"
       "typedef Sin(int a);\n",
       {sim("Predicado", "typedef bool Predicado(Object key);", {}, {}, {}, false, V::Publica, T::AliasDeTipo),
        sim("Tabla", "typedef Map<String, int> Tabla<T>(T x);", {}, {}, {}, false, V::Publica, T::AliasDeTipo),
        sim("Hecha", "typedef p.Caja Hecha();", {}, {}, {}, false, V::Publica, T::AliasDeTipo),
        sim("Sin", "typedef Sin(int a);", {}, {}, {}, false, V::Publica, T::AliasDeTipo)}},
      {"factory constructor and function-typed parameter",
       "class P {\n  factory P.desde(int x, void Function(int) f) => P();\n}\n",
       {sim("P", "", {}, {}, {}, false, V::Publica, T::Estructura),
        sim("nuevo.desde", "(x:int,f:void Function(int))", {"x", "f"}, "P", "P.desde", false, V::Publica,
            T::Metodo)}},
      {"super parameter and optional positional group",
       "class H extends B {\n  H(super.k, [int? n]);\n}\n",
       {sim("H", "", {}, {}, {}, false, V::Publica, T::Estructura),
        sim("nuevo", "(k,[n:int?])", {"k", "n"}, "H", "H", false, V::Publica, T::Metodo)}},
  };
  for (const auto& c : casos) {
    auto s = dart.simbolos(c.fuente);
    ASSERT_TRUE(s) << c.que;
    EXPECT_EQ(*s, c.esperado) << c.que;
  }
}

TEST(DartSimbolos, Alambre) {
  struct Caso {
    const char* fuente;
    bool alambre;
  };
  const Caso casos[] = {
      {"@JsonSerializable()\nclass A {}\n", true},
      {"class A {\n  Map<String, dynamic> toJson() => {};\n}\n", true},
      {"@freezed\nclass A {}\n", true},
      {"@JsonEnum()\nenum E { a }\n", true},
      {"enum E { a; String toJson() => ''; }\n", true},
      {"@immutable\nclass A {}\n", false},
      {"class A {}\n", false},
  };
  for (const auto& c : casos) {
    auto s = dart.simbolos(c.fuente);
    ASSERT_TRUE(s && !s->empty()) << c.fuente;
    EXPECT_EQ(s->front().alambre, c.alambre) << c.fuente;
  }
}

TEST(DartSimbolos, ErrorDeAnalisisConservaLoLegible) {
  auto s = dart.simbolos("void f() {}\n)))\nclass B {}\n");
  ASSERT_TRUE(s);
  Lista nombres;
  for (auto& x : *s) nombres.push_back(x.nombre);
  EXPECT_EQ(nombres, (Lista{"f", "B"}));
}

TEST(DartParametros, PartirParametros) {
  struct Caso {
    const char* que;
    const char* texto;
    std::vector<Parametro> posicionales;
    std::vector<Parametro> nombrados;
  };
  const std::vector<Caso> casos = {
      {"optional positional group", "(int a, [int b = 0])",
       {{"a", "int", false, false}, {"b", "int", true, false}}, {}},
      {"named group with required and default", "(int a, {required String b, int c = 1})",
       {{"a", "int", false, false}},
       {{"b", "String", false, true}, {"c", "int", true, false}}},
      {"signature form: named group", "({!b:String,c:int})", {}, {{"b", "String", false, true}, {"c", "int", true, false}}},
      {"signature form: required then optional positional", "(a:int,[b:String])",
       {{"a", "int", false, false}, {"b", "String", true, false}}, {}},
      {"signature form outside the groups is positional and required", "(!b:String,c:int)",
       {{"b", "String", false, true}, {"c", "int", false, false}}, {}},
      {"bare this.x is signature form", "(this.x)", {{"this.x", "", false, false}}, {}},
      {"source form drops this. and super.", "(int this.x, [super.y = 2])",
       {{"x", "int", false, false}, {"y", "", true, false}}, {}},
      // A signature type with a blank and a comma stays whole.
      {"signature type with blank and comma", "(m:Map<String, int>)", {{"m", "Map<String, int>", false, false}}, {}},
      {"source type with nested comma", "(Map<String, int> f)", {{"f", "Map<String, int>", false, false}}, {}},
      {"function type", "(void Function(int, String) cb,n:int)",
       {{"cb", "void Function(int, String)", false, false}, {"n", "int", false, false}}, {}},
      {"signature function type", "(cb:void Function(int, String),{!k:Map<String, List<int>>})",
       {{"cb", "void Function(int, String)", false, false}}, {{"k", "Map<String, List<int>>", false, true}}},
      {"list default inside the group", "(int a, {List<int> xs = const [1, 2], Map m = const {}})",
       {{"a", "int", false, false}},
       {{"xs", "List<int>", true, false}, {"m", "Map", true, false}}},
      {"record type", "((int, int) p)", {{"p", "(int, int)", false, false}}, {}},
      {"empty", "()", {}, {}},
      {"blank", "  ", {}, {}},
  };
  for (const auto& c : casos) {
    const Parametros p = partir_parametros(c.texto);
    EXPECT_EQ(p.posicionales, c.posicionales) << c.que;
    EXPECT_EQ(p.nombrados, c.nombrados) << c.que;
  }
}

TEST(DartFirmas, FirmaAditiva) {
  struct Caso {
    const char* antes;
    const char* despues;
    bool aditiva;
  };
  const Caso casos[] = {
      // A required positional parameter added: calls with the old arity break.
      {"(a:int)", "(a:int,b:String)", false},
      {"(a:int)", "(a:int,[b:String])", true},
      {"(a:int)", "(a:int,{b:String})", true},
      {"(a:int)", "(a:int,{!b:String})", false},
      // A named parameter made positional, and back.
      {"(a:int,{c:int})", "(a:int,c:int)", false},
      {"(a:int,c:int)", "(a:int,{c:int})", false},
      {"(a:int,[c:int])", "(a:int,c:int)", false},
      {"(a:int)", "(a:String)", false},
      {"(a:int) -> int", "(a:int) -> void", false},
      {"(int a)", "(int a, [int b])", true},
      {"(int a)", "(int a, int b)", false},
      {"(int a)", "(int x)", true},
      {"(a:int,b:String)", "(a:int)", false},
      {"(!a:int)", "(a:int)", true},
      {"({a:int})", "({!a:int})", false},
      // Types with blanks and commas are compared whole.
      {"(m:Map<String, int>)", "(m:Map<String, int>,[n:int])", true},
      {"(m:Map<String, int>)", "(m:Map<String, String>)", false},
      {"(f:void Function(int))", "(f:void Function(int, int))", false},
      {"(f:void Function(int))", "(f:void Function(int))", true},
      {"() -> Future<void>", "({x:int}) -> Future<void>", true},
      {"() -> Future<void>", "(x:int) -> Future<void>", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(dart.firma_aditiva(c.antes, c.despues), c.aditiva) << c.antes << " → " << c.despues;
}

TEST(DartReferencias, Tabla) {
  struct Caso {
    const char* que;
    const char* fuente;
    Conjunto ligados;
    Conjunto importados;
  };
  const Caso casos[] = {
      {"imports and parts in set order",
       "import 'package:app/a.dart' as a;\npart 'b.dart';\npart of 'c.dart';\npart of mi_lib;\n", {},
       {"b.dart", "c.dart", "package:app/a.dart"}},
      {"parameters and the first variable of a definition", "void f(int x) { var y = 1, z = 2; }\n",
       {"x", "y"}, {}},
      {"conditional import and export", "import \"dart:io\" if (dart.library.html) 'w.dart';\nexport 'e.dart';\n",
       {}, {"dart:io"}},
  };
  for (const auto& c : casos) {
    auto r = dart.referencias(c.fuente);
    ASSERT_TRUE(r) << c.que;
    EXPECT_EQ(r->ligados, c.ligados) << c.que;
    EXPECT_EQ(r->importados, c.importados) << c.que;
  }
}

class DartRaiz : public ConRaizTemporal {
 protected:
  DartRaiz() : ConRaizTemporal("kerlo_lengua_dart_") {}
  void pubspec(const std::string& contenido) {
    std::ofstream(raiz_ / "pubspec.yaml", std::ios::binary) << contenido;
  }
};

TEST_F(DartRaiz, PaqueteYNombresDeImport) {
  struct Caso {
    const char* que;
    std::optional<std::string> pubspec;
    const char* ruta;
    std::optional<std::string> paquete;
    Conjunto nombres;
  };
  const std::vector<Caso> casos = {
      {"plain name", "name: app\nversion: 1.0.0\n", "lib/src/a.dart", "app", {"lib/src/a.dart", "package:app/src/a.dart"}},
      {"quoted name", "name: 'app'\n", "lib/src/a.dart", "app", {"lib/src/a.dart", "package:app/src/a.dart"}},
      {"no pubspec", std::nullopt, "lib/src/a.dart", std::nullopt, {"lib/src/a.dart"}},
      {"outside lib", "name: app\n", "test/a_test.dart", "app", {"test/a_test.dart"}},
      {"indented name is not read", "  name: app\n", "lib/a.dart", std::nullopt, {"lib/a.dart"}},
      {"crlf line ends, first usable name", "description: x\r\nname: \"\"\r\nname: app\r\n", "lib/a.dart", "app",
       {"lib/a.dart", "package:app/a.dart"}},
      {"written path supplies the rest", "name: app\n", "lib/./x/../a.dart", "app",
       {"lib/a.dart", "package:app/./x/../a.dart"}},
      {"backslashes become slashes", "name: app\n", "lib\\b.dart", "app", {"lib/b.dart", "package:app/b.dart"}},
  };
  for (const auto& c : casos) {
    std::filesystem::remove(raiz_ / "pubspec.yaml");
    if (c.pubspec) pubspec(*c.pubspec);
    EXPECT_EQ(dart.paquete(raiz_), c.paquete) << c.que;
    EXPECT_EQ(dart.nombres_de_import(raiz_, c.ruta), c.nombres) << c.que;
  }
}

TEST(DartImport, NormalizarImport) {
  struct Caso {
    const char* uri;
    const char* importador;
    const char* salida;
  };
  const Caso casos[] = {
      {"package:x/y.dart", "lib/a.dart", "package:x/y.dart"},
      {"dart:io", "lib/a.dart", "dart:io"},
      {"../b.dart", "lib/src/a.dart", "lib/b.dart"},
      {"b.dart", "a.dart", "b.dart"},
      {"./c/d.dart", "lib/a.dart", "lib/c/d.dart"},
  };
  for (const auto& c : casos) EXPECT_EQ(dart.normalizar_import(c.uri, c.importador), c.salida) << c.uri;
}

TEST(DartTests, TestsEn) {
  const std::vector<std::string> lineas = {
      "test('suma', () {",
      "  testWidgets('pinta', (t) async {",
      "testWidgets(\"pinta2\", (t) async {",
      "blocTest<A, B>('x',",
      "mytest('x')",
      "test('')",
      "group('g', () {",
      "blocTest('carga', build: () => b);",
      "test(nombre, () {});",
      "test('sin cierre",
      "_test('no')",
  };
  EXPECT_EQ(dart.tests_en(lineas), (Conjunto{"carga", "pinta", "pinta2", "sin cierre", "suma"}));
}

TEST(DartLineas, DeclaraItemYDeclaraOLiga) {
  struct Caso {
    const char* linea;
    const char* nombre;
    bool declara;
    bool declara_o_liga;
  };
  const Caso casos[] = {
      {"abstract class Foo extends Bar {", "Foo", true, true},
      {"mixin class Foo", "Foo", true, true},
      {"sealed class Foo {}", "Foo", true, true},
      {"enum Foo { a }", "Foo", true, true},
      {"typedef Foo = int;", "Foo", true, true},
      {"void foo() {", "foo", true, true},
      {"int get foo => 1;", "foo", true, true},
      {"Future<void> foo() async {", "foo", true, true},
      {"int usa() => quitada();", "usa", true, true},
      {"int usa() => quitada();", "quitada", false, false},
      {"  void foo();", "foo", true, true},
      {"class FooBar", "Foo", false, false},
      {"foo();", "foo", false, false},
      {"return foo();", "foo", false, false},
      {"final x = foo(1);", "foo", false, false},
      {"T primero<T>(List<T> xs) => xs.first;", "primero", true, true},
      {"  static Map<K, V> foo<K, V extends Object>(K k) {", "foo", true, true},
      {"final x = primero<int>(xs);", "primero", false, false},
      {"  primero<int>(xs);", "primero", false, false},
      {"final flag = c.flag();", "flag", false, true},
      {"int x = 5;", "x", false, true},
      {"List<int> xs;", "xs", false, true},
      {"x = 5;", "x", false, false},
      {"if (x == 5)", "x", false, false},
      {"final y = x;", "x", false, false},
      {"var é = 1;", "é", false, true},
      // An empty name is declared nowhere, and the search ends.
      {"void () {", "", false, false},
      {"int  = 5;", "", false, false},
      {"", "", false, false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(dart.declara_item(c.linea, c.nombre), c.declara) << c.linea << " / " << c.nombre;
    EXPECT_EQ(dart.declara_o_liga(c.linea, c.nombre), c.declara_o_liga) << c.linea << " / " << c.nombre;
  }
}

// Caller lines that mention "quitada", each either a use (a call or a read of
// the name, which the caller rules must keep) or a declaration or binding of
// a homonym (which they drop).
TEST(DartLineas, UnaLlamadaEnUnaExpresionEsUnUso) {
  enum Que { USO, LIGA, DECLARA };
  struct Caso {
    const char* linea;
    Que que;
  };
  const Caso casos[] = {
      // Declarations, as the line tests have always read them.
      {"void quitada() {", DECLARA},
      {"int get quitada => 1;", DECLARA},
      {"Future<void> quitada() async {", DECLARA},
      {"  void quitada();", DECLARA},
      {"class quitada {", DECLARA},
      {"List<int> quitada() {", DECLARA},
      {"Map<String, int> quitada() => {};", DECLARA},
      {"Map<String, List<int>> quitada() {", DECLARA},
      {"Future<void>? quitada() async {", DECLARA},
      {"int? quitada() => null;", DECLARA},
      {"static int quitada(int a) {", DECLARA},
      {"@override void quitada() {}", DECLARA},
      {"const quitada(this.x);", DECLARA},
      {"@literal const quitada();", DECLARA},
      {"external const quitada();", DECLARA},
      {"set quitada(int v) {", DECLARA},
      {"void Function(int) quitada() {", DECLARA},
      {"(int, int) quitada() => (1, 2);", DECLARA},
      {"Future<(int, String)> quitada() async {", DECLARA},
      {"io.File quitada() {", DECLARA},
      // Bindings.
      {"int quitada = 5;", LIGA},
      {"List<int> quitada;", LIGA},
      {"final quitada = f();", LIGA},
      {"static const quitada = 1;", LIGA},
      {"@visibleForTesting static const quitada = 2;", LIGA},
      {"int? quitada = 5;", LIGA},
      {"for (int quitada = 0; i < 3; i++) {", LIGA},
      {"void Function() quitada = f;", LIGA},
      {"final (int, int) quitada = (1, 2);", LIGA},
      {"late (int, String) quitada;", LIGA},
      {"@Deprecated('x') (int, int) quitada() {", DECLARA},
      {"import 'package:p/a.dart' as quitada;", LIGA},
      // Uses: the name starts an expression or sits inside one.
      {"quitada();", USO},
      {"return quitada();", USO},
      {"final x = quitada(1);", USO},
      {"quitada = 5;", USO},
      {"if (quitada == 5)", USO},
      {"final x = a + quitada();", USO},
      {"final x = a - quitada();", USO},
      {"return a * quitada();", USO},
      {"final x = a / quitada();", USO},
      {"final x = a % quitada();", USO},
      {"final x = a ~/ quitada();", USO},
      {"final x = a & quitada();", USO},
      {"final x = a | quitada();", USO},
      {"final x = a ^ quitada();", USO},
      {"final x = ~quitada();", USO},
      {"final x = -quitada();", USO},
      {"if (c && quitada() > 0) {}", USO},
      {"if (c || quitada()) {}", USO},
      {"if (!quitada()) {}", USO},
      {"final x = a ?? quitada();", USO},
      {"final x = c ? quitada() : 0;", USO},
      {"final x = c ? 0 : quitada();", USO},
      {"if (a < quitada()) {}", USO},
      {"if (a > quitada()) {}", USO},
      {"if (a < b && c > quitada()) {}", USO},
      {"final x = a >> quitada();", USO},
      {"var l = [quitada()];", USO},
      {"var s = {quitada()};", USO},
      {"var m = {1: quitada()};", USO},
      {"int usa() => quitada();", USO},
      {"int get valor => quitada();", USO},
      {"Future<int> usa() async => await quitada();", USO},
      {"throw quitada();", USO},
      {"yield quitada();", USO},
      {"yield* quitada();", USO},
      {"} else quitada();", USO},
      {"for (final x in quitada()) {", USO},
      {"if (x is quitada()) {}", USO},
      {"final y = x as quitada();", USO},
      {"case quitada():", USO},
      {"final w = new quitada();", USO},
      {"return const quitada();", USO},
      {"final w = const quitada();", USO},
      {"final l = [const quitada()];", USO},
      {"final w = c ? const quitada() : null;", USO},
      {"do quitada(); while (c);", USO},
      {"if (c) quitada();", USO},
      {"while (c) quitada();", USO},
      {"a.b(); quitada();", USO},
      {"{ quitada(); }", USO},
      {"  ..quitada();", USO},
      {"int get valor => quitada;", USO},
      {"if (a > quitada) {}", USO},
      {"final x = a > quitada;", USO},
      {"yield quitada;", USO},
      {"throw quitada;", USO},
      {"} else quitada = 1;", USO},
      {"final y = x as quitada;", USO},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(dart.declara_item(c.linea, "quitada"), c.que == DECLARA) << c.linea;
    EXPECT_EQ(dart.declara_o_liga(c.linea, "quitada"), c.que != USO) << c.linea;
  }
}

TEST(DartTexto, TrasArgumentosDeTipo) {
  struct Caso {
    const char* texto;
    std::optional<std::size_t> fin;
  };
  const Caso casos[] = {
      {"<int>(xs)", 5},
      {"<Map<String, List<int>?>>()", 25},
      {"<T extends Object>(T x)", 18},
      {"<p.Modelo, $a>", 14},
      {"< b || c > (d)", std::nullopt},  // a comparison
      {"<int", std::nullopt},            // never closed
      {"int>", std::nullopt},            // no "<" there
      {"", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(tras_argumentos_de_tipo(c.texto, 0), c.fin) << c.texto;
}

TEST(DartTexto, Apariciones) {
  auto a = apariciones("a.foo(foo_bar, foo)", "foo");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], Aparicion("a.", "(foo_bar, foo)"));
  EXPECT_EQ(a[1], Aparicion("a.foo(foo_bar, ", ")"));
  EXPECT_EQ(apariciones("foofoo foo", "foo").size(), 1u);
  EXPECT_EQ(apariciones("éfoo foo", "foo").size(), 1u);
  EXPECT_TRUE(apariciones("a b c", "").empty());
  EXPECT_TRUE(apariciones("", "").empty());
}

TEST(DartTexto, CierraUnaLlamadaYSinComillas) {
  for (const char* t : {"x =", "return", "await", "new", "renew", "f(", "a,", "!", "a.", "b:", "c?"})
    EXPECT_TRUE(cierra_una_llamada(t)) << t;
  for (const char* t : {"int", "", "final x"}) EXPECT_FALSE(cierra_una_llamada(t)) << t;
  EXPECT_EQ(sin_comillas("'a'"), "a");
  EXPECT_EQ(sin_comillas("\"'a'\"\""), "a");
  EXPECT_EQ(sin_comillas("a'b"), "a'b");
  EXPECT_EQ(sin_comillas("''"), "");
}

TEST(DartRotos, RotoEn) {
  EXPECT_TRUE(dart.roto_en("void main() {}\n").value().empty());
  auto r = dart.roto_en("var x = 1\nvar y = 2;\n").value();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].linea, 1u);
  EXPECT_EQ(r[0].tipo_de_nodo, "ERROR");
}

}  // namespace
}  // namespace kerlo_lengua::dart

namespace kerlo_lengua::dart {
namespace {

TEST(DartReexportes, DirectivasExport) {
  const std::string fuente =
      "library http_parser;\n"
      "import 'src/privado.dart';\n"
      "export 'src/http_date.dart' show formatHttpDate;\n"
      "export \"package:http_parser/src/media_type.dart\";\n"
      "export 'src/web.dart' if (dart.library.io) 'src/io.dart';\n";
  EXPECT_EQ(dart.reexportados(fuente, "lib/http_parser.dart"),
            (Conjunto{"lib/src/http_date.dart", "lib/src/web.dart", "package:http_parser/src/media_type.dart"}));
  EXPECT_TRUE(dart.reexportados("import 'a.dart';\nvoid main() {}\n", "lib/a.dart").value().empty());
}

}  // namespace
}  // namespace kerlo_lengua::dart
