// The drift step, the gradient wave and the power-source probe.
#include <cmath>

#include <gtest/gtest.h>

#include "apoyo/apoyo.hpp"
#include "mavu_config/deriva.hpp"
#include "mavu_config/watcher.hpp"

using namespace mavu_config;
namespace fs = std::filesystem;

namespace {

TEST(Deriva, PasoFijo) {
  struct Caso {
    uint64_t segundos;
    uint32_t horas;
    uint64_t paso;
  };
  const Caso casos[] = {
      {0, 24, 0},        {86399, 24, 719}, {86400, 24, 0},   {119, 24, 0},
      {120, 24, 1},      {7200, 0, 0},     {7200, 1, 0},     {3599, 1, 719},
      {18446744073709551615ull, 4294967295u, (18446744073709551615ull % (4294967295ull * 3600)) * 720 /
                                                 (4294967295ull * 3600)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.segundos);
    EXPECT_EQ(paso_de_deriva(c.segundos, c.horas), c.paso);
  }
  EXPECT_EQ(paso_de_deriva(7200, 0), paso_de_deriva(7200, 1));
}

TEST(Deriva, OndaYGiro) {
  EXPECT_NEAR(onda_de_deriva(0.0), 4.6696, 1e-4);
  EXPECT_DOUBLE_EQ(onda_de_deriva(0.0), 10.918000996828203 * std::sin(2.0) + 6.9478188161634025 * std::sin(4.0));
  EXPECT_EQ(giro_del_gradiente(0.0), 4.5f);
  EXPECT_EQ(paso_del_gradiente(0.0), 100009u);
  EXPECT_EQ(paso_del_gradiente(std::nan("")), 100000u);
  EXPECT_TRUE(std::isnan(giro_del_gradiente(std::nan(""))));
  for (double t = -5000.0; t < 5000.0; t += 37.3) {
    uint64_t p = paso_del_gradiente(t);
    EXPECT_GE(p, 99929u);
    EXPECT_LE(p, 100071u);
    EXPECT_EQ(static_cast<double>(p) - 100000.0, 2.0 * giro_del_gradiente(t));
  }
}

TEST(Deriva, PasoSegunAcento) {
  MavuConfig c;
  c.accent = " gradient ";
  auto g = paso_de_deriva_dado(c, true, 0.0, 120);
  ASSERT_TRUE(g);
  EXPECT_EQ(*g, 100009u);

  c.palette = {{"accent", ""}};
  EXPECT_FALSE(sigue_al_gradiente(c));
  EXPECT_EQ(paso_de_deriva_dado(c, true, 0.0, 120), std::optional<uint64_t>(1));

  c.palette.clear();
  c.accent = "Gradient";
  EXPECT_EQ(paso_de_deriva_dado(c, true, 0.0, 240), std::optional<uint64_t>(2));
  EXPECT_EQ(paso_de_deriva_dado(c, true, 0.0, std::nullopt), std::nullopt);  // clock before the epoch

  EXPECT_EQ(paso_de_deriva_dado(c, false, 0.0, 240), std::nullopt);  // on battery
  c.theme_drift = false;
  EXPECT_EQ(paso_de_deriva_dado(c, true, 0.0, 240), std::nullopt);
  EXPECT_EQ(paso_de_deriva_ahora(c), std::nullopt);
}

TEST(Deriva, PasoNuevo) {
  std::atomic<uint32_t> ultimo{4294967295u};
  struct Paso {
    std::optional<uint64_t> paso;
    bool nuevo;
  };
  const Paso secuencia[] = {
      {5, false},           // first step seen
      {5, false},           // same step
      {6, true},            // moved
      {std::nullopt, false},  // no drift: the cell is left alone
      {6, false},
      {100009, true},
      {std::nullopt, false},
      {7, true},
  };
  for (const auto& p : secuencia) EXPECT_EQ(deriva_paso_nuevo_con(p.paso, ultimo), p.nuevo);
  EXPECT_EQ(ultimo.load(), 7u);
}

class Energia : public ::testing::Test {
 protected:
  pruebas::mavu::DirTemporal dir_;
  void fuente(const char* nombre, std::optional<std::string> tipo, std::optional<std::string> online) {
    fs::create_directories(dir_.ruta() / nombre);
    if (tipo) pruebas::mavu::escribir(dir_.ruta() / nombre / "type", *tipo);
    if (online) pruebas::mavu::escribir(dir_.ruta() / nombre / "online", *online);
  }
};

TEST_F(Energia, SinDirectorioEsCorriente) { EXPECT_TRUE(en_corriente_ahora_en(dir_.ruta() / "no-existe")); }

TEST_F(Energia, DirectorioVacioEsCorriente) { EXPECT_TRUE(en_corriente_ahora_en(dir_.ruta())); }

TEST_F(Energia, BateriaYRedEnLinea) {
  fuente("BAT0", "Battery\n", std::nullopt);
  fuente("AC", "Mains\n", "1\n");
  EXPECT_TRUE(en_corriente_ahora_en(dir_.ruta()));
}

TEST_F(Energia, BateriaYRedFueraDeLinea) {
  fuente("BAT0", "Battery", std::nullopt);
  fuente("AC", "Mains", "0");
  EXPECT_FALSE(en_corriente_ahora_en(dir_.ruta()));
}

TEST_F(Energia, RedSinOnlineLegible) {
  fuente("BAT0", "Battery", std::nullopt);
  fuente("AC", "Mains", std::nullopt);
  EXPECT_FALSE(en_corriente_ahora_en(dir_.ruta()));
}

TEST_F(Energia, TipoEnMinusculasSeIgnora) {
  fuente("BAT0", "Battery", std::nullopt);
  fuente("AC", "mains", "1");
  fuente("USB", "USB", "1");
  EXPECT_FALSE(en_corriente_ahora_en(dir_.ruta()));
}

TEST_F(Energia, SoloRedOSoloBateria) {
  fuente("AC", "Mains", "0");
  EXPECT_TRUE(en_corriente_ahora_en(dir_.ruta()));
  fuente("BAT1", " Battery ", std::nullopt);
  EXPECT_FALSE(en_corriente_ahora_en(dir_.ruta()));
}

TEST(CacheDeEnergia, DiezSegundos) {
  using namespace std::chrono_literals;
  CacheDeCorriente cache;
  int sondeos = 0;
  bool respuesta = true;
  auto sondear = [&] {
    ++sondeos;
    return respuesta;
  };
  const auto t0 = std::chrono::steady_clock::time_point{} + 1000s;
  EXPECT_TRUE(cache.obtener(t0, sondear));
  respuesta = false;
  EXPECT_TRUE(cache.obtener(t0 + 9900ms, sondear));
  EXPECT_EQ(sondeos, 1);
  EXPECT_FALSE(cache.obtener(t0 + 10s, sondear));
  EXPECT_EQ(sondeos, 2);
}

TEST(Deriva, EsperaDelHilo) {
  using namespace std::chrono_literals;
  MavuConfig c;
  struct Caso {
    const char* nombre;
    const char* acento;
    uint32_t velocidad;
    uint32_t horas;
    double grabacion;
    std::chrono::nanoseconds espera;
  };
  const Caso casos[] = {
      {"gradiente por defecto", "gradient", 100, 24, 0.0, 1500ms},
      {"gradiente a 6", "gradient", 600, 24, 0.0, 250ms},
      {"gradiente a 3", "gradient", 300, 24, 0.0, 500ms},
      {"gradiente lento", "gradient", 10, 24, 0.0, 1500ms},
      {"grabación rápida", "gradient", 100, 24, 6.0, 250ms},
      {"grabación NaN se ignora", "gradient", 100, 24, std::nan(""), 1500ms},
      {"velocidad por encima de 1000", "gradient", 50000, 24, 0.0, 250ms},
      {"fijo de 24 horas", "morvelta", 100, 24, 0.0, 60s},
      {"fijo de 1 hora", "morvelta", 100, 1, 0.0, 2s},
      {"fijo de 0 horas", "morvelta", 100, 0, 0.0, 2s},
      {"fijo de 3 horas", "morvelta", 100, 3, 0.0, 7s},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nombre);
    c.accent = k.acento;
    c.accent_gradient_speed = k.velocidad;
    c.theme_drift_hours = k.horas;
    EXPECT_EQ(espera_de_deriva(c, k.grabacion), k.espera);
  }
}

}  // namespace
