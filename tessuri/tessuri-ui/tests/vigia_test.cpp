/*
 * Exercises the reports of slow init, update and view calls at three levels. The first cases feed
 * made-up durations to reportar_view or to a Vigia object, whose methods return the message or
 * nothing, so exact texts and limits can be compared without a clock. Two table tests cover the
 * helpers that parse a threshold and shorten a source path. The rest sleep for real inside child
 * processes, which set the environment before the first aplicar_* call and are then judged by
 * their stderr and, in some cases, their exit status.
 */
#include "tessuri_ui/detail/eventloop/vigia.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

#include "apoyo/apoyo.hpp"
#include "apoyo/demo.hpp"

namespace {

using namespace tessuri_ui::eventloop::vigia;
using tessuri_hal::pruebas::CapturaStderr;
using tessuri_hal::pruebas::en_hijo;
using tessuri_ui::pruebas::Demo;

// The fixed middle of the every-frame warning: the duration goes before it and the fps ceiling
// after it, so 30 ms gives 1000 / 30 = 33 fps.
const std::string CADA =
    " ms y corre en CADA cuadro — si la ventana repinta en continuo, eso es un techo de ";

TEST(Vigia, PrimeraVistaFriaLuegoCadaCuadroSilencioYPeorDeTres) {
  // On a thread of its own, so its table and first-view flag start fresh.
  std::vector<std::string> lineas;
  std::thread([&] {
    CapturaStderr c;
    reportar_view(10.0, 16.666666666666668);  // below: not even the cold report
    reportar_view(20.0, 16.666666666666668);
    reportar_view(30.0, 16.666666666666668);
    // Over the threshold but not worse than 30, so nothing is printed, yet it counts: 30, 25 and
    // 40 make the "3 cuadros" of the last line. The cold 20 ms view is left out of that count.
    reportar_view(25.0, 16.666666666666668);
    reportar_view(40.0, 16.666666666666668);
    // Taken while the capture is still alive; join() orders this write before the comparison
    // below.
    lineas = c.lineas();
  }).join();
  const std::vector<std::string> esperadas = {
      "tessuri: el primer view() tardó 20.0 ms — incluye cachés frías (fuentes), así que todavía no dice nada sobre "
      "el régimen. Si se repite, se avisa de nuevo",
      "tessuri: view() tardó 30.0" + CADA +
          "33 fps; el trabajo pesado se precomputa en `update` o va a un worker (ver COMPUTO-FUERA-DEL-HILO-UI.md)",
      "tessuri: view() tardó 40.0 ms (techo 25 fps) — peor de 3 cuadros",
  };
  EXPECT_EQ(lineas, esperadas);
}

TEST(Vigia, ElUmbralExactoAvisaYJustoDebajoNo) {
  struct Caso {
    const char* que;
    double ms, umbral;
    bool vista;
    bool avisa;
  };
  // Each "justo debajo" value is the double right below its threshold, so neither a strict
  // comparison nor a tolerance would pass. A threshold of zero or less switches the report off,
  // even for 5 ms.
  const Caso casos[] = {
      {"vista en el umbral", 16.666666666666668, 16.666666666666668, true, true},
      {"vista justo debajo", 16.666666666666666, 16.666666666666668, true, false},
      {"update en el umbral", 100.0, 100.0, false, true},
      {"update justo debajo", 99.99999999999999, 100.0, false, false},
      {"umbral cero", 5.0, 0.0, false, false},
      {"umbral negativo", 5.0, -1.0, true, false},
  };
  for (const auto& c : casos) {
    // A fresh object per case: one that remembered an earlier call could stay silent because the
    // new time is no worse, and the result would depend on the order of the table.
    Vigia v;
    auto m = c.vista ? v.registrar_vista("x", c.ms, c.umbral) : v.registrar("x", c.ms, c.umbral);
    EXPECT_EQ(m.has_value(), c.avisa) << c.que;
  }
}

TEST(Vigia, UpdatePorSitioPrimeroYPeorDeVeces) {
  Vigia v;
  // The text rounds to whole milliseconds, while the table keeps the 150.4 it was given, as the
  // last check shows.
  EXPECT_EQ(v.registrar("a.cpp:1", 150.4, 100),
            "tessuri: update bloqueó el hilo de UI 150 ms (a.cpp:1) — el trabajo pesado va a un worker (ver "
            "COMPUTO-FUERA-DEL-HILO-UI.md)");
  // Another site with the same time gets its own first message.
  EXPECT_TRUE(v.registrar("a.cpp:2", 150.4, 100).has_value());
  // Above the threshold but below this site's worst of 150.4: no message, though the call still
  // counts, which is why the next one says 3.
  EXPECT_EQ(v.registrar("a.cpp:1", 120, 100), std::nullopt);
  EXPECT_EQ(v.registrar("a.cpp:1", 300, 100),
            "tessuri: update bloqueó el hilo de UI 300 ms (a.cpp:1) — peor de 3 veces en este sitio");
  // The worst time and the count are kept per site, so the 300 ms at a.cpp:1 leaves a.cpp:2 at its
  // single 150.4.
  EXPECT_EQ(v.sitios.at("a.cpp:1"), (Peor{300, 3}));
  EXPECT_EQ(v.sitios.at("a.cpp:2"), (Peor{150.4, 1}));
}

TEST(Vigia, UmbralesSinRecortar) {
  struct Caso {
    const char* valor;
    double esperado;
  };
  const double D = 16.666666666666668;
  // The whole string has to be a plain decimal number: blanks, hex or a second sign give the
  // default. Zero and negatives come back unchanged, since they are the values that switch the
  // measurement off.
  const Caso casos[] = {
      {nullptr, D}, {"", D},     {" 5", D},   {"5 ", D},      {"cinco", D},   {"5", 5},     {"2.5", 2.5},
      {"0", 0},     {"-3", -3},  {"+7", 7},   {"1e2", 100},   {"+-1", D},     {"0x10", D},  {"\xff", D},
  };
  // A null pointer must not be streamed as a C string, hence the substitute text.
  for (const auto& c : casos) EXPECT_EQ(leer_umbral(c.valor, D), c.esperado) << (c.valor ? c.valor : "(sin)");
}

TEST(Vigia, NombreCorto) {
  struct Caso {
    const char* ruta;
    const char* esperado;
  };
  // The cut falls after the last "tessuri-ui/", as the path with two of them shows. A path without
  // it stays whole, and one that ends there becomes empty.
  const Caso casos[] = {
      {"/w/tessuri/tessuri-ui/src/eventloop/mod.cpp", "src/eventloop/mod.cpp"},
      {"/a/tessuri-ui/b/tessuri-ui/include/x.hpp", "include/x.hpp"},
      {"/otro/lado/x.cpp", "/otro/lado/x.cpp"},
      {"tessuri-ui/", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(nombre_corto(c.ruta), c.esperado);
}

// The thresholds are read once per process: these run in children.
struct Lento {
  using Model = int;
  using Msg = int;
  static Model init(tessuri_ui::Handle<Msg>&) {
    // sleep_for waits at least the time asked for, so 3 ms is sure to pass the 1 ms and 0.5 ms
    // thresholds set below.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    return 0;
  }
  static Model update(Model m, Msg, tessuri_ui::Handle<Msg>&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    // Adds one per call, so the child's exit status can tell how many updates ran.
    return m + 1;
  }
  static tessuri_compositor::View<Msg> view(const Model&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    return {};
  }
};

// Two dispatch sites, on consecutive lines.
constexpr int SITIO_A = __LINE__ + 2;
int dos_sitios(tessuri_ui::Handle<int>& handle, int m) {
  m = aplicar_update<Lento>(m, 1, handle);
  m = aplicar_update<Lento>(m, 1, handle);
  return m;
}

TEST(Vigia, CadaSitioDeUpdateTieneSuEtiquetaYElCeroApagaLaMedida) {
  auto h = en_hijo([] {
    setenv("TESSURI_UI_SLOW_MS", "1", 1);
    auto handle = tessuri_ui::Handle<int>::headless();
    int m = aplicar_init<Lento>(handle);
    return dos_sitios(handle, m);
  });
  ASSERT_TRUE(WIFEXITED(h.estado));
  // The model starts at 0 and each of the two dispatches adds 1.
  EXPECT_EQ(WEXITSTATUS(h.estado), 2);
  // init, then one first message per site, labelled from this file.
  EXPECT_NE(h.stderr_.find("tessuri: init tardó "), std::string::npos) << h.stderr_;
  // SITIO_A is reckoned from the line of its own declaration to the first dispatch two lines
  // below. A line inserted between them, even a comment, breaks this search, and one between the
  // two dispatches breaks the next.
  EXPECT_NE(h.stderr_.find("ms (tests/vigia_test.cpp:" + std::to_string(SITIO_A) + ") — el trabajo"),
            std::string::npos)
      << h.stderr_;
  EXPECT_NE(h.stderr_.find("ms (tests/vigia_test.cpp:" + std::to_string(SITIO_A + 1) + ") — el trabajo"),
            std::string::npos)
      << h.stderr_;

  for (const char* apagado : {"0", "-5"}) {
    auto h2 = en_hijo([apagado] {
      setenv("TESSURI_UI_SLOW_MS", apagado, 1);
      setenv("TESSURI_UI_SLOW_VIEW_MS", apagado, 1);
      auto handle = tessuri_ui::Handle<int>::headless();
      int m = aplicar_init<Lento>(handle);
      m = aplicar_update<Lento>(m, 1, handle);
      aplicar_view<Lento>(m);
      // The first view has a report of its own, so a second call is needed to show that the steady
      // one is silent too.
      aplicar_view<Lento>(m);
      return 0;
    });
    EXPECT_EQ(h2.stderr_, "") << apagado;
  }
}

TEST(Vigia, UnaVistaLentaConElUmbralDeVistaMinimo) {
  auto h = en_hijo([] {
    // A fractional threshold: the first call gives the cold report, the second the every-frame
    // warning.
    setenv("TESSURI_UI_SLOW_VIEW_MS", "0.5", 1);
    aplicar_view<Lento>(0);
    aplicar_view<Lento>(0);
    aplicar_view_overlay<Lento>(0);  // no hook: nothing is called, nothing slow
    return 0;
  });
  EXPECT_NE(h.stderr_.find("tessuri: el primer view() tardó "), std::string::npos) << h.stderr_;
  EXPECT_NE(h.stderr_.find("tessuri: view() tardó "), std::string::npos) << h.stderr_;
  EXPECT_EQ(h.stderr_.find("view_overlay()"), std::string::npos) << h.stderr_;
}

}  // namespace

namespace {

TEST(Vigia, ConElUmbralPorDefectoUnUpdateLentoSeMideIgual) {
  // 100 ms: the coarse clock's tick is well below a tenth of it here, and a
  // 120 ms update still reaches the threshold.
  struct MuyLento {
    using Model = int;
    using Msg = int;
    static Model init(tessuri_ui::Handle<Msg>&) { return 0; }
    static Model update(Model m, Msg, tessuri_ui::Handle<Msg>&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(120));
      return m + 1;
    }
    static tessuri_compositor::View<Msg> view(const Model&) { return {}; }
  };
  auto h = en_hijo([] {
    // Drops a value inherited from the shell, so that the default threshold is the one tested.
    unsetenv("TESSURI_UI_SLOW_MS");
    auto handle = tessuri_ui::Handle<int>::headless();
    aplicar_update<MuyLento>(0, 1, handle);
    // The child can only hand back a status, so 0 stands for the coarse clock being in use.
    return update_con_reloj_grueso() ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(h.estado));
  EXPECT_EQ(WEXITSTATUS(h.estado), 0);
  // rfind from position 0 asks for a prefix, so nothing may be printed earlier. Only the leading 1
  // of the time is fixed, as a sleep of 120 ms may measure somewhat longer.
  EXPECT_EQ(h.stderr_.rfind("tessuri: update bloqueó el hilo de UI 1", 0), 0u) << h.stderr_;
  EXPECT_NE(h.stderr_.find(" ms (tests/vigia_test.cpp:"), std::string::npos) << h.stderr_;
}

}  // namespace
