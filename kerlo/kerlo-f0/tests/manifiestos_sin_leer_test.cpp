// Verdicts on workspaces where one manifest cannot be used: nested too deep
// to parse, a link out of the repository, over the reading limit, inheriting
// from a workspace root above the repository, or naming a file as a
// dependency's folder. The verdict ends with the findings of the crates
// still read, and names that manifest with why.
#include <algorithm>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <kerlo_lengua/archivo.hpp>

#include "apoyo/avisos.hpp"
#include "apoyo/dir_temporal.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::avisos_de;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;

namespace {

using SinLeer = std::map<std::string, std::string>;

struct Resultado {
  std::vector<std::string> hallazgos;
  SinLeer sin_leer;
  std::vector<std::string> avisos;
};

Resultado juzgar_head(const RepoTemporal& repo) {
  git::GitCliente git{repo.raiz_texto()};
  Resultado r;
  std::expected<std::pair<Veredicto, veredicto::ConoIncremental>, std::string> v =
      std::unexpected(std::string("sin correr"));
  r.avisos = avisos_de([&] { v = veredicto::veredicto_de_tanda(git, "HEAD"); });
  if (!v) {
    r.hallazgos.push_back("error: " + v.error());
    return r;
  }
  for (const auto& h : v->first.hallazgos)
    r.hallazgos.push_back(fmt::format("{} {} [{}]", texto(h.detector), h.unidad, fmt::join(h.implicados, ",")));
  r.sin_leer = v->first.sin_leer;
  return r;
}

// "a.a.a…" of `partes` parts.
std::string clave_con_puntos(int partes) {
  std::string s = "a";
  for (int i = 1; i < partes; ++i) s += ".a";
  return s;
}

constexpr const char* PAQUETE = "[package]\nname = \"{}\"\nversion = \"0.1.0\"\n\n";

// A workspace of a, b and c, where b and c call a::ayuda; `preparar` sets
// up c's manifest (c depends on a unless it spoils that) and anything else,
// before the commit that removes ayuda, and `despues` touches the working
// tree after it.
template <class Preparar, class Despues>
void workspace_con_c(RepoTemporal& repo, Preparar preparar, Despues despues) {
  repo.escribir("Cargo.toml", "[workspace]\nmembers = [\"a\", \"b\", \"c\"]\nresolver = \"2\"\n");
  repo.escribir("a/Cargo.toml", fmt::format(fmt::runtime(PAQUETE), "a"));
  repo.escribir("a/src/lib.rs", "pub fn ayuda(x: u8) -> u8 {\n    x\n}\n\npub fn queda() {}\n");
  repo.escribir("b/Cargo.toml", fmt::format(fmt::runtime(PAQUETE), "b") + "[dependencies]\na = { path = \"../a\" }\n");
  repo.escribir("b/src/lib.rs", "pub fn usa() -> u8 {\n    a::ayuda(1)\n}\n");
  repo.escribir("c/src/lib.rs", "pub fn tambien() -> u8 {\n    a::ayuda(2)\n}\n");
  preparar();
  repo.commit("a, b y c");
  repo.escribir("a/src/lib.rs", "pub fn queda() {}\n");
  repo.commit("quita ayuda");
  despues();
}

const std::vector<std::string> CON_B = {"DT-2a a/src/lib.rs::ayuda [b/src/lib.rs]"};

void comprobar(const Resultado& r, const SinLeer& sin_leer, const char* que) {
  EXPECT_EQ(r.hallazgos, CON_B) << que;
  EXPECT_EQ(r.sin_leer, sin_leer) << que;
  for (const auto& [ruta, motivo] : sin_leer) {
    const std::string aviso = "kerlo: " + texto_de_sin_leer(ruta, motivo);
    EXPECT_EQ(std::count(r.avisos.begin(), r.avisos.end(), aviso), 1)
        << que << "\n" << fmt::format("{}", fmt::join(r.avisos, "\n"));
  }
}

}  // namespace

// A dotted key or a table header of 50,000 parts (a 100 KB manifest) made
// the TOML parser overflow the stack: such a manifest declares nothing and
// is named, a member's as a fixture's, and the rest of the tree is judged.
TEST(ManifiestosSinLeer, UnaClaveHondaSeNombraYElVeredictoSigue) {
  const std::string clave = clave_con_puntos(50000);
  struct Caso {
    const char* que;
    const char* ruta;  // the deep manifest
    std::string texto;
  };
  const std::vector<Caso> casos = {
      {"clave con puntos en un miembro", "c/Cargo.toml",
       fmt::format(fmt::runtime(PAQUETE), "c") + "[dependencies]\na = { path = \"../a\" }\n\n[package.metadata]\n" +
           clave + " = 1\n"},
      {"cabecera en un miembro", "c/Cargo.toml",
       fmt::format(fmt::runtime(PAQUETE), "c") + "[dependencies]\na = { path = \"../a\" }\n\n[package.metadata." +
           clave + "]\n"},
      {"clave con puntos en un manifiesto de prueba", "b/tests/datos/raro/Cargo.toml",
       "[package]\nname = \"raro\"\n" + clave + " = 1\n"},
      {"cabecera en un manifiesto de prueba", "b/tests/datos/raro/Cargo.toml",
       "[package]\nname = \"raro\"\n[" + clave + "]\n"},
  };
  for (const auto& c : casos) {
    RepoTemporal repo;
    workspace_con_c(
        repo,
        [&] {
          repo.escribir("c/Cargo.toml", fmt::format(fmt::runtime(PAQUETE), "c"));
          repo.escribir(c.ruta, c.texto);
        },
        [] {});
    comprobar(juzgar_head(repo), {{c.ruta, motivo_de_manifiesto_hondo()}}, c.que);
  }
}

// c's manifest is one the engine cannot use: c's call is not judged (its
// crate depends on nothing the engine knows), b's finding stands, and c's
// manifest is named with why.
TEST(ManifiestosSinLeer, UnManifiestoQueNoSePuedeUsarSeNombra) {
  const std::string de_c = fmt::format(fmt::runtime(PAQUETE), "c");
  struct Caso {
    const char* que;
    std::function<void(RepoTemporal&)> preparar;
    std::function<void(RepoTemporal&)> despues;
    std::string motivo;
  };
  const std::vector<Caso> casos = {
      {"un enlace a un manifiesto fuera del repositorio",
       [&](RepoTemporal& repo) {
         pruebas::escribir_archivo(repo.fuera() / "Cargo.toml", de_c + "[dependencies]\na = { path = \"../a\" }\n");
         fs::create_directories(repo.raiz() / "c");
         fs::create_symlink(repo.fuera() / "Cargo.toml", repo.raiz() / "c/Cargo.toml");
       },
       [](RepoTemporal&) {}, motivo_de_manifiesto_fuera()},
      {"la raíz del workspace en la carpeta de encima del repositorio",
       [&](RepoTemporal& repo) {
         fs::remove(repo.raiz() / "Cargo.toml");
         pruebas::escribir_archivo(repo.raiz().parent_path() / "Cargo.toml",
                                   "[workspace]\nmembers = [\"repo/a\", \"repo/c\"]\n\n[workspace.dependencies]\n"
                                   "a = { path = \"repo/a\" }\n");
         repo.escribir("c/Cargo.toml", de_c + "[dependencies]\na.workspace = true\n");
       },
       [](RepoTemporal&) {}, motivo_de_herencia_sin_raiz()},
      {"una ruta de [workspace.dependencies] que nombra un archivo",
       [&](RepoTemporal& repo) {
         repo.escribir("Cargo.toml",
                       "[workspace]\nmembers = [\"a\", \"b\", \"c\"]\nresolver = \"2\"\n\n[workspace.dependencies]\n"
                       "a = { path = \"a/Cargo.toml\" }\n");
         repo.escribir("c/Cargo.toml", de_c + "[dependencies]\na.workspace = true\n");
       },
       [](RepoTemporal&) {}, motivo_de_ruta_a_un_archivo("a", "a/Cargo.toml", true)},
      {"una ruta escrita que nombra un archivo",
       [&](RepoTemporal& repo) {
         repo.escribir("c/Cargo.toml", de_c + "[dependencies]\na = { path = \"../a/src/lib.rs\" }\n");
       },
       [](RepoTemporal&) {}, motivo_de_ruta_a_un_archivo("a", "../a/src/lib.rs", false)},
      {"un manifiesto sobre el límite de lectura",
       [&](RepoTemporal& repo) {
         repo.escribir("c/Cargo.toml", de_c + "[dependencies]\na = { path = \"../a\" }\n");
       },
       [](RepoTemporal& repo) {
         // What it says fits in the limit; the rest of it does not.
         fs::resize_file(repo.raiz() / "c/Cargo.toml", kerlo_lengua::archivo::TOPE_BYTES + 1);
       },
       motivo_de_manifiesto_grande()},
  };
  for (const auto& c : casos) {
    RepoTemporal repo;
    workspace_con_c(repo, [&] { c.preparar(repo); }, [&] { c.despues(repo); });
    comprobar(juzgar_head(repo), {{"c/Cargo.toml", c.motivo}}, c.que);
  }
}
