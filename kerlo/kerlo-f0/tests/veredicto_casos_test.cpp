// Verdicts on small repositories where one reading rule decides the finding:
// a test attribute with a list of settings, the files a root package
// compiles (also through targets declared by path), a bare relative Python import, a Dart method moved to another
// class of its file, homonymous methods of one file as seeds, a method
// called by a caller that binds a local of the method's name, a dependency
// inherited from the workspace in each way a manifest can write it.
#include "kerlo_f0/extraer/veredicto.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "apoyo/hallazgos_de_head.hpp"
#include "apoyo/repo_temporal.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::hallazgos_de_head;
using pruebas::RepoTemporal;

// hallazgos_de_head gives one string per finding, as detector, unit and the implicated files in
// brackets. The comparison is with a whole vector, so an extra finding, a missing one or another
// order fails. Here src/lib.rs never changes, which leaves the two functions removed from
// tests/rt.rs as the possible findings.
TEST(VeredictoCasos, UnTestConfiguradoPorParesQueSeQuitaDaDt1) {
  RepoTemporal repo;
  repo.escribir("Cargo.toml", "[package]\nname = \"t\"\nversion = \"0.1.0\"\n");
  repo.escribir("src/lib.rs", "pub fn uno() -> u8 {\n    1\n}\n");
  repo.escribir("tests/rt.rs",
                "#[tokio::test(flavor = \"multi_thread\", worker_threads = 8)]\n"
                "async fn muchos_hilos() {\n    assert_eq!(t::uno(), 1);\n}\n\n"
                "#[test_case(1, 2)]\nfn un_caso(a: u8, b: u8) {\n    assert!(a < b);\n}\n\n"
                "#[test]\nfn queda() {}\n");
  repo.commit("tests");
  // The plain test stays so that the file is modified, not deleted, and its surviving test must
  // not be reported.
  repo.escribir("tests/rt.rs", "#[test]\nfn queda() {}\n");
  repo.commit("quita dos funciones de tests/rt.rs");
  // The test_case function is no test of its own: only the tokio test vanished.
  EXPECT_EQ(hallazgos_de_head(repo), std::vector<std::string>{"DT-1 tests/rt.rs::muchos_hilos [tests/rt.rs]"});
}

// The two rows run the same commits and differ in the root manifest alone. With [package], cargo
// builds tests/uso.rs as a test target, so it drops out of the finding. With a bare [workspace] no
// package covers either file, and both appear, joined by a comma without a space.
TEST(VeredictoCasos, LoQueElPaqueteRaizNoCompilaSeReportaComoSinPaquete) {
  struct Caso {
    const char* que;
    const char* manifiesto;
    std::vector<std::string> hallazgos;
  };
  const std::vector<Caso> casos = {
      // tests/uso.rs is compiled by the package, so the build reports it;
      // scripts/probe.rs is compiled by nothing.
      {"root package", "[package]\nname = \"t\"\nversion = \"0.1.0\"\n",
       {"DT-2b src/lib.rs::Modo [scripts/probe.rs]"}},
      {"no package at the root", "[workspace]\nmembers = []\n",
       {"DT-2b src/lib.rs::Modo [scripts/probe.rs,tests/uso.rs]"}},
  };
  for (const auto& c : casos) {
    RepoTemporal repo;
    repo.escribir("Cargo.toml", c.manifiesto);
    repo.escribir("src/lib.rs", "pub enum Modo {\n    A,\n    B,\n    C,\n}\n");
    // Both callers name the variant that the second commit removes, so where the file sits is what
    // tells them apart.
    repo.escribir("scripts/probe.rs", "fn main() {\n    let _ = t::Modo::C;\n}\n");
    repo.escribir("tests/uso.rs", "#[test]\nfn usa() {\n    let _ = t::Modo::C;\n}\n");
    repo.commit("Modo");
    repo.escribir("src/lib.rs", "pub enum Modo {\n    A,\n    B,\n}\n");
    repo.commit("quita Modo::C");
    EXPECT_EQ(hallazgos_de_head(repo), c.hallazgos) << c.que;
  }
}

// The root package keeps its binary outside src, beside a library crate that has a function of the
// same name. Both the findings and the cones must follow the [[bin]] path for crates/core and keep
// crates/grep out.
TEST(VeredictoCasos, UnBinarioDeclaradoPorRutaEsDelPaqueteRaiz) {
  RepoTemporal repo;
  // crates/core has no manifest of its own, so its files belong to the root package through the
  // path of the [[bin]] entry.
  repo.escribir("Cargo.toml",
                "[package]\nname = \"rg\"\nversion = \"0.1.0\"\n\n"
                "[[bin]]\nname = \"rg\"\npath = \"crates/core/main.rs\"\n\n"
                "[dependencies]\ngrep = { path = \"crates/grep\" }\n\n"
                "[workspace]\nmembers = [\"crates/grep\"]\n");
  repo.escribir("crates/grep/Cargo.toml", "[package]\nname = \"grep\"\nversion = \"0.1.0\"\n");
  // This calls the library's own imprimir, which does not change. A search by name alone would
  // list the file as a caller of the binary's function.
  repo.escribir("crates/grep/src/lib.rs", "mod util;\n\npub fn g() -> u8 {\n    util::imprimir(2)\n}\n");
  repo.escribir("crates/grep/src/util.rs", "pub fn imprimir(x: u8) -> u8 {\n    x\n}\n");
  repo.escribir("crates/core/main.rs",
                "mod app;\nmod flags;\n\nfn main() {\n    let _ = app::imprimir(1);\n    let _ = flags::Modo::C;\n}\n");
  repo.escribir("crates/core/app.rs", "pub fn imprimir(x: u8) -> u8 {\n    x\n}\n");
  repo.escribir("crates/core/flags.rs", "pub enum Modo {\n    A,\n    B,\n    C,\n}\n");
  repo.escribir("scripts/probe.rs", "fn main() {\n    let _ = rg::Modo::C;\n}\n");
  repo.commit("binario en crates/core");
  // The literal 1 in main.rs fits u16 as well as u8, so that call still compiles, while its use of
  // Modo::C does not. Hence main.rs is expected under imprimir and not under Modo.
  repo.escribir("crates/core/app.rs", "pub fn imprimir(x: u16) -> u16 {\n    x\n}\n");
  repo.escribir("crates/core/flags.rs", "pub enum Modo {\n    A,\n    B,\n}\n");
  repo.commit("imprimir en u16, sin Modo::C");
  // The binary's own main.rs is compiled with it, so the build reports its
  // use of Modo::C; the library crate grep cannot see the binary's imprimir;
  // scripts/probe.rs is compiled by nothing.
  EXPECT_EQ(hallazgos_de_head(repo), (std::vector<std::string>{
                                         "DT-2b crates/core/flags.rs::Modo [scripts/probe.rs]",
                                         "DT-2b crates/core/app.rs::imprimir [crates/core/main.rs]",
                                     }));
  // The cones run over the root package, of which the library is no consumer.
  git::GitCliente git{repo.raiz_texto()};
  auto r = veredicto::veredicto_de_tanda(git, "HEAD");
  ASSERT_TRUE(r) << r.error();
  // Each entry reads as seed, arrow, cone. Filtering by symbol and not by path lets a seed from
  // the library's imprimir show up here and fail the comparison.
  std::vector<std::string> conos;
  for (const auto& s : r->second.por_semilla)
    if (s.semilla.simbolo == "imprimir")
      conos.push_back(fmt::format("{} <- {}", grafo::texto(s.semilla), fmt::join(s.cono, ",")));
  EXPECT_EQ(conos, std::vector<std::string>{"crates/core/app.rs::imprimir <- crates/core/main.rs::main"});
  for (const auto& a : r->second.archivos) EXPECT_FALSE(a.starts_with("crates/grep/")) << a;
}

TEST(VeredictoCasos, UnImportRelativoDesnudoTraeSoloEseModulo) {
  RepoTemporal repo;
  repo.escribir("pyproject.toml", "[project]\nname = \"p\"\n");
  repo.escribir("pkg/__init__.py", "");
  repo.escribir("pkg/a.py", "def f():\n    return 1\n");
  // b.py imports the module c alone: its f() is some other f.
  repo.escribir("pkg/b.py", "from . import c\n\n\ndef g():\n    return f()\n");
  // Neither b.py nor c.py declares f, so the f removed from a.py is the one declaration of that
  // name in the tree. Matching by name would therefore accuse b.py, while d.py reaches a through
  // its own import.
  repo.escribir("pkg/c.py", "def h():\n    return 2\n");
  repo.escribir("pkg/d.py", "from . import a\n\n\ndef k():\n    return a.f()\n");
  repo.commit("paquete");
  // The module survives with another function. e takes one parameter where f took none, so the two
  // do not share a signature.
  repo.escribir("pkg/a.py", "def e(x):\n    return x\n");
  repo.commit("quita f");
  EXPECT_EQ(hallazgos_de_head(repo), std::vector<std::string>{"DT-2a pkg/a.py::f [pkg/d.py]"});
}

// A loses m and B gains one of the same name, while the caller still writes A().m(1). DT-2b on A
// is expected in both rows because the class itself changes. The parameter count decides the rest:
// three against three is a move, three against two adds a DT-2a for A::m.
TEST(VeredictoCasos, MetodoDartMovidoAOtraClaseSeComparaConTodosSusParametros) {
  struct Caso {
    const char* que;
    const char* metodo_nuevo;
    std::vector<std::string> hallazgos;
  };
  const std::vector<Caso> casos = {
      {"the same three parameters: moved, no DT-2a", "  void m(int a, int b, int c) {}\n",
       {"DT-2b lib/a.dart::A [bin/main.dart]"}},
      {"one parameter fewer: DT-2a", "  void m(int a, int b) {}\n",
       {"DT-2b lib/a.dart::A [bin/main.dart]", "DT-2a lib/a.dart::A::m [bin/main.dart]"}},
  };
  for (const auto& c : casos) {
    RepoTemporal repo;
    repo.escribir("pubspec.yaml", "name: p\n");
    // The brackets make b and c optional, so the call with one argument is valid. Counting the
    // required parameters alone would give 1 instead of 3 and take the first row for a different
    // method.
    repo.escribir("lib/a.dart",
                  "class A {\n  void m(int a, [int b = 0, int c = 0]) {}\n}\n\nclass B {\n  void otro() {}\n}\n");
    repo.escribir("bin/main.dart", "import 'package:p/a.dart';\n\nvoid main() {\n  A().m(1);\n}\n");
    repo.commit("A.m");
    repo.escribir("lib/a.dart", std::string("class A {}\n\nclass B {\n  void otro() {}\n\n") + c.metodo_nuevo + "}\n");
    repo.commit("m pasa a B");
    EXPECT_EQ(hallazgos_de_head(repo), c.hallazgos) << c.que;
  }
}

// A Rust key holds the file and the name but not the type, so A::new and B::new share
// src/lib.rs::new. That key must be a seed when one of its methods changes or another joins them,
// and stay quiet when a neighbour goes.
TEST(VeredictoCasos, LosNewDeDosImplsSiembranSoloSiCambianEllos) {
  const std::string base =
      "pub struct A;\n\nimpl A {\n    pub fn new() -> A {\n        A\n    }\n\n"
      "    pub fn otro(&self) {}\n}\n\n"
      "pub struct B;\n\nimpl B {\n    pub fn new() -> B {\n        B\n    }\n}\n";
  // Works on a copy, so base remains the text of the first commit. The fragment has to occur in
  // base: otherwise find gives npos and erase throws.
  auto sin = [&](std::string_view quitar) {
    std::string s = base;
    s.erase(s.find(quitar), quitar.size());
    return s;
  };
  // Replaces the first occurrence, so the fragment must be specific enough: the one used below
  // includes the return type B, which keeps it from matching A::new.
  auto cambia = [&](std::string_view de, std::string_view a) {
    std::string s = base;
    s.replace(s.find(de), de.size(), a);
    return s;
  };
  struct Caso {
    const char* que;
    std::string despues;
    std::vector<std::string> semillas;
  };
  // In the first row the later lines move up by two, so B::new changes its position but not its
  // text and must not become a seed. In the last row the new struct C is a seed of its own beside
  // the shared key.
  const std::vector<Caso> casos = {
      {"quitar otro método", sin("\n    pub fn otro(&self) {}\n"), {}},
      {"otro retorno de B::new", cambia("fn new() -> B {\n        B", "fn new() -> Option<B> {\n        Some(B)"),
       {"src/lib.rs::new"}},
      {"un tercer impl con su new", base + "\npub struct C;\n\nimpl C {\n    pub fn new() -> C {\n        C\n    }\n}\n",
       {"src/lib.rs::C", "src/lib.rs::new"}},
  };
  for (const auto& c : casos) {
    RepoTemporal repo;
    repo.escribir("Cargo.toml", "[package]\nname = \"t\"\nversion = \"0.1.0\"\n");
    repo.escribir("src/lib.rs", base);
    repo.commit("dos impls");
    repo.escribir("src/lib.rs", c.despues);
    repo.commit(c.que);
    git::GitCliente git{repo.raiz_texto()};
    auto r = veredicto::veredicto_de_tanda(git, "HEAD");
    ASSERT_TRUE(r) << r.error();
    std::vector<std::string> semillas;
    // Repeats are kept, so the shared key appearing once per impl would fail the comparison.
    for (const auto& s : r->second.por_semilla) semillas.push_back(grafo::texto(s.semilla));
    EXPECT_EQ(semillas, c.semillas) << c.que;
  }
}

// Each row writes a full tree, then overwrites one file so that the called name is gone. The
// caller is left as it was, with a local variable of that same name.
TEST(VeredictoCasos, UnLocalDelNombreDeUnMetodoNoEscondeSuLlamada) {
  using Archivos = std::vector<std::pair<std::string, std::string>>;
  struct Caso {
    const char* que;
    Archivos antes;
    std::pair<std::string, std::string> despues;
    std::vector<std::string> hallazgos;
  };
  const std::string cargo = "[package]\nname = \"t\"\nversion = \"0.1.0\"\n";
  const std::string lib = "pub mod ctx;\npub mod uso;\n";
  const std::string ctx =
      "pub struct Ctx;\n\nimpl Ctx {\n    pub fn offline_flag(&self) -> bool {\n        true\n    }\n\n"
      "    pub fn queda(&self) {}\n}\n";
  const std::string ctx_sin = "pub struct Ctx;\n\nimpl Ctx {\n    pub fn queda(&self) {}\n}\n";
  const std::string py_a = "class O:\n    def flag(self):\n        return 1\n\n    def queda(self):\n        return 2\n";
  const std::string dart_a = "class C {\n  bool flag() => true;\n  int queda() => 2;\n}\n";
  // The form of the call decides. After a dot or a type path, as in gctx.offline_flag() or
  // Ctx::offline_flag(gctx), a local cannot be what is called, so the finding stands. A bare
  // helper(1) after let helper reaches the closure, so nothing is expected. The Python and Dart
  // keys carry the class, O::flag and C::flag, while the Rust key does not.
  const std::vector<Caso> casos = {
      {"Rust: the line binds the name it calls",
       {{"Cargo.toml", cargo}, {"src/lib.rs", lib}, {"src/ctx.rs", ctx},
        {"src/uso.rs",
         "use crate::ctx::Ctx;\n\npub fn f(gctx: &Ctx) -> bool {\n    let offline_flag = gctx.offline_flag();\n"
         "    offline_flag\n}\n"}},
       {"src/ctx.rs", ctx_sin},
       {"DT-2a src/ctx.rs::offline_flag [src/uso.rs]"}},
      {"Rust: the file binds the name elsewhere, the line calls it through a path",
       {{"Cargo.toml", cargo}, {"src/lib.rs", lib}, {"src/ctx.rs", ctx},
        {"src/uso.rs",
         "use crate::ctx::Ctx;\n\npub fn f(gctx: &Ctx) -> bool {\n    let offline_flag = true;\n"
         "    offline_flag && Ctx::offline_flag(gctx)\n}\n"}},
       {"src/ctx.rs", ctx_sin},
       {"DT-2a src/ctx.rs::offline_flag [src/uso.rs]"}},
      {"Rust: a bare call of a local closure of the removed function's name",
       {{"Cargo.toml", cargo}, {"src/lib.rs", "pub mod a;\npub mod uso;\n"},
        {"src/a.rs", "pub fn helper(x: u8) -> u8 {\n    x\n}\n\npub fn queda() {}\n"},
        {"src/uso.rs", "pub fn g() -> u8 {\n    let helper = |x| x;\n    helper(1)\n}\n"}},
       {"src/a.rs", "pub fn queda() {}\n"},
       {}},
      {"Python",
       {{"pyproject.toml", "[project]\nname = \"p\"\n"}, {"pkg/__init__.py", ""}, {"pkg/a.py", py_a},
        {"pkg/b.py", "from pkg.a import O\n\n\ndef g(o):\n    flag = o.flag()\n    return flag\n"}},
       {"pkg/a.py", "class O:\n    def queda(self):\n        return 2\n"},
       {"DT-2a pkg/a.py::O::flag [pkg/b.py]"}},
      {"Dart",
       {{"pubspec.yaml", "name: p\n"}, {"lib/a.dart", dart_a},
        {"lib/usa.dart", "import 'package:p/a.dart';\n\nbool f(C c) {\n  final flag = c.flag();\n  return flag;\n}\n"}},
       {"lib/a.dart", "class C {\n  int queda() => 2;\n}\n"},
       {"DT-2a lib/a.dart::C::flag [lib/usa.dart]"}},
  };
  for (const auto& c : casos) {
    RepoTemporal repo;
    for (const auto& [ruta, texto] : c.antes) repo.escribir(ruta, texto);
    repo.commit("antes");
    repo.escribir(c.despues.first, c.despues.second);
    repo.commit("quita el método");
    EXPECT_EQ(hallazgos_de_head(repo), c.hallazgos) << c.que;
  }
}

// Crate a loses ayuda while b still calls it. The one thing under test is whether b's manifest
// makes it a consumer of a, so a row without a finding means that the dependency was not
// recognised.
TEST(VeredictoCasos, UnaDependenciaHeredadaDelWorkspaceHaceConsumidor) {
  struct Caso {
    const char* que;
    const char* dependencias;  // the tail of b's manifest
    const char* caller;        // b's file that calls a::ayuda
    const char* llamada;
    std::vector<std::string> hallazgos;
  };
  const std::vector<std::string> con_b = {"DT-2a a/src/lib.rs::ayuda [b/src/lib.rs]"};
  // The caller sits where its kind of dependency is visible: a dev dependency is used from tests/
  // and a build dependency from build.rs. The other rows call from the library.
  const std::vector<Caso> casos = {
      {"clave con punto en [dependencies]", "[dependencies]\na.workspace = true\n", "b/src/lib.rs", "a::ayuda(1)",
       con_b},
      {"tabla en línea con features", "[dependencies]\na = { workspace = true, features = [\"x\"] }\n", "b/src/lib.rs",
       "a::ayuda(1)", con_b},
      {"tabla [dependencies.a]", "[dependencies.a]\nworkspace = true\n", "b/src/lib.rs", "a::ayuda(1)", con_b},
      {"en [dev-dependencies]", "[dev-dependencies]\na.workspace = true\n", "b/tests/usa.rs", "a::ayuda(1)",
       {"DT-2a a/src/lib.rs::ayuda [b/tests/usa.rs]"}},
      {"en [build-dependencies]", "[build-dependencies]\na = { workspace = true }\n", "b/build.rs", "a::ayuda(1)",
       {"DT-2a a/src/lib.rs::ayuda [b/build.rs]"}},
      {"en [target.'cfg(unix)'.dependencies]", "[target.'cfg(unix)'.dependencies]\na.workspace = true\n",
       "b/src/lib.rs", "a::ayuda(1)", con_b},
      {"renombrada en el workspace", "[dependencies]\nalias.workspace = true\n", "b/src/lib.rs", "alias::ayuda(1)",
       con_b},
      {"escrita con su ruta", "[dependencies]\na = { path = \"../a\" }\n", "b/src/lib.rs", "a::ayuda(1)", con_b},
      // cargo refuses a manifest that inherits what the workspace lacks: b
      // depends on nothing, not even on the path it writes, so its call
      // cannot reach a.
      {"heredada que el workspace no tiene", "[dependencies]\na = { path = \"../a\" }\nfalta.workspace = true\n",
       "b/src/lib.rs", "a::ayuda(1)", {}},
  };
  for (const auto& c : casos) {
    RepoTemporal repo;
    // The workspace table offers crate a under two names, so alias::ayuda must lead to
    // a/src/lib.rs too. It has no entry for falta, which the last row relies on.
    repo.escribir("Cargo.toml",
                  "[workspace]\nmembers = [\"a\", \"b\"]\nresolver = \"2\"\n\n[workspace.dependencies]\n"
                  "a = { path = \"a\", version = \"0.1.0\" }\nalias = { path = \"a\", package = \"a\" }\n");
    repo.escribir("a/Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\n");
    repo.escribir("a/src/lib.rs", "pub fn ayuda(x: u8) -> u8 {\n    x\n}\n\npub fn queda() {}\n");
    // The tail lands right after the [package] fields, so it has to begin with a table header of
    // its own.
    repo.escribir("b/Cargo.toml", std::string("[package]\nname = \"b\"\nversion = \"0.1.0\"\n\n") + c.dependencias);
    // When the caller is a test or a build script, b still needs a library file. The string_view
    // makes this a comparison of text, where two plain char pointers would be compared by address.
    if (std::string_view(c.caller) != "b/src/lib.rs") repo.escribir("b/src/lib.rs", "pub fn nada() {}\n");
    repo.escribir(c.caller, fmt::format("pub fn usa() -> u8 {{\n    {}\n}}\n", c.llamada));
    repo.commit("a y b");
    // queda differs from ayuda in parameters and return type, and it was already there, so it does
    // not pass for a new name of ayuda.
    repo.escribir("a/src/lib.rs", "pub fn queda() {}\n");
    repo.commit("quita ayuda");
    EXPECT_EQ(hallazgos_de_head(repo), c.hallazgos) << c.que;
  }
}
