// The frame report as the frame pipeline writes it: real full frames over
// the scripted source and the software device, TESSURI_PERF set in a forked
// child so that its once-cell is read there for the first time. This
// program does not link the counting allocator.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "apoyo/apoyo.hpp"
#include "apoyo/pantalla.hpp"

namespace tessuri_ui::pruebas {
namespace {

using namespace std::chrono_literals;
using tessuri_hal::pruebas::en_hijo;

const tessuri_raster::Color ROJO{1, 0, 0, 1};
const tessuri_raster::Color BLANCO{1, 1, 1, 1};

// The whole line, its numbers captured: 1 n, 2 nodes, 3 total mean, 4 pared,
// 5 entre mean, 6 acquire mean, 7 fps, 8 mount-reciclo count; the over-layer
// segment (the submission is always timed) and the "n/a" allocation text.
const std::regex LINEA(
    R"(\[tessuri-perf\] n=(\d+) nodes=(\d+) View=\d+B rare=\d+/2\(\d+%\) \| total (\d+)/\d+ \| )"
    R"(view \d+/\d+ mount \d+/\d+ layout \d+/\d+ paint \d+/\d+ raster \d+/\d+ gpu \d+/\d+ present \d+/\d+ )"
    R"(µs \(media/p95\) \| pared (\d+) = entre (\d+)/\d+ \(eventos \d+ \+ ocio \d+\) \+ acquire (\d+)/\d+ )"
    R"(\+ total \d+ ⇒ (\d+\.\d) fps \| layout-reuso \d+/\1 mount-reciclo (\d+)/\1 layout-reciclo \d+/\1)"
    R"( \| over-paint 0 over-tex 0 over-raster 0 over-cache 0/\1 submit \d+)"
    R"( \| alloc n/a \(tessuri-ui/perf-alloc\))");

struct Corrida {
  int cuadros = 0;  // full frames presented
  std::vector<std::string> lineas;  // the report's lines
};

// `cuadros` full frames (the first one, then one per message) with
// TESSURI_PERF set to `valor`.
Corrida correr(const char* valor, int cuadros) {
  const auto h = en_hijo([&] {
    setenv("TESSURI_PERF", valor, 1);
    ArnesPantalla a;
    Pantalla::vista = [](const ModeloPantalla& m) {
      return raiz(caja(10, 10, 200, 40).fill(ROJO).text("cuadro " + std::to_string(m.n), 14, BLANCO));
    };
    for (int i = 1; i < cuadros; ++i)
      a.en(i * 10ms, [](Runtime<Pantalla>& rt, eventloop::EventLoop& bucle) { rt.dispatch_model(bucle, Nota{"otro"}); });
    if (!a.correr()) return 255;
    return static_cast<int>(a.superficie()->presentes());
  });
  Corrida c;
  EXPECT_TRUE(WIFEXITED(h.estado)) << h.stderr_;
  c.cuadros = WEXITSTATUS(h.estado);
  for (std::string& l : tessuri_hal::pruebas::lineas(h.stderr_))
    if (l.starts_with("[tessuri-perf]")) c.lineas.push_back(std::move(l));
  return c;
}

TEST(PerfCuadros, ElPipelineEscribeSuLineaCadaNCuadros) {
  struct Caso {
    const char* valor;
    int cuadros;
    size_t lineas;
    int n;  // the samples of each line
  };
  const std::vector<Caso> casos = {
      {"2", 5, 2, 2},  // the fifth sample waits in the buffer
      {"3", 7, 2, 3},
      {"0", 5, 0, 0},  // off
      {"1", 5, 0, 0},  // 1 means the default, 60
  };
  for (const Caso& c : casos) {
    const Corrida r = correr(c.valor, c.cuadros);
    EXPECT_EQ(r.cuadros, c.cuadros) << c.valor;
    ASSERT_EQ(r.lineas.size(), c.lineas) << c.valor;
    for (size_t k = 0; k < r.lineas.size(); ++k) {
      const std::string& l = r.lineas[k];
      std::smatch m;
      ASSERT_TRUE(std::regex_match(l, m, LINEA)) << l;
      EXPECT_EQ(std::stoi(m[1]), c.n) << l;
      EXPECT_EQ(std::stoi(m[2]), 2) << "the root and its box: " << l;
      // The first frame has no mount before it to recycle.
      EXPECT_EQ(std::stoi(m[8]), k == 0 ? c.n - 1 : c.n) << l;
      // pared is the sum of the three means, each rounded on its own.
      const double total = std::stod(m[3]), pared = std::stod(m[4]);
      const double entre = std::stod(m[5]), acquire = std::stod(m[6]);
      EXPECT_GT(total, 0) << l;
      EXPECT_LE(std::abs(pared - (total + entre + acquire)), 1.5) << l;
      EXPECT_NEAR(std::stod(m[7]), 1e6 / pared, 1e6 / pared * 0.02 + 0.1) << l;
    }
  }
}

}  // namespace
}  // namespace tessuri_ui::pruebas
