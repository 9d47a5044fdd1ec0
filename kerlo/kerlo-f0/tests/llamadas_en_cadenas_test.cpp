// Verdicts where a removed function's name sits in a caller's comment or
// string (no use), or in what a string interpolates (a use), in Python and
// Dart packages.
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

namespace {


// The text of linea goes into the caller as it stands, so it carries its own indentation and, in
// some Dart cases, its own line breaks.
struct Caso {
  const char* linea;  // code of the caller, which imports the declaring module
  bool usa;           // whether it uses quitada
};

}  // namespace

TEST(LlamadasEnCadenas, Python) {
  // Doubled braces in an f-string are literal text, so f'{{quitada()}}' calls nothing, while
  // f"{a.quitada()}" does; a bytes literal such as rb'...' interpolates nothing.
  const Caso casos[] = {
      {"    # quitada() was called here before", false},
      {"    print('quitada() failed')", false},
      {"    '''quitada()'''", false},
      {"    print(f'{x} quitada()')", false},
      {"    print(rb'quitada()', f'{{quitada()}}')", false},
      {"    print(x)  # a.quitada() too", false},
      {"    print('no', a.quitada())", true},
      {"    print(f\"{a.quitada()}\")", true},
  };
  for (const auto& c : casos) {
    RepoTemporal repo;
    repo.escribir("pyproject.toml", "[project]\nname = \"p\"\n");
    repo.escribir("pkg/__init__.py", "");
    repo.escribir("pkg/a.py", "def quitada():\n    return 1\n\n\ndef queda():\n    return 2\n");
    // The return line uses queda, which outlives the removal, so the caller depends on a.py in
    // each case and only linea decides the outcome.
    repo.escribir("pkg/usa.py",
                  std::string("from . import a\n\n\ndef g(x):\n") + c.linea + "\n    return a.queda()\n");
    repo.commit("paquete");
    repo.escribir("pkg/a.py", "def queda():\n    return 2\n");
    repo.commit("quita quitada");
    const std::vector<std::string> esperados =
        c.usa ? std::vector<std::string>{"DT-2a pkg/a.py::quitada [pkg/usa.py]"} : std::vector<std::string>{};
    // Comparing the whole list also fails on an extra finding, such as one about queda.
    EXPECT_EQ(hallazgos_de_head(repo), esperados) << c.linea;
  }
}

// In Dart `$` interpolates in single and double quotes alike, but not in a raw string, so
// r'${quitada()}' stays text. The cases that put the string on a line of its own check that a call
// spread over several lines gets the same verdict as one on a single line.
TEST(LlamadasEnCadenas, Dart) {
  // Statements of main.
  const Caso casos[] = {
      {"  print(\n    'quitada() failed',\n  );", false},
      {"  print(\n    '''quitada()''',\n  );", false},
      {"  print(\n    r'${quitada()}',\n  );", false},
      {"  print(\n    '${quitada()}',\n  );", true},
      {"  print(\n    \"${quitada()}\",\n  );", true},
      {"  print('$quitada');", true},  // the function itself, turned into text
      {"  print('${quitada()}');", true},
      {"  print(\"${quitada()}\");", true},
  };
  for (const auto& c : casos) {
    RepoTemporal repo;
    repo.escribir("pubspec.yaml", "name: p\n");
    repo.escribir("lib/a.dart", "int quitada() => 1;\n\nint queda() => 2;\n");
    // The package: import reaches lib/a.dart through the name p in pubspec.yaml, so the two names
    // must agree.
    repo.escribir("bin/main.dart",
                  std::string("import 'package:p/a.dart';\n\nvoid main() {\n") + c.linea + "\n  queda();\n}\n");
    repo.commit("paquete");
    repo.escribir("lib/a.dart", "int queda() => 2;\n");
    repo.commit("quita quitada");
    const std::vector<std::string> esperados =
        c.usa ? std::vector<std::string>{"DT-2a lib/a.dart::quitada [bin/main.dart]"} : std::vector<std::string>{};
    EXPECT_EQ(hallazgos_de_head(repo), esperados) << c.linea;
  }
}
