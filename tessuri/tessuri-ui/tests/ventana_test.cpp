// The frame pipeline and the window events on a real SDL window of the X
// server of DISPLAY (the test script starts an Xvfb when none is set): a
// screen of coloured boxes and text read back from the server, hover by
// real pointer motion, a resize, and a close request sent as a window
// manager sends it. Each case is a child process: run is once per process.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "apoyo/apoyo.hpp"
#include "apoyo/pantalla.hpp"
#include "eventloop/perf.hpp"
#include "tessuri_hal/aviso.hpp"
#include "tessuri_ui/run.hpp"

// Last: Xlib defines macros (None, Bool, ...) that other headers use as names.
#include <SDL_syswm.h>
#include "apoyo/x11.hpp"
#include <X11/Xutil.h>

namespace tessuri_ui::pruebas {
namespace {

using namespace std::chrono_literals;
using tessuri_hal::pruebas::en_hijo;

const tessuri_raster::Color ROJO{1, 0, 0, 1};
const tessuri_raster::Color VERDE{0, 1, 0, 1};
const tessuri_raster::Color AZUL{0, 0, 1, 1};
const tessuri_raster::Color BLANCO{1, 1, 1, 1};

std::atomic<unsigned long> VENTANA_X{0};

void mover(Display* d, unsigned long w, int x, int y) {
  XWarpPointer(d, None, w, 0, 0, 0, 0, x, y);
  XFlush(d);
  std::this_thread::sleep_for(300ms);
}

// What a window manager sends when its close button is pressed.
void pedir_cierre(Display* d, unsigned long w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
}

void escribir(const std::string& l) { tessuri_hal::aviso::escribir("{}", l); }

// The test's hand on the server, from a thread of its own.
void guion() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    escribir("sin display");
    return;
  }
  const unsigned long w = VENTANA_X.load();
  escribir(fmt::format("rojo {}", esperar_pixel(d, w, 100, 100, 0xff0000)));
  escribir(fmt::format("pixel 400,100 {:06x}", pixel(d, w, 400, 100)));
  escribir(fmt::format("pixel 700,100 {:06x}", pixel(d, w, 700, 100)));
  escribir(fmt::format("pixel 1000,700 {:06x}", pixel(d, w, 1000, 700)));
  // The text: some light pixels inside its box.
  int claros = 0;
  if (XImage* im = XGetImage(d, w, 0, 300, 400, 100, AllPlanes, ZPixmap)) {
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 400; ++x)
        if ((XGetPixel(im, x, y) & 0xff) > 0x80) ++claros;
    XDestroyImage(im);
  }
  escribir(fmt::format("texto {}", claros > 20));

  // From a spot over no box first: the pointer may have been left over A
  // (by an earlier case on this display), and a warp to where it already is
  // moves nothing.
  mover(d, w, 1000, 700);
  escribir("mover A");
  mover(d, w, 100, 100);
  escribir("mover B");
  mover(d, w, 400, 100);
  escribir("mover dentro de B");
  mover(d, w, 420, 120);
  escribir("fin de los movimientos");

  XResizeWindow(d, w, 900, 600);
  XFlush(d);
  std::this_thread::sleep_for(500ms);
  XWindowAttributes a{};
  XGetWindowAttributes(d, w, &a);
  escribir(fmt::format("tamaño {}x{}", a.width, a.height));
  escribir(fmt::format("tras el resize rojo {}", esperar_pixel(d, w, 100, 100, 0xff0000)));

  pedir_cierre(d, w);
  XCloseDisplay(d);
}

Pantalla::V zona(float x, const std::string& nombre, tessuri_raster::Color c) {
  return caja(x, 0, 200, 200)
      .fill(c)
      .hover_fill(c)
      .on_hover_enter(Nota{"enter " + nombre})
      .on_hover_leave(Nota{"leave " + nombre});
}

struct VentanaReal : ConServidorX {
  VentanaReal() : ConServidorX("tessuri-ventana") {}
};

// Notes the X window of the primary window and runs the script beside the loop.
void empezar_guion(void (*guion)()) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(SDL_GetWindowFromID(1), &info) == SDL_TRUE) VENTANA_X = info.info.x11.window;
  std::thread(guion).detach();
}

// A model message starts the script once the window exists.
struct PantallaReal : Pantalla {
  static Model init(Handle<Msg>& h) {
    h.enviar(Nota{"inicio"});
    return {};
  }
  static Model update(Model m, Msg msg, Handle<Msg>& h) {
    if (msg.texto == "inicio") {
      empezar_guion(guion);
    } else {
      escribir("nota " + msg.texto);
    }
    return Pantalla::update(std::move(m), std::move(msg), h);
  }
};

TEST_F(VentanaReal, CajasTextoHoverResizeYCierreEnDISPLAY) {
  auto h = en_hijo([&] {
    aislar_home();
    Pantalla::vista = [](const ModeloPantalla&) {
      return raiz(zona(0, "A", ROJO), zona(300, "B", VERDE), caja(600, 0, 200, 200).fill(AZUL),
                  caja(0, 300, 400, 100).text("Hola tessuri", 40, BLANCO));
    };
    run<PantallaReal>();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(h.estado)) << h.stderr_;
  EXPECT_EQ(WEXITSTATUS(h.estado), 0) << h.stderr_;
  EXPECT_EQ(lineas_propias(h.stderr_), (std::vector<std::string>{
                   "rojo true", "pixel 400,100 00ff00", "pixel 700,100 0000ff", "pixel 1000,700 000000", "texto true",
                   "mover A", "nota enter A", "mover B", "nota leave A", "nota enter B", "mover dentro de B",
                   "fin de los movimientos", "tamaño 900x600", "tras el resize rojo true"}))
      << h.stderr_;
}

// The window's pixels, packed, for comparing two moments.
std::vector<unsigned long> imagen(Display* d, unsigned long w, int ancho, int alto) {
  std::vector<unsigned long> r;
  if (XImage* im = XGetImage(d, w, 0, 0, ancho, alto, AllPlanes, ZPixmap)) {
    for (int y = 0; y < alto; ++y)
      for (int x = 0; x < ancho; ++x) r.push_back(XGetPixel(im, x, y));
    XDestroyImage(im);
  }
  return r;
}

// An exposure asks for a frame with nothing changed: the kept target is
// shown again without rasterising; a resize rasterises.
void guion_ocioso() {
  using eventloop::perf::RASTERIZADOS;
  using eventloop::perf::RETENIDOS;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    escribir("sin display");
    return;
  }
  const unsigned long w = VENTANA_X.load();
  escribir(fmt::format("rojo {}", esperar_pixel(d, w, 100, 100, 0xff0000)));
  std::this_thread::sleep_for(300ms);
  const auto antes = imagen(d, w, 400, 300);
  const uint64_t r0 = RASTERIZADOS.load(), k0 = RETENIDOS.load();
  XClearArea(d, w, 0, 0, 0, 0, True);
  XFlush(d);
  std::this_thread::sleep_for(500ms);
  const uint64_t r1 = RASTERIZADOS.load(), k1 = RETENIDOS.load();
  escribir(fmt::format("ocioso: retenido {} rasterizados {}", k1 > k0, r1 - r0));
  escribir(fmt::format("mismos píxeles {}", !antes.empty() && imagen(d, w, 400, 300) == antes));
  XResizeWindow(d, w, 900, 600);
  XFlush(d);
  std::this_thread::sleep_for(500ms);
  escribir(fmt::format("tras el resize rasteriza {}", RASTERIZADOS.load() > r1));
  escribir(fmt::format("tras el resize rojo {}", esperar_pixel(d, w, 100, 100, 0xff0000)));
  pedir_cierre(d, w);
  XCloseDisplay(d);
}

// The same start with another script, and no notes of other messages.
template <void (*Guion)()>
struct PantallaCon : PantallaReal {
  static Model update(Model m, Msg msg, Handle<Msg>& h) {
    if (msg.texto == "inicio") empezar_guion(Guion);
    return Pantalla::update(std::move(m), std::move(msg), h);
  }
};
using PantallaOciosa = PantallaCon<guion_ocioso>;

TEST_F(VentanaReal, UnaExposicionSinCambiosPresentaLoMismoSinRasterizar) {
  auto h = en_hijo([&] {
    aislar_home();
    Pantalla::vista = [](const ModeloPantalla&) {
      return raiz(caja(0, 0, 200, 200).fill(ROJO), caja(0, 220, 300, 60).text("Hola tessuri", 30, BLANCO));
    };
    run<PantallaOciosa>();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(h.estado)) << h.stderr_;
  EXPECT_EQ(WEXITSTATUS(h.estado), 0) << h.stderr_;
  EXPECT_EQ(lineas_propias(h.stderr_),
            (std::vector<std::string>{"rojo true", "ocioso: retenido true rasterizados 0", "mismos píxeles true",
                                      "tras el resize rasteriza true", "tras el resize rojo true"}))
      << h.stderr_;
}

// A running animation draws one frame per refresh of the display, not one
// per turn of the loop.
void guion_animado() {
  using eventloop::perf::RASTERIZADOS;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    escribir("sin display");
    return;
  }
  const unsigned long w = VENTANA_X.load();
  std::this_thread::sleep_for(300ms);
  const uint64_t r0 = RASTERIZADOS.load();
  std::this_thread::sleep_for(1s);
  const uint64_t cuadros = RASTERIZADOS.load() - r0;
  SDL_DisplayMode m{};
  const int hz = SDL_GetCurrentDisplayMode(0, &m) == 0 && m.refresh_rate > 0 ? m.refresh_rate : 60;
  escribir(fmt::format("anima {}", cuadros >= 10));
  // A little over the rate: the second read may fall just after a frame.
  escribir(fmt::format("a lo sumo la frecuencia {}", cuadros <= uint64_t(hz) + hz / 10 + 2));
  if (cuadros > uint64_t(hz) + hz / 10 + 2) escribir(fmt::format("{} cuadros en 1 s a {} Hz", cuadros, hz));
  pedir_cierre(d, w);
  XCloseDisplay(d);
}

using PantallaAnimada = PantallaCon<guion_animado>;

TEST_F(VentanaReal, UnaAnimacionDibujaALaFrecuenciaDeLaPantalla) {
  auto h = en_hijo([&] {
    aislar_home();
    Pantalla::vista = [](const ModeloPantalla&) {
      tessuri_compositor::AnimSpec a;
      a.key = 1;
      a.enter = true;
      a.fade_in = true;
      a.duration = 5s;
      return raiz(caja(0, 0, 200, 200).fill(ROJO).anim(a));
    };
    run<PantallaAnimada>();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(h.estado)) << h.stderr_;
  EXPECT_EQ(WEXITSTATUS(h.estado), 0) << h.stderr_;
  EXPECT_EQ(lineas_propias(h.stderr_), (std::vector<std::string>{"anima true", "a lo sumo la frecuencia true"}))
      << h.stderr_;
}

// A press ripple of 3 s draws one frame per refresh while it runs, and none
// once it has ended.
void guion_onda() {
  using eventloop::perf::RASTERIZADOS;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    escribir("sin display");
    return;
  }
  const unsigned long w = VENTANA_X.load();
  escribir(fmt::format("rojo {}", esperar_pixel(d, w, 100, 100, 0xff0000)));
  const std::string ws = std::to_string(w);
  const uint64_t antes = RASTERIZADOS.load();
  escribir(fmt::format("clic {}", xdotool({"mousemove", "--window", ws, "100", "100"}) && xdotool({"click", "1"})));
  // The count starts once the ripple has drawn: on a loaded machine the
  // click can reach the window a good while after xdotool returns.
  const auto limite = std::chrono::steady_clock::now() + 2s;
  while (RASTERIZADOS.load() == antes && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(100ms);
  const uint64_t r0 = RASTERIZADOS.load();
  std::this_thread::sleep_for(1s);
  const uint64_t cuadros = RASTERIZADOS.load() - r0;
  SDL_DisplayMode m{};
  const int hz = SDL_GetCurrentDisplayMode(0, &m) == 0 && m.refresh_rate > 0 ? m.refresh_rate : 60;
  escribir(fmt::format("onda {}", cuadros >= 10));
  if (cuadros < 10) escribir(fmt::format("{} cuadros en 1 s de onda", cuadros));
  escribir(fmt::format("a lo sumo la frecuencia {}", cuadros <= uint64_t(hz) + hz / 10 + 2));
  if (cuadros > uint64_t(hz) + hz / 10 + 2) escribir(fmt::format("{} cuadros en 1 s a {} Hz", cuadros, hz));
  // Past the ripple's end the window draws nothing more.
  std::this_thread::sleep_for(2500ms);
  const uint64_t r1 = RASTERIZADOS.load();
  std::this_thread::sleep_for(700ms);
  escribir(fmt::format("quieta tras la onda {}", RASTERIZADOS.load() == r1));
  pedir_cierre(d, w);
  XCloseDisplay(d);
}

using PantallaOnda = PantallaCon<guion_onda>;

struct VentanaXdotool : ConXdotool {
  VentanaXdotool() : ConXdotool("tessuri-ventana-onda") {}
};

TEST_F(VentanaXdotool, UnaOndaDibujaALaFrecuenciaDeLaPantallaYLuegoNada) {
  auto h = en_hijo([&] {
    aislar_home();
    Pantalla::vista = [](const ModeloPantalla&) {
      return raiz(caja(0, 0, 200, 200)
                      .fill(ROJO)
                      .on_click(Nota{"clic"})
                      .ripple(tessuri_compositor::RippleSpec{BLANCO, 7, std::chrono::milliseconds(3000)}));
    };
    run<PantallaOnda>();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(h.estado)) << h.stderr_;
  EXPECT_EQ(WEXITSTATUS(h.estado), 0) << h.stderr_;
  EXPECT_EQ(lineas_propias(h.stderr_), (std::vector<std::string>{"rojo true", "clic true", "onda true",
                                                                  "a lo sumo la frecuencia true",
                                                                  "quieta tras la onda true"}))
      << h.stderr_;
}

}  // namespace
}  // namespace tessuri_ui::pruebas
