// Python and Dart texts whose parse runs over its budget: left unread like a
// text over the size limit, named in the verdict and in a notice, and judged
// by the rules that need no parse, so the change's findings stay. A changed
// file whose text after cannot be read within its budget is a hole.
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "apoyo/avisos.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::RepoTemporal;

namespace {

using Archivos = std::vector<std::pair<std::string, std::string>>;

// A generic call nested `n` deep in nullable type arguments, valid Dart:
// the grammar reads `<` both as a comparison and as type arguments, and
// every step of the parse compares whole subtrees of the two, so 600 deep
// takes seconds.
std::string llamada_anidada(int n) {
  std::string tipo = "int?";
  for (int i = 0; i < n; ++i) tipo = "List<" + tipo + ">?";
  return "void g() {\n  f<" + tipo + ">();\n}\n";
}

// A broken line of dots: the Python grammar's error recovery over it takes
// time that grows faster than the square of its length (seconds for 64,000).
std::string puntos() { return "x = " + std::string(64000, '.') + "\n"; }

const Archivos BASE = {
    {"pyproject.toml", "[project]\nname = \"p\"\n"},
    {"pubspec.yaml", "name: p\n"},
    {"pkg/__init__.py", ""},
    {"pkg/a.py", "def queda():\n    return 1\n\n\ndef quitada():\n    return 2\n"},
    {"lib/a.dart", "int queda() => 1;\n\nint retirada<T>() => 2;\n"},
};

// The change removes quitada and retirada. An unread caller file counts as
// a caller of any removed unit it names, so the two languages name theirs
// apart.
const Archivos SIN_QUITADA = {
    {"pkg/a.py", "def queda():\n    return 1\n"},
    {"lib/a.dart", "int queda() => 1;\n"},
};

struct Caso {
  const char* que;
  Archivos antes;    // over the base, before the change
  Archivos despues;  // what the change writes besides SIN_QUITADA
  std::vector<std::string> hallazgos;
  std::map<std::string, uint64_t> agujeros;
  std::vector<std::string> sin_leer;  // each for its budget
};

const std::string DART_LLAMA = "import 'package:p/a.dart';\n\nvoid main() {\n  retirada<int>();\n}\n";
const std::string PY_LLAMA = "from pkg.a import quitada\n\nquitada()\n";

}  // namespace

TEST(LecturaPresupuesto, UnArchivoQueNoSeLeeEnSuPresupuestoSeNombraYElHallazgoQueda) {
  const std::vector<Caso> casos = {
      {"a Dart caller whose generic call nests deep",
       {{"bin/main.dart", DART_LLAMA + llamada_anidada(600)}},
       {},
       {"DT-2a lib/a.dart::retirada [bin/main.dart]"},
       {},
       {"bin/main.dart"}},
      {"a Python caller with a broken line of dots",
       {{"pkg/m.py", PY_LLAMA + puntos()}},
       {},
       {"DT-2a pkg/a.py::quitada [pkg/m.py]"},
       {},
       {"pkg/m.py"}},
      // Were the barrel taken to re-export nothing, main.dart would import
      // nothing of a.dart, and its call would be dropped.
      {"a Dart barrel its caller imports retirada through",
       {{"lib/todo.dart", "export 'a.dart';\n\n" + llamada_anidada(600)},
        {"bin/main.dart", "import 'package:p/todo.dart';\n\nvoid main() {\n  retirada<int>();\n}\n"}},
       {},
       {"DT-2a lib/a.dart::retirada [bin/main.dart]"},
       {},
       {"lib/todo.dart"}},
      // Its functions, still called, would all look removed: DT-2a is
      // silent there instead.
      {"a Dart library the change makes unreadable",
       {{"lib/b.dart", "int otra() => 1;\n"},
        {"bin/main.dart", "import 'package:p/a.dart';\nimport 'package:p/b.dart';\n\nvoid main() {\n  retirada<int>();\n  otra();\n}\n"}},
       {{"lib/b.dart", "int otra() => 1;\n\n" + llamada_anidada(600)}},
       {"DT-2a lib/a.dart::retirada [bin/main.dart]"},
       {{"lib/b.dart", 1}},
       {"lib/b.dart"}},
      {"a Python module the change makes unreadable",
       {{"pkg/b.py", "def otra():\n    return 1\n"},
        {"pkg/m.py", "from pkg.a import quitada\nfrom pkg.b import otra\n\nquitada()\notra()\n"}},
       {{"pkg/b.py", "def otra():\n    return 1\n\n\n" + puntos()}},
       {"DT-2a pkg/a.py::quitada [pkg/m.py]"},
       {{"pkg/b.py", 1}},
       {"pkg/b.py"}},
      // What it declared before is not known: nothing of it is judged.
      {"a Python module the change makes readable",
       {{"pkg/b.py", "def otra():\n    return 1\n\n\n" + puntos()},
        {"pkg/m.py", "from pkg.a import quitada\nfrom pkg.b import otra\n\nquitada()\notra()\n"}},
       {{"pkg/b.py", "def nueva():\n    return 1\n"}},
       {"DT-2a pkg/a.py::quitada [pkg/m.py]"},
       {},
       {"pkg/b.py"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    RepoTemporal repo;
    for (const auto& [ruta, texto] : BASE) repo.escribir(ruta, texto);
    for (const auto& [ruta, texto] : c.antes) repo.escribir(ruta, texto);
    repo.commit("base");
    for (const auto& [ruta, texto] : SIN_QUITADA) repo.escribir(ruta, texto);
    for (const auto& [ruta, texto] : c.despues) repo.escribir(ruta, texto);
    const std::string sha = repo.commit("quita quitada y retirada");

    git::GitCliente git{repo.raiz_texto()};
    std::expected<veredicto::Juicio, std::string> j = std::unexpected(std::string("sin correr"));
    const auto avisos = pruebas::avisos_de([&] { j = veredicto::juzgar(git, sha); });
    ASSERT_TRUE(j.has_value()) << j.error();
    std::vector<std::string> hallazgos;
    for (const auto& h : j->veredicto.hallazgos)
      hallazgos.push_back(fmt::format("{} {} [{}]", texto(h.detector), h.unidad, fmt::join(h.implicados, ",")));
    EXPECT_EQ(hallazgos, c.hallazgos);
    EXPECT_EQ(j->veredicto.agujeros, c.agujeros);
    std::map<std::string, std::string> sin_leer;
    for (const auto& ruta : c.sin_leer) sin_leer.emplace(ruta, motivo_de_presupuesto());
    EXPECT_EQ(j->veredicto.sin_leer, sin_leer);
    for (const auto& ruta : c.sin_leer) {
      const std::string aviso =
          fmt::format("kerlo: {} sin leer: su lectura supera el presupuesto de tiempo de la gramática", ruta);
      EXPECT_EQ(std::ranges::count(avisos, aviso), 1) << fmt::format("{}", fmt::join(avisos, "\n"));
    }
  }
}
