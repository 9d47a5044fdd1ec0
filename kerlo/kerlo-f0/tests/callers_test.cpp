/*
 * Checks the text rules that decide whether a line naming a unit is a caller from outside the
 * change, on batch data built by hand and without a repository. Lines have the form
 * revision:path:number:code. The first tests take the pieces alone: splitting a line, blanking
 * strings and comments, finding a crate's root. The CallersExternos tests then run
 * callers_externos, which drops a line for its file, its text, the names its file binds or the
 * reach of the unit, and returns the rest unchanged. The last tests cover workspace membership and
 * the recognition and counting of declarations.
 */
#include <gtest/gtest.h>

#include "detectar/datos.hpp"
#include "detectar/dt2_reglas.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::detectar;
using namespace kerlo_f0::detectar::dt2;
using pruebas::datos::forma;
using pruebas::datos::linea;

// The path lies between the first two colons and the code is everything after the third, so the
// `::` in a::b() survives. Too few colons give an empty code instead of an error, and a line with
// none gives an empty path as well.
TEST(CamposDeLinea, RutaYCodigo) {
  struct Caso { const char* linea; const char* ruta; const char* codigo; };
  const Caso casos[] = {
      {"p0:a.rs:3:let x = a::b();", "a.rs", "let x = a::b();"},  // only three ":" separate
      {"p0:a.rs:3:", "a.rs", ""},
      {"p0:a.rs:3", "a.rs", ""},   // fewer than three ":"
      {"p0:a.rs", "a.rs", ""},     // one ":": everything after it
      {"sin dos puntos", "", ""},
      {"abc:src/a.rs:12:  f(x: u8)", "src/a.rs", "  f(x: u8)"},  // the code keeps its blanks
  };
  for (const auto& c : casos) {
    EXPECT_EQ(ruta_de(c.linea), c.ruta) << c.linea;
    EXPECT_EQ(codigo_de(c.linea), c.codigo) << c.linea;
  }
}

// An empty list of extensions stands for Rust alone: a/b.rs passes and a/b.py does not until "py"
// is listed.
TEST(EsFuente, ListaVaciaYExtensiones) {
  EXPECT_TRUE(es_fuente({}, "a/b.rs"));
  EXPECT_FALSE(es_fuente({}, "a/b.py"));
  EXPECT_TRUE(es_fuente({"rs", "py"}, "a/b.py"));
  EXPECT_FALSE(es_fuente({"rs", "py"}, "a/b.dart"));
  EXPECT_FALSE(es_fuente({"rs"}, "a/brs"));  // the dot is part of the rule
}

// A string becomes one space per character, its quotes included, so the code around it is not
// pulled together. In f("f(1)") the six characters of the literal become six spaces, and only the
// outer f is left to look like a call.
TEST(SinCadenas, LiteralesEnBlanco) {
  struct Caso { const char* entrada; const char* salida; };
  // A raw string closes at a quote followed by as many # as opened it, so the quotes around the
  // inner f(1) do not end it. The quote in the character literal '"' must open nothing, or the
  // rest of that line would be blanked.
  const Caso casos[] = {
      {R"~(f("f(1)"))~", "f(      )"},
      {R"~(x = "a\"b"; f)~", "x =       ; f"},             // an escaped quote stays inside
      {R"~(r#"dice "f(1)" aqui"# + f)~", "                      + f"},  // raw string, inner quotes too
      {R"~(br"f" f)~", "      f"},                         // byte raw string: prefix blanked too
      {R"~(b"f" f)~", "b    f"},                           // the b of a byte string stays
      {R"~(c = '"'; f)~", R"~(c = '"'; f)~"},               // the character literal of a quote
      {R"~(xr"f")~", "xr   "},                             // "r" after a letter: an ordinary string
      {R"~("abierta f)~", "          "},                   // unterminated: blanked to the end
      {R"~(r#"sin fin)~", "          "},
      {R"~("é" f)~", "    f"},                             // one space per character
  };
  for (const auto& c : casos) EXPECT_EQ(sin_cadenas(c.entrada), c.salida) << c.entrada;
}

// An interpolated expression is code that runs, so it has to survive while the text around it
// goes. f'{a}' turns into three spaces, the a and two more spaces: the prefix, the quotes and the
// braces are blanked too.
TEST(SinCadenas, PythonYDartConservanLoQueInterpolan) {
  struct Caso { Sintaxis sintaxis; const char* entrada; const char* salida; };
  // Strings and fields nest: in f"{d['k']}" the inner 'k' is blanked on its own and the code
  // resumes at the bracket. What opens a field depends on the prefix, so rf'{a}' keeps its a,
  // while b'{c}' and Dart's r'$a\' are plain text.
  const Caso casos[] = {
      {Sintaxis::Python, R"~(f'{a}')~", "   a  "},                 // an f-string's field stays code
      {Sintaxis::Python, R"~('''x''' y)~", "        y"},            // triple quotes
      {Sintaxis::Python, R"~(a # b)~", "a    "},                   // a trailing comment
      {Sintaxis::Python, R"~('#' a)~", "    a"},                   // "#" inside a string opens nothing
      {Sintaxis::Python, R"~(f"{{a}}")~", "        "},             // doubled braces are text
      {Sintaxis::Python, R"~(f"{d['k']}")~", "   d[   ]  "},        // a string inside a field
      {Sintaxis::Python, R"~(r'\'' a)~", "      a"},              // a raw string still escapes its quote
      {Sintaxis::Python, R"~(Rb'x' + u"y")~", "      +     "},      // prefixes in any case
      {Sintaxis::Python, R"~(rf'{a}' b'{c}')~", "    a         "},   // only f and t interpolate
      {Sintaxis::Python, R"~(bar'x')~", "bar   "},                 // no prefix: a word before the quote
      {Sintaxis::Python, R"~('é' f)~", "    f"},                   // one space per character
      {Sintaxis::Python, R"~('abierta f)~", "          "},         // unterminated: blanked to the end
      {Sintaxis::Dart, R"~('${a(1)}')~", "   a(1)  "},             // ${...} stays code
      {Sintaxis::Dart, R"~("$a b")~", "  a   "},                   // and so does $name
      {Sintaxis::Dart, R"~('$1')~", "    "},                       // "$" before a digit names nothing
      {Sintaxis::Dart, R"~(r'$a\' b)~", "       b"},              // raw: no interpolation, no escape
      {Sintaxis::Dart, R"~('\$a')~", "     "},                     // an escaped dollar
      {Sintaxis::Dart, R"~('${'}'}' x)~", "         x"},           // a string inside ${...}
      {Sintaxis::Dart, R"~(a; // 'b)~", "a;      "},               // a trailing comment
      {Sintaxis::Dart, R"~(/* ' */ a)~", "        a"},             // a block comment's quote opens nothing
      {Sintaxis::Dart, "/* a /* b */ c */ x", "                  x"},  // block comments nest
      {Sintaxis::Dart, "/* a /* b */ x", "              "},     // one left open runs to the end
      {Sintaxis::Rust, R"~(c = 'a'; # "x")~", R"~(c = 'a'; #    )~"},  // Rust keeps its own rules
  };
  for (const auto& c : casos) EXPECT_EQ(sin_cadenas(c.entrada, c.sintaxis), c.salida) << c.entrada;
  // Interpolations nested without end, as a hostile line may hold them.
  std::string dart, python;
  // In Dart every round opens a string inside the field of the previous one, so the text nests
  // 200000 levels deep in 600000 bytes. One recursive call per level could exhaust the stack on
  // such input.
  for (int i = 0; i < 200000; ++i) dart += "'${", python += "f'{";
  // Both texts are plain ASCII, where one space per character keeps the byte length, so equal
  // sizes show that the input was handled to its end.
  EXPECT_EQ(sin_cadenas(dart, Sintaxis::Dart).size(), dart.size());
  EXPECT_EQ(sin_cadenas(python, Sintaxis::Python).size(), python.size());
}

// An extension that is not recognised falls back to the Rust rules, so there is no error result
// for callers to handle.
TEST(SintaxisDe, PorLaExtensionDelFrontEnd) {
  EXPECT_EQ(sintaxis_de("pkg/a.py"), Sintaxis::Python);
  EXPECT_EQ(sintaxis_de("pkg/a.pyi"), Sintaxis::Python);
  EXPECT_EQ(sintaxis_de("lib/a.dart"), Sintaxis::Dart);
  EXPECT_EQ(sintaxis_de("src/a.rs"), Sintaxis::Rust);
  EXPECT_EQ(sintaxis_de("a.md"), Sintaxis::Rust);
  EXPECT_EQ(sintaxis_de("apy"), Sintaxis::Rust);  // the dot is part of the extension
}

// The marks are tried in a fixed order and the path is cut at the one that matches, so the folder
// before /src/ is the crate. Without any mark the root is the file's own folder: a/b/c.rs gives
// a/b.
TEST(RaizCrate, Marcas) {
  struct Caso { const char* ruta; const char* raiz; };
  // The empty string is the crate at the top of the repository, whose paths begin with src/ or
  // tests/ and have nothing before them. Folder names must match whole: srcx/lib.rs has no mark
  // and gives srcx.
  const Caso casos[] = {
      {"a/b/src/x/tests/y.rs", "a/b"},  // "/src/" is tried before "/tests/"
      {"a/src/lib.rs", "a"},
      {"a/tests/t.rs", "a"},
      {"a/examples/e.rs", "a"},
      {"a/benches/b.rs", "a"},
      {"a/b/c.rs", "a/b"},
      {"lib.rs", ""},
      {"src/main.rs", ""},  // the root crate's own folders
      {"src/flags/x.rs", ""},
      {"tests/t.rs", ""},
      {"examples/e/main.rs", ""},
      {"src/x/tests/y.rs", ""},
      {"tests/src/y.rs", "tests"},  // "/src/" is tried first
      {"a/tests/src/y.rs", "a/tests"},
      {"srcx/lib.rs", "srcx"},
  };
  for (const auto& c : casos) EXPECT_EQ(raiz_crate(c.ruta), c.raiz) << c.ruta;
}

namespace {

// A public fn f declared in a/src/lib.rs (changed by the batch), with one
// caller line in b/src/main.rs whose code is `codigo`.
std::vector<std::string> externos_de(const std::string& codigo, TipoUnidad tipo = TipoUnidad::Fn,
                                     const std::string& vis = "pub") {
  // The batch has no crate map, so reach is judged by the roots of the two paths. a and b differ,
  // and with the default "pub" the line is let through, which leaves its text to decide.
  pruebas::datos::Tanda t;
  t.cambia("a/src/lib.rs").callers("f", {linea("b/src/main.rs", 7, codigo)});
  return callers_externos(t.d, forma("f", "()", tipo, vis), "a/src/lib.rs::f");
}

}  // namespace

// Every row is a single line judged without the file around it, so what the text alone can settle
// is settled here.
TEST(CallersExternos, ReglasDeTexto) {
  struct Caso { const char* codigo; bool externo; const char* porque; };
  // A line has to pass two questions: it must not be a comment, an impl, or a declaration or
  // binding of f, and f must be called or passed as an argument. `let h = f;` passes the first and
  // fails the second. A binding or declaration is still kept if it calls f through a receiver or
  // path, as in `let f = a.f(1);`, but the two dots of `0..f(1)` are a range and no receiver.
  const Caso casos[] = {
      {"let x = f(1);", true, "a call"},
      {"    // uses f(1)", false, "line comment"},
      {"/* f(1) */", false, "block comment"},
      {" * f(1)", false, "doc comment body"},
      {"*", false, "a lone star"},
      {"#[doc = \"f(1)\"]", false, "doc attribute"},
      {"#[derive(f)]", true, "an attribute that is no comment"},
      {"println!(\"f(1)\");", false, "inside a string"},
      {"println!(r#\"f(\"x\")\"#);", false, "inside a raw string with quotes"},
      {"println!(\"{}\", f(1));", true, "outside the quotes"},
      {"pub fn f(x: u8) {}", false, "declaration"},
      {"fn f() {}", false, "private declaration"},
      {"pub(crate) struct f;", false, "restricted declaration"},
      {"let f = 3;", false, "binding"},
      {"let mut f = 3;", false, "mutable binding"},
      {"let mut   f = 3;", false, "mutable binding, more blanks"},
      {"const f: u8 = 3;", false, "no call shape (const is no declaration here)"},
      {"impl Foo for Bar { f(1) }", false, "impl line"},
      {"implement(f)", false, "also dropped by the impl rule"},
      {"f (1)", true, "call with a blank"},
      {"f::<u8>(2)", true, "turbofish call"},
      {"g(f, 1)", true, "first argument"},
      {"g(1, f)", true, "last argument"},
      {"xs.map(f)", true, "sole argument"},
      {"let h = f;", false, "a value that is neither called nor passed"},
      {"let h = f", false, "line ending in f"},
      {"ff(1); f_x(2)", false, "no whole word"},
      {"a.f(1)", true, "method-like call"},
      {"let f = a.f(1);", true, "a binding that calls a method of the bound name"},
      {"let mut f = A::f(1);", true, "a mutable binding that calls through a path"},
      {"let f = a.f;", false, "a binding that reads a field of the bound name"},
      {"let f = |x| x; f(1)", false, "a bare call of the binding"},
      {"let f = 0..f(1);", false, "a range of a bare call"},
      {"pub fn f() { a.f() }", true, "a declaration whose body calls through a receiver"},
      {"pub fn f() { f() }", false, "a declaration whose body calls only the bare name"},
  };
  for (const auto& c : casos) {
    auto r = externos_de(c.codigo);
    // One line went in, so a result that is not empty means that this line was kept.
    EXPECT_EQ(!r.empty(), c.externo) << c.porque << ": " << c.codigo;
  }
}

// The declaring file is m.py in every row, so it is the extension of the caller's file that
// selects the syntax. That is why # starts a comment in u.py, while #![quitada(1)] in u.rs is
// code.
TEST(CallersExternos, ComentariosYCadenasDePythonYDart) {
  struct Caso { const char* ruta; const char* codigo; bool externo; const char* porque; };
  const Caso casos[] = {
      {"u.py", "# quitada() was called here before", false, "a comment line"},
      {"u.py", "    #quitada()", false, "an indented comment line"},
      {"u.py", "print('quitada() failed')", false, "a single-quoted string"},
      {"u.py", "'''quitada()'''", false, "a triple-quoted string"},
      {"u.py", R"~("""quitada()""")~", false, "a docstring on one line"},
      {"u.py", "f'{x} quitada()'", false, "the text of an f-string"},
      {"u.py", "f'{{quitada()}}'", false, "doubled braces are text"},
      {"u.py", R"~(s = r'quitada()' + b'quitada()' + Rb"quitada()")~", false, "prefixed strings"},
      {"u.py", "queda()  # quitada() too", false, "a trailing comment"},
      {"u.py", "print('no', quitada())", true, "a call beside a string"},
      {"u.py", R"~(print(f"{quitada()}"))~", true, "a call in an f-string's field"},
      {"u.py", R"~(print(f"{d['k']} {m.quitada(1)}"))~", true, "a call in a later field"},
      {"u.py", "log(rf'{quitada()}')", true, "a raw f-string interpolates too"},
      {"u.dart", "print('${quitada()}');", true, "a call in ${...} of a single-quoted string"},
      {"u.dart", R"~(print("${quitada()}");)~", true, "a call in ${...} of a double-quoted string"},
      {"u.dart", "print('$quitada');", true, "a tear-off in $name"},
      {"u.dart", "print('quitada() failed');", false, "a single-quoted string"},
      {"u.dart", "print('''quitada()''');", false, "a triple-quoted string"},
      {"u.dart", "print(r'${quitada()}');", false, "a raw string interpolates nothing"},
      {"u.dart", R"~(print('\${quitada()}');)~", false, "an escaped dollar"},
      {"u.dart", "queda(); // it's quitada() now", false, "a trailing comment"},
      {"u.dart", "queda(); /* it's */ quitada();", true, "a quote inside a block comment"},
      {"u.dart", "queda(); /* a /* b */ quitada() */", false, "a call inside a nested block comment"},
      {"u.dart", "queda(); /* a /* b */ c */ quitada();", true, "a call after a nested block comment"},
      {"u.rs", "#![quitada(1)]", true, "a Rust attribute is code"},
      {"u.rs", "let c = 'q'; quitada(1)", true, "a Rust character literal"},
  };
  for (const auto& c : casos) {
    pruebas::datos::Tanda t;
    // The extensions have to be listed, because the empty default admits Rust files alone and the
    // Python and Dart rows would be dropped whatever their text.
    t.d.extensiones_fuente = {"rs", "py", "pyi", "dart"};
    t.cambia("m.py").callers("quitada", {linea(c.ruta, 3, c.codigo)});
    auto r = callers_externos(t.d, forma("quitada", "()"), "m.py::quitada");
    EXPECT_EQ(!r.empty(), c.externo) << c.porque << ": " << c.codigo;
  }
}

// In Dart, type arguments may stand between the name and its parentheses, so a call is not always
// the name followed by "(".
TEST(CallersExternos, LlamadaGenericaDeDart) {
  struct Caso { const char* ruta; const char* codigo; bool externo; const char* porque; };
  // The angle brackets must balance, as in Map<String, List<int>?>, and a "(" must follow them.
  // `quitada < b || c > (d)` has the same outline, but || cannot be part of a list of types.
  const Caso casos[] = {
      {"u.dart", "final x = quitada<int>(xs);", true, "a generic call"},
      {"u.dart", "final m = context.quitada<Map<String, List<int>?>>();", true, "nested type arguments"},
      {"u.dart", "final m = quitada <p.Modelo> ();", true, "blanks and a prefixed type"},
      {"u.dart", "final t = quitada<int>;", false, "a tear-off, not called"},
      {"u.dart", "if (quitada < b || c > (d)) {}", false, "a comparison holds no type arguments"},
      {"u.py", "x = a < quitada > (b)", false, "a Python chained comparison"},
  };
  for (const auto& c : casos) {
    pruebas::datos::Tanda t;
    t.d.extensiones_fuente = {"rs", "py", "dart"};
    t.cambia("m.dart").callers("quitada", {linea(c.ruta, 3, c.codigo)});
    auto r = callers_externos(t.d, forma("quitada", "()"), "m.dart::quitada");
    EXPECT_EQ(!r.empty(), c.externo) << c.porque << ": " << c.codigo;
  }
}

TEST(CallersExternos, SinFormaDeLlamadaParaTipos) {
  // The call shape is only asked of functions.
  EXPECT_EQ(externos_de("let h: f = x;", TipoUnidad::Struct).size(), 1u);
  // The line that counts for a struct is dropped for a function, since the f in `let h: f` is a
  // type annotation and is neither called nor passed.
  EXPECT_TRUE(externos_de("let h: f = x;", TipoUnidad::Fn).empty());
  // "const" and "static" are not in the binding rule.
  EXPECT_EQ(externos_de("const X: f = f;", TipoUnidad::Type).size(), 1u);
}

TEST(CallersExternos, FueraDeLaTandaYNoFuente) {
  pruebas::datos::Tanda t;
  t.cambia("a/src/lib.rs").cambia("c/src/nuevo.rs");
  // The map goes from the path at the commit to the path in the parent. A moved file can appear in
  // a caller line under either one, and both must count as part of the batch.
  t.d.renombres["c/src/nuevo.rs"] = "c/src/viejo.rs";
  t.callers("f", {linea("a/src/lib.rs", 1, "f(1)"),      // changed by the batch
                  linea("c/src/viejo.rs", 2, "f(1)"),    // parent path of a moved file
                  linea("c/src/nuevo.rs", 2, "f(1)"),    // its path at the commit
                  linea("README.md", 3, "f(1)"),         // not source
                  linea("d/src/x.rs", 4, "f(1)")});
  auto r = callers_externos(t.d, forma("f", "()"), "a/src/lib.rs::f");
  EXPECT_EQ(r, std::vector<std::string>{linea("d/src/x.rs", 4, "f(1)")});
  // A name without callers, or no callers at all.
  EXPECT_TRUE(callers_externos(t.d, forma("g", "()"), "a/src/lib.rs::g").empty());
  // Earlier the map had entries and lacked g; now it is empty, and the lookup must give an empty
  // result here as well.
  t.d.callers_por_nombre.clear();
  EXPECT_TRUE(callers_externos(t.d, forma("f", "()"), "a/src/lib.rs::f").empty());
}

// For files that a front-end has seen, its record of declarations and bindings replaces the guess
// from the text.
TEST(CallersExternos, NombreDeConsultaYArchivosVistos) {
  pruebas::datos::Tanda t;
  t.d.extensiones_fuente = {"rs", "py"};
  t.cambia("m.py");
  const std::string declara = linea("otro.py", 1, "def m(self):");
  const std::string usa = linea("uso.py", 2, "x.m(1)");
  const std::string fn_rust = linea("r.rs", 3, "fn m() {}");  // a Rust file keeps the Rust rules
  t.callers("m", {declara, usa, fn_rust});
  // otro.py was seen and its line is recorded below as a declaration, so it goes. uso.py was seen
  // and has no such record, so it stays. r.rs is not in the list, and its `fn m() {}` is dropped
  // by the Rust text rule.
  t.d.declaraciones.archivos_vistos = {"otro.py", "uso.py"};
  t.d.declaraciones.declaran_o_ligan["m"] = {declara};
  // The unit is C::m, but its callers are stored under the bare m, so the lookup has to use the
  // query name and not the full one.
  auto f = pruebas::datos::con_consulta(forma("C::m", "(self)"), "m");
  EXPECT_EQ(callers_externos(t.d, f, "m.py::C::m"), std::vector<std::string>{usa});
}

// With the map, the crate names decide: pub reaches the recorded consumers of a, and pub(crate)
// stays within a. Without it the crate roots of the paths are compared, so a/tests/t.rs shares the
// root a with a/src/lib.rs.
TEST(CallersExternos, AlcanceEntreCrates) {
  struct Caso { const char* vis; bool con_mapa; const char* llamador; bool externo; const char* porque; };
  const Caso casos[] = {
      {"pub", true, "b/src/main.rs", true, "pub from a consumer"},
      {"pub(crate)", true, "b/src/main.rs", false, "pub(crate) from another crate"},
      {"pub(crate)", true, "a/src/otro.rs", true, "pub(crate) from its own crate"},
      {"pub", true, "z/src/main.rs", false, "pub from a crate that does not consume it"},
      {"pub", true, "sin/crate.rs", true, "caller outside every crate: by visibility"},
      {"pub(crate)", false, "a/tests/t.rs", true, "no map: same crate root"},
      {"pub(crate)", false, "b/src/main.rs", false, "no map: another crate root"},
      {"pub(super)", false, "a/examples/e.rs", true, "no map: same root under examples"},
  };
  for (const auto& c : casos) {
    pruebas::datos::Tanda t;
    t.cambia("a/src/lib.rs").callers("f", {linea(c.llamador, 1, "f(1)")});
    if (c.con_mapa) {
      // sin/crate.rs is left out on purpose, so its row has a map that knows nothing about the
      // caller.
      t.d.crate_por_archivo = {{"a/src/lib.rs", "a"}, {"a/src/otro.rs", "a"}, {"b/src/main.rs", "b"},
                               {"z/src/main.rs", "z"}};
      // The set of consumers of a includes a itself, and z is missing from it, which is why a pub
      // unit does not reach z/src/main.rs.
      t.d.consumidores_por_crate = {{"a", {"a", "b"}}};
    }
    auto r = callers_externos(t.d, forma("f", "()", TipoUnidad::Fn, c.vis), "a/src/lib.rs::f");
    EXPECT_EQ(!r.empty(), c.externo) << c.porque;
  }
}

// The arguments are the declaring file, the caller's file and the visibility. Missing knowledge
// lets the caller through; a pub unit is refused when its crate has a set of consumers and the
// caller's crate is not in it.
TEST(Alcanza, ReglaDeConsumidores) {
  TandaDatos d;
  d.crate_por_archivo = {{"a/x.rs", "a"}, {"b/y.rs", "b"}, {"c/z.rs", "c"}};
  // No consumer map: every crate sees a pub unit.
  EXPECT_TRUE(alcanza(d, "a/x.rs", "b/y.rs", "pub"));
  d.consumidores_por_crate = {{"a", {"a", "b"}}};
  EXPECT_TRUE(alcanza(d, "a/x.rs", "b/y.rs", "pub"));
  EXPECT_FALSE(alcanza(d, "a/x.rs", "c/z.rs", "pub"));
  // The declaring crate is no key of the map: reachable.
  EXPECT_TRUE(alcanza(d, "c/z.rs", "b/y.rs", "pub"));
}

// The function asks whether the names a file can be imported under meet the names another file
// imports. Where it cannot know, it answers true, so that no caller is lost for want of data.
TEST(ImportaElModulo, Casos) {
  TandaDatos d;
  EXPECT_TRUE(importa_el_modulo(d, "m.py", "u.py"));  // no maps
  d.importado_como = {{"m.py", {"pkg.m"}}, {"vacio.py", {}}};
  EXPECT_TRUE(importa_el_modulo(d, "m.py", "u.py"));  // the caller has no entry
  // An entry with an empty set is knowledge and not a gap: w.py is known to import nothing, so it
  // gives false, while a caller with no entry gave true just above.
  d.imports_por_archivo = {{"u.py", {"otro"}}, {"v.py", {"pkg.m", "os"}}, {"w.py", {}}};
  EXPECT_FALSE(importa_el_modulo(d, "m.py", "u.py"));
  EXPECT_TRUE(importa_el_modulo(d, "m.py", "v.py"));
  EXPECT_FALSE(importa_el_modulo(d, "m.py", "w.py"));    // an empty caller set shares nothing
  EXPECT_TRUE(importa_el_modulo(d, "vacio.py", "u.py")); // the declaring set is empty
  EXPECT_TRUE(importa_el_modulo(d, "sin.py", "u.py"));   // the declaring file has no entry

  pruebas::datos::Tanda t;
  t.d.extensiones_fuente = {"rs", "py"};
  // The same maps now go through callers_externos: u.py imports only "otro", so its f(1) is
  // dropped, and v.py shares pkg.m, so its f(2) stays.
  t.d.importado_como = d.importado_como;
  t.d.imports_por_archivo = d.imports_por_archivo;
  t.cambia("m.py").callers("f", {linea("u.py", 1, "f(1)"), linea("v.py", 1, "f(2)")});
  EXPECT_EQ(callers_externos(t.d, forma("f", "()"), "m.py::f"), std::vector<std::string>{linea("v.py", 1, "f(2)")});
}

TEST(CallersExternos, LigaduraLocal) {
  pruebas::datos::Tanda t;
  t.cambia("a/src/lib.rs").callers("f", {linea("b/src/x.rs", 1, "g(f, 1)"), linea("b/src/y.rs", 1, "g(f, 1)")});
  // Both files hold the identical line g(f, 1). x.rs binds f somewhere, so its bare f is that
  // local, while y.rs binds only g and its f can still be the unit.
  t.d.ligaduras_por_archivo = {{"b/src/x.rs", {"f", "g"}}, {"b/src/y.rs", {"g"}}};
  EXPECT_EQ(callers_externos(t.d, forma("f", "()"), "a/src/lib.rs::f"),
            std::vector<std::string>{linea("b/src/y.rs", 1, "g(f, 1)")});
}

// A binding hides the name when it stands bare. After a dot or `::` the name is looked up in the
// receiver or path, and the local has no part in it.
TEST(CallersExternos, UnLocalSombreaSoloElNombreDesnudo) {
  struct Caso { const char* ruta; const char* codigo; bool liga_la_linea; bool externo; const char* porque; };
  // Dots are read by language and by what precedes them: `..` is a range in Rust's 0..f(1), so f
  // is bare, but a cascade in Dart's c..f(), where c is the receiver. The spread `...f()` has no
  // receiver, so its f is bare too.
  const Caso casos[] = {
      {"b/src/x.rs", "x.f(1)", false, true, "a method call"},
      {"b/src/x.rs", "Self::f(1)", false, true, "a call through a path"},
      {"b/src/x.rs", "x . f(1)", false, true, "blanks around the dot"},
      {"b/src/x.rs", "g(f, 1)", false, false, "a bare argument"},
      {"b/src/x.rs", "g(f, a.f)", false, false, "a bare argument beside a field of that name"},
      {"b/src/x.rs", "0..f(1)", false, false, "a range of a bare call"},
      {"u.py", "f = o.f()", true, true, "a Python binding that calls a method"},
      {"u.py", "f = f()", true, false, "a Python binding of a bare call"},
      {"u.py", "f = g('o.f()', f)", true, false, "a Python binding that names o.f() only in a string"},
      {"u.dart", "final f = c?.f();", true, true, "a Dart binding of a null-aware call"},
      {"u.dart", "final f = c..f();", true, true, "a Dart binding of a cascade"},
      {"u.dart", "final f = [...f()];", true, false, "a Dart spread of a bare call"},
  };
  for (const auto& c : casos) {
    pruebas::datos::Tanda t;
    t.d.extensiones_fuente = {"rs", "py", "dart"};
    const std::string l = linea(c.ruta, 1, c.codigo);
    t.cambia("a/src/lib.rs").callers("f", {l});
    // The file binds f elsewhere; a front-end saw the line binding it.
    t.d.ligaduras_por_archivo = {{c.ruta, {"f"}}};
    // Two kinds of knowledge are set apart here: ligaduras_por_archivo says that the file binds f
    // somewhere, and declaran_o_ligan says that this very line does. The second list holds the
    // whole caller line, so the same string goes into both.
    if (c.liga_la_linea) {
      t.d.declaraciones.archivos_vistos = {c.ruta};
      t.d.declaraciones.declaran_o_ligan["f"] = {l};
    }
    auto r = callers_externos(t.d, forma("f", "()"), "a/src/lib.rs::f");
    EXPECT_EQ(!r.empty(), c.externo) << c.porque << ": " << c.codigo;
  }
  // A line a front-end saw declaring f is judged by what it calls through a
  // receiver; its bare name is the declaration's own.
  pruebas::datos::Tanda t;
  t.d.extensiones_fuente = {"rs", "py"};
  const std::string por_receptor = linea("u.py", 1, "def f(self): return self.o.f()");
  const std::string desnuda = linea("u.py", 2, "def f(self): return f()");
  t.cambia("m.py").callers("f", {por_receptor, desnuda});
  t.d.declaraciones.archivos_vistos = {"u.py"};
  // Both lines are recorded as declarations of f, so what separates them is the body: self.o.f()
  // goes through a receiver and f() does not.
  t.d.declaraciones.declaran["f"] = {por_receptor, desnuda};
  t.d.declaraciones.declaran_o_ligan["f"] = {por_receptor, desnuda};
  EXPECT_EQ(callers_externos(t.d, forma("f", "()"), "m.py::f"), std::vector<std::string>{por_receptor});
}

// A file is compiled by the workspace when its crate is known and is one of the members. A file
// outside every crate therefore counts as not compiled, the same as one whose crate is no member.
TEST(Workspace, LoQueElCompiladorNoVe) {
  TandaDatos d;
  d.crate_por_archivo = {{"a/x.rs", "a"}, {"fuera/y.rs", "fuera"}};
  d.miembros_workspace = {"a"};
  EXPECT_TRUE(lo_compila_el_workspace(d, "a/x.rs"));
  EXPECT_FALSE(lo_compila_el_workspace(d, "fuera/y.rs"));
  EXPECT_FALSE(lo_compila_el_workspace(d, "sin/crate.rs"));
  // A glob member entry covers the crates it matches.
  d.crate_por_archivo["crates/uno/src/lib.rs"] = "crates/uno";
  EXPECT_FALSE(lo_compila_el_workspace(d, "crates/uno/src/lib.rs"));
  d.miembros_workspace.insert("crates/*");
  EXPECT_TRUE(lo_compila_el_workspace(d, "crates/uno/src/lib.rs"));
  const std::vector<std::string> ls{linea("a/x.rs", 1, "E::A"), linea("fuera/y.rs", 2, "E::A"),
                                    linea("sin/crate.rs", 3, "E::A")};
  // The result is what lo_compila_el_workspace refuses, in the order given: a/x.rs goes and the
  // other two lines stay.
  EXPECT_EQ(callers_que_el_compilador_no_ve(d, ls), (std::vector<std::string>{ls[1], ls[2]}));
}

// The line is read from the left: an optional visibility, any qualifiers, an item keyword and then
// the whole name f.
TEST(DeclaraItem, ReglaRust) {
  struct Caso { const char* codigo; bool declara; };
  // `const` plays two parts, a qualifier in `const fn f()` and the keyword itself in `pub const f:
  // u8`. The visibility must be closed and followed by a blank, so `pub(crate` and `pub(crate)fn
  // f()` declare nothing, and a line that ends early is no error.
  const Caso casos[] = {
      {"pub fn f() {}", true},          {"fn f() {}", true},
      {"  pub(crate) struct f;", true}, {"pub(in crate::a) enum f {", true},
      {"pub async unsafe fn f()", true}, {"const fn f() {}", true},
      {"pub const f: u8 = 1;", true},   {"static f: u8 = 1;", true},
      {"extern fn f()", true},          {"default fn f()", true},
      {"mod f;", true},                 {"union f {", true},
      {"trait f {", true},              {"type f = u8;", true},
      {"fn f_x() {}", false},           {"fn g() {}", false},
      {"let f = 1;", false},            {"f(1)", false},
      {"pub", false},                   {"pub(crate)", false},
      {"pub(crate", false},             {"pubfn f()", false},
      {"pub(crate)fn f()", false},      {"impl f {", false},
  };
  for (const auto& c : casos) {
    // With empty data no front-end has seen a.rs, so the answer rests on the text of the line.
    TandaDatos d;
    EXPECT_EQ(declara_item_de(d, "f", linea("a.rs", 1, c.codigo)), c.declara) << c.codigo;
  }
}

// The count is of distinct source files that declare the name, not of lines, so the two
// declarations in a.rs add one.
TEST(DfDelNombre, CuentaArchivosFuente) {
  pruebas::datos::Tanda t;
  t.d.extensiones_fuente = {"rs", "py"};
  const std::string py = linea("c.py", 1, "def f():");
  t.callers("f", {linea("a.rs", 1, "pub fn f() {}"), linea("a.rs", 9, "fn f() {}"),  // one file, twice
                  linea("b.rs", 1, "f(1)"),                                        // a use
                  linea("n.md", 1, "fn f() {}"),                                   // not source
                  py, linea("d.py", 1, "def f():")});
  // c.py and d.py hold the same code and both were seen, but only the line of c.py is recorded as
  // a declaration. For a seen file that record decides, so d.py adds nothing.
  t.d.declaraciones.archivos_vistos = {"c.py", "d.py"};
  t.d.declaraciones.declaran["f"] = {py};
  EXPECT_EQ(df_del_nombre(t.d, "f"), 2u);  // a.rs and c.py
  EXPECT_EQ(df_del_nombre(t.d, "g"), 0u);
}
