// The two report switches as read from the environment, each in a forked
// child so that its once-cell is read there for the first time.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "apoyo/apoyo.hpp"
#include "eventloop/perf.hpp"

namespace {

namespace perf = tessuri_ui::eventloop::perf;
using tessuri_hal::pruebas::en_hijo;

struct Caso {
  const char* variable;
  std::optional<std::string> valor;
  int esperado;  // the interval, 0 when off
};

TEST(PerfEntorno, ElIntervaloSaleDelValorODelDefecto) {
  // An unset variable, an empty text and an exact "0" turn the report off. "000" is not that exact
  // text and falls to the default, as do "1" and texts such as " 3", "3 " or "-4". The default is
  // 60 for TESSURI_PERF and 120 for TESSURI_BOUNDARY_HINT.
  const std::vector<Caso> casos = {
      {"TESSURI_PERF", "2", 2},       {"TESSURI_PERF", "1", 60},   {"TESSURI_PERF", "0", 0},
      {"TESSURI_PERF", "+3", 3},      {"TESSURI_PERF", " 3", 60},  {"TESSURI_PERF", "", 0},
      {"TESSURI_PERF", std::nullopt, 0}, {"TESSURI_PERF", "000", 60}, {"TESSURI_PERF", "-4", 60},
      {"TESSURI_PERF", "abc", 60},    {"TESSURI_PERF", "3 ", 60},  {"TESSURI_BOUNDARY_HINT", "3", 3},
      {"TESSURI_BOUNDARY_HINT", "1", 120}, {"TESSURI_BOUNDARY_HINT", "0", 0},
      {"TESSURI_BOUNDARY_HINT", "x", 120},
  };
  for (const Caso& c : casos) {
    const auto h = en_hijo([&] {
      // The child inherits this process's environment, so the undefined row has to clear the
      // variable, not just leave it alone.
      if (c.valor) setenv(c.variable, c.valor->c_str(), 1);
      else unsetenv(c.variable);
      const bool perf_pedido = std::string(c.variable) == "TESSURI_PERF";
      const std::optional<uint64_t> n = perf_pedido ? perf::interval() : perf::boundary_hint();
      // A second read keeps the first value whatever the environment says now.
      setenv(c.variable, "7", 1);
      const std::optional<uint64_t> otra = perf_pedido ? perf::interval() : perf::boundary_hint();
      if (otra != n) return 255;
      // The exit status carries the interval back and keeps 8 bits, so expected values must stay
      // below 255, the code for a second read that differs.
      return static_cast<int>(n.value_or(0));
    });
    ASSERT_TRUE(WIFEXITED(h.estado)) << c.variable;
    EXPECT_EQ(WEXITSTATUS(h.estado), c.esperado) << c.variable << "=" << c.valor.value_or("(sin definir)");
  }
}

TEST(PerfEntorno, ReglaDeLectura) {
  struct CasoRegla {
    const char* valor;
    std::optional<uint64_t> esperado;
  };
  // The largest uint64_t is still taken as a number; one more overflows and gives the default
  // passed in, 60, as does a sign without digits.
  const std::vector<CasoRegla> casos = {
      {nullptr, std::nullopt},
      {"\xff\xfe", std::nullopt},
      {"0", std::nullopt},
      {"", std::nullopt},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", 60},
      {"+", 60},
      {"++2", 60},
      {"2", 2},
      {"02", 2},
  };
  for (const auto& c : casos) EXPECT_EQ(perf::parse_intervalo(c.valor, 60), c.esperado) << (c.valor ? c.valor : "null");
}

}  // namespace
