// The text measure against the embedded Liberation Mono, and the layer
// probe with an injected clock and paths of the test's own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <thread>

#include "apoyo/lista.hpp"
#include "tessuri_compositor/render/medicion.hpp"

// POSIX leaves this declaration to the program; the child process test copies its environment from
// here.
extern char** environ;

namespace tessuri_compositor::render::medicion {
namespace {

namespace fs = std::filesystem;
using prueba::Lista;
using tessuri_layout::motor::Disponible;
using Reloj = std::chrono::steady_clock;

constexpr double AVANCE = 1229.0 / 2048.0;  // Liberation Mono, per em

// The family is named explicitly because the expected widths are computed from that font's
// advance; with another font they would not hold.
TextMeasure mono(std::string texto, float size) {
  TextMeasure m;
  m.text = std::move(texto);
  m.size = size;
  m.family = "Liberation Mono";
  m.alignment = 0;
  return m;
}

TEST(MeasureTextNode, SixMonospaceLettersAtSizeTwenty) {
  // One advance at size 20 is about 12.002 px, so six letters give about 72.01 px and the single
  // line is 24 px high.
  auto [w, h] = measure_text_node(Lista::ts(), mono("abcdef", 20), std::nullopt, Disponible::max_content());
  EXPECT_NEAR(w, 6 * 20 * AVANCE, 1e-3);
  EXPECT_NEAR(h, 20 * 1.2, 1e-3);
}

// "abcd efgh" at 18.6 is 9 advances, 100.46 px: it fits in 101, not in 100.
TEST(MeasureTextNode, LimitsOfEveryKindOfOfferedWidth) {
  const float linea = 22;  // 18.6 × 1.2, lines being whole pixels high
  // The advances come to about 100.46 and 44.65 px. A wrapped line counts four advances, not five,
  // because the space at the break is left out of the width.
  const double nueve = 9 * 18.6 * AVANCE, cuatro = 4 * 18.6 * AVANCE;
  struct Caso {
    const char* que;
    bool no_wrap;
    std::optional<float> conocido;
    Disponible disponible;
    double ancho;
    float alto;
  };
  // A known width takes precedence over the offered one. In the first row the offered 50 would
  // force a break, but the limit comes from the known 100 plus one pixel, and 100.46 fits in that.
  const Caso casos[] = {
      {"a known width of 100 limits at 101: one line", false, 100.0f, Disponible::definido(50), nueve, linea},
      {"a definite 100 limits at exactly 100: two lines", false, std::nullopt, Disponible::definido(100), cuatro,
       2 * linea},
      {"min-content breaks at every opportunity", false, std::nullopt, Disponible::min_content(), cuatro, 2 * linea},
      {"max-content: no limit, full width", false, std::nullopt, Disponible::max_content(), nueve, linea},
      {"no_wrap ignores a known width", true, 10.0f, Disponible::definido(10), nueve, linea},
      {"no_wrap ignores min-content", true, std::nullopt, Disponible::min_content(), nueve, linea},
  };
  for (const Caso& c : casos) {
    TextMeasure m = mono("abcd efgh", 18.6f);
    m.no_wrap = c.no_wrap;
    auto [w, h] = measure_text_node(Lista::ts(), m, c.conocido, c.disponible);
    EXPECT_NEAR(w, c.ancho, 1e-3) << c.que;
    EXPECT_NEAR(h, c.alto, 1e-3) << c.que;
  }
}

TEST(MeasureTextNode, FullWidthWithoutLimitKeepsTrailingSpace) {
  // The same text gives two widths: with no limit all four characters count, while under a limit,
  // even one as roomy as 200, the two trailing spaces are dropped.
  auto [libre, h1] = measure_text_node(Lista::ts(), mono("ab  ", 20), std::nullopt, Disponible::max_content());
  auto [limitado, h2] = measure_text_node(Lista::ts(), mono("ab  ", 20), 200.0f, Disponible::max_content());
  EXPECT_NEAR(libre, 4 * 20 * AVANCE, 1e-3);
  EXPECT_NEAR(limitado, 2 * 20 * AVANCE, 1e-3);
  EXPECT_EQ(h1, h2);
}

TEST(MeasureTextNode, RichSpansMeasureThroughTheSpanLayout) {
  TextMeasure m = mono("abcdef", 20);
  // The span covers only the first three letters; the other three fall back to the text's own size
  // of 20. The width is about 72.01 + 36.01 px.
  m.spans = std::vector<tessuri_text::TextSpan>{{.start = 0, .end = 3, .size = 40.0f}};
  auto [w, h] = measure_text_node(Lista::ts(), m, std::nullopt, Disponible::max_content());
  EXPECT_NEAR(w, 3 * 40 * AVANCE + 3 * 20 * AVANCE, 1e-2);
  EXPECT_GE(h, 40 * 1.2f - 1e-3);
}

TEST(MedidaTexto, TheLeafsMeasureOrNothing) {
  TextMeasures medidas;
  medidas.emplace(7, mono("abc", 20));
  MedidaTexto medir{Lista::ts(), medidas};
  tessuri_layout::motor::Peticion p;
  p.nodo = 7;
  auto s = medir(p);
  EXPECT_NEAR(s.width, 3 * 20 * AVANCE, 1e-3);
  // An id absent from the map measures as 0 x 0 instead of failing, which is what a node without
  // text gets.
  p.nodo = 8;
  EXPECT_EQ(medir(p), (tessuri_layout::motor::Size<float>{0, 0}));
}

// Painting lays a text out at its node's width + 1, so a node as wide as
// its measured text shows the lines that were measured.
TEST(MeasureTextNode, PaintedInItsMeasuredWidthKeepsItsLines) {
  TextMeasure m = mono("abc def ghi jkl mno", 20);
  // At about 12.002 px per character, 130 px holds ten characters. "abc def" takes seven and
  // adding " ghi" would make eleven, so the text breaks into three lines and the measured width is
  // that of seven characters, about 84 px.
  auto [w, h] = measure_text_node(Lista::ts(), m, std::nullopt, Disponible::definido(130));
  ASSERT_NEAR(h, 3 * 24, 1e-3);  // "abc def" / "ghi jkl" / "mno"
  Lista l;
  TextSpec t;
  t.text = m.text;
  t.size = 20;
  t.family = "Liberation Mono";
  t.alignment = 0;
  l.hoja({0, 0, w, h}).text = t;
  auto s = l.escena();
  std::set<float> lineas;
  // Glyphs of one line share their y, so the number of distinct values is the number of painted
  // lines.
  for (const auto& g : s.encoding().resources.glyphs) lineas.insert(g.y);
  EXPECT_EQ(lineas.size(), 3u);
}

TEST(MaxCapas, ZeroKeepsThePreviousCap) {
  EXPECT_EQ(max_capas(), MAX_CAPAS_INICIAL);
  set_max_capas(6);
  EXPECT_EQ(max_capas(), 6u);
  set_max_capas(0);
  EXPECT_EQ(max_capas(), 6u);
  // The cap is state of the whole process, so it is put back for the tests that run after this one
  // in the same binary.
  set_max_capas(MAX_CAPAS_INICIAL);
}

TEST(InterruptorCapas, ValuesOfTheVariable) {
  EXPECT_FALSE(interruptor_capas(nullptr));
  EXPECT_FALSE(interruptor_capas("0"));
  EXPECT_TRUE(interruptor_capas(""));
  EXPECT_TRUE(interruptor_capas("1"));
  EXPECT_TRUE(interruptor_capas("00"));
  // A lone 0xFF byte is not valid UTF-8, and such a value reads as off although it is neither
  // unset nor "0".
  EXPECT_FALSE(interruptor_capas("\xff"));
}

// A temporary directory with the marker and report paths in it, and a
// clock the test moves by hand.
struct Banco {
  fs::path dir;
  Reloj::time_point t0 = Reloj::time_point{} + std::chrono::hours(1);
  std::chrono::milliseconds ahora{0};
  std::string salida_ruta;
  int fd_salida = -1;

  Banco() {
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array and not a string literal.
    char plantilla[] = "/tmp/tessuri-sonda-XXXXXX";
    dir = mkdtemp(plantilla);
    salida_ruta = (dir / "stderr").string();
    fd_salida = ::open(salida_ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  ~Banco() {
    ::close(fd_salida);
    fs::remove_all(dir);
  }
  // The default is an explicit false, not an empty optional, so a variable set in the developer's
  // shell cannot change these results. SondaHijo leaves the field alone to have the environment
  // read.
  Sonda::Opciones opciones(std::optional<bool> entorno = false) {
    Sonda::Opciones o;
    // The clock reads ahora through this object at each call, so the Banco must be declared before
    // the Sonda that uses it and must not move.
    o.reloj = [this] { return t0 + ahora; };
    o.marcador = (dir / "tessuri-capas").string();
    o.informe = (dir / "tessuri-capas.txt").string();
    o.fd_error = fd_salida;
    o.entorno = entorno;
    return o;
  }
  // A file that does not exist reads as an empty string, so the callers need no separate check for
  // it.
  static std::string leer(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string salida() const { return leer(salida_ruta); }
  std::string informe() const { return leer(dir / "tessuri-capas.txt"); }
};

TEST(Sonda, TheMarkerSwitchesWithinASecond) {
  Banco b;
  Sonda s(b.opciones());
  EXPECT_FALSE(s.activa());
  std::ofstream(b.dir / "tessuri-capas").put('\n');
  b.ahora = std::chrono::milliseconds(999);
  EXPECT_FALSE(s.activa()) << "looked up again within the second";
  b.ahora = std::chrono::milliseconds(1000);
  EXPECT_TRUE(s.activa());
  fs::remove(b.dir / "tessuri-capas");
  // The lookup made at 1000 ms holds until 2000 ms, so at 1500 ms the probe is still active
  // although the marker is already gone.
  b.ahora = std::chrono::milliseconds(1500);
  EXPECT_TRUE(s.activa());
  b.ahora = std::chrono::milliseconds(2000);
  EXPECT_FALSE(s.activa());
}

TEST(Sonda, TheEnvironmentSwitchWinsOverTheMarker) {
  Banco b;
  Sonda s(b.opciones(true));
  EXPECT_TRUE(s.activa());
}

TEST(Sonda, RowsByNodeCountMostCallsFirstAfterOneSecond) {
  Banco b;
  Sonda s(b.opciones());
  s.reportar(2, 0, 0, 3);  // the drag ghost, once
  b.ahora = std::chrono::milliseconds(100);
  // The arguments are depth, the two image counts and the node count. The three reports with 120
  // nodes merge into one row: the image counts add up, 1+2+0 and 2+2+0 making 3/4, and the depth
  // is the largest of 4, 6 and 5.
  s.reportar(4, 1, 2, 120);
  b.ahora = std::chrono::milliseconds(500);
  s.reportar(6, 2, 2, 120);
  b.ahora = std::chrono::milliseconds(999);
  s.reportar(5, 0, 0, 120);
  EXPECT_EQ(b.salida(), "") << "nothing before 1000 ms";
  b.ahora = std::chrono::milliseconds(1000);
  // The report that completes the second is itself part of the line, as the row 7n×1. It comes
  // after the 3n row because both have one call and ties keep their order of arrival.
  s.reportar(1, 0, 0, 7);
  const std::string linea =
      "tessuri-capas · en 1s por árbol: 120n×3 img 3/4 prof 6 | 3n×1 img 0/0 prof 2 | 7n×1 img 0/0 prof 1 · "
      "pico histórico 6\n";
  EXPECT_EQ(b.salida(), linea);
  EXPECT_EQ(b.informe(), linea);
  EXPECT_EQ(fs::status(b.dir / "tessuri-capas.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // The rows start again; the peak does not.
  b.ahora = std::chrono::milliseconds(1500);
  s.reportar(3, 0, 1, 3);
  b.ahora = std::chrono::milliseconds(2100);
  s.reportar(2, 0, 0, 3);
  // The interval in the text is fixed: this line covers 1100 ms, from 1000 to 2100, and still says
  // 1s.
  const std::string segunda = "tessuri-capas · en 1s por árbol: 3n×2 img 0/1 prof 3 · pico histórico 6\n";
  EXPECT_EQ(b.salida(), linea + segunda);
  // The report file is appended to, so both lines are in it.
  EXPECT_EQ(b.informe(), linea + segunda);
  EXPECT_EQ(s.pico(), 6u);
}

TEST(Sonda, EqualRowsKeepTheirOrder) {
  std::vector<Forma> filas{{5, 1, 0, 0, 1}, {9, 2, 0, 0, 1}, {4, 1, 1, 1, 2}};
  EXPECT_EQ(linea_capas(filas, 3),
            "tessuri-capas · en 1s por árbol: 9n×2 img 0/0 prof 1 | 5n×1 img 0/0 prof 1 | 4n×1 img 1/1 prof 2 · "
            "pico histórico 3");
  // With no rows the separator of the peak follows directly, which leaves two spaces after the
  // colon.
  EXPECT_EQ(linea_capas({}, 0), "tessuri-capas · en 1s por árbol:  · pico histórico 0");
}

// Someone else's link at the report's name: the line still reaches
// standard error, the linked file and the link stay as they were.
TEST(Sonda, APlantedLinkIsLeftUntouched) {
  struct Caso {
    const char* que;
    bool simbolico;
  };
  // Both kinds are needed: to open() a hard link is an ordinary file, so refusing to follow
  // symbolic links would not cover it.
  for (Caso c : {Caso{"symbolic link", true}, Caso{"hard link", false}}) {
    Banco b;
    fs::path ajeno = b.dir / "ajeno";
    std::ofstream(ajeno) << "de otro\n";
    if (c.simbolico) fs::create_symlink(ajeno, b.dir / "tessuri-capas.txt");
    else fs::create_hard_link(ajeno, b.dir / "tessuri-capas.txt");
    Sonda s(b.opciones());
    s.reportar(1, 0, 0, 2);
    b.ahora = std::chrono::milliseconds(1000);
    s.reportar(1, 0, 0, 2);
    EXPECT_EQ(b.salida(), "tessuri-capas · en 1s por árbol: 2n×2 img 0/0 prof 1 · pico histórico 1\n") << c.que;
    EXPECT_EQ(Banco::leer(ajeno), "de otro\n") << c.que;
    // is_symlink looks at the link itself, so this also fails if the symbolic link had been
    // replaced by a regular file.
    EXPECT_EQ(fs::is_symlink(b.dir / "tessuri-capas.txt"), c.simbolico) << c.que;
  }
}

// The environment switch as a fresh process reads it.
TEST(SondaEntorno, TheVariableInChildProcesses) {
  if (const char* hijo = std::getenv("TESSURI_PRUEBA_SONDA_HIJO")) {
    (void)hijo;
    GTEST_SKIP() << "run by the child test";
  }
  struct Caso {
    const char* que;
    const char* valor;  // nullptr: unset
    bool activa;
  };
  const Caso casos[] = {{"unset", nullptr, false}, {"\"0\"", "0", false}, {"empty", "", true}, {"\"1\"", "1", true}};
  for (const Caso& c : casos) {
    std::vector<std::string> env;
    // An inherited value is dropped first; otherwise the "unset" case would not be unset and the
    // others would carry the variable twice.
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).rfind("TESSURI_DEBUG_CAPAS=", 0) != 0) env.emplace_back(*e);
    if (c.valor) env.push_back(std::string("TESSURI_DEBUG_CAPAS=") + c.valor);
    env.push_back("TESSURI_PRUEBA_SONDA_HIJO=1");
    // The pointers are taken only once env is complete, because a later push_back could move the
    // strings and leave them dangling. The array must end in a null pointer.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::string filtro = "--gtest_filter=SondaHijo.Informa";
    char* argv[] = {exe.data(), filtro.data(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int estado = 0;
    auto limite = Reloj::now() + std::chrono::seconds(30);
    // waitpid returns 0 while the child is still running. Polling instead of blocking lets the
    // test give up after 30 seconds, and then the child is killed and reaped so that no zombie is
    // left.
    while (waitpid(pid, &estado, WNOHANG) == 0) {
      if (Reloj::now() > limite) {
        kill(pid, SIGKILL);
        waitpid(pid, &estado, 0);
        FAIL() << c.que << ": the child did not end";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(WIFEXITED(estado)) << c.que;
    // The codes 40 and 41 differ from googletest's own 0 and 1, so a child that skipped or failed
    // cannot pass for an answer.
    EXPECT_EQ(WEXITSTATUS(estado), c.activa ? 40 : 41) << c.que;
  }
}

TEST(SondaHijo, Informa) {
  if (!std::getenv("TESSURI_PRUEBA_SONDA_HIJO")) GTEST_SKIP() << "only in the child process";
  Sonda::Opciones o;
  // The marker path points at nothing, so only the environment can switch the probe on in the
  // child.
  o.marcador = "/nonexistent/tessuri-capas";
  Sonda s(o);
  // Leaves at once with the answer as exit status, before googletest can finish the run and return
  // a status of its own.
  std::_Exit(s.activa() ? 40 : 41);
}

}  // namespace
}  // namespace tessuri_compositor::render::medicion
