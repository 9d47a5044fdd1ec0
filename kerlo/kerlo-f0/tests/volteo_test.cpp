// Toolchain checks against the stand-in dart and ruff of tests/falsos/.
#include "kerlo_f0/extraer/volteo.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "apoyo/base_privada.hpp"
#include "apoyo/dir_temporal.hpp"
#include "apoyo/repo_temporal.hpp"

namespace fs = std::filesystem;
using namespace kerlo_f0::extraer::toolchain;
using pruebas::BasePrivada;
using pruebas::CambioPath;
using pruebas::DirTemporal;
using pruebas::escribir_archivo;
using pruebas::RepoTemporal;

namespace {

const fs::path FALSOS = fs::path(KERLO_TEST_BIN) / "falsos";

// A PATH directory holding links to the chosen programs.
struct Programas {
  DirTemporal bin{"kerlo-bin"};
  explicit Programas(const std::vector<const char*>& nombres) {
    for (const char* n : nombres) {
      const fs::path destino = std::string(n) == "git" ? *buscar_programa("git") : FALSOS / n;
      fs::create_symlink(destino, bin.dir / n);
    }
  }
  std::string dir() const { return bin.dir.string(); }
};

const std::string LINEA_DART = "toolchain: dart analyze — un error suyo ES una ruptura";
const std::string LINEA_PYTHON =
    "toolchain: ruff check --select F — sus hallazgos son SOSPECHA, no ruptura (Python no tiene oráculo)";
const std::string LINEA_CARGO = "toolchain: cargo — DT-2c tiene su camino propio (`kerlo-f0 dt2c`)";
const std::string LINEA_NINGUNO = "toolchain: ninguno disponible — DT-2c no corre (es opcional)";

}  // namespace

TEST(Toolchain, DetectarYLinea) {
  struct Caso {
    const char* que;
    std::vector<const char*> marcas;
    std::vector<const char*> programas;
    std::optional<Herramienta> herramienta;
    std::string linea;
  };
  const std::vector<Caso> casos = {
      {"pubspec con dart", {"pubspec.yaml"}, {"dart"}, Herramienta::Dart, LINEA_DART},
      {"pubspec y pyproject sin dart: Python no se prueba", {"pubspec.yaml", "pyproject.toml"}, {"ruff"},
       std::nullopt, LINEA_NINGUNO},
      {"pubspec y pyproject con ambos", {"pubspec.yaml", "pyproject.toml"}, {"dart", "ruff"}, Herramienta::Dart,
       LINEA_DART},
      {"solo setup.py con ruff", {"setup.py"}, {"ruff"}, Herramienta::Python, LINEA_PYTHON},
      {"pyproject con ruff", {"pyproject.toml"}, {"ruff", "dart"}, Herramienta::Python, LINEA_PYTHON},
      {"pyproject sin ruff", {"pyproject.toml"}, {"dart"}, std::nullopt, LINEA_NINGUNO},
      {"pubspec sin dart pero con Cargo.toml", {"pubspec.yaml", "Cargo.toml"}, {"ruff"}, std::nullopt,
       LINEA_CARGO},
      {"solo Cargo.toml", {"Cargo.toml"}, {"dart", "ruff"}, std::nullopt, LINEA_CARGO},
      {"nada", {}, {"dart", "ruff"}, std::nullopt, LINEA_NINGUNO},
      {"requirements.txt no es marca", {"requirements.txt"}, {"ruff"}, std::nullopt, LINEA_NINGUNO},
  };
  for (const auto& c : casos) {
    DirTemporal raiz("kerlo-raiz");
    for (const char* m : c.marcas) escribir_archivo(raiz.dir / m, "");
    Programas p(c.programas);
    CambioPath path({p.dir()});
    EXPECT_EQ(detectar(raiz.dir), c.herramienta) << c.que;
    EXPECT_EQ(linea(raiz.dir), c.linea) << c.que;
  }
}

TEST(Toolchain, ConcisoDeRuff) {
  const fs::path raiz = "/r/arbol";
  const std::string salida =
      "/r/arbol/pkg/a.py:1:8: F401 [*] `os` imported but unused\n"
      "pkg/b.py:3:1: F821 Undefined name `x`\r\n"
      "pkg/b.py:4:1: F821 Undefined name `y`\n"
      "/otro/c.py:2:1: F811 Redefinition\n"
      "setup:1:1: F401 sin punto antes de ':'\n"
      "  :1:1: vacío antes de ':'\n"
      "nota.txt: see 3: no es fila\n"
      "pkg/d.py:x:1: fila no numérica\n"
      "pkg/e.py:12 sin ':' tras la fila\n"
      "Found 3 errors.\n"
      "[*] 1 fixable with the `--fix` option.\n"
      "\n";
  EXPECT_EQ(rotas_de_conciso(salida, raiz),
            (std::vector<std::string>{"/otro/c.py", "pkg/a.py", "pkg/b.py"}));
  EXPECT_EQ(rotas_de_conciso("", raiz), std::vector<std::string>{});
}

TEST(Toolchain, MaquinaDeDart) {
  const fs::path raiz = "/r/arbol";
  const std::string salida =
      "ERROR|COMPILE_TIME_ERROR|UNDEFINED_IDENTIFIER|/r/arbol/lib/a.dart|3|5|1|Undefined name 'x'.\n"
      "ERROR|SYNTACTIC_ERROR|EXPECTED_TOKEN|/r/arbol/lib/a.dart|4|1|1|Expected ';'.\r\n"
      "WARNING|STATIC_WARNING|DEAD_CODE|/r/arbol/lib/b.dart|1|1|1|Dead code.\n"
      "INFO|HINT|UNUSED_IMPORT|/r/arbol/lib/c.dart|1|1|1|Unused import.\n"
      "error|X|Y|/r/arbol/lib/d.dart|1|1|1|minúsculas no\n"
      "ERROR|SOLO|TRES\n"
      "ERROR|X|Y|bin/main.dart\n"
      "Analyzing arbol...\n";
  EXPECT_EQ(rotas_de_maquina(salida, raiz), (std::vector<std::string>{"bin/main.dart", "lib/a.dart"}));
}

TEST(Toolchain, Relativa) {
  struct Caso {
    std::string p, esperado;
  };
  const Caso casos[] = {
      {"/r/arbol/a.py", "a.py"},   {"/r/arbol//x/a.py", "x/a.py"}, {"/r/arbol", ""},
      {"/otro/a.py", "/otro/a.py"}, {" /r/arbol/a.py", " /r/arbol/a.py"}, {"a.py", "a.py"},
  };
  for (const auto& c : casos) EXPECT_EQ(relativa(c.p, "/r/arbol"), c.esperado) << c.p;
}

TEST(Toolchain, LineaDelVolteo) {
  struct Caso {
    Volteo v;
    std::string linea;
  };
  const Caso casos[] = {
      {{{"lib/b.dart"}, 1, 2, Herramienta::Dart},
       "dart analyze: 1 rotas antes → 2 después — ROMPIÓ · nuevas: lib/b.dart"},
      {{{"b.py"}, 1, 2, Herramienta::Python},
       "ruff check --select F: 1 rotas antes → 2 después — sospecha (no es ruptura: el toolchain de Python no "
       "es oráculo) · nuevas: b.py"},
      {{{"d.py", "e.py"}, 3, 3, Herramienta::Python},
       "ruff check --select F: 3 rotas antes → 3 después — no rompió · nuevas: d.py, e.py"},
      {{{}, 2, 0, Herramienta::Dart}, "dart analyze: 2 rotas antes → 0 después — no rompió"},
  };
  for (const auto& c : casos) EXPECT_EQ(c.v.linea(), c.linea);
}

namespace {

// A repository whose commits carry the stand-ins' answers.
struct RepoConChequeo {
  RepoTemporal repo;
  Programas programas{{"git", "dart", "ruff"}};
  CambioPath path{{programas.dir()}};
  BasePrivada base;

  std::string commit(const std::string& nombre, const std::string& salida, const std::string& estado,
                     const std::string& errores = "") {
    repo.escribir(nombre + "-salida.txt", salida);
    repo.escribir(nombre + "-estado", estado);
    repo.escribir(nombre + "-errores.txt", errores);
    return repo.commit(nombre);
  }
};

std::string maquina(const std::vector<std::string>& archivos) {
  std::string s;
  for (const auto& a : archivos) s += "ERROR|COMPILE_TIME_ERROR|X|{dir}/" + a + "|1|1|1|mal\n";
  return s;
}

std::string conciso(const std::vector<std::string>& archivos) {
  std::string s;
  for (const auto& a : archivos) s += "{dir}/" + a + ":1:1: F821 Undefined name `x`\n";
  return s + fmt::format("Found {} errors.\n", archivos.size());
}

}  // namespace

TEST(Volteo, DartDeUnaADos) {
  RepoConChequeo r;
  r.repo.escribir("pubspec.yaml", "name: x\n");
  r.commit("dart", maquina({"lib/a.dart"}), "3");
  const auto c1 = r.commit("dart", maquina({"lib/a.dart", "lib/b.dart"}), "3");
  auto v = volteo(r.repo.raiz(), c1, r.base.dir);
  ASSERT_TRUE(v.has_value()) << v.error();
  ASSERT_TRUE(v->has_value());
  EXPECT_EQ(**v, (Volteo{{"lib/b.dart"}, 1, 2, Herramienta::Dart}));
  EXPECT_EQ((*v)->linea(), "dart analyze: 1 rotas antes → 2 después — ROMPIÓ · nuevas: lib/b.dart");
  EXPECT_FALSE(fs::exists(r.base.dir / "kerlo-f0-toolchain"));
}

TEST(Volteo, PythonDeUnaADosYTresATresConUnaNueva) {
  RepoConChequeo r;
  r.repo.escribir("pyproject.toml", "[project]\n");
  r.commit("ruff", conciso({"a.py"}), "1");
  const auto c1 = r.commit("ruff", conciso({"a.py", "b.py"}), "1");
  const auto c2 = r.commit("ruff", conciso({"a.py", "c.py", "d.py"}), "1");
  auto v = volteo(r.repo.raiz(), c1, r.base.dir);
  ASSERT_TRUE(v.has_value()) << v.error();
  EXPECT_EQ(v->value(), (Volteo{{"b.py"}, 1, 2, Herramienta::Python}));
  EXPECT_EQ((*v)->linea(),
            "ruff check --select F: 1 rotas antes → 2 después — sospecha (no es ruptura: el toolchain de Python "
            "no es oráculo) · nuevas: b.py");
  v = volteo(r.repo.raiz(), c2, r.base.dir);
  ASSERT_TRUE(v.has_value()) << v.error();
  EXPECT_EQ(v->value(), (Volteo{{"c.py", "d.py"}, 2, 3, Herramienta::Python}));
  const auto c3 = r.commit("ruff", conciso({"a.py", "c.py", "e.py"}), "1");
  v = volteo(r.repo.raiz(), c3, r.base.dir);
  ASSERT_TRUE(v.has_value()) << v.error();
  EXPECT_EQ((*v)->linea(), "ruff check --select F: 3 rotas antes → 3 después — no rompió · nuevas: e.py");
}

TEST(Volteo, FallosDelChequeador) {
  struct Caso {
    const char* que;
    const char* marca;
    const char* nombre;
    std::string estado, errores, error;
  };
  const Caso casos[] = {
      {"ruff con estado 2", "pyproject.toml", "ruff", "2", "ruff failed\n  Cause: Failed to parse pyproject.toml\n",
       "ruff check --select F: ruff failed\n  Cause: Failed to parse pyproject.toml"},
      {"ruff muerto por una señal", "pyproject.toml", "ruff", "señal", "", "ruff check --select F: señal 9"},
      {"dart por encima de 3", "pubspec.yaml", "dart", "64", "Could not find an option named \"x\".\n",
       "dart analyze: Could not find an option named \"x\"."},
  };
  for (const auto& c : casos) {
    RepoConChequeo r;
    r.repo.escribir(c.marca, "");
    r.commit(c.nombre, "", "0");
    const auto c1 = r.commit(c.nombre, "", c.estado, c.errores);
    auto v = volteo(r.repo.raiz(), c1, r.base.dir);
    ASSERT_FALSE(v.has_value()) << c.que;
    EXPECT_EQ(v.error(), c.error) << c.que;
  }
}

TEST(Volteo, CommitRaizYRevisionesRaras) {
  RepoConChequeo r;
  r.repo.escribir("pubspec.yaml", "name: x\n");
  const auto c0 = r.commit("dart", "", "0");
  auto v = volteo(r.repo.raiz(), c0, r.base.dir);
  ASSERT_FALSE(v.has_value());
  EXPECT_EQ(v.error(), "git rev-parse " + c0 + "^: fatal: Needed a single revision");
  EXPECT_EQ(resolver(r.repo.raiz(), "--all").error(), "git rev-parse --all: fatal: Needed a single revision");
  EXPECT_EQ(resolver(r.repo.raiz(), "HEAD").value(), c0);
}

TEST(Volteo, SinChequeadorNoHaceArbol) {
  RepoConChequeo r;
  r.repo.escribir("Cargo.toml", "[workspace]\n");
  const auto c0 = r.repo.commit("uno");
  const auto c1 = r.repo.commit("dos");
  auto v = volteo(r.repo.raiz(), c1, r.base.dir);
  ASSERT_TRUE(v.has_value()) << v.error();
  EXPECT_EQ(*v, std::nullopt);
  EXPECT_TRUE(fs::is_empty(r.base.dir));
  (void)c0;
}

TEST(Volteo, DartFaltante) {
  RepoTemporal repo;
  Programas p{{"git"}};
  CambioPath path({p.dir()});
  EXPECT_EQ(rotas(Herramienta::Dart, repo.raiz()).error(), "dart analyze: No such file or directory");
}
