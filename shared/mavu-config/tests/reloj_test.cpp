// The recording clock: its file form, the cached read and derived times.
#include <cmath>

#include <gtest/gtest.h>

#include "apoyo/apoyo.hpp"
#include "mavu_config/reloj.hpp"

using namespace mavu_config;
using namespace mavu_config::reloj;
namespace fs = std::filesystem;

namespace {

Estaca numerada(uint32_t n) {
  Estaca e;
  e.n = n;
  return e;
}

const char* const CERO =
    "{\n"
    "  \"grabando\": false,\n"
    "  \"real_inicio\": 0.0,\n"
    "  \"hora_inicio\": 0.0,\n"
    "  \"gradiente_inicio\": 0.0,\n"
    "  \"velocidad\": 0.0,\n"
    "  \"arco\": 0,\n"
    "  \"hora_pedida\": \"\",\n"
    "  \"hora_fin\": 0.0,\n"
    "  \"gradiente_fin\": 0.0,\n"
    "  \"estacas\": [],\n"
    "  \"desde\": null,\n"
    "  \"toma_desde\": null\n"
    "}";

TEST(Reloj, FormaEscritaDelRegistroCero) { EXPECT_EQ(escribir_reloj(RelojDeGrabacion{}), CERO); }

TEST(Reloj, FormaEscritaConEstacas) {
  RelojDeGrabacion r;
  r.arco = 240;
  r.estacas = {Estaca{3, 1.5, 2.0, 1, 7.25, "t\"1.mp4"}};
  r.desde = 3;
  EXPECT_EQ(escribir_reloj(r),
            "{\n  \"grabando\": false,\n  \"real_inicio\": 0.0,\n  \"hora_inicio\": 0.0,\n"
            "  \"gradiente_inicio\": 0.0,\n  \"velocidad\": 0.0,\n  \"arco\": 240,\n  \"hora_pedida\": \"\",\n"
            "  \"hora_fin\": 0.0,\n  \"gradiente_fin\": 0.0,\n  \"estacas\": [\n    {\n      \"n\": 3,\n"
            "      \"hora\": 1.5,\n      \"gradiente\": 2.0,\n      \"desde\": 1,\n      \"creada\": 7.25,\n"
            "      \"archivo\": \"t\\\"1.mp4\"\n    }\n  ],\n  \"desde\": 3,\n  \"toma_desde\": null\n}");
}

TEST(Reloj, FlotantesFinitosVuelvenExactos) {
  RelojDeGrabacion r;
  r.grabando = true;
  r.real_inicio = 1718000000.123456789;
  r.hora_inicio = 0.1;
  r.gradiente_inicio = 1e-300;
  r.velocidad = -2.5e10;
  r.hora_fin = 123456.789;
  r.gradiente_fin = 5e-324;
  r.hora_pedida = "2024-01-01 ñ";
  r.estacas = {Estaca{0, 1.0 / 3.0, 2.0 / 3.0, std::nullopt, 1e308, ""}, Estaca{4294967295u, 0.0, -0.5, 0, 3, "x"}};
  r.toma_desde = 0;
  auto leido = leer_reloj(escribir_reloj(r));
  ASSERT_TRUE(leido);
  EXPECT_EQ(*leido, r);
}

TEST(Reloj, TablaDeLectura) {
  RelojDeGrabacion grabando;
  grabando.grabando = true;
  RelojDeGrabacion sin_archivo;
  sin_archivo.estacas = {Estaca{1, 2.0, 3.0, std::nullopt, 0.0, ""}};
  RelojDeGrabacion maximo;
  maximo.arco = 4294967295u;
  struct Caso {
    const char* nombre;
    std::string texto;
    std::optional<RelojDeGrabacion> esperado;  // none: the file is invalid
  };
  const Caso casos[] = {
      {"objeto vacío", "{}", RelojDeGrabacion{}},
      {"arreglo con true", "[true]", grabando},
      {"estaca sin gradiente", R"({"estacas": [{"n": 1, "hora": 2}]})", std::nullopt},
      {"estaca sin archivo", R"({"estacas": [{"n": 1, "hora": 2, "gradiente": 3}]})", sin_archivo},
      {"estaca en arreglo de tres", R"({"estacas": [[1, 2, 3.0]]})", sin_archivo},
      {"estaca en arreglo de dos", R"({"estacas": [[1, 2]]})", std::nullopt},
      {"marca de orden de bytes", "\xEF\xBB\xBF{}", std::nullopt},
      {"segundo valor", "{} {}", std::nullopt},
      {"texto detrás", "{} x", std::nullopt},
      {"profundidad 127", R"({"x": )" + std::string(126, '[') + std::string(126, ']') + "}", RelojDeGrabacion{}},
      {"profundidad 128", R"({"x": )" + std::string(127, '[') + std::string(127, ']') + "}", std::nullopt},
      {"clave repetida", R"({"arco": 1, "arco": 2})", std::nullopt},
      {"arco negativo", R"({"arco": -1})", std::nullopt},
      {"arco fraccionario", R"({"arco": 1.5})", std::nullopt},
      {"arco máximo", R"({"arco": 4294967295})", maximo},
      {"arco más allá", R"({"arco": 4294967296})", std::nullopt},
      {"flotante null", R"({"hora_fin": null})", std::nullopt},
      {"desde null", R"({"desde": null, "toma_desde": null})", RelojDeGrabacion{}},
      {"claves desconocidas", R"({"otra": [1, {"a": null}]})", RelojDeGrabacion{}},
      {"arreglo de trece", R"([false, 0, 0, 0, 0, 0, "", 0, 0, [], null, null, 1])", std::nullopt},
      {"no es objeto", "5", std::nullopt},
      {"utf-8 inválido", "{\"hora_pedida\": \"\xC3\x28\"}", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(leer_reloj(c.texto), c.esperado);
  }
}

TEST(Reloj, ArchivoBajoUnaCasa) {
  pruebas::mavu::DirTemporal dir;
  const fs::path casa = dir.ruta();
  EXPECT_EQ(ruta_del_reloj(casa), casa / ".local/state/mavu/reloj-de-grabacion.json");
  EXPECT_EQ(reloj_de_grabacion_en(casa), RelojDeGrabacion{});
  pruebas::mavu::escribir(*ruta_del_reloj(casa), "[true, 5]");
  auto r = reloj_de_grabacion_en(casa);
  EXPECT_TRUE(r.grabando);
  EXPECT_EQ(r.real_inicio, 5.0);
  pruebas::mavu::escribir(*ruta_del_reloj(casa), "[true, 5");
  EXPECT_EQ(reloj_de_grabacion_en(casa), RelojDeGrabacion{});
}

TEST(Reloj, RutaPorDefecto) {
  pruebas::mavu::EntornoTemporal home("HOME", "/casa/u");
  {
    pruebas::mavu::EntornoTemporal xdg("XDG_STATE_HOME", "/estado");
    EXPECT_EQ(ruta_del_reloj(std::nullopt), fs::path("/estado/mavu/reloj-de-grabacion.json"));
  }
  pruebas::mavu::EntornoTemporal xdg("XDG_STATE_HOME", std::nullopt);
  EXPECT_EQ(ruta_del_reloj(std::nullopt), fs::path("/casa/u/.local/state/mavu/reloj-de-grabacion.json"));
  pruebas::mavu::EntornoTemporal sin("HOME", std::nullopt);
  EXPECT_EQ(ruta_del_reloj(std::nullopt), std::nullopt);
  EXPECT_EQ(reloj_de_grabacion_en(std::nullopt), RelojDeGrabacion{});
}

TEST(Reloj, CacheDeMedioSegundo) {
  using namespace std::chrono_literals;
  CacheDeReloj cache;
  int lecturas = 0;
  auto leer = [&lecturas] {
    ++lecturas;
    RelojDeGrabacion r;
    r.arco = static_cast<uint32_t>(lecturas);
    return r;
  };
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  EXPECT_EQ(cache.obtener(t0, leer).arco, 1u);
  EXPECT_EQ(cache.obtener(t0 + 200ms, leer).arco, 1u);
  EXPECT_EQ(cache.obtener(t0 + 499999999ns, leer).arco, 1u);
  EXPECT_EQ(cache.obtener(t0 - 5s, leer).arco, 1u);  // earlier than the store: zero elapsed
  EXPECT_EQ(lecturas, 1);
  EXPECT_EQ(cache.obtener(t0 + 500ms, leer).arco, 2u);
  EXPECT_EQ(lecturas, 2);
  EXPECT_EQ(cache.obtener(t0 + 700ms, leer).arco, 2u);
  EXPECT_EQ(lecturas, 2);
}

TEST(Reloj, TiemposDerivados) {
  MavuConfig c;
  RelojDeGrabacion quieto;
  quieto.arco = 240;
  c.accent_gradient_speed = 100;
  EXPECT_DOUBLE_EQ(gradiente_en(quieto, c, 1000.0), 1000.0);
  c.accent_gradient_speed = 0;
  EXPECT_EQ(gradiente_en(quieto, c, 1000.0), 0.0);
  c.accent_gradient_speed = 5000;
  EXPECT_EQ(velocidad_del_escritorio(c), 10.0);
  EXPECT_EQ(gradiente_en(quieto, c, 1000.0), 10000.0);

  RelojDeGrabacion g;
  g.grabando = true;
  g.real_inicio = 100;
  g.velocidad = 2;
  g.gradiente_inicio = 10;
  EXPECT_EQ(gradiente_en(g, c, 130), 70.0);

  c.accent_gradient_span = 180;
  EXPECT_EQ(arco_del_gradiente_con(quieto, c), 180u);
  EXPECT_EQ(arco_del_gradiente_con(g, c), 180u);  // recording with arco 0
  g.arco = 240;
  EXPECT_EQ(arco_del_gradiente_con(g, c), 240u);
}

TEST(Reloj, SinArchivoNoSeGraba) {
  pruebas::mavu::DirTemporal dir;
  pruebas::mavu::EntornoTemporal home("HOME", dir.ruta().string());
  pruebas::mavu::EntornoTemporal xdg("XDG_STATE_HOME", std::nullopt);
  MavuConfig c;
  c.accent_gradient_span = 77;
  EXPECT_EQ(arco_del_gradiente(c), 77u);
  double antes = reloj_real();
  double ahora = reloj_ahora();
  double despues = reloj_real();
  EXPECT_LE(antes, ahora);
  EXPECT_LE(ahora, despues);
  double g = tiempo_del_gradiente(c);
  EXPECT_GE(g, antes);
  EXPECT_LE(g, reloj_real());
}

TEST(Reloj, PartidaYProxima) {
  RelojDeGrabacion r;
  EXPECT_EQ(r.proxima(), 0u);
  EXPECT_EQ(r.partida(), std::nullopt);
  r.estacas = {numerada(3), numerada(0), numerada(7)};
  EXPECT_EQ(r.proxima(), 8u);
  r.toma_desde = 0;
  r.desde = 9;
  EXPECT_EQ(r.partida(), std::optional<uint32_t>(0));
  r.desde = 7;
  EXPECT_EQ(r.partida(), std::optional<uint32_t>(7));
  EXPECT_EQ(r.estaca(7), &r.estacas[2]);
  EXPECT_EQ(r.estaca(8), nullptr);
  RelojDeGrabacion tope;
  tope.estacas = {numerada(4294967295u)};
  EXPECT_EQ(tope.proxima(), 0u);
}

}  // namespace

namespace {

TEST(Reloj, DigitosMasCortos) {
  struct Caso {
    double valor;
    const char* escrito;
  };
  const Caso casos[] = {{0.1, "0.1"},     {100.0, "100.0"}, {-0.0, "-0.0"},  {1.0 / 3.0, "0.3333333333333333"},
                        {5e-324, "5e-324"}, {2.5, "2.5"},    {1e23, "1e+23"}, {std::nan(""), "null"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.escrito);
    RelojDeGrabacion r;
    r.hora_fin = c.valor;
    std::string t = escribir_reloj(r);
    EXPECT_NE(t.find(std::string("\"hora_fin\": ") + c.escrito + ",\n"), std::string::npos) << t;
  }
  RelojDeGrabacion nan;
  nan.velocidad = std::nan("");
  EXPECT_EQ(leer_reloj(escribir_reloj(nan)), std::nullopt);
}

}  // namespace
