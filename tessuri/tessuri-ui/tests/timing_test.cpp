/*
 * Checks the timing lines written to stderr, the environment switches of the frame path and the
 * plain error notice. Milestones look their variable up at every call, so they are tested in this
 * process with temporary values and captured stderr. The other switches keep the first value they
 * read for the life of the process, so those cases run in child processes, which report through
 * their exit code and stderr.
 */
#include "eventloop/timing.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <regex>
#include <sys/wait.h>

#include "apoyo/apoyo.hpp"

namespace {

using namespace tessuri_ui::eventloop;
using tessuri_hal::pruebas::CapturaStderr;
using tessuri_hal::pruebas::en_hijo;
using tessuri_hal::pruebas::VariableTemporal;

TEST(Timing, HitoConLaVariableVaciaYNadaSinElla) {
  std::vector<std::string> lineas;
  {
    CapturaStderr c;
    {
      // An empty value still counts as set and turns the milestones on.
      VariableTemporal v("TESSURI_TIMING", "");
      timing_hito("run:entrada");
    }
    timing_hito("ausente");  // unset again: looked up at every milestone
    {
      // These bytes are not valid UTF-8, so the milestone writes nothing; that is why two lines
      // are expected, not three.
      VariableTemporal v("TESSURI_TIMING", "\xff\xfe");
      timing_hito("no-unicode");
    }
    {
      VariableTemporal v("TESSURI_TIMING", "1");
      timing_hito("de-nuevo");
    }
    lineas = c.lineas();
  }
  ASSERT_EQ(lineas.size(), 2u);
  const std::regex forma(R"(\[tessuri-timing\] (run:entrada|de-nuevo) epoch_ms=(\d+))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lineas[0], m, forma)) << lineas[0];
  EXPECT_EQ(m[1], "run:entrada");
  const uint64_t ms = std::stoull(m[2]);
  const uint64_t ahora = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_LE(ms, ahora);
  // The window of a minute also checks the unit: a value in seconds would be about a thousand
  // times too small.
  EXPECT_GT(ms + 60'000, ahora);
  ASSERT_TRUE(std::regex_match(lineas[1], m, forma)) << lineas[1];
  EXPECT_EQ(m[1], "de-nuevo");
}

TEST(Timing, InterruptoresBooleanos) {
  struct Caso {
    const char* valor;
    bool encendido;
  };
  // Unset means on, and only the exact "off", "no" and "0" turn a switch off. Case and spaces
  // count, so "OFF" and "0 " leave it on.
  const Caso casos[] = {{nullptr, true}, {"", true},    {"off", false}, {"no", false}, {"0", false},
                        {"OFF", true},   {"No", true},  {" 0", true},   {"0 ", true},  {"1", true},
                        {"\xff", true},  {"false", true}};
  for (const auto& c : casos) EXPECT_EQ(interruptor_encendido(c.valor), c.encendido) << (c.valor ? c.valor : "(sin)");
}

TEST(Timing, LosInterruptoresSeLeenUnaVezYPrimerPresentSaleUnaVez) {
  auto h = en_hijo([] {
    // "OFF" in capitals leaves vsync on, while "0" turns the frame callback off.
    setenv("TESSURI_VSYNC_FRAMES", "OFF", 1);
    setenv("TESSURI_FRAME_CALLBACK", "0", 1);
    setenv("TESSURI_TIMING", "", 1);
    auto w = tessuri_hal::FakeWindow::create();
    if (!modo_vsync_activo()) return 10;
    notificar_present(*w);
    // Both values are now reversed after their first use; the answers must stay as they were. Exit
    // codes 10 to 12 tell which check failed.
    setenv("TESSURI_VSYNC_FRAMES", "off", 1);
    setenv("TESSURI_FRAME_CALLBACK", "1", 1);
    notificar_present(*w);  // still off: read once
    if (!modo_vsync_activo()) return 11;
    if (!w->pedidos().empty()) return 12;
    timing_primer_present();
    timing_primer_present();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(h.estado));
  EXPECT_EQ(WEXITSTATUS(h.estado), 0);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(h.stderr_.rfind("[tessuri-timing] primer-present epoch_ms=", 0), 0u) << h.stderr_;
  EXPECT_EQ(std::count(h.stderr_.begin(), h.stderr_.end(), '\n'), 1) << h.stderr_;

  // A fresh process is needed because the first child had already fixed the callback as off.
  // Unset, it asks the window for exactly one pre_present.
  auto h2 = en_hijo([] {
    unsetenv("TESSURI_FRAME_CALLBACK");
    auto w = tessuri_hal::FakeWindow::create();
    notificar_present(*w);
    return w->pedidos() == std::vector<std::string>{"pre_present"} ? 0 : 1;
  });
  EXPECT_TRUE(WIFEXITED(h2.estado) && WEXITSTATUS(h2.estado) == 0);
}

TEST(Timing, AvisoError) {
  CapturaStderr c;
  // The braces must come out untouched: the message is not used as a format string.
  aviso_error("tessuri-ui: algo {} falló");
  EXPECT_EQ(c.texto(), "tessuri-ui: algo {} falló\n");
}

}  // namespace
