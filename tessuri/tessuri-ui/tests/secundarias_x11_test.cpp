// A secondary window next to the primary one, both real SDL windows on the
// X server of DISPLAY (the test script starts an Xvfb when none is set): a
// click in the secondary window, sent by xdotool, changes the one shared
// model, and both windows show it (pixels read back through XGetImage).
// The case runs in a child process: run is once per process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <optional>
#include <pruebas/dir_temporal.hpp>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/apoyo.hpp"
#include "tessuri_hal/aviso.hpp"
#include "tessuri_layout/motor/estilo.hpp"
#include "tessuri_ui/run.hpp"

// Xlib after the API's headers: its macros (None, Bool, ...) clash with names there.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using namespace tessuri_ui;
using namespace std::chrono_literals;
using tessuri_compositor::Color;
using tessuri_compositor::View;
using tessuri_hal::pruebas::en_hijo;
namespace motor = tessuri_layout::motor;

struct Clic {};

const Color ROJO{1, 0, 0, 1};
const Color VERDE{0, 1, 0, 1};
constexpr unsigned long X_ROJO = 0xff0000, X_VERDE = 0x00ff00;
constexpr uint64_t CLAVE = 5;

// The secondary window's button, in its own coordinates.
constexpr int BOTON_X = 100, BOTON_Y = 50, BOTON_LADO = 100;

Color color_de(int clics) { return clics == 0 ? ROJO : VERDE; }

View<Clic> lleno(Color c) {
  motor::Estilo e;
  e.size = {motor::percent(1), motor::percent(1)};
  return View<Clic>{}.style(e).fill(c);
}

// Started by init, on a thread of its own: the test's hand on the server.
std::function<void(Handle<Clic>&)> arrancar;

// The primary window fills itself with the model's colour; the secondary
// one (300 × 200) too, with a button that counts clicks.
struct DosVentanas {
  using Model = int;
  using Msg = Clic;
  static Model init(Handle<Msg>& h) {
    h.abrir_ventana(CLAVE, "secundaria", 300, 200);
    arrancar(h);
    return 0;
  }
  static Model update(Model m, Msg, Handle<Msg>&) { return m + 1; }
  static View<Msg> view(const Model& m) { return lleno(color_de(m)); }
  static View<Msg> view_secundaria(const Model& m, uint64_t) {
    motor::Estilo e;
    e.position = motor::Position::Absolute;
    e.inset.left = motor::length(BOTON_X);
    e.inset.top = motor::length(BOTON_Y);
    e.size = {motor::length(BOTON_LADO), motor::length(BOTON_LADO)};
    std::vector<View<Msg>> hijos;
    hijos.push_back(View<Msg>{}.style(e).fill(color_de(m)).on_click(Clic{}));
    return lleno(color_de(m)).children(std::move(hijos));
  }
  static std::string titulo() { return "primaria"; }
};
static_assert(App<DosVentanas>);

// xdotool with these arguments, its output dropped; false when it failed
// or ran past 5 s.
bool xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  std::vector<char*> v;
  for (auto& a : args) v.push_back(a.data());
  v.push_back(nullptr);
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int r = posix_spawnp(&pid, v[0], &acciones, nullptr, v.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  if (r != 0) return false;
  int estado = 0;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, &estado, WNOHANG) == pid) return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &estado, 0);
  return false;
}

// The top-level window with that name, looked for over 5 s.
std::optional<::Window> ventana_llamada(Display* d, const std::string& nombre) {
  for (int intento = 0; intento < 100; ++intento) {
    ::Window raiz = 0, padre = 0, *hijas = nullptr;
    unsigned n = 0;
    std::optional<::Window> hallada;
    if (XQueryTree(d, DefaultRootWindow(d), &raiz, &padre, &hijas, &n) != 0) {
      for (unsigned i = 0; i < n && !hallada; ++i) {
        char* titulo = nullptr;
        if (XFetchName(d, hijas[i], &titulo) != 0 && titulo != nullptr) {
          if (nombre == titulo) hallada = hijas[i];
          XFree(titulo);
        }
      }
      if (hijas != nullptr) XFree(hijas);
    }
    if (hallada) return hallada;
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

unsigned long pixel(Display* d, ::Window w, int x, int y) {
  XSync(d, False);
  XImage* im = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (im == nullptr) return 0xdeadbeef;
  const unsigned long p = XGetPixel(im, 0, 0) & 0xffffff;
  XDestroyImage(im);
  return p;
}

// Frames arrive asynchronously: wait up to 5 s for the colour.
bool esperar_pixel(Display* d, ::Window w, int x, int y, unsigned long color) {
  for (int i = 0; i < 100; ++i) {
    if (pixel(d, w, x, y) == color) return true;
    std::this_thread::sleep_for(50ms);
  }
  tessuri_hal::aviso::escribir("pixel {},{}: {:06x}, no {:06x}", x, y, pixel(d, w, x, y), color);
  return false;
}

// A point of the primary window that the secondary one does not cover
// (where the server placed the secondary is its business).
std::pair<int, int> punto_libre(Display* d, ::Window primaria, ::Window secundaria) {
  int sx = 0, sy = 0;
  ::Window hija = 0;
  XTranslateCoordinates(d, secundaria, primaria, 0, 0, &sx, &sy, &hija);
  for (auto [x, y] : {std::pair{20, 20}, std::pair{1260, 780}, std::pair{1260, 20}, std::pair{20, 780}})
    if (x < sx || x >= sx + 300 || y < sy || y >= sy + 200) return {x, y};
  return {640, 400};
}

class SecundariaReal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "sin DISPLAY";
    if (!xdotool({"version"})) GTEST_SKIP() << "sin xdotool";
  }
  ::pruebas::DirTemporal home_{"tessuri-secundaria"};
};

TEST_F(SecundariaReal, UnClicEnLaSecundariaCambiaLoQueMuestranAmbas) {
  auto h = en_hijo([&] {
    setenv("HOME", home_.dir.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    std::thread conductor;
    arrancar = [&](Handle<Clic>& handle) {
      conductor = std::thread([handle] {
        auto escribir = [](const std::string& l) { tessuri_hal::aviso::escribir("{}", l); };
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr) {
          escribir("sin display");
          handle.salir();
          return;
        }
        const auto primaria = ventana_llamada(d, "primaria");
        const auto secundaria = ventana_llamada(d, "secundaria");
        escribir(fmt::format("ventanas {} {}", primaria.has_value(), secundaria.has_value()));
        if (primaria && secundaria) {
          const auto [px, py] = punto_libre(d, *primaria, *secundaria);
          const int bx = BOTON_X + BOTON_LADO / 2, by = BOTON_Y + BOTON_LADO / 2;
          escribir(fmt::format("antes: primaria roja {} · secundaria roja {} · botón rojo {}",
                               esperar_pixel(d, *primaria, px, py, X_ROJO), esperar_pixel(d, *secundaria, 20, 20, X_ROJO),
                               esperar_pixel(d, *secundaria, bx, by, X_ROJO)));
          const std::string w = std::to_string(*secundaria);
          escribir(fmt::format("clic {}", xdotool({"mousemove", "--window", w, std::to_string(bx), std::to_string(by)}) &&
                                              xdotool({"click", "1"})));
          escribir(fmt::format("después: primaria verde {} · secundaria verde {} · botón verde {}",
                               esperar_pixel(d, *primaria, px, py, X_VERDE),
                               esperar_pixel(d, *secundaria, 20, 20, X_VERDE),
                               esperar_pixel(d, *secundaria, bx, by, X_VERDE)));
        }
        XCloseDisplay(d);
        handle.salir();
      });
    };
    run<DosVentanas>();
    if (conductor.joinable()) conductor.join();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(h.estado)) << h.stderr_;
  EXPECT_EQ(WEXITSTATUS(h.estado), 0) << h.stderr_;
  std::vector<std::string> l;
  size_t i = 0;
  while (i < h.stderr_.size()) {
    size_t j = h.stderr_.find('\n', i);
    if (j == std::string::npos) j = h.stderr_.size();
    const std::string s = h.stderr_.substr(i, j - i);
    if (!s.starts_with("tessuri-raster: ") && !s.starts_with("tessuri-hal: ")) l.push_back(s);
    i = j + 1;
  }
  EXPECT_EQ(l, (std::vector<std::string>{
                   "ventanas true true",
                   "antes: primaria roja true · secundaria roja true · botón rojo true",
                   "clic true",
                   "después: primaria verde true · secundaria verde true · botón verde true",
               }))
      << h.stderr_;
}

}  // namespace
