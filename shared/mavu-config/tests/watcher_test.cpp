// The change watcher over real inotify in a temporary configuration home.
// Timings only bound from below where the watcher fixes them (CALMA, its
// 200 ms of quiet); upper bounds are loose because the machine is shared.
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "apoyo/apoyo.hpp"
#include "hilos_internos.hpp"
#include "mavu_config/hilos.hpp"
#include "mavu_config/watcher.hpp"

using namespace mavu_config;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Reloj = std::chrono::steady_clock;

namespace {

struct Llamadas {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<Reloj::time_point, MavuConfig>> v;

  bool esperar(size_t n, std::chrono::milliseconds tope) {
    std::unique_lock g(m);
    return cv.wait_for(g, tope, [&] { return v.size() >= n; });
  }
  size_t cuantas() {
    std::lock_guard g(m);
    return v.size();
  }
  bool esperar_que(const std::function<bool(const MavuConfig&)>& cumple, std::chrono::milliseconds tope) {
    std::unique_lock g(m);
    return cv.wait_for(g, tope, [&] {
      return std::any_of(v.begin(), v.end(), [&](const auto& p) { return cumple(p.second); });
    });
  }
  std::pair<Reloj::time_point, MavuConfig> llamada(size_t i) {
    std::lock_guard g(m);
    return v.at(i);
  }
};

CambioDeConfig anotar(const std::shared_ptr<Llamadas>& l) {
  return [l](MavuConfig c) {
    std::lock_guard g(l->m);
    l->v.emplace_back(Reloj::now(), std::move(c));
    l->cv.notify_all();
  };
}

size_t hilos_de_debounce() {
  auto a = hilos::activos();
  return static_cast<size_t>(std::count(a.begin(), a.end(), std::string(HILO_DEBOUNCE)));
}

bool esperar_fin_de_hilos(std::chrono::milliseconds tope) {
  auto fin = Reloj::now() + tope;
  while (hilos_de_debounce() != 0) {
    if (Reloj::now() > fin) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class Vigilante : public pruebas::mavu::ConConfigTemporal {
 protected:
  pruebas::mavu::EntornoTemporal estado_{"XDG_STATE_HOME", (dir_.ruta() / "estado").string()};
  std::shared_ptr<Llamadas> llamadas_ = std::make_shared<Llamadas>();

  void SetUp() override { ASSERT_TRUE(esperar_fin_de_hilos(5s)); }
  // The thread reads the environment; it must be gone before the fixture
  // puts the environment back.
  void TearDown() override { EXPECT_TRUE(esperar_fin_de_hilos(5s)); }

  void poner(const std::string& nombre, const std::string& texto) { pruebas::mavu::escribir(mavu_ / nombre, texto); }
  // The way a save replaces a layer: a temporary sibling renamed over it.
  void reemplazar(const std::string& nombre, const std::string& texto) {
    poner(nombre + ".tmp", texto);
    fs::rename(mavu_ / (nombre + ".tmp"), mavu_ / nombre);
  }
  // The folder made again, step by step, the way a user or a sync tool does.
  void reemplazar_en_carpeta_nueva(const std::string& nombre, const std::string& texto) {
    fs::create_directories(mavu_);
    reemplazar(nombre, texto);
  }
};

TEST_F(Vigilante, SinDirectorioNoArrancaNada) {
  pruebas::mavu::EntornoTemporal sin("HOME", std::nullopt);
  auto w = ConfigWatcher::spawn(anotar(llamadas_));
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error(), ConfigError::NoConfigDir());
  EXPECT_EQ(hilos_de_debounce(), 0u);
}

TEST_F(Vigilante, RenombreDaUnaLlamadaTrasLaCalma) {
  poner("config.json", R"({"theme_drift": false})");
  {
    auto w = ConfigWatcher::spawn(anotar(llamadas_));
    ASSERT_TRUE(w) << texto(w.error());
    EXPECT_EQ(hilos_de_debounce(), 1u);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(llamadas_->cuantas(), 0u);  // nothing for the configuration loaded at the start

    const auto antes = Reloj::now();
    reemplazar("config.json", R"({"theme_drift": false, "lang": "en"})");
    ASSERT_TRUE(llamadas_->esperar(1, 5000ms));
    auto [cuando, config] = llamadas_->llamada(0);
    EXPECT_GE(cuando - antes, 200ms);
    EXPECT_EQ(config.lang, "en");
    EXPECT_FALSE(config.theme_drift);
    EXPECT_FALSE(llamadas_->esperar(2, 400ms));
  }
}

TEST_F(Vigilante, TemporalCredencialesYOtrosNoLlaman) {
  poner("config.json", R"({"theme_drift": false})");
  {
    auto w = ConfigWatcher::spawn(anotar(llamadas_));
    ASSERT_TRUE(w) << texto(w.error());
    poner("config.json.tmp", R"({"lang": "en"})");
    poner("credenciales.json", R"({"ai": {"llm": {"api_key": "k"}}})");
    poner("otro.json", "{}");
    fs::remove(mavu_ / "config.json.tmp");
    EXPECT_FALSE(llamadas_->esperar(1, 600ms));

    poner("context.json", R"({"lang": "fr"})");
    ASSERT_TRUE(llamadas_->esperar(1, 5000ms));
    auto config = llamadas_->llamada(0).second;
    EXPECT_EQ(config.lang, "fr");
    EXPECT_EQ(config.ai.llm.api_key, "k");  // read with the layers, though never watched
  }
}

TEST_F(Vigilante, EventosSeguidosAplazanLaRecarga) {
  // Writes 100 ms apart under a quiet period of 1.5 s: only a stall of the
  // test of more than a second could look like a pause, so every run
  // checks the burst.
  constexpr auto CALMA_DE_PRUEBA = 1500ms;
  poner("config.json", R"({"theme_drift": false})");
  {
    auto w = ConfigWatcher::spawn(anotar(llamadas_), CALMA_DE_PRUEBA);
    ASSERT_TRUE(w) << texto(w.error());
    Reloj::time_point ultima{};
    for (int i = 0; i < 6; ++i) {
      // Taken before the write: the event cannot come earlier.
      ultima = Reloj::now();
      reemplazar("config.json", R"({"theme_drift": false, "gavrel_opacidad": )" + std::to_string(i) + "}");
      if (i < 5) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(llamadas_->esperar(1, 10000ms));
    auto [cuando, config] = llamadas_->llamada(0);
    EXPECT_GE(cuando - ultima, CALMA_DE_PRUEBA);
    EXPECT_EQ(config.gavrel_opacidad, 5);
    EXPECT_FALSE(llamadas_->esperar(2, CALMA_DE_PRUEBA + 400ms));
  }
}

TEST_F(Vigilante, CarpetaBorradaYCreadaDeNuevo) {
  struct Caso {
    const char* que;
    fs::path borrada;
  };
  const std::vector<Caso> casos = {
      {"the configuration folder", mavu_},
      {"the folder and its parent", mavu_.parent_path()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    std::error_code e;
    fs::remove_all(mavu_.parent_path(), e);
    poner("config.json", R"({"theme_drift": false})");
    auto l = std::make_shared<Llamadas>();
    {
      auto w = ConfigWatcher::spawn(anotar(l));
      ASSERT_TRUE(w) << texto(w.error());
      fs::remove_all(c.borrada);
      std::this_thread::sleep_for(100ms);
      reemplazar_en_carpeta_nueva("config.json", R"({"theme_drift": false, "lang": "en"})");
      ASSERT_TRUE(l->esperar_que([](const MavuConfig& m) { return m.lang == "en"; }, 5000ms));
      // Watched again, not just found there once.
      const size_t antes = l->cuantas();
      reemplazar("config.json", R"({"theme_drift": false, "lang": "fr"})");
      ASSERT_TRUE(l->esperar(antes + 1, 5000ms));
      EXPECT_EQ(l->llamada(antes).second.lang, "fr");
      reemplazar("context.json", R"({"lang": "de"})");
      ASSERT_TRUE(l->esperar(antes + 2, 5000ms));
      EXPECT_EQ(l->llamada(antes + 1).second.lang, "de");
    }
    ASSERT_TRUE(esperar_fin_de_hilos(5s));
  }
}

TEST_F(Vigilante, CapaInvalidaDaElRegistroPorDefecto) {
  poner("config.json", R"({"theme_drift": false, "lang": "en"})");
  {
    auto w = ConfigWatcher::spawn(anotar(llamadas_));
    ASSERT_TRUE(w) << texto(w.error());
    reemplazar("config.json", R"({"theme_drift": false, "agente": 5})");
    ASSERT_TRUE(llamadas_->esperar(1, 5000ms));
    EXPECT_EQ(llamadas_->llamada(0).second, MavuConfig{});
  }
}

TEST_F(Vigilante, CreaElDirectorioQueFalta) {
  ASSERT_FALSE(fs::exists(mavu_));
  auto w = ConfigWatcher::spawn(anotar(llamadas_));
  ASSERT_TRUE(w) << texto(w.error());
  EXPECT_TRUE(fs::is_directory(mavu_));
}

TEST_F(Vigilante, SoltarloTerminaElHiloEnMitadDeUnaEspera) {
  // Drift on with a fixed accent: the thread sits in a 60-second wait.
  poner("config.json", R"({"theme_drift": true, "accent": "morvelta"})");
  auto w = ConfigWatcher::spawn(anotar(llamadas_));
  ASSERT_TRUE(w) << texto(w.error());
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(hilos_de_debounce(), 1u);
  w = std::unexpected(ConfigError::NoConfigDir());
  EXPECT_TRUE(esperar_fin_de_hilos(3000ms));
  EXPECT_EQ(llamadas_->cuantas(), 0u);
}

TEST_F(Vigilante, SoltarloTerminaLaEsperaSinLimite) {
  poner("config.json", R"({"theme_drift": false})");
  auto w = ConfigWatcher::spawn(anotar(llamadas_));
  ASSERT_TRUE(w) << texto(w.error());
  std::this_thread::sleep_for(20ms);
  w = std::unexpected(ConfigError::NoConfigDir());
  EXPECT_TRUE(esperar_fin_de_hilos(3000ms));
}

TEST_F(Vigilante, HiloQueNoArrancaEsUnError) {
  hilos::detalle::fallar_el_proximo(HILO_DEBOUNCE);
  auto w = ConfigWatcher::spawn(anotar(llamadas_));
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().tipo, ConfigError::Tipo::Watcher);
  EXPECT_EQ(hilos_de_debounce(), 0u);
}

TEST_F(Vigilante, VigilanteDeCapa) {
  auto [emisor, receptor] = canal::crear();
  auto sin_padre = spawn_layer_watcher("config.json", true, canal::Emisor(emisor));
  ASSERT_FALSE(sin_padre);
  EXPECT_EQ(sin_padre.error().tipo, ConfigError::Tipo::Io);
  EXPECT_EQ(texto(sin_padre.error()), "io: config path sin parent");

  auto ausente = spawn_layer_watcher(dir_.ruta() / "no" / "config.json", false, canal::Emisor(emisor));
  ASSERT_FALSE(ausente);
  EXPECT_EQ(ausente.error().codigo, std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_EQ(texto(ausente.error()), "io: directorio de capa de sistema ausente");
  EXPECT_FALSE(fs::exists(dir_.ruta() / "no"));

  fs::create_directories(dir_.ruta() / "si");
  auto capa = spawn_layer_watcher(dir_.ruta() / "si" / "context.json", false, canal::Emisor(emisor));
  ASSERT_TRUE(capa) << texto(capa.error());
  pruebas::mavu::escribir(dir_.ruta() / "si" / "config.json", "{}");
  EXPECT_EQ(receptor.recibir_durante(300ms), canal::Recibido::Agotado);
  pruebas::mavu::escribir(dir_.ruta() / "si" / "context.json", "{}");
  EXPECT_EQ(receptor.recibir_durante(5000ms), canal::Recibido::Mensaje);
}

TEST(Canal, DesconexionTrasElUltimoEmisor) {
  auto [emisor, receptor] = canal::crear();
  {
    canal::Emisor otro(emisor);
    EXPECT_TRUE(otro.enviar());
  }
  EXPECT_EQ(receptor.recibir_durante(0ms), canal::Recibido::Mensaje);
  EXPECT_EQ(receptor.recibir_durante(10ms), canal::Recibido::Agotado);
  std::thread t([e = canal::Emisor(emisor)]() mutable {
    e.enviar();
  });
  t.join();
  EXPECT_EQ(receptor.recibir(), canal::Recibido::Mensaje);
}

}  // namespace
