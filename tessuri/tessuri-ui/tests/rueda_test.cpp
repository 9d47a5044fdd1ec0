/*
 * Checks how the wheel's direction gets from the environment and the config file into the policy
 * shared by the process. Under a session that already applies the direction itself, seeding leaves
 * the default policy and starts no watcher. Otherwise it takes the policy from the config and
 * leaves a watcher that follows later rewrites of the file. The two pure rules are tested in this
 * process, while seeding is tested in children that report a failed check by their exit code.
 */
#include "rueda.hpp"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <pruebas/dir_temporal.hpp>
#include <sys/wait.h>
#include <thread>

#include "apoyo/apoyo.hpp"
#include "mavu_config/hilos.hpp"
#include "tessuri_entrada/rueda.hpp"

namespace {

using namespace tessuri_ui::rueda;
using tessuri_hal::pruebas::en_hijo;
using tessuri_hal::pruebas::VariableTemporal;

// The variable is split at colons, each piece is trimmed of spaces and tabs, and the whole piece
// is compared without regard to case. So "x:\tFENLOC\t" matches, while "fenloc-x", "fen loc" and a
// name with a stray byte at its end do not.
TEST(Rueda, LaSesionPropiaPorXdgCurrentDesktop) {
  struct Caso {
    std::optional<std::string> valor;
    bool propia;
  };
  const Caso casos[] = {
      {std::nullopt, false},       {"", false},           {"fenloc", true},         {"FenLoc", true},
      {"GNOME:fenloc", true},      {" GNOME : fenloc ", true}, {"fenloc-x", false},  {"fenlocal:GNOME", false},
      {"KDE", false},              {"x:\tFENLOC\t", true}, {"fen loc", false},       {std::string("fenloc\xff"), false},
  };
  for (const auto& c : casos) {
    VariableTemporal v("XDG_CURRENT_DESKTOP", c.valor);
    EXPECT_EQ(la_sesion_ya_aplica_la_rueda(), c.propia) << (c.valor ? *c.valor : "(sin)");
  }
}

// Surrounding blanks are dropped but case counts: " natural " is natural, while "Natural", an
// unknown word and an empty string all fall back to classic.
TEST(Rueda, DeConfigPreguntaALaSeccionDeEntrada) {
  struct Caso {
    const char* raton;
    const char* touchpad;
    tessuri_entrada::PoliticaRueda esperado;
  };
  constexpr auto N = tessuri_entrada::SentidoRueda::Natural, C = tessuri_entrada::SentidoRueda::Clasico;
  const Caso casos[] = {{" natural ", "", {N, C}}, {"Natural", "natural", {C, N}},
                        {"reverso", "clasico", {C, C}}, {"", "", {C, C}}};
  for (const auto& c : casos) {
    mavu_config::MavuConfig cfg;
    cfg.entrada.rueda_raton = c.raton;
    cfg.entrada.rueda_touchpad = c.touchpad;
    EXPECT_EQ(de_config(cfg), c.esperado) << c.raton << "/" << c.touchpad;
  }
}

// The seeding runs once per process: each case is a child with a HOME of
// its own.
void preparar_hogar(const std::filesystem::path& home) {
  setenv("HOME", home.c_str(), 1);
  // With this unset the config is looked up under HOME/.config, which is the path config_json
  // writes to.
  unsetenv("XDG_CONFIG_HOME");
  // A value inherited from the desktop running the tests could make seeding stop early; the test
  // that needs one sets it after this call.
  unsetenv("XDG_CURRENT_DESKTOP");
}

std::filesystem::path config_json(const std::filesystem::path& home) { return home / ".config/mavu/config.json"; }

// The bytes are changed from the watcher's thread, so the wait polls: 500 tries of 10 ms, about 5
// s, before it gives up with false.
bool esperar_byte(std::atomic<uint8_t>& b, uint8_t valor) {
  for (int i = 0; i < 500; ++i) {
    if (b.load() == valor) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool hay_hilo_debounce() {
  auto a = mavu_config::hilos::activos();
  return std::find(a.begin(), a.end(), "mavu-config-debounce") != a.end();
}

// A gtest failure inside the child would not reach the parent's result, so each check returns a
// code of its own from 10 to 16 and the parent expects 0.
TEST(Rueda, SembrarLeeLaConfigYElWatcherLaSigue) {
  pruebas::DirTemporal home("tessuri-rueda");
  pruebas::escribir_archivo(config_json(home.dir), R"({"entrada":{"rueda_raton":" natural "}})");
  auto h = en_hijo([&] {
    preparar_hogar(home.dir);
    sembrar_politica_rueda();
    using tessuri_entrada::SentidoRueda;
    // No waiting here: the first read of the config must be in force when the seeding call
    // returns.
    if (tessuri_entrada::politica_rueda() != tessuri_entrada::PoliticaRueda{SentidoRueda::Natural, SentidoRueda::Clasico})
      return 10;
    if (WATCHER.load() == nullptr) return 11;
    mavu_config::ConfigWatcher* primero = WATCHER.load();
    sembrar_politica_rueda();  // once per process: no second watcher
    if (WATCHER.load() != primero) return 12;
    if (!esperar_byte(tessuri_entrada::RUEDA_RATON, 1)) return 13;
    if (!hay_hilo_debounce()) return 14;
    // A rewrite flips both switches once the changes settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pruebas::escribir_archivo(config_json(home.dir),
                              R"({"entrada":{"rueda_raton":"Natural","rueda_touchpad":"natural"}})");
    // The touchpad byte goes from 0 to 1, which proves the new file was read. The mouse byte must
    // then fall from 1 to 0, because "Natural" with a capital does not count as natural.
    if (!esperar_byte(tessuri_entrada::RUEDA_TOUCHPAD, 1)) return 15;
    if (!esperar_byte(tessuri_entrada::RUEDA_RATON, 0)) return 16;
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(h.estado)) << h.stderr_;
  EXPECT_EQ(WEXITSTATUS(h.estado), 0) << h.stderr_;
}

TEST(Rueda, LaSesionPropiaDejaClasicoYNoArrancaWatcher) {
  pruebas::DirTemporal home("tessuri-rueda");
  pruebas::escribir_archivo(config_json(home.dir), R"({"entrada":{"rueda_raton":"natural","rueda_touchpad":"natural"}})");
  auto h = en_hijo([&] {
    preparar_hogar(home.dir);
    setenv("XDG_CURRENT_DESKTOP", "ubuntu:FENLOC", 1);
    // Both switches start as natural, so finding the default policy afterwards shows that seeding
    // set it and did not merely leave it alone.
    tessuri_entrada::fijar_politica_rueda(true, true);
    sembrar_politica_rueda();
    if (tessuri_entrada::politica_rueda() != tessuri_entrada::PoliticaRueda{}) return 10;
    if (WATCHER.load() != nullptr) return 11;
    // A thread started by mistake gets 50 ms to show up in the list before its absence is taken as
    // proof.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (hay_hilo_debounce()) return 12;
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(h.estado)) << h.stderr_;
  EXPECT_EQ(WEXITSTATUS(h.estado), 0) << h.stderr_;
}

}  // namespace
