// run over SDL2 on the X server of DISPLAY (the test script starts an Xvfb
// when none is set). Each case is a child process: run is once per process.
#include <SDL.h>
#include <gtest/gtest.h>
#include <pruebas/dir_temporal.hpp>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "apoyo/apoyo.hpp"
#include "tessuri_hal/aviso.hpp"
#include "apoyo/demo.hpp"
#include "eventloop/sdl.hpp"
#include "panico.hpp"
#include "tessuri_ui/run.hpp"

// Xlib after the API's headers: its macros clash with names there.
#include "apoyo/x11.hpp"

namespace {

using namespace tessuri_ui;
using namespace tessuri_ui::pruebas;
using tessuri_hal::pruebas::en_hijo;
using tessuri_hal::pruebas::Hijo;

// Each test has a temporary HOME that belongs to the parent and outlives the child. The child also
// drops XDG_CONFIG_HOME and TESSURI_TIMING, so neither the user's config nor timing lines get into
// the stderr that the tests compare.
class Run : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test's body from running, so no child is started without a
    // display.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "sin DISPLAY";
  }
  // The child: a HOME of its own, then f.
  Hijo hijo(const std::function<int()>& f) {
    // The value f returns becomes the child's exit status, so a 0 means that run came back and f
    // reached its end.
    return en_hijo([&] {
      setenv("HOME", home_.dir.c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
      unsetenv("TESSURI_TIMING");
      return f();
    });
  }
  ::pruebas::DirTemporal home_{"tessuri-run"};
};

// A child killed by a signal gives a negative number, SIGALRM for example -14 on Linux, so it
// can't be taken for one of the exit codes expected here.
int codigo(const Hijo& h) { return WIFEXITED(h.estado) ? WEXITSTATUS(h.estado) : -WTERMSIG(h.estado); }

// Asking to leave from init does not cut the start short: the timing test uses this and still sees
// the milestones up to the renderer being ready.
void salir_al_empezar() {
  Demo::en_init = [](Handle<Paso>& h) { h.salir(); };
}

TEST_F(Run, LaVentanaTieneSuTituloY1280x800) {
  auto h = hijo([] {
    // The message puts the checks into update, which runs from the loop once the window exists.
    Demo::en_init = [](Handle<Paso>& h) { h.enviar(Paso{1}); };
    Demo::en_update = [](const ModeloDemo&, const Paso&, Handle<Paso>& h) {
      // SDL numbers windows from 1 in order of creation, so this is the program's first window.
      SDL_Window* w = SDL_GetWindowFromID(1);
      int ancho = 0, alto = 0;
      SDL_GetWindowSize(w, &ancho, &alto);
      const bool visible = (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) != 0;
      tessuri_hal::aviso::escribir("ventana \"{}\" {}x{} visible={}", SDL_GetWindowTitle(w), ancho, alto, visible);
      h.salir();
    };
    run<Demo>();
    return 0;
  });
  EXPECT_EQ(codigo(h), 0) << h.stderr_;
  EXPECT_NE(h.stderr_.find("ventana \"demo de tessuri\" 1280x800 visible=true\n"), std::string::npos) << h.stderr_;
}

// The variable is set to an empty string on purpose: its presence turns the timing lines on,
// whatever its value.
TEST_F(Run, ConTimingVacioLosHitosSalenEnOrden) {
  auto h = hijo([] {
    setenv("TESSURI_TIMING", "", 1);
    salir_al_empezar();
    run<Demo>();
    return 0;
  });
  EXPECT_EQ(codigo(h), 0) << h.stderr_;
  std::vector<std::string> hitos;
  for (const std::string& l : tessuri_hal::pruebas::lineas(h.stderr_)) {
    const std::string p = "[tessuri-timing] ";
    if (l.rfind(p, 0) != 0) continue;
    // Keeps what lies between the prefix and the time, since the time changes from run to run.
    // With the 17-character prefix and " epoch_ms=" found at 28, the 11 characters of
    // "run:entrada" remain.
    hitos.push_back(l.substr(p.size(), l.find(" epoch_ms=") - p.size()));
  }
  EXPECT_EQ(hitos, (std::vector<std::string>{"run:entrada", "resumed:entrada", "resumed:antes-de-Hal",
                                             "resumed:Hal-listo", "resumed:renderer-listo"}));
}

// The message is sent before the request to leave and must be handled before it, so "update 4"
// comes out right ahead of the line written after run returns.
TEST_F(Run, SalirDesdeOtroHiloTerminaConCero) {
  auto h = hijo([] {
    Demo::en_init = [](Handle<Paso>& h) {
      // The handle is captured by value because init returns, and its parameter goes away, while
      // the thread still sleeps.
      std::thread([h] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        h.enviar(Paso{4});
        h.salir();
      }).detach();
    };
    Demo::en_update = [](const ModeloDemo&, const Paso& p, Handle<Paso>&) {
      tessuri_hal::aviso::escribir("update {}", p.valor);
    };
    run<Demo>();
    tessuri_hal::aviso::escribir("run volvió");
    return 0;
  });
  EXPECT_EQ(codigo(h), 0) << h.stderr_;
  EXPECT_NE(h.stderr_.find("update 4\nrun volvió\n"), std::string::npos) << h.stderr_;
}

// Another client destroys the window (xdotool windowclose): the requests
// on it fail, and the program ends as if the window had been closed.
TEST_F(Run, UnaVentanaDestruidaDesdeFueraTerminaConCero) {
  if (!xdotool({"version"})) GTEST_SKIP() << "sin xdotool";
  auto h = hijo([] {
    Demo::en_init = [](Handle<Paso>&) {
      // The search has to run on another thread: init must return before the loop can go on and
      // show the window being searched for.
      std::thread([] {
        // With --sync xdotool waits until a window matches, and the anchored pattern keeps out
        // longer titles. The output has one id per line, so the code below cuts it at the first
        // line break.
        auto id = correr({"xdotool", "search", "--sync", "--name", "^demo de tessuri$"});
        if (!id || id->empty() || !xdotool({"windowclose", id->substr(0, id->find('\n'))}))
          tessuri_hal::aviso::escribir("xdotool falló");
      }).detach();
    };
    run<Demo>();
    tessuri_hal::aviso::escribir("run volvió");
    return 0;
  });
  EXPECT_EQ(codigo(h), 0) << h.stderr_;
  // The whole list is compared, so a line about a failed request, or the thread's own complaint,
  // would fail the test.
  EXPECT_EQ(lineas_propias(h.stderr_), (std::vector<std::string>{"run volvió"})) << h.stderr_;
}

// The event loop can be created once per process. The second run does not return an error to its
// caller but ends the process with 3, so the child's return 0 is not reached.
TEST_F(Run, UnSegundoRunEscribeSuLineaYSaleConTres) {
  auto h = hijo([] {
    salir_al_empezar();
    run<Demo>();
    run<Demo>();
    return 0;
  });
  EXPECT_EQ(codigo(h), 3) << h.stderr_;
  EXPECT_NE(h.stderr_.find("tessuri-ui · no pude crear el event loop (EventLoop can't be recreated): no hay "
                           "compositor/display accesible. Salgo sin panichear.\n"),
            std::string::npos)
      << h.stderr_;
}

// No driver named: SDL must not settle for its offscreen driver, which
// would run headless for ever; the alarm turns such a hang into a signal.
TEST_F(Run, SinDisplaySaleConTres) {
  auto h = hijo([] {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    // No Wayland socket either, and no complaint of libwayland's about a
    // missing runtime directory.
    setenv("XDG_RUNTIME_DIR", std::getenv("HOME"), 1);
    alarm(1);
    run<Demo>();
    return 0;
  });
  EXPECT_EQ(codigo(h), 3) << h.stderr_;
  const std::string inicio = "tessuri-ui · no pude crear el event loop (";
  const std::string fin = "): no hay compositor/display accesible. Salgo sin panichear.\n";
  EXPECT_EQ(h.stderr_.rfind(inicio, 0), 0u) << h.stderr_;
  // This has to be an ASSERT: with a text shorter than the ending, the unsigned subtraction below
  // would wrap and substr would throw.
  ASSERT_GE(h.stderr_.size(), inicio.size() + fin.size());
  EXPECT_EQ(h.stderr_.substr(h.stderr_.size() - fin.size()), fin) << h.stderr_;
  // SDL's own text in between.
  EXPECT_GT(h.stderr_.size(), inicio.size() + fin.size()) << h.stderr_;
}

// Named, SDL's own stand-ins run: whoever names them wants no display.
TEST_F(Run, UnControladorNombradoSeRespeta) {
  auto h = hijo([] {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Creating the loop is enough to have SDL choose its driver, so no window or app is needed.
    auto bucle = eventloop::SdlEventLoop::crear();
    if (!bucle) tessuri_hal::aviso::escribir("sin bucle: {}", bucle.error());
    else tessuri_hal::aviso::escribir("controlador {}", SDL_GetCurrentVideoDriver());
    return 0;
  });
  EXPECT_EQ(codigo(h), 0) << h.stderr_;
  EXPECT_EQ(h.stderr_, "controlador offscreen\n");
}

// An exception that leaves a thread's function calls std::terminate while the main thread is still
// in the loop. The report has libstdc++'s wording, but the process exits with 101 instead of dying
// by SIGABRT.
TEST_F(Run, UnaExcepcionEnUnHiloObreroDaSuInformeY101) {
  auto h = hijo([] {
    Demo::en_init = [](Handle<Paso>&) {
      std::thread([] { throw std::runtime_error("se rompió el obrero"); }).detach();
    };
    run<Demo>();
    return 0;
  });
  EXPECT_EQ(codigo(h), 101) << h.stderr_;
  EXPECT_NE(h.stderr_.find("terminate called after throwing an instance of 'std::runtime_error'\n"
                           "  what():  se rompió el obrero\n"),
            std::string::npos)
      << h.stderr_;
}

// Here the throw happens on the main thread, inside the loop's call to update, and must end in the
// same report and code as one from a worker.
TEST_F(Run, UnaExcepcionEnUpdateTambienDa101) {
  auto h = hijo([] {
    Demo::en_init = [](Handle<Paso>& h) { h.enviar(Paso{1}); };
    Demo::en_update = [](const ModeloDemo&, const Paso&, Handle<Paso>&) { throw std::logic_error("update roto"); };
    run<Demo>();
    return 0;
  });
  EXPECT_EQ(codigo(h), 101) << h.stderr_;
  EXPECT_NE(h.stderr_.find("an instance of 'std::logic_error'\n  what():  update roto\n"), std::string::npos)
      << h.stderr_;
}

TEST_F(Run, ElBucleFueraDelHiloPrincipalEsUnPanico) {
  auto h = hijo([] {
    // The join is not expected to return, because the process ends from inside the thread. The
    // comparison below takes in all of stderr, so no terminate report may come with the message.
    std::thread([] { run<Demo>(); }).join();
    return 0;
  });
  EXPECT_EQ(codigo(h), 101) << h.stderr_;
  EXPECT_EQ(h.stderr_, "el event loop solo se crea en el hilo principal del proceso\n");
}

// Without an exception to describe, the report falls back to the text for a terminate called on
// its own. This is a plain TEST because it needs no display.
TEST(Panico, InformeDeExcepcion) {
  EXPECT_EQ(informe_de_excepcion(nullptr), "terminate called without an active exception\n");
}

}  // namespace
