#include "kerlo_f0/extraer/tanda.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include "apoyo/formas.hpp"
#include "apoyo/avisos.hpp"
#include <gtest/gtest.h>

#include "apoyo/repo_temporal.hpp"
#include "extraer/tanda_interno.hpp"
#include "kerlo_f0/detectar/detectar.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"
#include "kerlo_f0/extraer/toolchain.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"
#include <kerlo_lengua/dart.hpp>

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::RepoTemporal;
using kerlo_lengua::Simbolo;
using kerlo_lengua::TipoSimbolo;
using kerlo_lengua::VisibilidadSimbolo;
namespace fs = std::filesystem;

using pruebas::avisos_de;
using pruebas::forma;

namespace {

std::vector<std::string> unidades(const Veredicto& v) {
  std::vector<std::string> r;
  for (const auto& h : v.hallazgos) r.push_back(fmt::format("{} {} [{}]", kerlo_f0::texto(h.detector), h.unidad, fmt::join(h.implicados, ",")));
  return r;
}

// A directory holding only a link to the real git: put alone on PATH, it
// hides any Dart SDK the machine may have.
fs::path dir_con_solo_git(const RepoTemporal& repo) {
  const auto real = toolchain::buscar_programa("git");
  if (!real) return {};
  const fs::path bin = repo.fuera() / "solo-git";
  fs::create_directories(bin);
  fs::create_symlink(*real, bin / "git");
  return bin;
}

// The extraction run with PATH set to `path` alone, restored afterwards.
std::expected<TandaExt, std::string> extraer_tanda_con_path(const git::GitCliente& git, const std::string& c,
                                                           const fs::path& path) {
  const std::string path_viejo = std::getenv("PATH");
  ::setenv("PATH", path.c_str(), 1);
  auto t = extraer_tanda(git, c);
  ::setenv("PATH", path_viejo.c_str(), 1);
  return t;
}
}  // namespace

TEST(FormaDeSimbolo, TiposNombresYVisibilidad) {
  auto s = [](std::string nombre, TipoSimbolo tipo, std::optional<std::string> contenedor = std::nullopt,
              VisibilidadSimbolo vis = VisibilidadSimbolo::Publica) {
    Simbolo x;
    x.nombre = std::move(nombre);
    x.tipo = tipo;
    x.contenedor = std::move(contenedor);
    x.visibilidad = vis;
    x.firma = "(a)";
    x.miembros = {"u"};
    x.alambre = true;
    return x;
  };
  struct Caso {
    const char* que;
    Simbolo simbolo;
    std::optional<FormaUnidad> forma;
  };
  auto f = [](std::string nombre, TipoUnidad tipo, std::string vis, std::optional<std::string> consulta) {
    FormaUnidad x;
    x.nombre = std::move(nombre);
    x.firma = "(a)";
    x.visibilidad = std::move(vis);
    x.nombre_de_consulta = std::move(consulta);
    x.miembros = {"u"};
    x.alambre = true;
    x.tipo = tipo;
    return x;
  };
  Simbolo con_consulta = s("nuevo", TipoSimbolo::Metodo, "Foo");
  con_consulta.nombre_de_consulta = "Foo";
  Simbolo consulta_igual = s("g", TipoSimbolo::Funcion);
  consulta_igual.nombre_de_consulta = "g";
  const std::vector<Caso> casos = {
      {"método: clave con contenedor, consulta el nombre", s("m", TipoSimbolo::Metodo, "C"),
       f("C::m", TipoUnidad::Fn, "pub", "m")},
      {"función de nivel alto sin consulta", s("f", TipoSimbolo::Funcion), f("f", TipoUnidad::Fn, "pub", std::nullopt)},
      {"consulta igual a la clave se omite", consulta_igual, f("g", TipoUnidad::Fn, "pub", std::nullopt)},
      {"consulta propia", con_consulta, f("Foo::nuevo", TipoUnidad::Fn, "pub", "Foo")},
      {"clase", s("C", TipoSimbolo::Estructura), f("C", TipoUnidad::Struct, "pub", std::nullopt)},
      {"enum", s("E", TipoSimbolo::Enumeracion), f("E", TipoUnidad::Enum, "pub", std::nullopt)},
      {"rasgo", s("R", TipoSimbolo::Rasgo), f("R", TipoUnidad::Trait, "pub", std::nullopt)},
      {"alias", s("T", TipoSimbolo::AliasDeTipo), f("T", TipoUnidad::Type, "pub", std::nullopt)},
      {"privada", s("_p", TipoSimbolo::Funcion, std::nullopt, VisibilidadSimbolo::Privada),
       f("_p", TipoUnidad::Fn, "", std::nullopt)},
      {"interna es pub", s("i", TipoSimbolo::Funcion, std::nullopt, VisibilidadSimbolo::Interna),
       f("i", TipoUnidad::Fn, "pub", std::nullopt)},
      {"variable: ninguna", s("v", TipoSimbolo::Variable), std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(forma_de_simbolo(c.simbolo), c.forma) << c.que;
}

TEST(LineasUnicas, Casos) {
  struct Caso {
    const char* que;
    std::string texto;
    std::set<std::string> unicas;
  };
  const std::vector<Caso> casos = {
      {"una vez y tres veces", "a\nb\nb\n  b  \n", {"a"}},
      {"blancos a los lados cuentan igual; vacías nunca", "  x\nx\t\n\n   \ny\n", {"y"}},
      {"crlf y sin salto final", "p\r\nq\r\np", {"q"}},
      {"vacío", "", {}},
  };
  for (const auto& c : casos) EXPECT_EQ(lineas_unicas(c.texto), c.unicas) << c.que;
}

TEST(NombresAConsultar, ElNombreVacioNuncaSeConsulta) {
  const std::vector<FormasPorArchivo> antes = {
      {"a.rs", {forma("", "()"), forma("f", "()"), forma("C::m", "()", "pub", "m"), forma("q", "()", "")}}};
  const std::vector<FormasPorArchivo> despues = {{"a.rs", {}}};
  EXPECT_EQ(nombres_a_consultar(antes, despues), (std::vector<std::string>{"f", "m"}));
}

// A repository without markers reads Rust alone and asks no front-end.
TEST(ExtraerTanda, SinLenguasDetectadas) {
  RepoTemporal repo;
  repo.escribir("src/lib.rs", "pub fn f() {}\n");
  repo.escribir("a.py", "def g():\n    pass\n");
  repo.commit("primero");
  repo.escribir("src/lib.rs", "pub fn g() {}\n");
  repo.escribir("a.py", "def h():\n    pass\n");
  const std::string c = repo.commit("segundo");
  git::GitCliente git{repo.raiz_texto()};
  auto t = extraer_tanda(git, c);
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(t->datos.extensiones_fuente, std::vector<std::string>{"rs"});
  EXPECT_EQ(t->datos.evento.archivos, std::vector<std::string>{"src/lib.rs"});
  EXPECT_TRUE(t->datos.importado_como.empty());
  EXPECT_TRUE(t->datos.claves_aditivas.empty());
  EXPECT_TRUE(t->datos.agujeros.empty());
  EXPECT_TRUE(t->datos.marcas_alambre.empty());
  EXPECT_TRUE(t->datos.marcas_alambre_con_clave.empty());
  // f's only caller line is its own definition, inside the change: no owner.
  EXPECT_TRUE(t->datos.ultimo_autor_por_archivo.empty());
  EXPECT_EQ(t->datos.formas_antes.size(), 1u);
}

TEST(ExtraerTanda, UnTextoSobreElLimiteDelLectorNoEntraEnElDiff) {
  // Each file loses a test. A text over the reader's limit, before or after,
  // is left out of the patch: no entry, no lines, no test names.
  RepoTemporal repo;
  const std::string relleno = "// " + std::string(extraer::sintaxis::LIMITE_BYTES, 'x') + "\n";
  const std::string test_t = "#[test]\nfn t() {}\n";
  const std::string test_u = "#[test]\nfn u() {}\n";
  repo.escribir("chico.rs", test_u + test_t);
  repo.escribir("grande.rs", test_t + test_u + relleno);
  repo.escribir("crece.rs", test_t + test_u);
  repo.commit("primero");
  repo.escribir("chico.rs", test_u);
  repo.escribir("grande.rs", test_u + relleno);
  repo.escribir("crece.rs", test_u + relleno);
  const std::string c = repo.commit("segundo");
  git::GitCliente git{repo.raiz_texto()};
  auto t = extraer_tanda(git, c);
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(t->datos.evento.archivos, (std::vector<std::string>{"chico.rs", "crece.rs", "grande.rs"}));
  std::vector<std::string> en_el_diff;
  for (const auto& [ruta, d] : t->datos.diff_por_archivo) en_el_diff.push_back(ruta);
  EXPECT_EQ(en_el_diff, std::vector<std::string>{"chico.rs"});
  EXPECT_EQ(t->datos.diff_por_archivo.at("chico.rs").tests_quitados, std::set<std::string>{"t"});
  // The reader skipped the same texts: grande.rs both sides, crece.rs after.
  EXPECT_EQ(t->cobertura.omitidos, 3u);
}

class Python : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.escribir("pyproject.toml", "[project]\nname = \"p\"\n");
    repo.escribir("pkg/a.py",
                  "class C:\n    def m(self):\n        return 1\n\n    def n(self, k):\n        return k\n\n\n"
                  "def f(x):\n    return x\n");
    repo.escribir("b.py", "from pkg.a import C\n\nC().m()\n");
    repo.escribir("roto.py", "def g():\n    pass\n\n\ndef h():\n    pass\n");
    c1 = repo.commit("primero");
  }
  RepoTemporal repo;
  std::string c1;
};

TEST_F(Python, MetodoQuitadoFirmaAditivaYAgujero) {
  repo.escribir("pkg/a.py", "class C:\n    def n(self, k):\n        return k\n\n\ndef f(x, y=1):\n    return x\n");
  repo.escribir("roto.py", "def g():\n    pass\n\n\ndef (:\n");
  const std::string c2 = repo.commit("quita C.m, f crece, rompe roto.py");
  git::GitCliente git{repo.raiz_texto()};
  std::expected<TandaExt, std::string> t;
  auto avisos = avisos_de([&] { t = extraer_tanda(git, c2); });
  ASSERT_TRUE(t.has_value()) << t.error();
  ASSERT_EQ(t->datos.agujeros.size(), 1u);
  const uint64_t n = t->datos.agujeros.at("roto.py");
  EXPECT_GT(n, 0u);
  EXPECT_EQ(avisos, std::vector<std::string>{fmt::format(
                        "kerlo: roto.py no se pudo leer entero ({} agujero(s) nuevo(s)) — DT-2a callado ahí", n)});
  EXPECT_EQ(t->datos.extensiones_fuente, (std::vector<std::string>{"rs", "py", "pyi"}));
  EXPECT_EQ(t->datos.claves_aditivas, std::set<std::string>{"pkg/a.py::f"});
  EXPECT_TRUE(t->datos.callers_por_nombre.contains("m"));
  EXPECT_EQ(t->datos.imports_por_archivo,
            (std::unordered_map<std::string, std::set<std::string>>{{"b.py", {"pkg.a"}}}));
  EXPECT_TRUE(t->datos.importado_como.at("pkg/a.py").contains("pkg.a"));
  EXPECT_TRUE(t->datos.declaraciones.archivos_vistos.contains("b.py"));
  EXPECT_FALSE(t->datos.marcas_alambre.empty());

  auto r = veredicto::veredicto_de_tanda(git, c2);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(unidades(r->first), (std::vector<std::string>{"DT-2b pkg/a.py::C [b.py]", "DT-2a pkg/a.py::C::m [b.py]"}));
}

TEST_F(Python, DoscientosUnArchivosDeCallerParaImports) {
  for (int i = 0; i < 201; ++i) repo.escribir(fmt::format("usos/u{:03}.py", i), "from pkg.a import f\n\nf(1)\n");
  repo.commit("usos");
  repo.escribir("pkg/a.py", "class C:\n    def m(self):\n        return 1\n\n    def n(self, k):\n        return k\n");
  const std::string c = repo.commit("quita f");
  git::GitCliente git{repo.raiz_texto()};
  std::expected<TandaExt, std::string> t;
  auto avisos = avisos_de([&] { t = extraer_tanda(git, c); });
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(avisos,
            std::vector<std::string>{"kerlo: 201 archivos de caller para resolver imports — se leen los primeros 200"});
  EXPECT_EQ(t->datos.imports_por_archivo.size(), 200u);
  EXPECT_TRUE(t->datos.imports_por_archivo.contains("usos/u199.py"));
  EXPECT_FALSE(t->datos.imports_por_archivo.contains("usos/u200.py"));
  EXPECT_EQ(t->datos.imports_por_archivo.at("usos/u000.py"), std::set<std::string>{"pkg.a"});
}

// Without a Dart SDK on PATH, Dart files with broken spots keep their
// grammar forms and the missing SDK is reported once.
TEST(Dart, SinSdkUnSoloAviso) {
  RepoTemporal repo;
  const fs::path bin = dir_con_solo_git(repo);
  ASSERT_FALSE(bin.empty());
  repo.escribir("pubspec.yaml", "name: app\n");
  repo.escribir("lib/a.dart", "class A {}\n");
  repo.escribir("lib/b.dart", "class B {}\n");
  repo.commit("primero");
  repo.escribir("lib/a.dart", "class A {}\nvoid f( {\n");
  repo.escribir("lib/b.dart", "class B {}\nvoid g( {\n");
  const std::string c = repo.commit("rompe los dos");
  git::GitCliente git{repo.raiz_texto()};
  std::expected<TandaExt, std::string> t;
  auto avisos = avisos_de([&] { t = extraer_tanda_con_path(git, c, bin); });
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(avisos, std::vector<std::string>{
                        "kerlo: hay archivos que la gramática no lee y no está el SDK de Dart — sin respaldo (NGA-4)"});
  EXPECT_EQ(t->datos.extensiones_fuente, (std::vector<std::string>{"rs", "dart"}));
  // Rust reader entries first (none of these parse as Rust), then the grammar's.
  std::vector<std::string> despues;
  for (const auto& f : t->datos.formas_despues)
    for (const auto& u : f.formas) despues.push_back(f.archivo + "::" + u.nombre);
  EXPECT_EQ(despues, (std::vector<std::string>{"lib/a.dart::A", "lib/b.dart::B"})) << fmt::format("{}", despues);
  EXPECT_TRUE(t->datos.agujeros.empty());
}

// Missing-token spots alone do not count: the server is not asked, so even
// without an SDK nothing is reported.
TEST(Dart, SoloTokensFaltantesNoPidenElAnalizador) {
  const std::string despues = "class A {}\nvoid f() { return 1 }\n";
  const auto rotos = kerlo_lengua::dart::Dart().roto_en(despues).value();
  ASSERT_FALSE(rotos.empty());
  for (const auto& r : rotos) ASSERT_TRUE(r.falta) << r.tipo_de_nodo;
  RepoTemporal repo;
  const fs::path bin = dir_con_solo_git(repo);
  ASSERT_FALSE(bin.empty());
  repo.escribir("pubspec.yaml", "name: app\n");
  repo.escribir("lib/a.dart", "class A {}\n");
  repo.commit("primero");
  repo.escribir("lib/a.dart", despues);
  const std::string c = repo.commit("falta un punto y coma");
  git::GitCliente git{repo.raiz_texto()};
  std::expected<TandaExt, std::string> t;
  auto avisos = avisos_de([&] { t = extraer_tanda_con_path(git, c, bin); });
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_TRUE(avisos.empty()) << fmt::format("{}", avisos);
}

// A src-layout package whose modules reach each other by relative imports
// (one and two dots), whose __init__ re-exports a function to the tests, and
// which holds a "json" subpackage beside a tool that uses the standard json.
TEST(PythonImports, RelativosReexportadosYJsonDeLaBiblioteca) {
  RepoTemporal repo;
  repo.escribir("pyproject.toml", "[project]\nname = \"pkg\"\n");
  repo.escribir("src/pkg/__init__.py", "from .helpers import enviar\nfrom .sub import crear\n");
  repo.escribir("src/pkg/helpers.py", "def enviar(x):\n    return x\n\n\ndef otra():\n    pass\n");
  repo.escribir("src/pkg/app.py", "from .helpers import enviar\nfrom .json import dumps\n\n\ndef correr():\n"
                                  "    return enviar(dumps(1))\n");
  repo.escribir("src/pkg/sub/__init__.py", "from .modelo import crear\n");
  repo.escribir("src/pkg/sub/modelo.py", "def crear():\n    return 1\n\n\ndef borrar():\n    pass\n");
  repo.escribir("src/pkg/sub/vista.py", "from ..helpers import enviar\n\n\ndef ver():\n    return enviar(2)\n");
  repo.escribir("src/pkg/json/__init__.py", "def dumps(obj):\n    return str(obj)\n\n\ndef loads(s):\n    return s\n");
  repo.escribir("tools/volcar.py", "import json\n\nprint(json.dumps({}))\n");
  repo.escribir("tests/test_app.py", "from pkg import crear, enviar\n\n\ndef test_envia():\n"
                                     "    assert enviar(crear()) == 1\n");
  repo.commit("primero");
  repo.escribir("src/pkg/helpers.py", "def otra():\n    pass\n");
  repo.escribir("src/pkg/json/__init__.py", "def loads(s):\n    return s\n");
  repo.escribir("src/pkg/sub/modelo.py", "def borrar():\n    pass\n");
  const std::string c = repo.commit("quita enviar, dumps y crear");
  git::GitCliente git{repo.raiz_texto()};

  auto t = extraer_tanda(git, c);
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(t->datos.imports_por_archivo.at("src/pkg/app.py"), (std::set<std::string>{"src.pkg.helpers", "src.pkg.json"}));
  EXPECT_EQ(t->datos.imports_por_archivo.at("src/pkg/sub/vista.py"), std::set<std::string>{"src.pkg.helpers"});
  EXPECT_EQ(t->datos.importado_como.at("src/pkg/json/__init__.py"),
            (std::set<std::string>{"pkg.json", "src", "src.pkg", "src.pkg.json"}));
  // The re-export lends the package's own names to helpers.py.
  EXPECT_EQ(t->datos.importado_como.at("src/pkg/helpers.py"),
            (std::set<std::string>{"pkg", "pkg.helpers", "src", "src.pkg", "src.pkg.helpers"}));

  auto r = veredicto::veredicto_de_tanda(git, c);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(unidades(r->first),
            (std::vector<std::string>{
                // The __init__ files that re-export a removed function fail to
                // import without it.
                "DT-2a src/pkg/helpers.py::enviar [src/pkg/__init__.py,src/pkg/app.py,src/pkg/sub/vista.py,tests/test_app.py]",
                "DT-2a src/pkg/json/__init__.py::dumps [src/pkg/app.py]",
                // Re-exported through sub/__init__.py and then the package's __init__.py.
                "DT-2a src/pkg/sub/modelo.py::crear [src/pkg/__init__.py,src/pkg/sub/__init__.py,tests/test_app.py]"}));
}

// A Dart package whose public library re-exports, through a second barrel,
// the file that changes; the test imports only the public library.
TEST(DartImports, BarrilFirmasYParametros) {
  RepoTemporal repo;
  const fs::path bin = dir_con_solo_git(repo);
  ASSERT_FALSE(bin.empty());
  repo.escribir("pubspec.yaml", "name: parser\n");
  repo.escribir("lib/parser.dart", "library parser;\n\nexport 'src/todo.dart';\n");
  repo.escribir("lib/src/todo.dart", "export 'fecha.dart' show formatear, suma, resta;\n");
  repo.escribir("lib/src/fecha.dart",
                "String formatear(int a) => '$a';\n\nint suma(int a, int b) => a + b;\n\n"
                "int resta(int a, {int b = 0}) => a - b;\n");
  repo.escribir("test/fecha_test.dart",
                "import 'package:parser/parser.dart';\n\nvoid main() {\n  print(formatear(1));\n  print(suma(1, 2));\n"
                "  print(resta(3, b: 1));\n}\n");
  repo.commit("primero");
  repo.escribir("lib/src/fecha.dart",
                "int suma(int a, int b, int c) => a + b + c;\n\nint resta(int a, int b) => a - b;\n");
  const std::string c = repo.commit("quita formatear, suma pide c, b de resta posicional");
  git::GitCliente git{repo.raiz_texto()};

  const std::string path_viejo = std::getenv("PATH");
  ::setenv("PATH", bin.c_str(), 1);
  auto t = extraer_tanda(git, c);
  auto r = veredicto::veredicto_de_tanda(git, c);
  ::setenv("PATH", path_viejo.c_str(), 1);
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_TRUE(t->datos.claves_aditivas.empty());
  EXPECT_TRUE(t->datos.importado_como.at("lib/src/fecha.dart").contains("package:parser/parser.dart"));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(unidades(r->first), (std::vector<std::string>{"DT-2a lib/src/fecha.dart::formatear [test/fecha_test.dart]",
                                                          "DT-2b lib/src/fecha.dart::resta [test/fecha_test.dart]",
                                                          "DT-2b lib/src/fecha.dart::suma [test/fecha_test.dart]"}));
}

// The early look at the changed files (where a verdict starts reading its
// cone) comes before the one at the forms, which sees the forms of the
// finished extraction, the changed files and the Rust texts; the extraction
// is otherwise that of a call without them.
TEST(ExtraerTanda, LasFormasQueSeAvisanSonLasFinales) {
  RepoTemporal repo;
  repo.escribir("pyproject.toml", "[project]\nname = \"pkg\"\n");
  repo.escribir("Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\n");
  repo.escribir("src/lib.rs", "pub fn enviar(x: u8) -> u8 {\n    x\n}\nmod m;\n");
  repo.escribir("src/m.rs", "fn f(v: u8) {\n    crate::enviar(v);\n}\n");
  repo.escribir("pkg/helpers.py", "def enviar(x):\n    return x\n\n\ndef otra():\n    pass\n");
  repo.escribir("pkg/app.py", "from .helpers import enviar\n\n\ndef correr():\n    return enviar(1)\n");
  repo.commit("primero");
  repo.escribir("src/lib.rs", "pub fn enviar(x: u16) -> u16 {\n    x\n}\nmod m;\n");
  repo.escribir("pkg/helpers.py", "def otra():\n    pass\n");
  const std::string c = repo.commit("cambia enviar en los dos");
  git::GitCliente git{repo.raiz_texto()};

  const auto sin = extraer_tanda(git, c);
  ASSERT_TRUE(sin.has_value()) << sin.error();
  int llamadas = 0;
  TandaExt vista;
  std::vector<std::string> archivos;
  git::LectorObjetos lector(git);
  // The changed files are told first, once, before any form is read.
  std::vector<std::string> avisos;
  std::vector<std::string> cambiados;
  auto con = extraer_tanda_con_lector(
      git, c, lector,
      [&](TandaExt& t, std::span<const std::string> a) {
        ++llamadas;
        avisos.emplace_back("formas");
        vista.datos.formas_antes = t.datos.formas_antes;
        vista.datos.formas_despues = t.datos.formas_despues;
        vista.leidos_rust = std::move(t.leidos_rust);
        archivos.assign(a.begin(), a.end());
      },
      [&](std::span<const std::string> a) {
        avisos.emplace_back("archivos");
        cambiados.assign(a.begin(), a.end());
      });
  ASSERT_TRUE(con.has_value()) << con.error();
  ASSERT_TRUE(lector.cerrar().has_value());
  EXPECT_EQ(avisos, (std::vector<std::string>{"archivos", "formas"}));
  EXPECT_EQ(cambiados, sin->datos.evento.archivos);
  EXPECT_EQ(llamadas, 1);
  EXPECT_EQ(vista.datos.formas_antes, sin->datos.formas_antes);
  EXPECT_EQ(vista.datos.formas_despues, sin->datos.formas_despues);
  EXPECT_EQ(archivos, sin->datos.evento.archivos);
  EXPECT_EQ(vista.leidos_rust, sin->leidos_rust);
  EXPECT_FALSE(sin->leidos_rust.empty());
  EXPECT_EQ(con->datos.formas_despues.size(), 2u);  // a Rust file and a Python one
  con->leidos_rust = std::move(vista.leidos_rust);
  EXPECT_EQ(*con, *sin);
}
