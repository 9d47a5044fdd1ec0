// The names a caller file binds are read in every caller file the verdict
// reads, whatever its language and its crate: a bare use of a bound name is
// the local's, never the removed unit.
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

// One way of using the removed name, with the full list of findings expected for it.
struct Caso {
  const char* que;
  std::string caller;  // the caller file's text
  std::vector<std::string> hallazgos;
};

// The setting shared by the cases of one language: each caller text is written to the same path
// beside the same base, so the rows differ only in how they use the name.
struct Lengua {
  const char* nombre;
  Archivos base;
  std::string declarante, despues;  // the file that loses the unit, and its text after
  std::string ruta_caller;
  std::vector<Caso> casos;
};

}  // namespace

// A local passed as an argument looks just like a function passed as one: in v.contains(arg_name)
// the name belongs to the loop, so the line is no use of the removed function. In
// a::arg_name(arg_name) the crate's path reaches past the local, and the line stays a caller.
TEST(CallersLigaduras, LosNombresLigadosSeLeenEnTodoCallerLeido) {
  // The callers that expect nothing still call queda from the declaring file. Their empty result
  // therefore comes from the binding and not from a file that never reaches the module or crate.
  const std::vector<Lengua> lenguas = {
      {"Rust, a caller in another crate",
       {{"Cargo.toml", "[workspace]\nmembers = [\"a\", \"b\"]\nresolver = \"2\"\n"},
        {"a/Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\nedition = \"2021\"\n"},
        {"a/src/lib.rs", "pub fn queda() {}\n\npub fn arg_name(x: &str) -> &str {\n    x\n}\n"},
        {"b/Cargo.toml",
         "[package]\nname = \"b\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n[dependencies]\na = { path = \"../a\" }\n"}},
       "a/src/lib.rs",
       "pub fn queda() {}\n",
       "b/src/lib.rs",
       {{"a loop binds the name the line passes",
         "pub fn f(xs: &[&str], v: &[&str]) -> usize {\n    let mut n = 0;\n    for arg_name in xs {\n"
         "        if v.contains(arg_name) {\n            n += 1;\n        }\n    }\n    a::queda();\n    n\n}\n",
         {}},
        {"the removed function called through its crate beside a local of its name",
         "pub fn f(xs: &[&str]) -> usize {\n    for arg_name in xs {\n        let _ = a::arg_name(arg_name);\n    }\n"
         "    xs.len()\n}\n",
         {"DT-2a a/src/lib.rs::arg_name [b/src/lib.rs]"}}}},
      {"Python",
       {{"pyproject.toml", "[project]\nname = \"p\"\n"},
        {"pkg/__init__.py", ""},
        {"pkg/a.py", "def queda():\n    return 1\n\n\ndef helper(x):\n    return x\n"}},
       "pkg/a.py",
       "def queda():\n    return 1\n",
       "pkg/b.py",
       {{"a loop binds the name the line passes",
         "import pkg.a\n\n\ndef f(xs, v):\n    for helper in xs:\n        if v.count(helper):\n            return 1\n"
         "    return pkg.a.queda()\n",
         {}},
        {"a parameter binds the name the line passes",
         "from pkg import a\n\n\ndef f(helper):\n    return str(helper), a.queda()\n", {}},
        {"the removed function called through its module beside a local of its name",
         "from pkg import a\n\n\ndef f(helper):\n    return a.helper(helper)\n",
         {"DT-2a pkg/a.py::helper [pkg/b.py]"}}}},
      {"Dart",
       {{"pubspec.yaml", "name: p\n"}, {"lib/a.dart", "int queda() => 1;\n\nint total(int x) => x;\n"}},
       "lib/a.dart",
       "int queda() => 1;\n",
       "bin/main.dart",
       {{"a parameter binds the name the line passes",
         "import 'package:p/a.dart';\n\nvoid f(int total) {\n  print(total);\n  queda();\n}\n", {}},
        {"the removed function called through its prefix beside a local of its name",
         "import 'package:p/a.dart' as a;\n\nvoid f(int total) {\n  print(a.total(total));\n}\n",
         {"DT-2a lib/a.dart::total [bin/main.dart]"}}}},
  };
  for (const auto& l : lenguas)
    for (const auto& c : l.casos) {
      // Every case gets its own repository, since all the cases of a language write the same
      // caller path.
      RepoTemporal repo;
      for (const auto& [ruta, texto] : l.base) repo.escribir(ruta, texto);
      repo.escribir(l.ruta_caller, c.caller);
      // The caller is committed before the change, so the second commit touches the declaring file
      // alone and the caller counts as an outside file.
      repo.commit("base");
      repo.escribir(l.declarante, l.despues);
      repo.commit("quita");
      // The whole list is compared, and the language is printed first because the description of a
      // case can repeat between languages.
      EXPECT_EQ(hallazgos_de_head(repo), c.hallazgos) << l.nombre << ": " << c.que;
    }
}
