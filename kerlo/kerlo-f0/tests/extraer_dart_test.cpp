// The extraction's fallback to the Dart analysis server, with the fake
// "dart" first on PATH. One test only: the shared client is started once per
// process.
#include "kerlo_f0/extraer/tanda.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <kerlo_lengua/dart.hpp>
#include <nlohmann/json.hpp>

#include "apoyo/repo_temporal.hpp"

using namespace kerlo_f0;
using namespace kerlo_f0::extraer;
using pruebas::RepoTemporal;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string respuesta(uint64_t id, const json& resultado) {
  const std::string s = json{{"jsonrpc", "2.0"}, {"id", id}, {"result", resultado}}.dump();
  return "Content-Length: " + std::to_string(s.size()) + "\r\n\r\n" + s;
}

json simbolo(std::string nombre, int kind, json hijos = json::array(), std::string detalle = "") {
  json s = {{"name", std::move(nombre)}, {"kind", kind}, {"children", std::move(hijos)}};
  if (!detalle.empty()) s["detail"] = detalle;
  return s;
}

}  // namespace

TEST(ExtraerDart, ArchivoConRotosLoLeeElAnalizador) {
  RepoTemporal repo;
  const fs::path dir = repo.fuera() / "dart";
  fs::create_directories(dir);
  const std::string path_viejo = std::getenv("PATH");
  ::setenv("PATH", (std::string(KERLO_TEST_BIN) + "/falsos:" + path_viejo).c_str(), 1);
  ::setenv("DART_FALSO_GUION", (dir / "guion.json").c_str(), 1);
  ::setenv("DART_FALSO_REGISTRO", (dir / "registro.txt").c_str(), 1);
  ::unsetenv("DART_FALSO_VERSION");
  const json clase = simbolo("N", 5, {simbolo("m", 6, json::array(), "void m()")});
  std::ofstream(dir / "guion.json")
      << json::array({json::array({respuesta(1, {{"capabilities", json::object()}})}),
                      json::array({respuesta(2, json::array({clase, simbolo("f", 12, json::array(), "void f()")}))}),
                      json::array({respuesta(3, json::array())})})
             .dump();

  repo.escribir("pubspec.yaml", "name: app\n");
  repo.escribir("lib/a.dart", "class A {}\n");
  repo.commit("primero");
  const std::string nuevo = "class N {\n  void m() {}\n}\nvoid f( {\n";
  repo.escribir("lib/nuevo.dart", nuevo);
  const std::string c = repo.commit("agrega nuevo.dart roto");
  const size_t gramatica = kerlo_lengua::dart::Dart().simbolos(nuevo).value_or(std::vector<kerlo_lengua::Simbolo>{}).size();

  git::GitCliente git{repo.raiz_texto()};
  ::testing::internal::CaptureStderr();
  auto t = extraer_tanda(git, c);
  const std::string avisos = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(avisos, fmt::format("kerlo: lib/nuevo.dart lo leyó el analizador (3 símbolos; la gramática veía {})\n",
                                gramatica));
  ASSERT_EQ(t->datos.formas_despues.size(), 1u);
  EXPECT_EQ(t->datos.formas_despues[0].archivo, "lib/nuevo.dart");
  std::vector<std::string> nombres;
  for (const auto& f : t->datos.formas_despues[0].formas) nombres.push_back(f.nombre);
  EXPECT_EQ(nombres, (std::vector<std::string>{"N", "N::m", "f"}));
  EXPECT_TRUE(t->datos.formas_antes.empty());
  EXPECT_TRUE(t->datos.agujeros.empty());

  // A second extraction asks the same client; a server that answers no
  // symbols leaves the grammar's, and the notice still goes out.
  const std::string otro = "class O {}\nvoid g( {\n";
  repo.escribir("lib/otro.dart", otro);
  const std::string c2 = repo.commit("agrega otro.dart roto");
  const size_t g2 = kerlo_lengua::dart::Dart().simbolos(otro).value_or(std::vector<kerlo_lengua::Simbolo>{}).size();
  ::testing::internal::CaptureStderr();
  auto t2 = extraer_tanda(git, c2);
  const std::string avisos2 = ::testing::internal::GetCapturedStderr();
  ::setenv("PATH", path_viejo.c_str(), 1);
  ASSERT_TRUE(t2.has_value()) << t2.error();
  EXPECT_EQ(avisos2, fmt::format("kerlo: lib/otro.dart lo leyó el analizador ({} símbolos; la gramática veía {})\n", g2, g2));
  ASSERT_EQ(t2->datos.formas_despues.size(), 1u);
  EXPECT_EQ(t2->datos.formas_despues[0].formas.size(), g2);
  EXPECT_TRUE(t2->datos.agujeros.empty());
}
