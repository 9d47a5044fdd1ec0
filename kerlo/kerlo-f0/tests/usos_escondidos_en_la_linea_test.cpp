// The verdict on small packages whose commit removes a unit that another
// file uses on a line whose shape once hid the use: a line that declares a
// homonym and calls the unit in its own body, a qualified path passed as a
// value, a line that opens with a closed block comment. Beside each use, the
// rows that must give nothing: a line that only declares, a bare local that
// shadows, a homonym of another module, a field or attribute of the name, a
// comment that holds the name.
#include "kerlo_f0/extraer/veredicto.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/hallazgos_de_head.hpp"
#include "apoyo/repo_temporal.hpp"

using pruebas::hallazgos_de_head;
using pruebas::RepoTemporal;

namespace {

using Archivos = std::vector<std::pair<std::string, std::string>>;

// One language's package: the files every row shares, the declaring file
// before and after the commit, and the caller file each row writes.
struct Paquete {
  // These files go in before the first commit and are not written again, so the second commit
  // changes the declaring file alone.
  Archivos fijos;
  std::string declarante;
  std::string antes;
  // The same file as `antes` less one unit. A second unit, `queda`, stays in each package, so the
  // file survives the commit and the change is a removed unit, not a deleted file.
  std::string despues;
  // This is a path, while the text comes from the row. For Rust it has to match a `pub mod` line
  // of the fixed lib.rs, as `src/uso.rs` matches `pub mod uso`.
  std::string llamador;
};

struct Fila {
  // Used only as the message of a failed expectation.
  const char* que;
  std::string llamador;  // the caller file's text
  // Compared as a whole vector, so an extra finding fails the row just as a missing one does. An
  // empty list says the removal must go unreported.
  std::vector<std::string> hallazgos;
};

// Runs each row as a history of two commits: one where the declared unit and its caller coexist,
// then one that takes the unit away. The findings are read for the head, which is the second
// commit, so the caller has to be found outside the files that commit touches.
void juzgar(const Paquete& p, const std::vector<Fila>& filas) {
  for (const auto& f : filas) {
    // A new repository per row keeps one caller's text and history from reaching the next row.
    RepoTemporal repo;
    for (const auto& [ruta, texto] : p.fijos) repo.escribir(ruta, texto);
    repo.escribir(p.declarante, p.antes);
    // The caller must be written before the first commit. Written later, it would be part of the
    // removing commit and the row would test another situation.
    repo.escribir(p.llamador, f.llamador);
    repo.commit("antes");
    repo.escribir(p.declarante, p.despues);
    repo.commit("quita la unidad");
    // A non-fatal check, so one wrong row does not hide the results of those after it.
    EXPECT_EQ(hallazgos_de_head(repo), f.hallazgos) << f.que;
  }
}

// lib.rs declares both `a` and `uso` as modules, which is what lets `crate::a::...` and, from
// inside uso.rs, `super::a::...` name the declaring file.
const Archivos CRATE = {{"Cargo.toml", "[package]\nname = \"t\"\nversion = \"0.1.0\"\n"},
                        {"src/lib.rs", "pub mod a;\npub mod uso;\n"}};
// `pkg/c.py` holds homonyms of the two units that the tests remove from `pkg/a.py`. It never
// changes, so a caller that goes through `c` must give no finding.
const Archivos PAQUETE_PY = {{"pyproject.toml", "[project]\nname = \"p\"\n"},
                             {"pkg/__init__.py", ""},
                             {"pkg/c.py", "def doble(x):\n    return x\n\n\ndef size(xs):\n    return 0\n"}};
// The pubspec name `p` is what ties `package:p/a.dart` to `lib/a.dart`. `lib/c.dart` declares
// `doble` and `total` too, as the homonyms that stay.
const Archivos PAQUETE_DART = {{"pubspec.yaml", "name: p\n"},
                               {"lib/c.dart", "int doble(int x) => x;\n\nint total(Object o) => 0;\n"}};

// Puts the body on lines of its own, so the text a row passes starts its line and is not preceded
// by the signature. The parameter `v` is there for the rows that map over it.
std::string rust_con_fn(const std::string& cuerpo) { return "pub fn g(v: Vec<u8>) -> u8 {\n" + cuerpo + "\n}\n"; }

}  // namespace

TEST(UsosEscondidosEnLaLinea, UnaDeclaracionQueLlamaEnSuCuerpoUsaLaUnidad) {
  // The commit removes the method `flag` but keeps its type `Inner`, so the caller's import of
  // `Inner` stays valid and cannot itself be the finding.
  const Paquete rust{CRATE, "src/a.rs",
                     "pub struct Inner;\n\nimpl Inner {\n    pub fn flag(&self) -> bool {\n        true\n    }\n\n"
                     "    pub fn queda(&self) {}\n}\n",
                     "pub struct Inner;\n\nimpl Inner {\n    pub fn queda(&self) {}\n}\n", "src/uso.rs"};
  // The wrapped line is a one-line method of another type, `Wrap`, whose field `i` is an `Inner`.
  // The import and the field are the same in all rows, so only that line decides the result.
  auto envoltura = [](const std::string& linea) {
    return "use crate::a::Inner;\n\npub struct Wrap {\n    i: Inner,\n}\n\nimpl Wrap {\n    " + linea + "\n}\n";
  };
  // The finding gives the declaring path and the bare method name, `flag`, without its type, and
  // then the using file in brackets.
  const std::vector<std::string> con_uso_rust = {"DT-2a src/a.rs::flag [src/uso.rs]"};
  juzgar(rust, {
                   {"Rust: delegates through a receiver", envoltura("pub fn flag(&self) -> bool { self.i.flag() }"),
                    con_uso_rust},
                   {"Rust: delegates through a path", envoltura("pub fn flag(&self) -> bool { Inner::flag(&self.i) }"),
                    con_uso_rust},
                   {"Rust: only declares", envoltura("pub fn flag(&self) -> bool { true }"), {}},
                   {"Rust: a bare parameter of the name", envoltura("pub fn flag(&self, flag: bool) -> bool { flag }"),
                    {}},
               });

  const Paquete python{PAQUETE_PY, "pkg/a.py", "def size(xs):\n    return len(xs)\n\n\ndef queda():\n    return 2\n",
                       "def queda():\n    return 2\n", "pkg/b.py"};
  // `cabeza` is the import line, which chooses the module, and `linea` becomes a method with its
  // body on the same line. Rows that share a shape can thus differ in the import alone.
  auto clase = [](const std::string& cabeza, const std::string& linea) {
    return cabeza + "\n\nclass S:\n    def __init__(self):\n        self.xs = []\n\n    " + linea + "\n";
  };
  juzgar(python, {
                     {"Python: delegates through the module",
                      clase("from . import a", "def size(self): return a.size(self.xs)"),
                      {"DT-2a pkg/a.py::size [pkg/b.py]"}},
                     {"Python: only declares", clase("from . import a", "def size(self): return len(self.xs)"), {}},
                     {"Python: a bare parameter of the name",
                      clase("from . import a", "def size(self, size): return size"), {}},
                     {"Python: delegates to another module's homonym",
                      clase("from . import c", "def size(self): return c.size(self.xs)"), {}},
                 });

  const Paquete dart{PAQUETE_DART, "lib/a.dart", "int total(Object o) => 1;\n\nint queda() => 2;\n",
                     "int queda() => 2;\n", "lib/usa.dart"};
  // The rows write `total<K>()`, so a type parameter list stands between the declared name and its
  // parentheses, and the declaration must still be told from the call after `=>`.
  auto extension = [](const std::string& cabeza, const std::string& linea) {
    return cabeza + "\n\nextension E on List<int> {\n  " + linea + "\n}\n";
  };
  // Both libraries are imported under the same prefix `f`. The first and last rows have the same
  // method line, `f.total(this)`, and only the import tells whether it reaches the removed unit.
  juzgar(dart, {
                   {"Dart: a generic extension method delegates through the prefix",
                    extension("import 'package:p/a.dart' as f;", "int total<K>() => f.total(this);"),
                    {"DT-2a lib/a.dart::total [lib/usa.dart]"}},
                   {"Dart: only declares", extension("import 'package:p/a.dart' as f;", "int total<K>() => length;"),
                    {}},
                   {"Dart: a bare parameter of the name",
                    extension("import 'package:p/a.dart' as f;", "int total<K>(int total) => total;"), {}},
                   {"Dart: delegates to another library's homonym",
                    extension("import 'package:p/c.dart' as f;", "int total<K>() => f.total(this);"), {}},
               });
}

TEST(UsosEscondidosEnLaLinea, UnaRutaPasadaComoValorEsUnUso) {
  const Paquete rust{CRATE, "src/a.rs", "pub fn doble(x: u8) -> u8 {\n    x * 2\n}\n\npub fn queda() {}\n",
                     "pub fn queda() {}\n", "src/uso.rs"};
  const std::vector<std::string> con_uso_rust = {"DT-2a src/a.rs::doble [src/uso.rs]"};
  // In the uses, no parenthesis opens after `doble`, so the path before it is the only sign. The
  // shadowing row has the bare name and the field row has `p.doble`, and neither leads to module
  // `a`.
  juzgar(rust, {
                   {"Rust: a crate path", rust_con_fn("    v.into_iter().map(crate::a::doble).sum()"), con_uso_rust},
                   {"Rust: a super path", rust_con_fn("    v.into_iter().map(super::a::doble).sum()"), con_uso_rust},
                   {"Rust: a module path", "use crate::a;\n\n" + rust_con_fn("    v.into_iter().map(a::doble).sum()"),
                    con_uso_rust},
                   {"Rust: a bare local that shadows",
                    rust_con_fn("    let doble = |x: u8| x;\n    v.into_iter().map(doble).sum()"), {}},
                   {"Rust: a field of the name passed as a value",
                    "pub struct P {\n    pub doble: u8,\n}\n\npub fn h(p: &P) -> u8 {\n"
                    "    std::cmp::max(p.doble, 1)\n}\n",
                    {}},
               });

  const Paquete python{PAQUETE_PY, "pkg/a.py", "def doble(x):\n    return 2 * x\n\n\ndef queda():\n    return 2\n",
                       "def queda():\n    return 2\n", "pkg/b.py"};
  // The attribute row also calls `a.queda()`, so the file does import and use the changed module.
  // Still, `o.doble` belongs to `o`, and the import alone must not turn it into a use.
  juzgar(python, {
                     {"Python: the module's function passed to map",
                      "from . import a\n\n\ndef g(xs):\n    return list(map(a.doble, xs))\n",
                      {"DT-2a pkg/a.py::doble [pkg/b.py]"}},
                     {"Python: the module's function through its dotted path",
                      "import pkg.a\n\n\ndef g(xs):\n    return list(map(pkg.a.doble, xs))\n",
                      {"DT-2a pkg/a.py::doble [pkg/b.py]"}},
                     {"Python: an object's attribute of the name passed as a value",
                      "from . import a\n\n\ndef g(o):\n    return isinstance(o.doble, int) and a.queda()\n", {}},
                     {"Python: another module's homonym",
                      "from . import c\n\n\ndef g(xs):\n    return list(map(c.doble, xs))\n", {}},
                 });

  const Paquete dart{PAQUETE_DART, "lib/a.dart", "int doble(int x) => 2 * x;\n\nint queda() => 2;\n",
                     "int queda() => 2;\n", "lib/usa.dart"};
  juzgar(dart, {
                   {"Dart: a tear-off through the prefix",
                    "import 'package:p/a.dart' as f;\n\nList<int> g(List<int> xs) {\n"
                    "  return xs.map(f.doble).toList();\n}\n",
                    {"DT-2a lib/a.dart::doble [lib/usa.dart]"}},
                   {"Dart: another library's homonym",
                    "import 'package:p/c.dart' as f;\n\nList<int> g(List<int> xs) {\n"
                    "  return xs.map(f.doble).toList();\n}\n",
                    {}},
               });
}

// Python has no block comments: the shape is Rust's and Dart's.
TEST(UsosEscondidosEnLaLinea, TrasUnComentarioDeBloqueCerradoLaLineaEsCodigo) {
  const Paquete rust{CRATE, "src/a.rs", "pub fn quitada() -> u8 {\n    1\n}\n\npub fn queda() {}\n",
                     "pub fn queda() {}\n", "src/uso.rs"};
  const std::vector<std::string> con_uso_rust = {"DT-2a src/a.rs::quitada [src/uso.rs]"};
  juzgar(rust, {
                   {"Rust: a comment, then the call", rust_con_fn("    /* x */ crate::a::quitada()"), con_uso_rust},
                   {"Rust: a nested comment, then the call", rust_con_fn("    /* a /* b */ c */ crate::a::quitada()"),
                    con_uso_rust},
                   {"Rust: the comment holds the call", rust_con_fn("    /* crate::a::quitada() */ 0"), {}},
                   {"Rust: the nested comment goes on past the line",
                    rust_con_fn("    /* a /* b */ crate::a::quitada()\n     */\n    0"), {}},
               });

  const Paquete dart{PAQUETE_DART, "lib/a.dart", "int quitada() => 1;\n\nint queda() => 2;\n", "int queda() => 2;\n",
                     "lib/usa.dart"};
  // The import has no prefix here, so the call is the bare name `quitada()`, and the rows also
  // cover a use that no qualifier marks.
  auto cuerpo = [](const std::string& lineas) {
    return "import 'package:p/a.dart';\n\nint f() {\n" + lineas + "\n  return 0;\n}\n";
  };
  const std::vector<std::string> con_uso_dart = {"DT-2a lib/a.dart::quitada [lib/usa.dart]"};
  // In the third row the code after the comment calls `queda()`, which survives the commit. The
  // line is live code, yet the removed name stands only in its comment.
  juzgar(dart, {
                   {"Dart: a comment, then the call", cuerpo("  /* x */ var v = quitada();"), con_uso_dart},
                   {"Dart: a nested comment, then the call", cuerpo("  /* a /* b */ c */ var v = quitada();"),
                    con_uso_dart},
                   {"Dart: the comment holds the call", cuerpo("  /* var v = quitada(); */ var v = queda();"), {}},
                   {"Dart: the nested comment goes on past the line",
                    cuerpo("  /* a /* b */ var v = quitada();\n  */"), {}},
               });
}
