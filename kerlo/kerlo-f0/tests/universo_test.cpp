#include "kerlo_f0/extraer/universo.hpp"

#include "apoyo/dir_temporal.hpp"
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <expected>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "extraer/universo_interno.hpp"
#include "kerlo_f0/extraer/toolchain.hpp"
#include "kerlo_f0/proceso.hpp"
#include "kerlo_f0/vocabulario.hpp"

namespace fs = std::filesystem;
namespace u = kerlo_f0::extraer::universo;
using Lista = std::vector<std::string>;
using Conjunto = std::set<std::string>;

namespace kerlo_f0::extraer::universo::interno {
void PrintTo(const RutaDeDependencia& r, std::ostream* os) { *os << (r.heredada ? "heredada " : "") << r.ruta; }
}  // namespace kerlo_f0::extraer::universo::interno

namespace {

// The shared temporary directory, by its canonical path (the universe
// canonicalises the root it is given).
struct DirTemporal : pruebas::DirTemporal {
  fs::path ruta;
  DirTemporal() : pruebas::DirTemporal("universo"), ruta(fs::canonical(dir)) {}
};

// The crate that dir_del_crate gives one file under one root.
struct CasoCrate {
  const fs::path* raiz;
  const char* archivo;
  std::optional<std::string> crate;
};

void comprobar_crates(const std::vector<CasoCrate>& casos) {
  for (const auto& c : casos) {
    EXPECT_EQ(u::dir_del_crate(*c.raiz, c.archivo), c.crate) << *c.raiz << " " << c.archivo;
  }
}

}  // namespace

TEST(Universo, RutasDeDependenciasComoLasLeeCargo) {
  using Ruta = u::interno::RutaDeDependencia;
  using Rutas = std::vector<Ruta>;
  const u::interno::DependenciasHeredables heredables = {
      {"a", "crates/a"}, {"alias", "crates/c"}, {"remota", std::nullopt}};
  struct Caso {
    const char* que;
    const char* manifiesto;
    Rutas rutas;
  };
  const std::vector<Caso> casos = {
      {"tabla en línea con otras claves antes", "[dependencies]\nx = { version = \"1\", path = \"../x\" }\n",
       {{"../x"}}},
      {"espacios opcionales", "[dependencies]\ny={path=\"../y\"}\nz = { path   =   \"../z\" }\n", {{"../y"}, {"../z"}}},
      {"comillas simples también", "[dependencies]\nx = { path = '../x' }\n", {{"../x"}}},
      {"un comentario no cuenta", "[dependencies]\nx = { path = \"../nuevo\" } # path = \"../viejo\"\n",
       {{"../nuevo"}}},
      {"comentada no cuenta", "[dependencies]\n# a = { path = \"../a\" }\n", {}},
      {"otra clave que acaba en path no", "[dependencies]\nx = { xpath = \"../p\" }\n", {}},
      {"en orden de escritura, de todas las tablas",
       "[dependencies]\nz = { path = \"../z\" }\n[dev-dependencies]\nb = { path = \"../b\" }\n"
       "[build-dependencies]\ny = { path = \"../y\" }\n[target.'cfg(unix)'.dependencies]\nb = { path = \"../b\" }\n"
       "[target.x86_64-pc-windows-msvc.dev-dependencies]\nw = { path = \"../w\" }\n",
       {{"../z"}, {"../b"}, {"../y"}, {"../b"}, {"../w"}}},
      {"tabla propia y claves con punto",
       "[dependencies.x]\nversion = \"1\"\npath = \"../x\"\n\n[dev-dependencies]\ny.path = \"../y\"\n", {{"../x"}, {"../y"}}},
      {"registro y git no son rutas", "[dependencies]\nr = \"1\"\ng = { git = \"https://example.com/g\" }\n", {}},
      {"workspace, patch, replace, profile, lib y bin no son dependencias",
       "[workspace.dependencies]\nq = { path = \"w\" }\n[patch.crates-io]\nb = { path = \"p\" }\n"
       "[profile.release]\nc = { path = \"r\" }\n[lib]\npath = \"src/l.rs\"\n[[bin]]\nname = \"b\"\npath = \"src/b.rs\"\n",
       {}},
      {"fuera de las tablas no cuenta", "a = { path = \"x\" }\r\n", {}},
      {"heredada en cada forma",
       "[dependencies]\na.workspace = true\n[dev-dependencies]\nalias = { workspace = true, features = [\"f\"] }\n"
       "[build-dependencies.a]\nworkspace = true\n[target.'cfg(unix)'.dependencies]\na = { workspace = true }\n",
       {{"crates/a", true}, {"crates/c", true}, {"crates/a", true}, {"crates/a", true}}},
      {"heredada sin ruta en el workspace", "[dependencies]\nremota.workspace = true\nx = { path = \"../x\" }\n",
       {{"../x"}}},
      {"una ruta junto a workspace = true no cuenta", "[dependencies]\na = { workspace = true, path = \"../otra\" }\n",
       {{"crates/a", true}}},
      // Manifests cargo refuses declare nothing, not even their good lines.
      {"no es TOML", "[dependencies]\nx = { path = \"../a\" } path = \"sin-cierre\n", {}},
      {"cabecera con texto detrás", "[dependencies] path = \"../h\"\n", {}},
      {"heredada que el workspace no tiene", "[dependencies]\nx = { path = \"../x\" }\nfalta.workspace = true\n", {}},
      {"workspace = false", "[dependencies]\nx = { path = \"../x\" }\na = { workspace = false }\n", {}},
      {"workspace que no es booleano", "[dependencies]\nx = { path = \"../x\" }\na = { workspace = \"si\" }\n", {}},
      {"ruta que no es texto", "[dependencies]\nx = { path = \"../x\" }\ny = { path = 3 }\n", {}},
      {"dependencia que no es texto ni tabla", "[dependencies]\nx = { path = \"../x\" }\ny = 5\n", {}},
      {"tabla de dependencias que no es tabla", "dependencies = 1\n[dev-dependencies]\nx = { path = \"../x\" }\n", {}},
      {"target que no es tabla", "target = 1\n[dependencies]\nx = { path = \"../x\" }\n", {}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(u::interno::rutas_de_dependencias(c.manifiesto, &heredables), c.rutas) << c.que;
  }
  // Without a workspace root nothing can be inherited.
  EXPECT_EQ(u::interno::rutas_de_dependencias("[dependencies]\nx = { path = \"../x\" }\na.workspace = true\n", nullptr),
            Rutas{});
  EXPECT_EQ(u::interno::rutas_de_dependencias("[dependencies]\nx = { path = \"../x\" }\n", nullptr), Rutas{{"../x"}});
}

TEST(Universo, DependenciasDelWorkspace) {
  using H = u::interno::DependenciasHeredables;
  struct Caso {
    const char* que;
    const char* manifiesto;
    std::optional<H> heredables;
  };
  const std::vector<Caso> casos = {
      {"cada forma de entrada",
       "[workspace]\nmembers = [\"crates/*\"]\n\n[workspace.dependencies]\na = { path = \"crates/a\", version = \"0.1\" }\n"
       "r = \"1\"\nalias = { path = \"crates/c\", package = \"c\" }\n[workspace.dependencies.t]\npath = 'crates/t'\n",
       H{{"a", "crates/a"}, {"alias", "crates/c"}, {"r", std::nullopt}, {"t", "crates/t"}}},
      {"workspace sin dependencias", "[workspace]\nmembers = []\n", H{}},
      {"un paquete sin workspace", "[package]\nname = \"p\"\n[dependencies]\na = { path = \"a\" }\n", std::nullopt},
      {"no es TOML", "[workspace\n", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(u::interno::dependencias_del_workspace(c.manifiesto), c.heredables) << c.que;
}

namespace {

// "a.a.a…" of `partes` parts.
std::string clave_con_puntos(std::size_t partes) {
  std::string s = "a";
  for (std::size_t i = 1; i < partes; ++i) s += ".a";
  return s;
}

}  // namespace

TEST(Universo, HonduraDeUnTextoToml) {
  struct Caso {
    const char* que;
    std::string texto;
    std::size_t hondura;
  };
  const std::vector<Caso> casos = {
      {"vacío", "", 0},
      {"una clave", "a = 1\n", 1},
      {"clave con puntos", "a.b.c = 1\n", 3},
      {"bajo una cabecera", "[a.b]\nc = 1\n", 3},
      {"arreglo de tablas", "[[a.b]]\nc.d = 1\n", 5},
      // The parser builds 5 levels here: the array "a" adds one under "a.b".
      {"cabecera a través de un arreglo de tablas", "[[a]]\n[[a.b]]\nc = 1\n", 4},
      {"partes entre comillas y espacios", "[ a . \"b.c\" . 'd' ]\n", 3},
      {"los puntos de un valor no cuentan", "x = [1.5, 2.5, 1979-05-27T07:32:00.999Z, \"a.b.c\"]\n", 2},
      {"arreglos anidados", "x = [[1], [[2]]]\n", 4},
      {"tablas en línea y arreglos", "x = { a.b = { c = [ {d = 1} ] } }\n", 6},
      {"cadena y comentario", "x = \"[a.a.a.a]\" # {b.b.b.b}\n", 1},
      {"cadena literal de varias líneas", "x = '''\n[a.a.a.a]\n'''\n", 1},
      {"comilla escapada en una cadena de varias líneas", R"(x = """
\"""[a.a.a]
"""
)",
       1},
      {"arreglo sobre varias líneas con comentarios", "a = [\n  1, # ]]]\n  [2],\n]\nb.c = 1\n", 3},
      {"una cabecera no lleva la hondura de la anterior", "[a.a.a.a]\n[b]\nc = 1\n", 4},
      {"50.000 partes", clave_con_puntos(50000) + " = 1\n", 50000},
      {"cabecera de 50.000 partes", "[" + clave_con_puntos(50000) + "]\n", 50000},
      {"50.000 arreglos", "x = " + std::string(50000, '[') + std::string(50000, ']') + "\n", 50000},
  };
  for (const auto& c : casos) EXPECT_EQ(u::interno::hondura_toml(c.texto), c.hondura) << c.que;
}

// A manifest nested deeper than the parser is given declares nothing,
// whatever it holds, and is named; one at the bound is read.
TEST(Universo, UnManifiestoHondoNoDeclaraNadaYSeNombra) {
  using SinLeer = std::map<std::string, std::string>;
  const std::size_t tope = u::interno::HONDURA_MAXIMA;
  const std::string con_a = "[package]\nname = \"c\"\n[dependencies]\na = { path = \"../a\" }\n";
  std::string en_linea = "x = ";
  for (int i = 0; i < 50000; ++i) en_linea += "{a=";
  en_linea += "1" + std::string(50000, '}') + "\n";
  struct Caso {
    const char* que;
    std::string cola;  // after c's dependencies
    bool leido;
  };
  const std::vector<Caso> casos = {
      {"en el tope", "[package.metadata]\n" + clave_con_puntos(tope - 2) + " = 1\n", true},
      {"uno más", "[package.metadata]\n" + clave_con_puntos(tope - 1) + " = 1\n", false},
      {"cabecera", "[" + clave_con_puntos(50000) + "]\n", false},
      {"clave en una tabla en línea", "[package.metadata]\nx = { " + clave_con_puntos(50000) + " = 1 }\n", false},
      {"arreglos", "[package.metadata]\nx = " + std::string(50000, '[') + std::string(50000, ']') + "\n", false},
      {"tablas en línea", "[package.metadata]\n" + en_linea, false},
  };
  for (const auto& c : casos) {
    DirTemporal raiz;
    raiz.escribir("Cargo.toml", "[workspace]\nmembers = [\"a\", \"c\"]\n");
    raiz.escribir("a/Cargo.toml", "[package]\nname = \"a\"\n");
    raiz.escribir("c/Cargo.toml", con_a + c.cola);
    EXPECT_EQ(u::adyacencia(raiz.ruta), (c.leido ? u::Adyacencia{{"a", {"c"}}} : u::Adyacencia{})) << c.que;
    const SinLeer sin_leer = {{"c/Cargo.toml", kerlo_f0::motivo_de_manifiesto_hondo()}};
    EXPECT_EQ(u::manifiestos_sin_leer(raiz.ruta), c.leido ? SinLeer{} : sin_leer) << c.que;
    EXPECT_EQ(u::interno::rutas_de_dependencias(con_a + c.cola, nullptr).size(), c.leido ? 1u : 0u) << c.que;
  }
  // The root manifest's other readers are bounded too.
  DirTemporal raiz;
  const std::string hondo = "[package]\nname = \"r\"\n[workspace]\nmembers = [\"a\"]\n" + clave_con_puntos(50000) +
                            " = 1\n[workspace.dependencies]\na = { path = \"a\" }\n";
  raiz.escribir("Cargo.toml", hondo);
  raiz.escribir("a/Cargo.toml", "[package]\nname = \"a\"\n");
  EXPECT_EQ(u::lista_del_workspace(hondo, "members"), Lista{});
  EXPECT_EQ(u::interno::dependencias_del_workspace(hondo), std::nullopt);
  EXPECT_EQ(u::miembros_del_workspace(raiz.ruta), Conjunto{});
  EXPECT_EQ(u::dir_del_crate(raiz.ruta, "src/lib.rs"), std::nullopt);
  EXPECT_EQ(u::manifiestos_sin_leer(raiz.ruta), (SinLeer{{"Cargo.toml", kerlo_f0::motivo_de_manifiesto_hondo()}}));
}

TEST(Universo, NormalizacionLexica) {
  struct Caso {
    const char* entrada;
    const char* salida;
  };
  const std::vector<Caso> casos = {
      {"/r/b/../a", "/r/a"},     {"/r/./b/./c", "/r/b/c"}, {"../../x", "../../x"},
      {"a/../../x", "../x"},     {"/..", "/"},             {"/r/nada/./sub/../z", "/r/nada/z"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(u::interno::normalizar_lexico(c.entrada).string(), c.salida) << c.entrada;
  }
}

TEST(Universo, AdyacenciaDeUnWorkspaceTemporal) {
  DirTemporal raiz;
  DirTemporal afuera;  // a crate outside the root
  afuera.escribir("otro/Cargo.toml", "[package]\nname = \"otro\"\n");
  raiz.escribir("Cargo.toml",
                "[workspace]\nmembers = [\"a\", \"b\", \"c\", \"d\"]\n\n"
                "[workspace.dependencies]\ncompartido = { path = \"a\" }\n");
  raiz.escribir("a/Cargo.toml", "[package]\nname = \"a\"\n");
  raiz.escribir("b/Cargo.toml", "[package]\nname = \"b\"\n[dependencies]\na = { path = \"../a\" }\n");
  raiz.escribir("c/Cargo.toml",
                "[package]\nname = \"c\"\n[dependencies]\na = { version = \"0.1\", path = \"../a\" }\n"
                "[target.'cfg(unix)'.dependencies]\nb = { path = \"../b\" }\n");
  raiz.escribir("d/Cargo.toml", "[dependencies]\no = { path = \"" + (afuera.ruta / "otro").string() +
                                    "\" }\nn = { path = \"../nada/./sub/../z\" }\n");
  // Never read: build output, git metadata, and a link to a crate directory.
  raiz.escribir("target/Cargo.toml", "[dependencies]\na = { path = \"../a\" }\n");
  raiz.escribir(".git/Cargo.toml", "[dependencies]\na = { path = \"../a\" }\n");
  raiz.escribir("e/Cargo.toml", "[dependencies]\na = { path = \"../a\" }\n");
  fs::create_directory_symlink(raiz.ruta / "e", raiz.ruta / "f");
  fs::create_directory_symlink(raiz.ruta, raiz.ruta / "a" / "vuelta");  // a loop, not followed
  fs::remove(raiz.ruta / "e" / "Cargo.toml");
  fs::create_directories(raiz.ruta / "g");
  raiz.escribir("g/Cargo.toml", std::string("[dependencies]\na = { path = \"../a\" }\n\xff\n"));  // not UTF-8

  u::Adyacencia esperada = {
      {"a", {"b", "c"}},
      {"b", {"c"}},
      {(afuera.ruta / "otro").string(), {"d"}},
      {"nada/z", {"d"}},
  };
  EXPECT_EQ(u::adyacencia(raiz.ruta), esperada);

  EXPECT_EQ(u::crates_consumidoras(raiz.ruta, Lista{"a"}), (Lista{"a", "b", "c"}));
  EXPECT_EQ(u::crates_consumidoras(raiz.ruta, Lista{"c"}), (Lista{"c"}));
  EXPECT_EQ(u::crates_consumidoras(raiz.ruta, Lista{"b", "zz"}), (Lista{"b", "c", "zz"}));
  EXPECT_EQ(u::crates_consumidoras(raiz.ruta, Lista{}), Lista{});

  std::map<std::string, Conjunto> por_semilla = {{"a", {"a", "b", "c"}}, {"c", {"c"}}};
  EXPECT_EQ(u::consumidores_por_semilla(raiz.ruta, Lista{"c", "a", "c"}), por_semilla);
}

TEST(Universo, AdyacenciaDeDependenciasHeredadas) {
  DirTemporal raiz;
  raiz.escribir("Cargo.toml",
                "[workspace]\nmembers = [\"crates/*\", \"herramientas/h\"]\n\n"
                "[workspace.dependencies]\na = { path = \"crates/a\", version = \"0.1.0\" }\n"
                "alias = { path = \"./crates/c/../c\", package = \"c\" }\nserde = \"1\"\n");
  raiz.escribir("crates/a/Cargo.toml", "[package]\nname = \"a\"\n");
  raiz.escribir("crates/c/Cargo.toml", "[package]\nname = \"c\"\n[dependencies]\na.workspace = true\n");
  raiz.escribir("crates/b/Cargo.toml",
                "[package]\nname = \"b\"\n[dependencies]\nalias = { workspace = true, features = [\"x\"] }\n"
                "serde.workspace = true\n[dev-dependencies.a]\nworkspace = true\n");
  // Refused by cargo (it inherits what the workspace lacks): none of its lines count.
  raiz.escribir("crates/d/Cargo.toml",
                "[package]\nname = \"d\"\n[dependencies]\na = { path = \"../a\" }\nfalta.workspace = true\n");
  // A workspace of its own below the root: its members inherit from it.
  raiz.escribir("herramientas/Cargo.toml",
                "[workspace]\nmembers = [\"h\"]\n[workspace.dependencies]\na = { path = \"../crates/c\" }\n");
  raiz.escribir("herramientas/h/Cargo.toml", "[package]\nname = \"h\"\n[build-dependencies]\na.workspace = true\n");
  // The root package inherits from its own workspace table.
  DirTemporal paquete;
  paquete.escribir("Cargo.toml",
                   "[package]\nname = \"r\"\n[dependencies]\nn = { workspace = true }\n\n"
                   "[workspace]\nmembers = [\"n\"]\n[workspace.dependencies]\nn = { path = \"n\" }\n");
  paquete.escribir("n/Cargo.toml", "[package]\nname = \"n\"\n[dependencies]\nn2.workspace = true\n");

  const u::Adyacencia esperada = {
      {"crates/a", {"crates/b", "crates/c"}},
      {"crates/c", {"crates/b", "herramientas/h"}},
  };
  EXPECT_EQ(u::adyacencia(raiz.ruta), esperada);
  EXPECT_EQ(u::crates_consumidoras(raiz.ruta, Lista{"crates/a"}),
            (Lista{"crates/a", "crates/b", "crates/c", "herramientas/h"}));
  EXPECT_EQ(u::consumidores_por_semilla(raiz.ruta, Lista{"crates/c"}),
            (std::map<std::string, Conjunto>{{"crates/c", {"crates/b", "crates/c", "herramientas/h"}}}));
  EXPECT_EQ(u::adyacencia(paquete.ruta), (u::Adyacencia{{"n", {""}}}));
}

// The path edges cargo itself reads from the workspace, as an adjacency
// with each list sorted; or why cargo could not give them.
std::expected<u::Adyacencia, std::string> adyacencia_de_cargo(const fs::path& raiz) {
  const auto cargo = kerlo_f0::extraer::toolchain::buscar_programa("cargo");
  if (!cargo) return std::unexpected("no hay cargo en PATH");
  kerlo_f0::proceso::Opciones opciones;
  opciones.directorio = raiz;
  opciones.entorno = {{"CARGO_HOME", (raiz / ".cargo-home").string()}, {"CARGO_NET_OFFLINE", "true"}};
  auto r = kerlo_f0::proceso::ejecutar(
      {cargo->string(), "metadata", "--no-deps", "--offline", "--format-version", "1"}, opciones);
  if (!r) return std::unexpected(r.error());
  if (!r->estado.exito()) return std::unexpected(std::string(r->errores.begin(), r->errores.end()));
  u::Adyacencia ady;
  const auto metadatos = nlohmann::json::parse(r->salida.begin(), r->salida.end());
  for (const auto& paquete : metadatos.at("packages")) {
    const std::string consumidor =
        u::interno::clave_relativa(raiz, fs::path(paquete.at("manifest_path").get<std::string>()).parent_path());
    for (const auto& d : paquete.at("dependencies")) {
      if (d.contains("path")) ady[u::interno::clave_relativa(raiz, d.at("path").get<std::string>())].push_back(consumidor);
    }
  }
  for (auto& [clave, lista] : ady) std::sort(lista.begin(), lista.end());
  return ady;
}

// Every way of declaring a path dependency, read by cargo and by the
// universe: the same edges, each once per declaration.
TEST(Universo, AdyacenciaComoLaDeCargoMetadata) {
  DirTemporal raiz;
  raiz.escribir("Cargo.toml",
                "[workspace]\nmembers = [\"crates/*\"]\nresolver = \"2\"\n\n"
                "[workspace.dependencies]\na = { path = \"crates/a\", version = \"0.1.0\" }\n"
                "alias = { path = \"crates/c\", package = \"c\" }\nb = { path = \"crates/b\" }\nserde = \"1\"\n");
  const char* const paquete = "[package]\nname = \"{}\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n";
  auto crate = [&](const std::string& nombre, const std::string& deps) {
    raiz.escribir("crates/" + nombre + "/Cargo.toml", fmt::format(fmt::runtime(paquete), nombre) + deps);
    raiz.escribir("crates/" + nombre + "/src/lib.rs", "");
  };
  crate("a", "");
  crate("c", "[build-dependencies.a]\nworkspace = true\n");
  // Inherited in one table, written with its path in another.
  crate("b",
        "[dependencies]\na.workspace = true\nalias = { workspace = true, features = [] }\nserde.workspace = true\n\n"
        "[dev-dependencies]\na = { path = \"../a\" }\n\n"
        "[target.'cfg(unix)'.dependencies]\notro_c = { path = \"../c\", package = \"c\" }\n");
  crate("d",
        "[dependencies.b]\nworkspace = true\n\n[build-dependencies]\nc_de_d = { package = \"c\", path = \"../c\" }\n\n"
        "[target.'cfg(windows)'.dev-dependencies]\nalias.workspace = true\n");
  auto de_cargo = adyacencia_de_cargo(raiz.ruta);
  if (!de_cargo) GTEST_SKIP() << "sin cargo metadata: " << de_cargo.error();

  u::Adyacencia nuestra = u::adyacencia(raiz.ruta);
  std::size_t aristas = 0;
  for (auto& [clave, lista] : nuestra) {
    std::sort(lista.begin(), lista.end());
    aristas += lista.size();
  }
  EXPECT_EQ(nuestra, *de_cargo);
  EXPECT_EQ(aristas, 8u);
}

TEST(Universo, BfsConCicloYSemillasDesconocidas) {
  u::Adyacencia ady = {{"a", {"b"}}, {"b", {"a", "c"}}, {"c", {}}};
  EXPECT_EQ(u::bfs_consumidores(ady, Lista{"a"}), (Conjunto{"a", "b", "c"}));
  EXPECT_EQ(u::bfs_consumidores(ady, Lista{"c"}), (Conjunto{"c"}));
  EXPECT_EQ(u::bfs_consumidores(ady, Lista{"x", "x"}), (Conjunto{"x"}));
  EXPECT_EQ(u::bfs_consumidores(ady, Lista{}), Conjunto{});
}

TEST(Universo, LaCacheNoSeRefresca) {
  DirTemporal raiz;
  raiz.escribir("Cargo.toml", "[workspace]\nmembers = [\"a\", \"b\"]\n");
  raiz.escribir("a/Cargo.toml", "[package]\n");
  raiz.escribir("b/Cargo.toml", "[dependencies]\na = { path = \"../a\" }\n");
  const u::Adyacencia antes = {{"a", {"b"}}};
  ASSERT_EQ(u::adyacencia(raiz.ruta), antes);
  ASSERT_EQ(u::miembros_del_workspace(raiz.ruta), (Conjunto{"a", "b"}));

  raiz.escribir("b/Cargo.toml", "[package]\n");
  raiz.escribir("c/Cargo.toml", "[dependencies]\nb = { path = \"../b\" }\n");
  raiz.escribir("Cargo.toml", "[workspace]\nmembers = [\"c\"]\n");
  EXPECT_EQ(u::adyacencia(raiz.ruta), antes);
  EXPECT_EQ(u::crates_consumidoras(raiz.ruta, Lista{"a"}), (Lista{"a", "b"}));
  EXPECT_EQ(u::miembros_del_workspace(raiz.ruta), (Conjunto{"a", "b"}));

  // The same directory spelt another way is another entry, computed afresh.
  const fs::path otra = raiz.ruta / ".";
  EXPECT_EQ(u::adyacencia(otra), (u::Adyacencia{{"b", {"c"}}}));
  EXPECT_EQ(u::miembros_del_workspace(otra), (Conjunto{"c"}));
}

TEST(Universo, DirDelCrateConLaRaizSoloSiEsPaquete) {
  DirTemporal paquete;
  paquete.escribir("Cargo.toml", "[package]\nname = \"raiz\"\n\n[workspace]\nmembers = [\"crates/*\"]\n");
  paquete.escribir("crates/a/Cargo.toml", "[package]\n");
  paquete.escribir("crates/a/sub/Cargo.toml", "[package]\n");
  fs::create_directories(paquete.ruta / "crates/b/Cargo.toml");  // a directory, not a manifest
  DirTemporal virtual_;  // a workspace root without a package of its own
  virtual_.escribir("Cargo.toml", "[workspace]\nmembers = [\"crates/a\"]\n");
  virtual_.escribir("crates/a/Cargo.toml", "[package]\n");
  DirTemporal en_linea;  // the package table written inline
  en_linea.escribir("Cargo.toml", "package = { name = \"raiz\" }\n");
  comprobar_crates({
      {&paquete.ruta, "crates/a/src/lib.rs", "crates/a"},
      {&paquete.ruta, "crates/a/Cargo.toml", "crates/a"},
      {&paquete.ruta, "crates/a/sub/src/x.rs", "crates/a/sub"},
      // Outside the paths the root package compiles, no crate holds it.
      {&paquete.ruta, "crates/b/src/lib.rs", std::nullopt},
      {&paquete.ruta, "scripts/probe.rs", std::nullopt},
      {&paquete.ruta, "srcx/a.rs", std::nullopt},
      {&paquete.ruta, "sub/build.rs", std::nullopt},
      {&paquete.ruta, "probe.rs", std::nullopt},
      {&paquete.ruta, "src/main.rs", ""},
      {&paquete.ruta, "src/flags/x.rs", ""},
      {&paquete.ruta, "tests/t.rs", ""},
      {&paquete.ruta, "examples/e.rs", ""},
      {&paquete.ruta, "benches/b.rs", ""},
      {&paquete.ruta, "build.rs", ""},
      {&paquete.ruta, "", std::nullopt},
      {&virtual_.ruta, "crates/a/src/lib.rs", "crates/a"},
      {&virtual_.ruta, "src/main.rs", std::nullopt},
      {&virtual_.ruta, "build.rs", std::nullopt},
      {&virtual_.ruta, "scripts/probe.rs", std::nullopt},
      {&en_linea.ruta, "src/main.rs", ""},
  });
}

TEST(Universo, DirDelCrateConLosObjetivosDeclaradosPorRuta) {
  DirTemporal raiz;
  raiz.escribir("Cargo.toml",
                "[package]\nname = \"rg\"\n\n[lib]\npath = \"lib/raiz.rs\"\n\n"
                "[[bin]]\nname = \"rg\"\npath = \"crates/core/main.rs\"\n\n"
                "[[bin]]\nname = \"fuera\"\npath = \"../otro/main.rs\"\n\n"
                "[[test]]\nname = \"integ\"\npath = \"pruebas/integ.rs\"\n\n"
                "[[example]]\nname = \"ej\"\npath = \"./ejemplos/uno/ej.rs\"\n\n"
                "[[bench]]\nname = \"b\"\npath = \"medidas/b.rs\"\n\n"
                "[workspace]\nmembers = [\"crates/grep\"]\n");
  raiz.escribir("crates/grep/Cargo.toml", "[package]\n");
  raiz.escribir("crates/core/anidado/Cargo.toml", "[package]\n");
  DirTemporal virtual_;  // targets without a package declare nothing
  virtual_.escribir("Cargo.toml", "[workspace]\n\n[[bin]]\nname = \"rg\"\npath = \"crates/core/main.rs\"\n");
  DirTemporal en_la_raiz;  // a target at the root level: the root folder is its
  en_la_raiz.escribir("Cargo.toml", "[package]\nname = \"r\"\n\n[lib]\npath = \"lib.rs\"\n");
  en_la_raiz.escribir("anidado/Cargo.toml", "[package]\n");
  comprobar_crates({
      {&raiz.ruta, "crates/core/main.rs", ""},
      {&raiz.ruta, "crates/core/flags/defs.rs", ""},
      {&raiz.ruta, "crates/core/anidado/src/lib.rs", "crates/core/anidado"},
      {&raiz.ruta, "crates/grep/src/lib.rs", "crates/grep"},
      {&raiz.ruta, "crates/corex/a.rs", std::nullopt},
      {&raiz.ruta, "crates/x.rs", std::nullopt},
      {&raiz.ruta, "lib/raiz.rs", ""},
      {&raiz.ruta, "lib/m/x.rs", ""},
      {&raiz.ruta, "pruebas/integ.rs", ""},
      {&raiz.ruta, "ejemplos/uno/ej.rs", ""},
      {&raiz.ruta, "ejemplos/otro.rs", std::nullopt},
      {&raiz.ruta, "medidas/b.rs", ""},
      {&raiz.ruta, "src/main.rs", ""},
      {&raiz.ruta, "scripts/x.rs", std::nullopt},
      {&raiz.ruta, "otro/main.rs", std::nullopt},
      {&virtual_.ruta, "crates/core/main.rs", std::nullopt},
      {&en_la_raiz.ruta, "lib.rs", ""},
      {&en_la_raiz.ruta, "scripts/x.rs", ""},
      {&en_la_raiz.ruta, "anidado/src/lib.rs", "anidado"},
      {&en_la_raiz.ruta, "", std::nullopt},
  });
}

TEST(Universo, ArchivosRsDeSaltaTarget) {
  DirTemporal raiz;
  raiz.escribir("crates/a/Cargo.toml", "[package]\n");
  raiz.escribir("crates/a/src/lib.rs", "");
  raiz.escribir("crates/a/src/m/x.rs", "");
  raiz.escribir("crates/a/src/notas.txt", "");
  raiz.escribir("crates/a/target/debug/build/gen.rs", "");
  raiz.escribir("crates/a/anidado/Cargo.toml", "");
  raiz.escribir("crates/a/anidado/src/lib.rs", "");
  raiz.escribir("crates/b/src/lib.rs", "");
  fs::create_directory_symlink(raiz.ruta / "crates/b", raiz.ruta / "crates/a/enlace");
  struct Caso {
    const char* que;
    Lista crates;
    Lista archivos;
  };
  const std::vector<Caso> casos = {
      {"un crate", {"crates/a"},
       {"crates/a/anidado/src/lib.rs", "crates/a/src/lib.rs", "crates/a/src/m/x.rs"}},
      {"anidado y repetido una vez", {"crates/a/anidado", "crates/a", "crates/a"},
       {"crates/a/anidado/src/lib.rs", "crates/a/src/lib.rs", "crates/a/src/m/x.rs"}},
      {"dos crates", {"crates/b", "crates/a/anidado"}, {"crates/a/anidado/src/lib.rs", "crates/b/src/lib.rs"}},
      {"ninguno", {}, {}},
      {"inexistente", {"crates/z"}, {}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(u::archivos_rs_de(raiz.ruta, c.crates), c.archivos) << c.que;
  }
}

TEST(Universo, ArchivosRsDeLaRaizSinLosCratesAnidados) {
  DirTemporal raiz;
  raiz.escribir("Cargo.toml", "[package]\n\n[workspace]\nmembers = [\"crates/a\"]\n");
  raiz.escribir("src/main.rs", "");
  raiz.escribir("src/flags/x.rs", "");
  raiz.escribir("build.rs", "");
  raiz.escribir("tests/t.rs", "");
  raiz.escribir("target/gen.rs", "");
  raiz.escribir("crates/a/Cargo.toml", "[package]\n");
  raiz.escribir("crates/a/src/lib.rs", "");
  raiz.escribir("crates/notas/x.rs", "");  // no manifest: still the root's
  EXPECT_EQ(u::archivos_rs_de(raiz.ruta, Lista{""}),
            (Lista{"build.rs", "crates/notas/x.rs", "src/flags/x.rs", "src/main.rs", "tests/t.rs"}));
  EXPECT_EQ(u::archivos_rs_de(raiz.ruta, Lista{"", "crates/a"}),
            (Lista{"build.rs", "crates/a/src/lib.rs", "crates/notas/x.rs", "src/flags/x.rs", "src/main.rs",
                   "tests/t.rs"}));
}

TEST(Universo, ListaDelWorkspaceEnCualquierForma) {
  struct Caso {
    const char* que;
    const char* manifiesto;
    const char* arreglo;
    Lista entradas;
  };
  const std::vector<Caso> casos = {
      {"varias líneas", "[workspace]\nmembers = [\n  \"crates/a\",\n  \"crates/b\"\n]\n", "members",
       {"crates/a", "crates/b"}},
      {"una línea; lo que sigue no es miembro", "[workspace]\nmembers = [\"a\", \"b\"]\nresolver = \"2\"\n",
       "members", {"a", "b"}},
      {"entradas junto a los corchetes", "[workspace]\nmembers = [\"a\",\n  \"b\", \"c\"]\nresolver = \"2\"\n",
       "members", {"a", "b", "c"}},
      {"comentarios y coma final",
       "[workspace]\nmembers = [ # los crates\n  \"a\", # \"no\"\n  # \"tampoco\"\n  \"b\",\n]\n", "members",
       {"a", "b"}},
      {"comillas simples y escapes", "[workspace]\nmembers = ['c:\\x', \"d\\u00e9\\\"\"]\n", "members",
       {"c:\\x", "dé\""}},
      {"CRLF", "[workspace]\r\nmembers = [\r\n  \"a\",\r\n]\r\n", "members", {"a"}},
      {"cabecera con comentario", "[workspace] # raíz\nmembers = [\"a\"]\n", "members", {"a"}},
      {"cabecera con espacios", "[ workspace ]\nmembers = [\"a\"]\n", "members", {"a"}},
      {"otra sección no", "[package]\nmembers = [\"a\"]\n[workspace.metadata]\nmembers = [\"b\"]\n", "members", {}},
      {"otra clave con el mismo prefijo no", "[workspace]\nmembers_extra = [\"x\"]\nmembers = [\"a\"]\n",
       "members", {"a"}},
      {"clave entre comillas", "[workspace]\n\"members\" = [\"a\"]\n", "members", {"a"}},
      {"exclude", "[workspace]\nmembers = [\"a\"]\nexclude = [\n\"b\" ]\n", "exclude", {"b"}},
      {"sin arreglo", "[workspace]\nresolver = \"2\"\n", "members", {}},
      {"vacío", "[workspace]\nmembers = []\n", "members", {}},
      {"sin cierre no es TOML", "[workspace]\nmembers = [\"a\",\n\"b\"", "members", {}},
      {"clave con punto", "workspace.members = [\"a\"]\n", "members", {"a"}},
      {"tabla en línea", "workspace = { members = [\"a\", 'b'], exclude = [\"c\"] }\n", "exclude", {"c"}},
      {"cadenas multilínea", "[workspace]\nmembers = [\"\"\"\na\"\"\", '''b''']\n", "members", {"a", "b"}},
      {"arreglos anidados no son entradas", "[workspace]\nmembers = [\"a\", [\"x\"], \"b\"]\n", "members",
       {"a", "b"}},
      {"sin [workspace]", "members = [\"a\"]\n", "members", {}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(u::lista_del_workspace(c.manifiesto, c.arreglo), c.entradas) << c.que;
  }
}

TEST(Universo, MiembrosMenosExclusiones) {
  struct Caso {
    const char* que;
    std::optional<std::string> manifiesto;
    Lista crates;  // directories given a "Cargo.toml"
    Conjunto miembros;
  };
  const std::vector<Caso> casos = {
      {"varias líneas", "[workspace]\nmembers = [\n  \"crates/a\",\n  \"crates/b\"\n]\nexclude = [\n  \"crates/b\"\n]\n",
       {}, Conjunto{"crates/a"}},
      {"una línea", "[workspace]\nmembers = [\"crates/a\", \"crates/b\"]\nexclude = [\"crates/b\"]\nresolver = \"2\"\n",
       {}, Conjunto{"crates/a"}},
      {"exclusión como prefijo de directorio", "[workspace]\nmembers = [\"crates/a\", \"crates/b\", \"cratesx\"]\n"
       "exclude = [\"crates\"]\n", {}, Conjunto{"cratesx"}},
      {"un patrón nombra los crates que hay, menos los excluidos",
       "[workspace]\nmembers = [\"crates/*\", \"tools/x\"]\nexclude = [\"tools\", \"crates/b\", \"./crates/c/\"]\n",
       {"crates/a", "crates/b", "crates/c", "crates/a/anidado", "otros/d"}, Conjunto{"crates/a"}},
      {"un patrón sin manifiesto no es crate", "[workspace]\nmembers = [\"crates/*\"]\n", {"crates/a"},
       Conjunto{"crates/a"}},
      {"** con exclusión de un subárbol", "[workspace]\nmembers = [\"**/x*\"]\nexclude = [\"viejo\"]\n",
       {"x1", "a/x2", "a/b/x3", "viejo/x4", "target/x5", "a/y"}, Conjunto{"a/b/x3", "a/x2", "x1"}},
      {"la raíz paquete es miembro", "[package]\nname = \"r\"\n[workspace]\nmembers = [\"crates/*\"]\n",
       {"crates/a"}, Conjunto{"", "crates/a"}},
      {"paquete sin workspace", "[package]\nname = \"r\"\n", {}, Conjunto{""}},
      {"sin manifiesto", std::nullopt, {}, Conjunto{}},
  };
  for (const auto& c : casos) {
    DirTemporal raiz;
    if (c.manifiesto) raiz.escribir("Cargo.toml", *c.manifiesto);
    for (const auto& d : c.crates) raiz.escribir(d + "/Cargo.toml", "[package]\n");
    fs::create_directories(raiz.ruta / "crates/doc");  // matched by crates/* but holds no crate
    EXPECT_EQ(u::miembros_del_workspace(raiz.ruta), c.miembros) << c.que;
  }
}

TEST(Universo, PatronConMuchosDoblesAsteriscosSobreUnArbolHondo) {
  // Each "**" used to try every split again: exponential in their number.
  DirTemporal raiz;
  std::string hondo, patron;
  for (int k = 0; k < 40; ++k) {
    hondo += "n/";
    patron += "**/";
  }
  raiz.escribir(hondo + "hoja/Cargo.toml", "[package]\n");
  raiz.escribir(hondo + "otra/Cargo.toml", "[package]\n");
  raiz.escribir("Cargo.toml", "[workspace]\nmembers = [\"" + patron + "hoja\", \"" + patron + "n/**/nada\"]\n");
  EXPECT_EQ(u::miembros_del_workspace(raiz.ruta), Conjunto{hondo + "hoja"});
}
