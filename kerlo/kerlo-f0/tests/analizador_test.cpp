#include "kerlo_f0/extraer/analizador.hpp"
#include "kerlo_f0/extraer/toolchain.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "apoyo/dir_temporal.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace kerlo_f0::extraer;
using kerlo_lengua::Simbolo;
using kerlo_lengua::TipoSimbolo;
using kerlo_lengua::VisibilidadSimbolo;

namespace {

std::string trama(const json& cuerpo) {
  const std::string s = cuerpo.dump();
  return "Content-Length: " + std::to_string(s.size()) + "\r\n\r\n" + s;
}

std::string respuesta(uint64_t id, const json& resultado) {
  return trama({{"jsonrpc", "2.0"}, {"id", id}, {"result", resultado}});
}

// A temporary directory holding the fake server's script and log, with the
// fake "dart" first on PATH.
class ConDartFalso : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = pruebas::crear_dir_temporal("dart-falso");
    ASSERT_FALSE(dir_.empty());
    path_viejo_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (std::string(KERLO_TEST_BIN) + "/falsos:" + path_viejo_).c_str(), 1);
    ::setenv("DART_FALSO_GUION", (dir_ / "guion.json").c_str(), 1);
    ::setenv("DART_FALSO_REGISTRO", (dir_ / "registro.txt").c_str(), 1);
    ::unsetenv("DART_FALSO_VERSION");
  }
  void TearDown() override {
    ::setenv("PATH", path_viejo_.c_str(), 1);
    ::unsetenv("DART_FALSO_GUION");
    ::unsetenv("DART_FALSO_REGISTRO");
    ::unsetenv("DART_FALSO_VERSION");
    fs::remove_all(dir_);
  }
  void guion(const json& pasos) { std::ofstream(dir_ / "guion.json") << pasos.dump(); }
  std::vector<std::string> registro() const {
    std::ifstream f(dir_ / "registro.txt");
    std::vector<std::string> lineas;
    for (std::string l; std::getline(f, l);) lineas.push_back(l);
    return lineas;
  }
  static std::string inicio() { return respuesta(1, {{"capabilities", json::object()}}); }
  // The server logs what it reads on its own time. A server kept running
  // (the shared one) would still be writing its log while the directory is
  // removed, so a test waits, bounded, for the last line it expects.
  bool esperar_registro(std::string_view ultima) const {
    const auto plazo = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < plazo) {
      const auto r = registro();
      if (!r.empty() && r.back().find(ultima) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  fs::path dir_;
  std::string path_viejo_;
};

json simbolo(std::string nombre, int kind, json hijos = json::array(), std::string detalle = "") {
  json s = {{"name", std::move(nombre)}, {"kind", kind}, {"children", std::move(hijos)}};
  if (!detalle.empty()) s["detail"] = detalle;
  return s;
}

}  // namespace

TEST_F(ConDartFalso, IntercambioCompletoConBytesExactos) {
  const std::string notificacion = trama({{"jsonrpc", "2.0"}, {"method", "window/logMessage"}, {"params", {{"message", "hola"}}}});
  const std::string cuerpo_srv = json{{"jsonrpc", "2.0"}, {"id", "srv1"}, {"method", "workspace/configuration"}}.dump();
  // Upper-case header name, an ignored content-type line, a "+" length.
  const std::string peticion_srv = "CONTENT-LENGTH: " + std::to_string(cuerpo_srv.size()) +
                                   "\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n" + cuerpo_srv;
  const std::string cuerpo_ini = json{{"jsonrpc", "2.0"}, {"id", 1}, {"result", {{"capabilities", json::object()}}}}.dump();
  const std::string inicio_mas = "content-length: +" + std::to_string(cuerpo_ini.size()) + "\r\n\r\n" + cuerpo_ini;
  const json clase = simbolo("Foo", 5,
                             {simbolo("x", 8), simbolo("m", 6, json::array(), "void  m()"),
                              simbolo("Foo", 9, json::array(), "Foo()"),
                              simbolo("Foo.fromJson", 9, json::array(), "Foo.fromJson(Map j)")});
  // A reply whose id is the text form of ours is not ours.
  const std::string otra = trama({{"jsonrpc", "2.0"}, {"id", "2"}, {"result", json::array()}});
  guion(json::array({json::array({notificacion, peticion_srv, inicio_mas}),
                     json::array({otra, respuesta(2, json::array({clase}))})}));

  auto a = analizador::Analizador::dart();
  ASSERT_TRUE(a.has_value());
  const auto simbolos = a->simbolos("class Foo {\n}\n");
  ASSERT_TRUE(simbolos.has_value());
  ASSERT_EQ(simbolos->size(), 4u);
  EXPECT_EQ((*simbolos)[0].nombre, "Foo");
  EXPECT_EQ((*simbolos)[0].miembros, (std::vector<std::string>{"x", "m"}));
  EXPECT_EQ((*simbolos)[0].firma, "m,x");
  EXPECT_EQ((*simbolos)[1].nombre, "m");
  EXPECT_EQ((*simbolos)[1].firma, "void m()");
  EXPECT_EQ((*simbolos)[1].contenedor, "Foo");
  EXPECT_EQ((*simbolos)[1].tipo, TipoSimbolo::Metodo);
  EXPECT_EQ((*simbolos)[2].nombre, "nuevo");
  EXPECT_EQ((*simbolos)[2].nombre_de_consulta, "Foo");
  EXPECT_EQ((*simbolos)[3].nombre, "nuevo.fromJson");
  EXPECT_EQ((*simbolos)[3].nombre_de_consulta, "Foo.fromJson");
  EXPECT_EQ((*simbolos)[3].contenedor, "Foo");
  EXPECT_EQ(a->ultimo_id(), 2u);
  EXPECT_EQ(a->ultimo_blob(), 1u);

  const fs::path guardado = a->dir_trabajo();
  const std::string dir = guardado.string();
  EXPECT_EQ(fs::status(guardado).permissions() & fs::perms::all, fs::perms::owner_all);
  // Ending the client closes the server's input, so its log is complete; the
  // private work directory goes with it.
  a.reset();
  EXPECT_FALSE(fs::exists(guardado));
  const std::string uri = "file://" + dir + "/blob_1.dart";
  const std::vector<std::string> esperado = {
      "argv: --version",
      "argv: language-server --protocol=lsp --client-id=kerlo --suppress-analytics",
      "{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"initialize\",\"params\":{\"capabilities\":{\"textDocument\":"
      "{\"documentSymbol\":{\"hierarchicalDocumentSymbolSupport\":true}}},\"processId\":" +
          std::to_string(::getpid()) + ",\"rootUri\":\"file://" + dir + "\"}}",
      "{\"jsonrpc\":\"2.0\",\"method\":\"initialized\",\"params\":{}}",
      "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didOpen\",\"params\":{\"textDocument\":{\"languageId\":"
      "\"dart\",\"text\":\"class Foo {\\n}\\n\",\"uri\":\"" + uri + "\",\"version\":1}}}",
      "{\"id\":2,\"jsonrpc\":\"2.0\",\"method\":\"textDocument/documentSymbol\",\"params\":{\"textDocument\":"
      "{\"uri\":\"" + uri + "\"}}}",
      "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didClose\",\"params\":{\"textDocument\":{\"uri\":\"" +
          uri + "\"}}}",
  };
  EXPECT_EQ(registro(), esperado);
}

TEST_F(ConDartFalso, NuloNoDaNadaYVacioDaListaVacia) {
  guion(json::array({json::array({inicio()}), json::array({respuesta(2, nullptr)}),
                     json::array({respuesta(3, json::array())})}));
  auto a = analizador::Analizador::dart();
  ASSERT_TRUE(a.has_value());
  EXPECT_FALSE(a->simbolos("void f() {}").has_value());
  auto vacio = a->simbolos("void g() {}");
  ASSERT_TRUE(vacio.has_value());
  EXPECT_TRUE(vacio->empty());
  EXPECT_EQ(a->ultimo_blob(), 2u);
}

TEST_F(ConDartFalso, ErrorAlIniciarMandaExitYNoHayServidor) {
  guion(json::array({json::array({trama({{"jsonrpc", "2.0"}, {"id", 1}, {"error", {{"code", -32600}}}})})}));
  auto a = analizador::Analizador::dart();
  EXPECT_FALSE(a.has_value());
  const auto r = registro();
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back(), "{\"jsonrpc\":\"2.0\",\"method\":\"exit\",\"params\":null}");
}

TEST_F(ConDartFalso, SinSdkNoHayServidor) {
  ::setenv("DART_FALSO_VERSION", "1", 1);
  EXPECT_FALSE(analizador::Analizador::dart().has_value());
  EXPECT_EQ(registro(), (std::vector<std::string>{"argv: --version"}));
}

TEST_F(ConDartFalso, MuerteAMitadDeSesion) {
  guion(json::array({json::array({inicio()}), "!morir"}));
  auto a = analizador::Analizador::dart();
  ASSERT_TRUE(a.has_value());
  EXPECT_FALSE(a->simbolos("void f() {}").has_value());
  EXPECT_FALSE(a->simbolos("void g() {}").has_value());
}

TEST_F(ConDartFalso, ServidorColgadoAgotaElLimiteYSeDejaDeUsar) {
  guion(json::array({json::array({inicio()}), "!colgar"}));
  analizador::Limites limites;
  limites.peticion = std::chrono::milliseconds(300);
  auto a = analizador::Analizador::dart(limites);
  ASSERT_TRUE(a.has_value());
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(a->simbolos("void f() {}").has_value());
  EXPECT_FALSE(a->simbolos("void g() {}").has_value());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "kerlo: el analizador de Dart dejó de responder (sin respuesta válida a "
            "textDocument/documentSymbol); se sigue sin él\n");
}

TEST_F(ConDartFalso, CuerpoDesmesuradoEsServidorRoto) {
  guion(json::array({json::array({inicio()}), json::array({"Content-Length: 100000000\r\n\r\n"})}));
  auto a = analizador::Analizador::dart();
  ASSERT_TRUE(a.has_value());
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(a->simbolos("void f() {}").has_value());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("kerlo: el analizador de Dart dejó de responder"),
            std::string::npos);
}

TEST_F(ConDartFalso, LargoQueNoEsNumeroNoDaNada) {
  guion(json::array({json::array({"Content-Length: doce\r\n\r\n"})}));
  EXPECT_FALSE(analizador::Analizador::dart().has_value());
}

TEST_F(ConDartFalso, CompartidoSondeaUnaSolaVez) {
  guion(json::array({json::array({inicio()}), json::array({respuesta(2, json::array())})}));
  {
    auto acceso = analizador::compartido();
    ASSERT_TRUE(acceso.has_value());
    EXPECT_TRUE((*acceso)->simbolos("void f() {}").has_value());
  }
  ASSERT_TRUE(esperar_registro("textDocument/didClose"));
  auto otra = analizador::compartido();
  ASSERT_TRUE(otra.has_value());
  int sondeos = 0;
  for (const auto& l : registro()) sondeos += l == "argv: --version";
  EXPECT_EQ(sondeos, 1);
}

TEST(Toolchain, HayBinario) {
  EXPECT_TRUE(toolchain::hay_binario("true"));
  EXPECT_FALSE(toolchain::hay_binario("false"));
  EXPECT_FALSE(toolchain::hay_binario("kerlo-programa-que-no-existe"));
}

TEST(Toolchain, SoloEntradasAbsolutasDelPath) {
  const pruebas::DirTemporal tmp{"toolchain"};
  const fs::path& dir = tmp.dir;
  ASSERT_FALSE(dir.empty());
  { std::ofstream(dir / "dart") << "#!/bin/sh\nexit 0\n"; }
  fs::permissions(dir / "dart", fs::perms::owner_all);
  const fs::path antes = fs::current_path();
  fs::current_path(dir);
  const std::string path_viejo = std::getenv("PATH");
  ::setenv("PATH", ".::relativo", 1);
  EXPECT_FALSE(toolchain::buscar_programa("dart").has_value());
  EXPECT_FALSE(toolchain::hay_binario("dart"));
  ::setenv("PATH", (".:" + dir.string()).c_str(), 1);
  EXPECT_EQ(toolchain::buscar_programa("dart"), dir / "dart");
  ::setenv("PATH", path_viejo.c_str(), 1);
  fs::current_path(antes);
}

TEST(Conversion, TablaDeSimbolos) {
  using analizador::simbolos_de;
  {  // an enum's signature sorts its values
    std::vector<Simbolo> s;
    simbolos_de(simbolo("E", 10, {simbolo("b", 22), simbolo("a", 22)}), std::nullopt, "", s);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].firma, "a;b");
    EXPECT_EQ(s[0].tipo, TipoSimbolo::Enumeracion);
    EXPECT_EQ(s[0].miembros, (std::vector<std::string>{"b", "a"}));
  }
  {  // private constructors: a private suffix, or a private class without suffix
    std::vector<Simbolo> s;
    simbolos_de(simbolo("Foo._internal", 9), std::string("Foo"), "", s);
    simbolos_de(simbolo("_Bar", 9), std::nullopt, "", s);
    simbolos_de(simbolo("Foo.publico", 9), std::string("Foo"), "", s);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].visibilidad, VisibilidadSimbolo::Privada);
    EXPECT_EQ(s[1].visibilidad, VisibilidadSimbolo::Privada);
    EXPECT_EQ(s[1].contenedor, "_Bar");
    EXPECT_EQ(s[2].visibilidad, VisibilidadSimbolo::Publica);
  }
  {  // a top-level method is a function; getters and variables give nothing;
     // other kinds pass their own container down
    std::vector<Simbolo> s;
    simbolos_de(simbolo("f", 6), std::nullopt, "", s);
    simbolos_de(simbolo("g", 7), std::nullopt, "", s);
    simbolos_de(simbolo("v", 13), std::nullopt, "", s);
    simbolos_de(simbolo("ns", 2, {simbolo("h", 12)}), std::string("C"), "", s);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].tipo, TipoSimbolo::Funcion);
    EXPECT_FALSE(s[0].contenedor.has_value());
    EXPECT_EQ(s[1].nombre, "h");
    EXPECT_EQ(s[1].contenedor, "C");
  }
  {  // a symbol whose name is not text is skipped with its children
    std::vector<Simbolo> s;
    json raro = {{"name", 7}, {"kind", 5}, {"children", json::array({simbolo("m", 6)})}};
    simbolos_de(raro, std::nullopt, "", s);
    EXPECT_TRUE(s.empty());
  }
}

TEST(Conversion, MarcaDeAlambreHastaTresLineasArriba) {
  const std::string texto = "// .fromJson\n\n\nclass A {}\n\nclass B {}\n";
  struct Caso { int inicio; bool alambre; const char* que; };
  const Caso casos[] = {
      {3, true, "the mark three lines above the range"},
      {5, false, "the mark five lines above"},
  };
  for (const auto& c : casos) {
    json s = simbolo("A", 5);
    s["range"] = {{"start", {{"line", c.inicio}}}, {"end", {{"line", c.inicio}}}};
    std::vector<Simbolo> salida;
    analizador::simbolos_de(s, std::nullopt, texto, salida);
    ASSERT_EQ(salida.size(), 1u);
    EXPECT_EQ(salida[0].alambre, c.alambre) << c.que;
  }
  std::vector<Simbolo> sin_rango;
  analizador::simbolos_de(simbolo("A", 5), std::nullopt, texto, sin_rango);
  EXPECT_FALSE(sin_rango[0].alambre);
}
