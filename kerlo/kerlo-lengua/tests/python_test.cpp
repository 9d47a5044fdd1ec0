#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/fijaciones.hpp"
#include "apoyo/impresion.hpp"

#include <kerlo_lengua/python.hpp>

#include "python/python_interno.hpp"

namespace kerlo_lengua::python {
namespace {

using V = VisibilidadSimbolo;
using T = TipoSimbolo;
using Lista = std::vector<std::string>;
using Conjunto = std::set<std::string>;

const Python py;

TEST(PythonConstantes, NombreExtensionesYMarcas) {
  EXPECT_EQ(py.nombre(), "Python");
  EXPECT_EQ(Lista(py.extensiones().begin(), py.extensiones().end()), (Lista{"py", "pyi"}));
  auto [todas, con_claves] = py.marcas_de_alambre();
  ASSERT_EQ(todas.size(), 19u);
  ASSERT_EQ(con_claves.size(), 14u);
  EXPECT_EQ(todas[0], "json.loads");
  EXPECT_EQ(todas[8], "msgpack.");
  EXPECT_EQ(todas[18], ".schema()");
  // The keyed list is the full list without the positional formats.
  Lista esperado;
  for (auto m : todas)
    if (!m.starts_with("pickle.") && m != "msgpack.") esperado.emplace_back(m);
  EXPECT_EQ(Lista(con_claves.begin(), con_claves.end()), esperado);
}

TEST(PythonSimbolos, Tabla) {
  struct Caso {
    const char* que;
    std::string fuente;
    std::vector<Simbolo> esperado;
  };
  const std::vector<Caso> casos = {
      {"module of variables, functions, a class and its members",
       "x: int = 3\n"
       "def f(a, b=2) -> int:\n    return a\n"
       "class C(BaseModel):\n    y = 1\n    def __init__(self, z):\n        pass\n",
       {sim("x", "int", {}, {}, {}, false, V::Publica, T::Variable),
        sim("f", "(a,b=) -> int", {"a", "b"}, {}, {}, false, V::Publica, T::Funcion),
        sim("C", "__init__,y", {"y", "__init__"}, {}, {}, true, V::Publica, T::Estructura),
        sim("y", "", {}, "C", {}, false, V::Publica, T::Variable),
        sim("__init__", "(self,z)", {"self", "z"}, "C", "C", false, V::Publica, T::Metodo)}},
      {"visibility from the name",
       "_helper = 1\n__secret = 2\n__ = 3\n_ = 4\n",
       {sim("_helper", "", {}, {}, {}, false, V::Interna, T::Variable),
        sim("__secret", "", {}, {}, {}, false, V::Privada, T::Variable),
        sim("__", "", {}, {}, {}, false, V::Publica, T::Variable),
        sim("_", "", {}, {}, {}, false, V::Interna, T::Variable)}},
      {"every parameter shape",
       "def g(self, x: int = 1, *args, **kw) -> str:\n    pass\n",
       {sim("g", "(self,x:int=,*args,**kw) -> str", {"self", "x", "args", "kw"}, {}, {}, false, V::Publica,
            T::Funcion)}},
      {"bare star skipped", "def f(*, a, b=1):\n    pass\n",
       {sim("f", "(a,b=)", {"a", "b"}, {}, {}, false, V::Publica, T::Funcion)}},
      {"typed starred parameter has no name", "def g(*args: int, k: str):\n    pass\n",
       {sim("g", "(k:str)", {"k"}, {}, {}, false, V::Publica, T::Funcion)}},
      {"tuple, attribute and augmented assignments add nothing", "a, b = 1, 2\nself.x = 1\nd[i] = 2\nn += 1\n",
       {}},
      {"nested definitions are not visited", "if x:\n    def f():\n        pass\ndef g():\n    def h():\n        pass\n",
       {sim("g", "()", {}, {}, {}, false, V::Publica, T::Funcion)}},
      {"async function and decorated function",
       "@cache\nasync def h(a):\n    pass\n",
       {sim("h", "(a)", {"a"}, {}, {}, false, V::Publica, T::Funcion)}},
      {"nested class names its own container, members sorted with duplicates",
       "class A:\n    def m(self): pass\n    class B:\n        z = 1\n    b = 2\n    b = 3\n",
       {sim("A", "b,b,m", {"m", "b", "b"}, {}, {}, false, V::Publica, T::Estructura),
        sim("m", "(self)", {"self"}, "A", {}, false, V::Publica, T::Metodo),
        sim("B", "z", {"z"}, {}, {}, false, V::Publica, T::Estructura),
        sim("z", "", {}, "B", {}, false, V::Publica, T::Variable),
        sim("b", "", {}, "A", {}, false, V::Publica, T::Variable),
        sim("b", "", {}, "A", {}, false, V::Publica, T::Variable)}},
      {"a decorated method counts as a member",
       "class K:\n    @property\n    def v(self): return 1\n",
       {sim("K", "v", {"v"}, {}, {}, false, V::Publica, T::Estructura),
        sim("v", "(self)", {"self"}, "K", {}, false, V::Publica, T::Metodo)}},
      {"empty text", "", {}},
  };
  for (const auto& c : casos) {
    auto s = py.simbolos(c.fuente);
    ASSERT_TRUE(s) << c.que;
    EXPECT_EQ(*s, c.esperado) << c.que;
  }
}

TEST(PythonSimbolos, ClaseSerializada) {
  struct Caso {
    const char* fuente;
    bool alambre;
  };
  const Caso casos[] = {
      {"@dataclass\nclass A:\n    x: int\n", true},
      {"@pydantic.dataclasses.dataclass(frozen=True)\nclass A:\n    pass\n", true},
      {"@attr.s\nclass A:\n    pass\n", true},
      {"@attrs.define\nclass A:\n    pass\n", true},
      {"@ dataclass ( order=True )\nclass A:\n    pass\n", true},
      {"@my_dataclass\nclass A:\n    pass\n", false},
      {"class A(MyStructure):\n    pass\n", true},
      {"class A(Base):\n    pass\n", false},
      {"class A:\n    pass\n", false},
      {"@cache\n@dataclass\nclass A:\n    pass\n", true},
  };
  for (const auto& c : casos) {
    auto s = py.simbolos(c.fuente);
    ASSERT_TRUE(s && !s->empty()) << c.fuente;
    EXPECT_EQ(s->front().alambre, c.alambre) << c.fuente;
  }
}

TEST(PythonSimbolos, TextoRotoDaLoLegible) {
  auto s = py.simbolos("def f(a):\n    pass\n)))\ndef g():\n    pass\n");
  ASSERT_TRUE(s);
  Lista nombres;
  for (auto& x : *s) nombres.push_back(x.nombre);
  EXPECT_EQ(nombres, (Lista{"f", "g"}));
}

TEST(PythonVisibilidad, Tabla) {
  struct Caso {
    const char* nombre;
    V vis;
  };
  const Caso casos[] = {{"_helper", V::Interna}, {"__secret", V::Privada}, {"__init__", V::Publica},
                        {"__", V::Publica},      {"_", V::Interna},        {"x", V::Publica},
                        {"__x_", V::Privada}};
  for (const auto& c : casos) EXPECT_EQ(visibilidad_de(c.nombre), c.vis) << c.nombre;
}

TEST(PythonReferencias, Tabla) {
  struct Caso {
    const char* que;
    const char* fuente;
    Conjunto ligados;
    Conjunto importados;
  };
  const Caso casos[] = {
      {"patterns bind their identifiers, not attributes or subscripts",
       "a, b = 1, 2\nself.x = 3\nd[i] = 4\nn += 1\n", {"a", "b", "n"}, {}},
      {"loops, comprehensions, walrus, with-as, except-as and lambdas",
       "for k, v in xs:\n    pass\nys = [y for y in zs]\nif (m := f()):\n    pass\n"
       "with open(p) as fh:\n    pass\nf = lambda q, r=1: q\n",
       {"f", "fh", "k", "m", "q", "r", "v", "y", "ys"}, {}},
      {"parameters of definitions",
       "def f(a, b: int, c=1, *args, **kw):\n    pass\n", {"a", "args", "b", "c", "kw"}, {}},
      {"imports keep the module path, not the alias or imported names",
       "import os, a.b as c\nfrom ..pkg import x\nfrom m.n import (p, q)\n", {},
       {"..pkg", "a.b", "m.n", "os"}},
      {"a bare relative import names the modules it imports, dots as written",
       "from . import c, d as e\nfrom .. import (f)\nfrom . import *\n", {}, {".", ".c", ".d", "..f"}},
  };
  for (const auto& c : casos) {
    auto r = py.referencias(c.fuente);
    ASSERT_TRUE(r) << c.que;
    EXPECT_EQ(r->ligados, c.ligados) << c.que;
    EXPECT_EQ(r->importados, c.importados) << c.que;
  }
}

TEST(PythonReferencias, ImportsDeNombresYLineasDentroDeCadenas) {
  const std::string fuente =
      "from .a import (\n    b,\n    c as d,\n)\nfrom e import *\n"
      "def f():\n    \"\"\"Uno\n    >>> b()\n    \"\"\" + g()\n"
      "h = f\"\"\"x\n{b()}\ny\"\"\"\nk = \"p \\\nq\"\n";
  auto r = py.referencias(fuente);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->imports_de_nombres, (std::vector<ImportDeNombres>{{1, 4, ".a", {"b", "c"}}, {5, 5, "e", {}}}));
  // Line 8 lies wholly inside the docstring and line 9 ends it after 7
  // bytes; line 11 holds an interpolation and reads as code; line 12 ends
  // its f-string after 4 bytes, line 14 its backslash-continued string after 2.
  EXPECT_EQ(r->en_cadena, (std::map<uint32_t, uint32_t>{{8, UINT32_MAX}, {9, 7}, {12, 4}, {14, 2}}));
}

TEST(PythonImport, NombresDeImport) {
  struct Caso {
    const char* ruta;
    Conjunto nombres;
  };
  const Caso casos[] = {
      {"src/pkg/mod.py", {"src", "src.pkg", "src.pkg.mod", "pkg.mod", "mod"}},
      {"pkg/sub/__init__.py", {"pkg", "pkg.sub", "sub"}},
      {"pkg/__init__.pyi", {"pkg", "pkg.__init__", "__init__"}},
      {"", {}},
      {"a\\b\\c.pyi", {"a", "a.b", "a.b.c", "b.c", "c"}},
      {"./x/../y.py", {"y"}},
      {"notas.txt", {"notas.txt"}},
  };
  for (const auto& c : casos) EXPECT_EQ(py.nombres_de_import("/no/importa", c.ruta), c.nombres) << c.ruta;
}

TEST(PythonImport, NormalizarImportRelativo) {
  struct Caso {
    const char* import;
    const char* importador;
    const char* nombre;
  };
  const Caso casos[] = {
      {"json", "src/flask/app.py", "json"},                           // absolute: unchanged
      {".helpers", "src/flask/app.py", "src.flask.helpers"},          // one dot: its own package
      {".", "src/flask/app.py", "src.flask"},
      {"..pkg", "a/b.py", "pkg"},                                     // each further dot one level up
      {"..sansio.app", "src/flask/json/provider.py", "src.flask.sansio.app"},
      {".helpers", "src/flask/__init__.py", "src.flask.helpers"},     // a package's own __init__
      {".x", "mod.py", "x"},
      {"..x", "mod.py", ""},                                          // above the root: nothing
      {"...x", "a/b.py", ""},
  };
  for (const auto& c : casos)
    EXPECT_EQ(py.normalizar_import(c.import, c.importador), c.nombre) << c.import << " en " << c.importador;
}

class PythonRaiz : public ConRaizTemporal {
 protected:
  PythonRaiz() : ConRaizTemporal("kerlo_lengua_py_") {}
  void crear(const std::string& ruta) {
    std::filesystem::create_directories((raiz_ / ruta).parent_path());
    std::ofstream(raiz_ / ruta, std::ios::binary) << "";
  }
};

// The last segment alone is a name only where an absolute import reaches it.
TEST_F(PythonRaiz, NombreDeUnSegmentoSoloFueraDeUnPaquete) {
  crear("src/pkg/__init__.py");
  crear("src/pkg/json/__init__.py");
  crear("src/pkg/helpers.py");
  crear("tests/helpers.py");
  crear("pkg2/__init__.pyi");
  crear("pkg2/io.py");
  struct Caso {
    const char* ruta;
    Conjunto nombres;
  };
  const Caso casos[] = {
      {"src/pkg/json/__init__.py", {"src", "src.pkg", "src.pkg.json", "pkg.json"}},
      {"src/pkg/helpers.py", {"src", "src.pkg", "src.pkg.helpers", "pkg.helpers"}},
      {"src/pkg/__init__.py", {"src", "src.pkg", "pkg"}},   // src layout: "import pkg"
      {"tests/helpers.py", {"tests", "tests.helpers", "helpers"}},  // no package there
      {"pkg2/io.py", {"pkg2", "pkg2.io"}},                 // a stub-only package counts too
      {"top.py", {"top"}},
  };
  for (const auto& c : casos) EXPECT_EQ(py.nombres_de_import(raiz_, c.ruta), c.nombres) << c.ruta;
}

TEST(PythonTests, TestsEn) {
  const std::vector<std::string> lineas = {
      "def test():", "    async def test_x(self):", "def testx():", "def  test_y():",
      "async async def test_z():", "class test_no:", "def test_ñ(): pass", "x = 1",
  };
  EXPECT_EQ(py.tests_en(lineas), (Conjunto{"test", "test_x", "test_z", "test_ñ"}));
  EXPECT_TRUE(py.tests_en(std::vector<std::string>{}).empty());
}

TEST(PythonFirmas, FirmaAditiva) {
  struct Caso {
    const char* antes;
    const char* despues;
    bool aditiva;
  };
  const Caso casos[] = {
      {"(a,b)", "(a,b,c=)", true},
      {"(a,b)", "(a,b,c)", false},
      {"(a,b)", "(b,a)", false},
      {"(a)", "(a,*args,**kw)", true},
      {"(a,b=)", "(a)", false},
      {"(a,b)", "(a,b)", true},
      {"(a:int) -> int", "(a:str=) -> str", true},
      {"(a:Dict[str, int])", "(a:Dict[str, int],b:Tuple[int, int]=)", true},
      {"()", "(*)", true},
      {"(a:int=)", "(a)", true},
  };
  for (const auto& c : casos) EXPECT_EQ(py.firma_aditiva(c.antes, c.despues), c.aditiva) << c.antes << " → " << c.despues;
  EXPECT_EQ(parametros("(a:Dict[str, int]=,*args)"),
            (std::vector<ParametroPython>{{"a", true}, {"args", true}}));
}

TEST(PythonLineas, DeclaraItemYDeclaraOLiga) {
  struct Caso {
    const char* linea;
    const char* nombre;
    bool declara;
    bool declara_o_liga;
  };
  const Caso casos[] = {
      {"def x(a):", "x", true, true},
      {"  async def x():", "x", true, true},
      {"class x:", "x", true, true},
      {"class  x(Base):", "x", true, true},
      {"def xy():", "x", false, false},
      {"x = 1", "x", false, true},
      {"x: int = 1", "x", false, true},
      {"for x in xs:", "x", false, true},
      {"x == 1", "x", false, false},
      {"x: int", "x", false, false},
      {"x += 1", "x", false, false},
      {"xy = 1", "x", false, false},
      {"x =", "x", false, true},
      {"x(1)", "x", false, false},
      {"    x = 2", "x", false, true},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(py.declara_item(c.linea, c.nombre), c.declara) << c.linea;
    EXPECT_EQ(py.declara_o_liga(c.linea, c.nombre), c.declara_o_liga) << c.linea;
  }
}

TEST(PythonRotos, RotoEn) {
  EXPECT_TRUE(py.roto_en("def f():\n    return 1\n").value().empty());
  auto r = py.roto_en("x = 1\ndef f(:\n    pass\n").value();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], (Roto{2, "", ")", true}));
}

}  // namespace
}  // namespace kerlo_lengua::python

namespace kerlo_lengua::python {
namespace {

TEST(PythonReexportes, SoloEnElInitDelPaquete) {
  const std::string fuente =
      "from .helpers import send_file, url_for as u\n"
      "from . import views, json as j\n"
      "from ..otro import x\n"
      "from flask.globals import g\n"
      "import os\n"
      "def f():\n    from .tarde import y\n";
  EXPECT_EQ(py.reexportados(fuente, "src/flask/__init__.py"),
            (Conjunto{"flask.globals", "src.flask.helpers", "src.flask.json", "src.flask.views", "src.otro"}));
  EXPECT_EQ(py.reexportados(fuente, "src/flask/__init__.pyi").value().size(), 5u);
  EXPECT_TRUE(py.reexportados(fuente, "src/flask/app.py").value().empty());
}

}  // namespace
}  // namespace kerlo_lengua::python
