// Caller lines that need their file's text: an import or re-export of the
// removed unit is a use of it, a line inside a Python string that spans
// lines is text, and a caller file over the reading limit is left unread
// and named, keeping its finding.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/avisos.hpp"
#include "apoyo/hallazgos_de_head.hpp"
#include "apoyo/repo_temporal.hpp"
#include "detectar/importados.hpp"

using namespace kerlo_f0;
using pruebas::avisos_de;
using pruebas::hallazgos_de_head;
using pruebas::RepoTemporal;

namespace {

using Archivos = std::vector<std::pair<std::string, std::string>>;

// One row of a table. `archivos` is laid over a base repository and the last commit is judged; the
// comparison is with the whole list of findings, so an empty `hallazgos` asserts that nothing at
// all is reported.
struct Caso {
  const char* que;
  Archivos archivos;  // besides the base, before the change
  // Each entry gives the rule, the declaring file with its unit, and in brackets the caller files
  // joined by commas, so one caller too many fails the row as surely as one too few.
  std::vector<std::string> hallazgos;
};

// pkg/a.py declares two functions so that the change can drop quitada while the module and queda
// stay. A case may therefore go on importing queda without adding a finding.
const Archivos BASE_PYTHON = {
    {"pyproject.toml", "[project]\nname = \"p\"\n"},
    {"pkg/__init__.py", ""},
    {"pkg/a.py", "def queda():\n    return 1\n\n\ndef quitada():\n    return 2\n"},
    // The same name in another module, which the change leaves alone.
    {"otro/__init__.py", ""},
    {"otro/b.py", "def quitada():\n    return 3\n"},
};

// src/b.rs declares the second quitada, which the change leaves alone. src/c.rs is already a
// module of the crate root, so a case can fill it without touching lib.rs, and crate u depends on
// t by path, so its files may write t::a.
const Archivos BASE_RUST = {
    {"Cargo.toml", "[package]\nname = \"t\"\nversion = \"0.1.0\"\n\n[workspace]\nmembers = [\"crates/u\"]\n"},
    {"src/lib.rs", "pub mod a;\npub mod b;\nmod c;\n"},
    {"src/a.rs", "pub fn queda() {}\n\npub fn quitada() {}\n"},
    {"src/b.rs", "pub fn quitada() {}\n"},
    {"src/c.rs", "\n"},
    {"crates/u/Cargo.toml", "[package]\nname = \"u\"\nversion = \"0.1.0\"\n\n[dependencies]\nt = { path = \"../..\" }\n"},
    {"crates/u/src/lib.rs", "\n"},
};

// The base with the case's files over it, committed; then the removal of
// quitada from the declaring file.
void llenar(RepoTemporal& repo, const Archivos& base, const Archivos& archivos, const std::string& declarante,
            const std::string& despues) {
  // The base goes first so that a case can replace one of its files: pkg/__init__.py is empty here
  // until a case's own text overwrites it.
  for (const auto& [ruta, texto] : base) repo.escribir(ruta, texto);
  for (const auto& [ruta, texto] : archivos) repo.escribir(ruta, texto);
  // The callers have to be in this first commit. If they were written together with the removal,
  // their files would belong to the change and their lines would not count as outside callers.
  repo.commit("base");
  // `despues` is the whole new text of the declaring file, not a patch, so it must repeat whatever
  // is meant to stay.
  repo.escribir(declarante, despues);
  repo.commit("quita quitada");
}

}  // namespace

// The rows leave an import behind after the removal, and the module that the import names decides
// the result: pkg.a or .a gives a finding, while otro.b gives none although the imported name is
// the same.
TEST(CallersImportados, UnImportDelModuloQueLaDeclaraEsUnUso) {
  // In the rows with a parenthesised list, the line that holds the name is just "quitada," with no
  // module on it. The rows for pkg.a and for otro.b can be told apart only by reading the
  // statement from its first line.
  const std::vector<Caso> python = {
      {"a package's __init__ re-exports it",
       {{"pkg/__init__.py", "from pkg.a import quitada\n"}},
       {"DT-2a pkg/a.py::quitada [pkg/__init__.py]"}},
      {"a relative import under another name",
       {{"pkg/m.py", "from .a import quitada as _quitada\n"}},
       {"DT-2a pkg/a.py::quitada [pkg/m.py]"}},
      {"a name on its own line of a parenthesised list",
       {{"pkg/m.py", "from pkg.a import (\n    queda,\n    quitada,\n)\n\n\ndef f():\n    return queda()\n"}},
       {"DT-2a pkg/a.py::quitada [pkg/m.py]"}},
      {"the same name from another module", {{"pkg/m.py", "from otro.b import quitada\n"}}, {}},
      {"the same name from another module, over several lines",
       {{"pkg/m.py", "from otro.b import (\n    quitada,\n)\n"}},
       {}},
  };
  for (const auto& c : python) {
    // A fresh repository for each row keeps the files and commits of one case out of the next.
    RepoTemporal repo;
    llenar(repo, BASE_PYTHON, c.archivos, "pkg/a.py", "def queda():\n    return 1\n");
    EXPECT_EQ(hallazgos_de_head(repo), c.hallazgos) << c.que;
  }
  // The path is resolved from where it is written: super::a in src/c.rs, a in the crate root and
  // t::a in crate u all lead to the module of src/a.rs. In `quitada as q` the name before `as` is
  // the one that counts.
  const std::vector<Caso> rust = {
      {"a group re-exported from the crate root",
       {{"src/lib.rs", "pub mod a;\npub mod b;\nmod c;\n\npub use crate::a::{queda, quitada};\n"}},
       {"DT-2a src/a.rs::quitada [src/lib.rs]"}},
      {"a use over several lines",
       {{"src/c.rs", "use crate::a::{\n    queda,\n    quitada,\n};\n\npub fn f() {\n    queda();\n}\n"}},
       {"DT-2a src/a.rs::quitada [src/c.rs]"}},
      {"a use, then a call", {{"src/c.rs", "use crate::a::quitada;\n\npub fn f() {\n    quitada();\n}\n"}},
       {"DT-2a src/a.rs::quitada [src/c.rs]"}},
      {"a path through super", {{"src/c.rs", "pub use super::a::quitada;\n"}}, {"DT-2a src/a.rs::quitada [src/c.rs]"}},
      {"a path from the crate root without crate", {{"src/lib.rs", "pub mod a;\npub mod b;\nmod c;\n\npub use a::quitada;\n"}},
       {"DT-2a src/a.rs::quitada [src/lib.rs]"}},
      {"another crate that depends on it",
       {{"crates/u/src/lib.rs", "pub use t::a::{queda, quitada as q};\n"}},
       {"DT-2a src/a.rs::quitada [crates/u/src/lib.rs]"}},
      {"the same name from another module", {{"src/c.rs", "pub use crate::b::quitada;\n"}}, {}},
      {"the same name from another module, over several lines",
       {{"src/c.rs", "pub use crate::b::{\n    quitada,\n};\n"}},
       {}},
  };
  for (const auto& c : rust) {
    RepoTemporal repo;
    llenar(repo, BASE_RUST, c.archivos, "src/a.rs", "pub fn queda() {}\n");
    EXPECT_EQ(hallazgos_de_head(repo), c.hallazgos) << c.que;
  }
}

// Both caller files mention quitada, so a search by name finds the two of them. The new parameter
// x is required, which makes a.quitada() in pkg/n.py a call with too few arguments.
TEST(CallersImportados, UnImportNoSeRompeConUnaFirmaNueva) {
  // The function stays with a new required parameter: the call breaks, the
  // import of it does not.
  RepoTemporal repo;
  llenar(repo, BASE_PYTHON,
         {{"pkg/m.py", "from pkg.a import quitada\n"},
          {"pkg/n.py", "from pkg import a\n\n\ndef g():\n    return a.quitada()\n"}},
         "pkg/a.py", "def queda():\n    return 1\n\n\ndef quitada(x):\n    return x\n");
  // The rule is DT-2b and not DT-2a because the unit still exists with another signature. The
  // absence of pkg/m.py from the brackets is the point of the test.
  EXPECT_EQ(hallazgos_de_head(repo), std::vector<std::string>{"DT-2b pkg/a.py::quitada [pkg/n.py]"});
}

TEST(CallersImportados, UnaLineaDentroDeUnaCadenaDeVariasLineasEsTexto) {
  // doc.py imports the module and names quitada only inside strings: in a
  // docstring (a doctest's ">>>" line too) and in a string continued by a
  // backslash. Where a string ends and code follows on its line, the code
  // is read.
  RepoTemporal repo;
    // Taken alone, the lines that begin with "quitada() lo da:" and "quitada() aparte" read as
    // calls; the quote that makes them text was opened on the line before. doc.py also calls
    // pkg.a.queda(), so it cannot be left out for not reaching the module.
    llenar(repo, BASE_PYTHON,
                       {{"pkg/doc.py",
                         "import pkg.a\n\n\ndef f():\n    \"\"\"Como\n    quitada() lo da:\n\n"
                         "    >>> pkg.a.quitada()\n    2\n    \"\"\"\n    return pkg.a.queda()\n\n\n"
                         "AYUDA = \"usa \\\nquitada() aparte\"\n"},
                        {"pkg/real.py",
                         "from pkg import a\n\n\nTEXTO = \"\"\"uno\ndos\"\"\" + str(a.quitada())\n"}},
                       "pkg/a.py", "def queda():\n    return 1\n");
  // The last line of real.py starts inside the triple-quoted string and leaves it before
  // str(a.quitada()), so dropping every line that begins inside a string would lose this caller.
  EXPECT_EQ(hallazgos_de_head(repo), std::vector<std::string>{"DT-2a pkg/a.py::quitada [pkg/real.py]"});
}

// Each big file makes a real call near its top, so the finding would be right whether or not the
// file was read. The warning is what shows that it was skipped.
TEST(CallersImportados, UnCallerMasGrandeQueElLimiteQuedaSinLeerYConSuHallazgo) {
  // The call, then 10 MB of other lines.
  auto relleno = [](std::string_view plantilla) {
    std::string s;
    // The text grows to at least 10485760 bytes, twice the 5242880 of the limit, and the counter
    // gives each declaration a name of its own. fmt::runtime is needed because the template is a
    // parameter, which a compile-time format check cannot read.
    for (int i = 0; s.size() < 10u * 1024 * 1024; ++i) s += fmt::format(fmt::runtime(plantilla), i);
    return s;
  };
  // Each row carries its own base, declaring file and new text, because the three languages share
  // one loop. One string is enough for the finding, since every row expects exactly one.
  struct Grande {
    const char* que;
    Archivos base;
    std::string ruta, texto;
    std::string declarante, despues, hallazgo;
  };
  const std::vector<Grande> casos = {
      {"Python", BASE_PYTHON, "pkg/grande.py",
       "from pkg.a import quitada\n\n\ndef g():\n    return quitada()\n\n\n" + relleno("V{} = 1\n"), "pkg/a.py",
       "def queda():\n    return 1\n", "DT-2a pkg/a.py::quitada [pkg/grande.py]"},
      {"Rust", BASE_RUST, "src/c.rs", "pub fn g() {\n    crate::a::quitada();\n}\n" + relleno("pub const C{}: u8 = 1;\n"),
       "src/a.rs", "pub fn queda() {}\n", "DT-2a src/a.rs::quitada [src/c.rs]"},
      {"Dart",
       {{"pubspec.yaml", "name: p\n"}, {"lib/a.dart", "int queda() => 1;\n\nint quitada() => 2;\n"}},
       "bin/grande.dart",
       "import 'package:p/a.dart';\n\nvoid main() {\n  quitada();\n}\n\n" + relleno("int v{} = 1;\n"), "lib/a.dart",
       "int queda() => 1;\n", "DT-2a lib/a.dart::quitada [bin/grande.dart]"},
  };
  for (const auto& c : casos) {
    RepoTemporal repo;
    llenar(repo, c.base, {{c.ruta, c.texto}}, c.declarante, c.despues);
    std::vector<std::string> hallazgos;
    // The findings leave the lambda by reference, because the return value of avisos_de is the
    // list of warnings given while the lambda runs.
    const auto avisos = avisos_de([&] { hallazgos = hallazgos_de_head(repo); });
    EXPECT_EQ(hallazgos, std::vector<std::string>{c.hallazgo}) << c.que;
    const std::string aviso = "kerlo: " + c.ruta + " sin leer: supera el límite de lectura (5242880 bytes)";
    // Counting the equal lines lets other warnings pass but requires this one exactly once, so a
    // file that is named twice fails as well as one that is not named.
    EXPECT_EQ(std::count(avisos.begin(), avisos.end(), aviso), 1) << c.que << "\n" << fmt::format("{}", fmt::join(avisos, "\n"));
  }
}

// A use tree is flattened into pairs of path and item name, which is the form that can be compared
// with the module and the name of a removed unit.
TEST(CallersImportados, LosNombresDeUnUse) {
  using Pares = std::vector<std::pair<std::string, std::string>>;
  // Groups hand their prefix down: `crate::{a::{self, b}, c::*, d}` gives (crate::a, b) and
  // (crate, d), because `self` and `*` name no item. An alias is discarded in favour of the
  // original name, a leading `::` is dropped, and line breaks inside a group do not matter.
  const std::vector<std::pair<std::string, Pares>> casos = {
      {"crate::a::b", {{"crate::a", "b"}}},
      {"crate::a::{b, c as d}", {{"crate::a", "b"}, {"crate::a", "c"}}},
      {"crate::{a::{self, b}, c::*, d}", {{"crate::a", "b"}, {"crate", "d"}}},
      {"::t::a::b as _", {{"t::a", "b"}}},
      {"super::super::a::{\n    b,\n}", {{"super::super::a", "b"}}},
      {"a::*", {}},
  };
  for (const auto& [arbol, pares] : casos) EXPECT_EQ(detectar::dt2::nombres_de_use(arbol), pares) << arbol;
  const auto usos = detectar::dt2::usos_de_rust(
      "//! use crate::no;\nuse crate::a::{\n    b, // c\n    d,\n};\nfn f() {}\npub(crate) use e::f;\n");
  ASSERT_EQ(usos.size(), 2u);
  EXPECT_EQ(usos[0], (detectar::ImportDeCaller{2, 5, {{"crate::a", "b"}, {"crate::a", "d"}}}));
  EXPECT_EQ(usos[1], (detectar::ImportDeCaller{7, 7, {{"e", "f"}}}));
}

namespace {

// A workspace where b takes a under its own name and c under the name otro;
// a declares ayuda, a method S::error and a module error, and c its own
// ayuda and error. The change removes a's ayuda and the method.
const Archivos BASE_CRATES = {
    {"Cargo.toml", "[workspace]\nmembers = [\"a\", \"b\", \"c\"]\nresolver = \"2\"\n"},
    {"a/Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\nedition = \"2021\"\n"},
    {"a/src/lib.rs",
     "pub fn queda() {}\n\npub fn ayuda() {}\n\npub mod error {}\n\npub struct S;\n\nimpl S {\n    pub fn error(&self) {}\n}\n"},
    {"c/Cargo.toml", "[package]\nname = \"c\"\nversion = \"0.1.0\"\nedition = \"2021\"\n"},
    {"c/src/lib.rs", "pub fn ayuda() {}\n\npub fn error() {}\n"},
    {"b/Cargo.toml",
     "[package]\nname = \"b\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n[dependencies]\na = { path = \"../a\" }\n"
     "otro = { path = \"../c\", package = \"c\" }\n"},
    {"b/src/lib.rs", "\n"},
};
// The module error and the struct S survive, so `a::error` still resolves after the change
// although the method S::error is gone.
const char* const A_DESPUES = "pub fn queda() {}\n\npub mod error {}\n\npub struct S;\n";

// A package whose module a declares otra, helper and unquote; the change
// removes helper and unquote. c declares a helper of its own.
const Archivos BASE_PAQUETE = {
    {"pyproject.toml", "[project]\nname = \"p\"\n"},
    {"pkg/__init__.py", ""},
    {"pkg/a.py", "def otra():\n    return 1\n\n\ndef helper():\n    return 2\n\n\ndef unquote(x):\n    return x\n"},
    {"pkg/c.py", "def helper():\n    return 3\n"},
};
// otra stays, so a case can import it from pkg.a to show that its caller does reach the module
// that changed.
const char* const PKG_A_DESPUES = "def otra():\n    return 1\n";

}  // namespace

// The first segment of a use is looked up in the manifest of the crate that writes it. In b,
// `otro` is crate c, whose ayuda stays, and `a` is the crate that loses its own.
TEST(CallersImportados, UnUseNombraSuCratePorSuPrimerSegmento) {
  // The dependency key de-a is written de_a in code, since a Rust identifier has no hyphen, and a
  // [lib] name replaces the package's name, so a is reached there as liba. In the two rows about
  // error, the use names the module of a or the function of c; a use cannot import a method of an
  // impl.
  const std::vector<Caso> casos = {
      {"another crate's unit of the name, under the name b gives that crate", {{"b/src/lib.rs", "pub use otro::ayuda;\n"}},
       {}},
      {"the declaring crate's unit", {{"b/src/lib.rs", "pub use a::ayuda;\n"}},
       {"DT-2a a/src/lib.rs::ayuda [b/src/lib.rs]"}},
      {"the declaring crate under a package rename",
       {{"b/Cargo.toml",
         "[package]\nname = \"b\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n[dependencies]\n"
         "de-a = { path = \"../a\", package = \"a\" }\n"},
        {"b/src/lib.rs", "pub use de_a::ayuda;\n"}},
       {"DT-2a a/src/lib.rs::ayuda [b/src/lib.rs]"}},
      {"the declaring crate by the name of its library",
       {{"a/Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n[lib]\nname = \"liba\"\n"},
        {"b/src/lib.rs", "pub use liba::ayuda;\n"}},
       {"DT-2a a/src/lib.rs::ayuda [b/src/lib.rs]"}},
      {"the declaring crate's own test, by the crate's name",
       {{"a/tests/t.rs", "use a::ayuda;\n\n#[test]\nfn t() {\n    ayuda();\n}\n"}},
       {"DT-2a a/src/lib.rs::ayuda [a/tests/t.rs]"}},
      {"a method of an impl is never what a use names", {{"b/src/lib.rs", "pub use a::error;\n"}}, {}},
      {"a method of an impl, another crate's name beside it", {{"b/src/lib.rs", "use otro::error;\n"}}, {}},
  };
  for (const auto& c : casos) {
    RepoTemporal repo;
    llenar(repo, BASE_CRATES, c.archivos, "a/src/lib.rs", A_DESPUES);
    EXPECT_EQ(hallazgos_de_head(repo), c.hallazgos) << c.que;
  }
}

// `from pkg import helper` names whatever pkg/__init__.py holds, so that file has to be followed
// to its source: from pkg.c it ends at a helper that stays, from pkg.a at the removed one.
TEST(CallersImportados, UnFromNombraLoPropioDelModulo) {
  // An __init__ that imports helper by name is a caller too and stands in the brackets beside
  // pkg/b.py. With `from .a import *` it does not mention the name, so pkg/b.py stands there
  // alone.
  const std::vector<Caso> casos = {
      {"a package whose __init__ takes the name from another module",
       {{"pkg/__init__.py", "from pkg.c import helper\n"}, {"pkg/b.py", "from pkg import helper\n"}},
       {}},
      {"the package relatively, its __init__ taking the name from another module",
       {{"pkg/__init__.py", "from .c import helper\n"}, {"pkg/b.py", "from . import helper\n"}},
       {}},
      {"a package whose __init__ takes the name from the declaring module",
       {{"pkg/__init__.py", "from pkg.a import helper\n"}, {"pkg/b.py", "from pkg import helper\n"}},
       {"DT-2a pkg/a.py::helper [pkg/__init__.py,pkg/b.py]"}},
      {"a package whose __init__ takes every name of the declaring module",
       {{"pkg/__init__.py", "from .a import *\n"}, {"pkg/b.py", "from pkg import helper\n"}},
       {"DT-2a pkg/a.py::helper [pkg/b.py]"}},
      {"the declaring module relatively", {{"pkg/b.py", "from .a import helper\n"}},
       {"DT-2a pkg/a.py::helper [pkg/b.py]"}},
  };
  for (const auto& c : casos) {
    RepoTemporal repo;
    llenar(repo, BASE_PAQUETE, c.archivos, "pkg/a.py", PKG_A_DESPUES);
    EXPECT_EQ(hallazgos_de_head(repo), c.hallazgos) << c.que;
  }
}

// An import binds its name in the file, so a later bare call belongs to the module the name came
// from. The callers that expect no finding still import something from the declaring module or
// crate, so a missing import cannot explain their empty result.
TEST(CallersImportados, UnImportDelNombreDesdeOtroModuloLoLiga) {
  // The name after `as` is the one that gets bound. `quote as unquote` takes over the name
  // unquote, whereas `unquote as uq` leaves it free, and a.unquote(...) is then judged by its
  // receiver.
  const std::vector<Caso> python = {
      {"the name from the standard library, another name from the declaring module",
       {{"pkg/b.py",
         "from urllib.parse import unquote\n\nfrom pkg.a import otra\n\n\ndef f(x):\n    return otra(), unquote(x)\n"}},
       {}},
      {"another name imported under the name",
       {{"pkg/b.py", "from urllib.parse import quote as unquote\nimport pkg.a\n\n\ndef f(x):\n    return unquote(x)\n"}},
       {}},
      {"the name from the declaring module",
       {{"pkg/b.py", "from pkg.a import otra, unquote\n\n\ndef f(x):\n    return otra(), unquote(x)\n"}},
       {"DT-2a pkg/a.py::unquote [pkg/b.py]"}},
      {"the name from elsewhere under another name, the declaring module's called through it",
       {{"pkg/b.py", "from urllib.parse import unquote as uq\nfrom pkg import a\n\n\ndef f(x):\n    return a.unquote(uq(x))\n"}},
       {"DT-2a pkg/a.py::unquote [pkg/b.py]"}},
  };
  for (const auto& c : python) {
    RepoTemporal repo;
    llenar(repo, BASE_PAQUETE, c.archivos, "pkg/a.py", PKG_A_DESPUES);
    EXPECT_EQ(hallazgos_de_head(repo), c.hallazgos) << c.que;
  }
  // `otro::error as ayuda` binds ayuda to a function of crate c, so the bare call ayuda() has
  // nothing to do with the unit removed from a.
  const std::vector<Caso> rust = {
      {"another crate's unit of the name, another name from the declaring crate",
       {{"b/src/lib.rs", "use a::queda;\nuse otro::ayuda;\n\npub fn f() {\n    queda();\n    ayuda();\n}\n"}},
       {}},
      {"another crate's unit under the name", {{"b/src/lib.rs", "use otro::error as ayuda;\n\npub fn f() {\n    ayuda();\n}\n"}},
       {}},
      {"the declaring crate's unit",
       {{"b/src/lib.rs", "use a::ayuda;\n\npub fn f() {\n    ayuda();\n}\n"}},
       {"DT-2a a/src/lib.rs::ayuda [b/src/lib.rs]"}},
  };
  for (const auto& c : rust) {
    RepoTemporal repo;
    llenar(repo, BASE_CRATES, c.archivos, "a/src/lib.rs", A_DESPUES);
    EXPECT_EQ(hallazgos_de_head(repo), c.hallazgos) << c.que;
  }
  // The declaring crate's root re-exports its module whole, which names no
  // item: a path into that crate may reach the unit, and binds nothing.
  RepoTemporal repo;
  // The case replaces a/src/lib.rs, so ayuda is declared in a/src/m.rs while b still writes
  // a::ayuda, a path that does not spell the module m. The finding must name m.rs, the file that
  // loses the unit.
  llenar(repo, BASE_CRATES,
         {{"a/src/lib.rs", "mod m;\npub use m::*;\n"},
          {"a/src/m.rs", "pub fn queda() {}\n\npub fn ayuda() {}\n"},
          {"b/src/lib.rs", "use a::ayuda;\n\npub fn f() {\n    ayuda();\n}\n"}},
         "a/src/m.rs", "pub fn queda() {}\n");
  EXPECT_EQ(hallazgos_de_head(repo), std::vector<std::string>{"DT-2a a/src/m.rs::ayuda [b/src/lib.rs]"})
      << "a use through the crate root's glob re-export";
}
