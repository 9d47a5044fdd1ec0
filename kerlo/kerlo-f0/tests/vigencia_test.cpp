// The validity sweep against a temporary repository: each detector's
// decision at HEAD, the batched sweep beside the one-by-one decision, git
// failures with their notices, the one-line suggestion, and replay timing.
#include "kerlo_f0/extraer/vigencia.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "apoyo/avisos.hpp"
#include "apoyo/base_privada.hpp"
#include "apoyo/dir_temporal.hpp"
#include "apoyo/repo_temporal.hpp"
#include "kerlo_f0/extraer/toolchain.hpp"
#include "kerlo_f0/replay.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer::vigencia;
using pruebas::avisos_de;
using pruebas::RepoTemporal;
namespace fs = std::filesystem;
namespace git = kerlo_f0::extraer::git;

namespace {

HallazgoBarrido h(std::string detector, std::string unidad, std::vector<std::string> implicados = {},
                  std::string evidencia = "", std::string tono = "Aviso") {
  return {"c0ffee", std::move(detector), std::move(tono), std::move(unidad), std::move(evidencia),
          std::move(implicados)};
}

// HEAD of a small workspace: crates/a lost `enviar` (still called from
// crates/b) and kept `Msg`; tests/t.rs holds the test `prueba_larga`;
// crates/a/src/viejo.rs is deleted.
class Vigencia : public ::testing::Test {
 protected:
  void SetUp() override {
    repo.escribir("crates/a/src/lib.rs", "pub struct Msg {\n    pub a: u8,\n}\n\npub fn enviar2() {}\npub fn queda() {}\n");
    repo.escribir("crates/a/src/viejo.rs", "pub fn enviar() {}\n");
    repo.escribir("crates/b/src/main.rs",
                  "fn main() {\n    a::enviar(1);\n    let m = a::Msg { a: 1, b: 2 };\n    a::queda();\n}\n");
    repo.escribir("tests/t.rs", "#[test]\nfn prueba_larga() {}\n");
    repo.commit("base");
    repo.borrar("crates/a/src/viejo.rs");
    repo.commit("borra viejo");
  }
  RepoTemporal repo;
};

struct Caso {
  const char* que;
  HallazgoBarrido hallazgo;
  bool vigente;
};

std::vector<Caso> casos() {
  const std::string lib = "crates/a/src/lib.rs";
  const std::string main_b = "crates/b/src/main.rs";
  const std::string frag = "    let m = a::Msg { a: 1, b: 2 };";
  return {
      {"DT-1: the test is gone", h("DT-1", "tests/t.rs::prueba"), false},  // "fn prueba" is a prefix of prueba_larga
      {"DT-1: a name not in the file", h("DT-1", "tests/t.rs::otra_prueba"), true},
      {"DT-1: the test is back", h("DT-1", "tests/t.rs::prueba_larga"), false},
      {"DT-1: key without a name", h("DT-1", "tests/t.rs"), false},
      {"DT-1: key ending in ::", h("DT-1", "tests/t.rs::"), false},
      {"DT-3 on a file at HEAD", h("DT-3", lib + "::cosa"), true},
      {"DT-3 on a deleted file", h("DT-3", "crates/a/src/viejo.rs::enviar"), false},
      {"DT-2a still called from an implicated file", h("DT-2a", lib + "::enviar", {main_b}), true},
      {"DT-2a called, but not from the implicated file", h("DT-2a", lib + "::enviar", {"otro.rs"}), false},
      {"DT-2a whose name is back as a whole identifier", h("DT-2a", lib + "::queda", {main_b}), false},
      {"DT-2a without a name", h("DT-2a", lib, {main_b}), false},
      {"DT-2a in a deleted file", h("DT-2a", "crates/a/src/viejo.rs::enviar", {main_b}), false},
      {"DT-2b: a fragment is still in an implicated file",
       h("DT-2b", lib + "::Msg", {"falta.rs", main_b}, "  \n" + frag + "\r\n(nota)"), true},
      {"DT-2b: no fragment left", h("DT-2b", lib + "::Msg", {main_b}, "    let m = a::Msg { a: 1 };"), false},
      {"DT-2b: blank evidence", h("DT-2b", lib + "::Msg", {main_b}, " \n\t\n"), false},
      {"DT-2b: no implicated file", h("DT-2b", lib + "::Msg", {}, frag), false},
      {"DT-2b: the unit is gone from its file", h("DT-2b", lib + "::Mensaje", {main_b}, frag), false},
      {"DT-2c is never valid", h("DT-2c", lib + "::Msg", {main_b}, frag), false},
      {"unknown detector", h("DT-9", lib + "::Msg"), false},
  };
}

}  // namespace

TEST_F(Vigencia, DecisionesPorDetector) {
  git::GitCliente g{repo.raiz_texto()};
  const auto cs = casos();
  std::vector<HallazgoBarrido> todos;
  for (const auto& c : cs) todos.push_back(c.hallazgo);
  std::vector<VeredictoVigencia> v;
  EXPECT_EQ(avisos_de([&] { v = decidir(g, todos); }), std::vector<std::string>{});
  ASSERT_EQ(v.size(), cs.size());
  // The one-by-one decision agrees with the batched sweep.
  auto callers = g.callers("HEAD", std::vector<std::string>{"enviar", "queda", "Msg", "Mensaje"});
  ASSERT_TRUE(callers.has_value());
  for (size_t i = 0; i < cs.size(); ++i) {
    EXPECT_EQ(v[i].hallazgo, cs[i].hallazgo) << cs[i].que;
    EXPECT_EQ(v[i].vigente, cs[i].vigente) << cs[i].que;
    EXPECT_EQ(vigente_de(g, cs[i].hallazgo, *callers), cs[i].vigente) << cs[i].que << " (uno a uno)";
  }
  // With an empty caller map no DT-2a finding holds.
  EXPECT_FALSE(vigente_de(g, cs[7].hallazgo, {}));
}

TEST_F(Vigencia, BusquedaFallidaAvisaYNoDecide) {
  const auto real = extraer::toolchain::buscar_programa("git");
  ASSERT_TRUE(real.has_value());
  const fs::path bin = repo.fuera() / "git-sin-grep";
  fs::create_directories(bin);
  pruebas::escribir_archivo(bin / "git", fmt::format("#!/bin/sh\nfor a in \"$@\"; do\n  if [ \"$a\" = grep ]; then\n"
                                                     "    echo 'fatal: grep roto' >&2\n    exit 2\n  fi\ndone\n"
                                                     "exec '{}' \"$@\"\n",
                                                     real->string()));
  fs::permissions(bin / "git", fs::perms::owner_all);
  pruebas::CambioPath path({bin.string(), std::getenv("PATH")});
  git::GitCliente g{repo.raiz_texto()};
  const std::vector<HallazgoBarrido> hs = {h("DT-2a", "crates/a/src/lib.rs::enviar", {"crates/b/src/main.rs"}),
                                           h("DT-3", "crates/a/src/lib.rs::x", {}, "", "Info")};
  std::vector<VeredictoVigencia> v;
  EXPECT_EQ(avisos_de([&] { v = decidir(g, hs); }),
            std::vector<std::string>{"kerlo: vigencia: git grep [\"enviar\"]@HEAD: fatal: grep roto"});
  ASSERT_EQ(v.size(), 2u);
  EXPECT_FALSE(v[0].vigente);
  EXPECT_TRUE(v[1].vigente);  // the fetches went through
  EXPECT_EQ(sugerencia_barrido(v, 2, 7), "➜ revisá DT-3 en lib.rs::x");
}

TEST_F(Vigencia, LecturaFallidaAvisaPorArchivo) {
  const auto real = extraer::toolchain::buscar_programa("git");
  ASSERT_TRUE(real.has_value());
  const fs::path bin = repo.fuera() / "git-sin-cat-file";
  fs::create_directories(bin);
  pruebas::escribir_archivo(bin / "git", fmt::format("#!/bin/sh\nfor a in \"$@\"; do\n  if [ \"$a\" = cat-file ]; then\n"
                                                     "    echo 'fatal: sin objetos' >&2\n    exit 3\n  fi\ndone\n"
                                                     "exec '{}' \"$@\"\n",
                                                     real->string()));
  fs::permissions(bin / "git", fs::perms::owner_all);
  pruebas::CambioPath path({bin.string(), std::getenv("PATH")});
  git::GitCliente g{repo.raiz_texto()};
  std::vector<VeredictoVigencia> v;
  // What the batch child says on its standard error is a notice of its own,
  // told once the child is done, before the step's.
  const std::vector<std::string> lineas =
      avisos_de([&] { v = decidir(g, std::vector<HallazgoBarrido>{h("DT-3", "tests/t.rs::x")}); });
  ASSERT_EQ(lineas.size(), 3u) << ::testing::PrintToString(lineas);
  EXPECT_EQ(lineas[0], "kerlo: git cat-file: fatal: sin objetos");
  EXPECT_TRUE(lineas[1].starts_with("kerlo: vigencia: ")) << lineas[1];
  EXPECT_EQ(lineas[2], "kerlo: vigencia: git cat-file blob HEAD:tests/t.rs: fatal: sin objetos");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_FALSE(v[0].vigente);
  EXPECT_FALSE(implicado_conserva_fragmento(g, std::vector<std::string>{"tests/t.rs"}, "fn"));
}

TEST_F(Vigencia, AusenteNoEsFallo) {
  git::GitCliente g{repo.raiz_texto()};
  std::vector<VeredictoVigencia> v;
  // A path that names a directory at HEAD is no file either.
  EXPECT_EQ(avisos_de([&] {
              v = decidir(g, std::vector<HallazgoBarrido>{h("DT-3", "no/existe.rs::x"), h("DT-3", "crates/a/src::x")});
            }),
            std::vector<std::string>{});
  ASSERT_EQ(v.size(), 2u);
  EXPECT_FALSE(v[0].vigente);
  EXPECT_FALSE(v[1].vigente);
  EXPECT_FALSE(vigente_de(g, h("DT-3", "crates/a/src::x"), {}));
}

TEST(VigenciaPura, NombreDe) {
  struct C { std::string_view unidad; std::optional<std::string_view> nombre; };
  const C cs[] = {
      {"a.rs::f", "f"}, {"a.rs::T::m", "m"}, {"a.rs", std::nullopt}, {"a.rs::", std::nullopt}, {"::f", "f"},
      {"a.rs::T::", ""},
  };
  for (const auto& c : cs) EXPECT_EQ(nombre_de(c.unidad), c.nombre) << c.unidad;
}

TEST(VigenciaPura, UnicosConservaElPosterior) {
  std::vector<HallazgoBarrido> hs = {h("DT-2a", "b.rs::f"), h("DT-1", "z.rs::t"), h("DT-2a", "b.rs::f"),
                                     h("DT-2a", "a.rs::f")};
  hs[0].sha = "viejo";
  hs[0].evidencia = "primera";
  hs[2].sha = "nuevo";
  hs[2].evidencia = "segunda";
  const auto u = unicos(hs);
  ASSERT_EQ(u.size(), 3u);
  EXPECT_EQ(u[0].unidad, "z.rs::t");
  EXPECT_EQ(u[1].unidad, "a.rs::f");
  EXPECT_EQ(u[2].sha, "nuevo");
  EXPECT_EQ(u[2].evidencia, "segunda");
}

TEST(VigenciaPura, BarridoDe) {
  Hallazgo x{Detector::DT2b, Tono::Aviso, "a.rs::T", "otro", "ev\nmas", {"b.rs"}, true, 3};
  EXPECT_EQ(barrido_de("sha1", x), (HallazgoBarrido{"sha1", "DT-2b", "Aviso", "a.rs::T", "ev\nmas", {"b.rs"}}));
}

TEST(VigenciaPura, Sugerencias) {
  auto v = [](std::string tono, std::string unidad, bool vigente, std::string detector = "DT-2a") {
    return VeredictoVigencia{h(std::move(detector), std::move(unidad), {}, "", std::move(tono)), vigente};
  };
  struct C { const char* que; std::vector<VeredictoVigencia> vs; uint64_t n; std::string linea; };
  const std::string largo = std::string(40, 'x');
  const std::string multibyte = "ñandú_" + std::string(20, 'o') + "_ácido_ñ";
  const std::vector<C> cs = {
      {"nothing over 30 days", {}, 0, "➜ sin hallazgos en 30 días de historial"},
      {"twelve examined, none valid", {v("Aviso", "a.rs::f", false)}, 12, "➜ sin huecos vigentes: 12 hallazgos en 30 días"},
      {"Aviso wins over an earlier Info",
       {v("Info", "src/x/a.rs::f", true), v("Aviso", "src/y/b.rs::T::m", true, "DT-2b")}, 2,
       "➜ atajá DT-2b en b.rs::T::m"},
      {"only Info: revisá", {v("Aviso", "a.rs::f", false), v("Info", "dir/c.rs::g", true, "DT-1")}, 2,
       "➜ revisá DT-1 en c.rs::g"},
      {"no rest after ::", {v("Info", "dir/c.rs::", true, "DT-3")}, 1, "➜ revisá DT-3 en c.rs"},
      {"59 characters stay", {v("Aviso", "src/" + std::string(39, 'q') + ".rs", true)}, 1,
       "➜ atajá DT-2a en " + std::string(39, 'q') + ".rs"},
      {"60 characters are cut", {v("Aviso", "src/" + std::string(40, 'q') + ".rs", true)}, 1,
       "➜ atajá DT-2a en " + std::string(40, 'q') + ".…"},
      {"cut by characters, not bytes", {v("Aviso", "m.rs::" + multibyte + multibyte, true)}, 1,
       "➜ atajá DT-2a en m.rs::" + multibyte + "ñ…"},
  };
  for (const auto& c : cs) EXPECT_EQ(sugerencia_barrido(c.vs, c.n, 30), c.linea) << c.que;
}

TEST(Replay, Milisegundos) {
  const auto t = std::chrono::steady_clock::now();
  EXPECT_EQ(replay::ms(t, t), 0u);
  EXPECT_EQ(replay::ms(t, t + std::chrono::nanoseconds(1'999'900'000)), 1999u);
  EXPECT_EQ(replay::ms(t, t + std::chrono::milliseconds(2)), 2u);
  EXPECT_EQ(replay::ms(t + std::chrono::seconds(1), t), 0u);
}
