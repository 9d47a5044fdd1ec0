// A verdict over a working tree that someone else controls: links to devices
// and out of the tree, FIFOs where manifests and sources are expected, an
// oversize source and a hostile suppression register. The verdict must end,
// with the findings and cone of the plain repository.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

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

struct Resultado {
  std::vector<std::string> hallazgos;
  std::vector<std::string> archivos;
  std::vector<std::string> cono_de_enviar;
  std::vector<std::string> avisos;
};

// crates/b calls a::enviar; the judged commit widens enviar's parameter.
// `hostil` adds the hostile entries to the tree before the verdict.
Resultado juzgar(bool hostil) {
  RepoTemporal repo;
  repo.escribir("Cargo.toml", "[workspace]\nmembers = [\"crates/a\", \"crates/b\"]\n");
  repo.escribir("crates/a/Cargo.toml", "[package]\nname = \"a\"\nversion = \"0.1.0\"\n");
  repo.escribir("crates/b/Cargo.toml",
                "[package]\nname = \"b\"\nversion = \"0.1.0\"\n\n[dependencies]\na = { path = \"../a\" }\n");
  repo.escribir("crates/a/src/lib.rs", "pub fn enviar(x: u8) -> u8 {\n    x\n}\n");
  repo.escribir("crates/b/src/main.rs", "fn main() {\n    a::enviar(1);\n}\n");
  if (hostil) {
    // A committed link to a device.
    fs::create_symlink("/dev/zero", repo.raiz() / "crates/a/src/cero.rs");
  }
  repo.commit("primero");
  repo.escribir("crates/a/src/lib.rs", "pub fn enviar(x: u16) -> u8 {\n    x as u8\n}\n");
  const std::string c = repo.commit("ensancha enviar");
  if (hostil) {
    const fs::path r = repo.raiz();
    // A Rust file outside the tree that would join the cone if it were read.
    pruebas::escribir_archivo(repo.fuera() / "secreto.rs", "pub fn usa() {\n    a::enviar(2);\n}\n");
    fs::create_symlink(repo.fuera() / "secreto.rs", r / "crates/a/src/fuera.rs");
    EXPECT_EQ(::mkfifo((r / "crates/a/src/x.rs").c_str(), 0600), 0);
    fs::create_directories(r / "vendor");
    EXPECT_EQ(::mkfifo((r / "vendor/Cargo.toml").c_str(), 0600), 0);
    pruebas::escribir_archivo(r / "crates/b/src/grande.rs", "");
    fs::resize_file(r / "crates/b/src/grande.rs", 16u * 1024u * 1024u + 1u);
    fs::create_directories(r / ".kerlo");
    fs::create_symlink("/dev/zero", r / ".kerlo/supresiones.tsv");
  }
  git::GitCliente git{repo.raiz_texto()};
  Resultado res;
  std::expected<std::pair<Veredicto, veredicto::ConoIncremental>, std::string> v =
      std::unexpected(std::string("sin correr"));
  res.avisos = avisos_de([&] { v = veredicto::veredicto_de_tanda(git, c); });
  EXPECT_TRUE(v.has_value()) << (v ? "" : v.error());
  if (!v) return res;
  for (const auto& h : v->first.hallazgos) res.hallazgos.push_back(fmt::format("{} {}", texto(h.detector), h.unidad));
  res.archivos = v->second.archivos;
  for (const auto& s : v->second.por_semilla) {
    if (s.semilla.simbolo != "enviar") continue;
    for (const auto& k : s.cono) res.cono_de_enviar.push_back(grafo::texto(k));
  }
  for (auto& a : res.avisos) {
    if (auto k = a.find(repo.raiz_texto()); k != std::string::npos) a.replace(k, repo.raiz_texto().size(), "{raiz}");
  }
  return res;
}

}  // namespace

TEST(Hostiles, ElVeredictoTerminaComoEnElRepositorioLlano) {
  const Resultado llano = juzgar(false);
  ASSERT_EQ(llano.hallazgos, std::vector<std::string>{"DT-2b crates/a/src/lib.rs::enviar"});
  ASSERT_EQ(llano.cono_de_enviar, std::vector<std::string>{"crates/b/src/main.rs::main"});

  const Resultado hostil = juzgar(true);
  EXPECT_EQ(hostil.hallazgos, llano.hallazgos);
  EXPECT_EQ(hostil.cono_de_enviar, llano.cono_de_enviar);
  // The hostile entries are listed as files of the crates but read as empty.
  EXPECT_EQ(hostil.archivos,
            (std::vector<std::string>{"crates/a/src/cero.rs", "crates/a/src/fuera.rs", "crates/a/src/lib.rs",
                                      "crates/a/src/x.rs", "crates/b/src/grande.rs", "crates/b/src/main.rs"}));
  const std::string aviso = "kerlo: {raiz}/crates/b/src/grande.rs pasa de 16777216 bytes — no se lee";
  EXPECT_EQ(std::count(hostil.avisos.begin(), hostil.avisos.end(), aviso), 1) << fmt::format("{}", fmt::join(hostil.avisos, "\n"));
}
