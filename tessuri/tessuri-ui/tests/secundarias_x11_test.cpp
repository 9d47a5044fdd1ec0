// A secondary window next to the primary one, both real SDL windows on the
// X server of DISPLAY (the test script starts an Xvfb when none is set): a
// click in the secondary window, sent by xdotool, changes the one shared
// model, and both windows show it (pixels read back through XGetImage).
// The case runs in a child process: run is once per process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/apoyo.hpp"
#include "tessuri_hal/aviso.hpp"
#include "tessuri_layout/motor/estilo.hpp"
#include "tessuri_ui/run.hpp"

// Xlib after the API's headers: its macros (None, Bool, ...) clash with names there.
#include "apoyo/x11.hpp"
#include <X11/Xutil.h>

namespace {

using namespace tessuri_ui;
using namespace tessuri_ui::pruebas;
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
  static View<Msg> view_secondary(const Model& m, uint64_t) {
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

struct SecundariaReal : ConXdotool {
  SecundariaReal() : ConXdotool("tessuri-secundaria") {}
};

TEST_F(SecundariaReal, UnClicEnLaSecundariaCambiaLoQueMuestranAmbas) {
  auto h = en_hijo([&] {
    aislar_home();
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
          // With no window manager the stacking is the order the windows were
          // mapped in: the secondary goes on top, so the click is its.
          const std::string w = std::to_string(*secundaria);
          escribir(fmt::format("clic {}", xdotool({"windowraise", w}) &&
                                              xdotool({"mousemove", "--window", w, std::to_string(bx), std::to_string(by)}) &&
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
  EXPECT_EQ(lineas_propias(h.stderr_), (std::vector<std::string>{
                   "ventanas true true",
                   "antes: primaria roja true · secundaria roja true · botón rojo true",
                   "clic true",
                   "después: primaria verde true · secundaria verde true · botón verde true",
               }))
      << h.stderr_;
}

}  // namespace
