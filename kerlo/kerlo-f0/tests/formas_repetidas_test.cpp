// Files whose units share names (a function defined twice, the same method
// in two classes, a getter beside its setter, a function renamed to a name
// another unit already has): the additive signatures, the renames and the
// findings of a change to them, as a user reads them.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "apoyo/avisos.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/tanda.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::RepoTemporal;

namespace {

struct Caso {
  const char* que;
  const char* ruta;        // the changed file
  const char* antes;       // its text before
  const char* despues;     // and after
  const char* caller;      // a file outside the change that calls into it
  const char* de_caller;   // the caller's text
  std::vector<std::string> aditivas;
  std::vector<std::string> hallazgos;  // "detector unit"
  const char* otra_ruta = nullptr;     // a file the change adds, if any
  const char* otro_texto = nullptr;
};

const char* const LLAMA_PY = "from pkg.a import *\n\nf(1)\ng(1)\nA().m(1)\nB().m(1)\nnuevo(1)\nviejo(1)\n";
const char* const LLAMA_DART =
    "import 'package:p/a.dart';\n\nvoid main() {\n  f(1);\n  g(1);\n  A().m(1);\n  B().m(1);\n  print(A().v);\n"
    "  viejo(1);\n}\n";

const std::vector<Caso>& casos() {
  static const std::vector<Caso> c = {
      {"una función definida dos veces: cuenta la primera de después",
       "pkg/a.py",
       "def f(x):\n    return x\n\n\ndef f(x, y):\n    return y\n\n\ndef g(x):\n    return x\n",
       "def f(x, z=0):\n    return x\n\n\ndef f(x, y, w):\n    return y\n\n\ndef g(x):\n    return x\n",
       "b.py", LLAMA_PY,
       {"pkg/a.py::f"},
       {}},
      {"la primera de después no es aditiva para ninguna de antes",
       "pkg/a.py",
       "def f(x):\n    return x\n\n\ndef f(x, y):\n    return y\n",
       "def f(q):\n    return q\n\n\ndef f(x, y=1):\n    return y\n",
       "b.py", LLAMA_PY,
       {},
       {"DT-2b pkg/a.py::f"}},
      {"definida dos veces: la de firma que queda se empareja con ella, la otra con la que sobra",
       "pkg/a.py",
       "def f(x):\n    return x\n\n\ndef f(y):\n    return y\n\n\ndef f(w, v=0):\n    return w\n",
       "def f(y):\n    return y\n\n\ndef f(z):\n    return z\n\n\ndef f(w, v=0):\n    return w\n",
       "b.py", LLAMA_PY,
       {},
       {"DT-2b pkg/a.py::f"}},
      {"el mismo método en dos clases",
       "pkg/a.py",
       "class A:\n    def m(self, x):\n        return x\n\n\nclass B:\n    def m(self, x):\n        return x\n",
       "class A:\n    def m(self, x, y=0):\n        return x\n\n\nclass B:\n    def m(self, x, y):\n        return x\n",
       "b.py", LLAMA_PY,
       {"pkg/a.py::A::m"},
       {"DT-2b pkg/a.py::B::m"}},
      {"renombrada a un nombre nuevo con la misma firma: sin hallazgo",
       "pkg/a.py",
       "def viejo(x):\n    return x\n\n\ndef g(x):\n    return x\n",
       "def nuevo(x):\n    return x\n\n\ndef g(x, y=None):\n    return x\n",
       "b.py", LLAMA_PY,
       {"pkg/a.py::g"},
       {}},
      {"renombrada al nombre de un método que queda",
       "pkg/a.py",
       "def f(x):\n    return x\n\n\nclass A:\n    def m(self, x):\n        return x\n",
       "def m(x):\n    return x\n\n\nclass A:\n    def m(self, x, y=0):\n        return x\n",
       "b.py", LLAMA_PY,
       {"pkg/a.py::A::m"},
       {}},
      {"el método pasa a otra clase del mismo archivo: renombrado",
       "pkg/a.py",
       "class A:\n    def m(self, x):\n        return x\n\n\nclass B:\n    pass\n",
       "class A:\n    pass\n\n\nclass B:\n    def m(self, y):\n        return y\n",
       "b.py", LLAMA_PY,
       {},
       {"DT-2b pkg/a.py::A"}},
      {"movida a otro archivo, donde hay una sola con su nombre y firma",
       "pkg/a.py",
       "def g(x):\n    return x\n\n\ndef f(x):\n    return x\n",
       "def f(x):\n    return x\n",
       "b.py", LLAMA_PY,
       {},
       {},
       "pkg/c.py", "def g(x):\n    return 2\n"},
      {"movida a otro archivo con otra firma: quitada",
       "pkg/a.py",
       "def g(x):\n    return x\n\n\ndef f(x):\n    return x\n",
       "def f(x):\n    return x\n",
       "b.py", LLAMA_PY,
       {},
       {"DT-2a pkg/a.py::g"},
       "pkg/c.py", "def g(x, y):\n    return 2\n"},
      {"quitada mientras otra del mismo nombre queda en otra clase (su clase cambia de forma)",
       "pkg/a.py",
       "class A:\n    def m(self, x):\n        return x\n\n\nclass B:\n    def m(self, x):\n        return x\n",
       "class A:\n    pass\n\n\nclass B:\n    def m(self, x):\n        return x\n",
       "b.py", LLAMA_PY,
       {},
       {"DT-2b pkg/a.py::A", "DT-2a pkg/a.py::A::m"}},
      {"Dart: getter y setter del mismo nombre, métodos del mismo nombre",
       "lib/a.dart",
       "class A {\n  int get v => 1;\n  set v(int x) {}\n  int m(int x) => x;\n}\n\nclass B {\n  int m(int x) => x;\n}\n\n"
       "int f(int x) => x;\n\nint g(int x) => x;\n",
       "class A {\n  int get v => 1;\n  set v(int x) {}\n  int m(int x, [int y = 0]) => x;\n}\n\nclass B {\n"
       "  int m(int x, int y) => x;\n}\n\nint f(int x, {int z = 0}) => x;\n\nint g(String x) => 0;\n",
       "bin/main.dart", LLAMA_DART,
       {"lib/a.dart::A::m", "lib/a.dart::f"},
       {"DT-2b lib/a.dart::B::m", "DT-2b lib/a.dart::g"}},
      {"Dart: viejo renombrada, y B.m quitada con la firma de la nueva, que también la toma por renombrada",
       "lib/a.dart",
       "class A {\n  int m(int x) => x;\n}\n\nclass B {\n  int m(int x) => x;\n}\n\nint viejo(int x) => x;\n\n"
       "int f(int x) => x;\n",
       "class A {\n  int m(int x) => x;\n}\n\nclass B {\n}\n\nint nuevo(int x) => x;\n\nint f(int x) => x;\n",
       "bin/main.dart", LLAMA_DART,
       {},
       {"DT-2b lib/a.dart::B"}},
  };
  return c;
}

}  // namespace

TEST(FormasRepetidas, AditivasRenombresYHallazgos) {
  for (const auto& c : casos()) {
    SCOPED_TRACE(c.que);
    RepoTemporal repo;
    repo.escribir("pyproject.toml", "[project]\nname = \"p\"\n");
    repo.escribir("pubspec.yaml", "name: p\n");
    repo.escribir(c.ruta, c.antes);
    repo.escribir(c.caller, c.de_caller);
    repo.commit("uno");
    repo.escribir(c.ruta, c.despues);
    if (c.otra_ruta) repo.escribir(c.otra_ruta, c.otro_texto);
    const std::string sha = repo.commit("dos");
    git::GitCliente git{repo.raiz_texto()};
    std::expected<TandaExt, std::string> t = std::unexpected(std::string("sin correr"));
    std::expected<std::pair<Veredicto, veredicto::ConoIncremental>, std::string> v = std::unexpected(std::string("sin correr"));
    (void)pruebas::avisos_de([&] {
      t = extraer_tanda(git, sha);
      v = veredicto::veredicto_de_tanda(git, sha);
    });
    ASSERT_TRUE(t.has_value()) << t.error();
    ASSERT_TRUE(v.has_value()) << v.error();
    EXPECT_EQ(std::vector<std::string>(t->datos.claves_aditivas.begin(), t->datos.claves_aditivas.end()), c.aditivas);
    std::vector<std::string> hallazgos;
    for (const auto& h : v->first.hallazgos) hallazgos.push_back(fmt::format("{} {}", texto(h.detector), h.unidad));
    EXPECT_EQ(hallazgos, c.hallazgos);
  }
}
