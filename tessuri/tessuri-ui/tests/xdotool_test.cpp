// Real pointer input: run over SDL2 on the X server of DISPLAY (the test
// script starts an Xvfb when none is set), driven by xdotool, with the
// window's pixels read back through XGetImage. Each case is a child
// process: run is once per process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <fmt/format.h>
#include <thread>

#include "apoyo/apoyo.hpp"
#include "tessuri_hal/aviso.hpp"
#include "apoyo/vistas.hpp"
#include "tessuri_ui/run.hpp"

// Xlib after the API's headers: its macros (None, ...) clash with names there.
#include "apoyo/x11.hpp"
#include <X11/Xutil.h>

namespace {

using namespace tessuri_ui;
using namespace tessuri_ui::pruebas;
using namespace std::chrono_literals;
using tessuri_compositor::Color;
using tessuri_compositor::DragPhase;
using tessuri_compositor::View;
using tessuri_hal::pruebas::en_hijo;

const Color FONDO = Color::from_rgba8(0x10, 0x10, 0x10);
const Color ROJO = Color::from_rgba8(0xe0, 0x20, 0x20);
const Color VERDE = Color::from_rgba8(0x20, 0xc0, 0x40);

// The window's client area as RGB words, rows top first.
struct Captura {
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t en(uint32_t x, uint32_t y) const { return px[y * w + x] & 0xffffff; }
};
std::optional<Captura> capturar(Display* d, ::Window ventana, uint32_t w, uint32_t h) {
  XSync(d, False);
  if (!visible(d, ventana)) return std::nullopt;
  XImage* img = XGetImage(d, ventana, 0, 0, w, h, AllPlanes, ZPixmap);
  if (img == nullptr) return std::nullopt;
  Captura c{w, h, {}};
  c.px.reserve(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) c.px.push_back(uint32_t(XGetPixel(img, int(x), int(y))));
  XDestroyImage(img);
  return c;
}
uint32_t rgb(Color c) {
  auto b = [](float v) { return uint32_t(std::lround(v * 255)); };
  return b(c.r) << 16 | b(c.g) << 8 | b(c.b);
}
// The top-left pixel of the first run of `color` scanning rows top first.
std::optional<std::pair<uint32_t, uint32_t>> esquina(const Captura& c, uint32_t color) {
  for (uint32_t y = 0; y < c.h; ++y)
    for (uint32_t x = 0; x < c.w; ++x)
      if (c.en(x, y) == color) return std::pair{x, y};
  return std::nullopt;
}

// What the pointer did: a drag step of the red box, the drag's end, or
// wheel lines over the scroll container.
struct Gesto {
  enum class Tipo { Arrastre, Fin, Rueda } tipo;
  float dx = 0, dy = 0;
  bool operator==(const Gesto&) const = default;
};

struct ModeloCaja {
  float x = 0, y = 0;    // the drags so far
  float desplazado = 0;  // the wheel lines so far
};

// Started by init: the driver's first message comes from the running loop.
std::function<void(Handle<Gesto>&)> arrancar;

// A red 80 × 80 box at the model's position, dragged by the pointer, and a
// scroll container at (700, 100) whose green child moves up 20 px a line.
struct CajaYRueda {
  using Model = ModeloCaja;
  using Msg = Gesto;
  static Model init(Handle<Msg>& h) {
    arrancar(h);
    return {};
  }
  static Model update(Model m, Msg g, Handle<Msg>&) {
    if (g.tipo == Gesto::Tipo::Arrastre) {
      m.x += g.dx;
      m.y += g.dy;
    }
    if (g.tipo == Gesto::Tipo::Rueda) m.desplazado += g.dy;
    return m;
  }
  static View<Msg> view(const Model& m) {
    std::vector<View<Msg>> v;
    v.push_back(caja<Msg>(200 + m.x, 200 + m.y, 80, 80).fill(ROJO).draggable([](DragPhase f, float dx, float dy) {
      if (f == DragPhase::End) return std::optional<Msg>(Gesto{Gesto::Tipo::Fin});
      return std::optional<Msg>(Gesto{Gesto::Tipo::Arrastre, dx, dy});
    }));
    std::vector<View<Msg>> dentro;
    dentro.push_back(caja<Msg>(50, 100 - 20 * m.desplazado, 100, 40).fill(VERDE));
    v.push_back(caja<Msg>(700, 100, 300, 300)
                    .clip_children()
                    .on_scroll([](float, float dy) { return std::optional<Msg>(Gesto{Gesto::Tipo::Rueda, 0, dy}); })
                    .children(std::move(dentro)));
    tessuri_layout::motor::Estilo e;
    e.size = {tessuri_layout::motor::percent(1), tessuri_layout::motor::percent(1)};
    return View<Msg>().style(e).fill(FONDO).children(std::move(v));
  }
  static std::string titulo() { return "caja y rueda"; }
};
static_assert(App<CajaYRueda>);

struct Xdotool : ConXdotool {
  Xdotool() : ConXdotool("tessuri-xdotool") {}
};

TEST_F(Xdotool, LaCajaSigueAlRatonYLaRuedaDesplaza) {
  auto h = en_hijo([&] {
    aislar_home();
    std::thread conductor;
    arrancar = [&](Handle<Gesto>& handle) {
      conductor = std::thread([&, handle] {
        auto fallo = [&](std::string que) {
          tessuri_hal::aviso::escribir("fallo: {}", que);
          handle.salir();
        };
        auto id = correr({"xdotool", "search", "--sync", "--name", "^caja y rueda$"});
        if (!id || id->empty()) return fallo("sin ventana");
        const ::Window w = std::stoul(id->substr(0, id->find('\n')));
        const std::string ws = std::to_string(w);
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr) return fallo("sin display");
        auto esperar_esquina = [&](Color c, std::pair<uint32_t, uint32_t> donde) {
          for (int i = 0; i < 200; ++i) {
            if (auto cap = capturar(d, w, 1280, 800); cap && esquina(*cap, rgb(c)) == donde) return true;
            std::this_thread::sleep_for(25ms);
          }
          auto cap = capturar(d, w, 1280, 800);
          auto e = cap ? esquina(*cap, rgb(c)) : std::nullopt;
          tessuri_hal::aviso::escribir("esquina {:06x}: {}", rgb(c), e ? fmt::format("{},{}", e->first, e->second) : "none");
          return false;
        };
        if (!esperar_esquina(ROJO, {200, 200})) return fallo("primer fotograma");
        if (!esperar_esquina(VERDE, {750, 200})) return fallo("primer fotograma verde");
        bool ok = xdotool({"mousemove", "--window", ws, "240", "240"}) && xdotool({"mousedown", "1"}) &&
                  xdotool({"mousemove", "--window", ws, "260", "250"}) &&
                  xdotool({"mousemove", "--window", ws, "300", "270"}) && xdotool({"mouseup", "1"});
        if (!ok) return fallo("xdotool arrastre");
        if (!esperar_esquina(ROJO, {260, 230})) return fallo("la caja no siguio al raton");
        ok = xdotool({"mousemove", "--window", ws, "800", "300"}) && xdotool({"click", "5"}) &&
             xdotool({"click", "5"});
        if (!ok) return fallo("xdotool rueda");
        if (!esperar_esquina(VERDE, {750, 160})) return fallo("la rueda no desplazo");
        if (!xdotool({"click", "4"})) return fallo("xdotool rueda arriba");
        if (!esperar_esquina(VERDE, {750, 180})) return fallo("la rueda arriba no desplazo");
        XCloseDisplay(d);
        tessuri_hal::aviso::escribir("conductor: bien");
        handle.salir();
      });
    };
    run<CajaYRueda>();
    if (conductor.joinable()) conductor.join();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(h.estado)) << h.stderr_;
  EXPECT_EQ(WEXITSTATUS(h.estado), 0) << h.stderr_;
  EXPECT_NE(h.stderr_.find("conductor: bien\n"), std::string::npos) << h.stderr_;
}

}  // namespace
