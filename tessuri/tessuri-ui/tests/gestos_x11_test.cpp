// Whole pointer gestures on the X server of DISPLAY, driven by xdotool: a
// selection made in one batch of events, and the long press and the drag of
// a press that also moves the focus. Each case is a child process: run is
// once per process.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <fmt/format.h>
#include <thread>

#include "apoyo/apoyo.hpp"
#include "tessuri_hal/aviso.hpp"
#include "apoyo/vistas.hpp"
#include "seleccion_publicada.hpp"
#include "tessuri_ui/run.hpp"

// Xlib after the API's headers: its macros (None, ...) clash with names there.
#include "apoyo/x11.hpp"

namespace {

using namespace tessuri_ui;
using namespace tessuri_ui::pruebas;
using namespace std::chrono_literals;
using tessuri_compositor::Color;
using tessuri_compositor::DragPhase;
using tessuri_compositor::View;
using tessuri_hal::pruebas::en_hijo;

constexpr const char* TITULO = "tessuri gestos x11";
const Color FONDO = Color::from_rgba8(0x20, 0x30, 0x40);
const Color BLANCO = Color::from_rgba8(0xff, 0xff, 0xff);

// Liberation Mono: every glyph advances 1229/2048 of the size.
constexpr float TAM = 20;
constexpr float AVANCE = float(1229.0 / 2048.0 * TAM);
constexpr float TEXTO_X = 100, TEXTO_Y = 100;
// A point just right of glyph boundary k of the text.
int x_de(float k) { return int(TEXTO_X + k * AVANCE + 0.3f * AVANCE); }

// The driver: the steps run on its thread once the first frame is up.
std::function<void(Handle<Nota>&, const std::string& ventana)> CONDUCIR;
// Set by update before it keeps the UI thread busy.
std::atomic<bool> OCUPADO{false};

// A selectable "abcdef"; a focusable node with a long press; a focusable
// node dragging payload 7 (its callback says nothing) and a drop target
// that says when a drag rests over it.
struct Gestos {
  using Model = int;
  using Msg = Nota;
  static Model init(Handle<Msg>& h) {
    std::thread([h]() mutable {
      auto id = correr({"xdotool", "search", "--sync", "--name", fmt::format("^{}$", TITULO)});
      Display* d = XOpenDisplay(nullptr);
      if (!id || id->empty() || d == nullptr) {
        tessuri_hal::aviso::escribir("fallo: sin ventana");
        h.salir();
        return;
      }
      const std::string ws = id->substr(0, id->find('\n'));
      const bool listo = esperar_pixel(d, std::stoul(ws), 5, 5, 0x203040) &&
                         xdotool({"windowfocus", "--sync", ws});
      XCloseDisplay(d);
      if (!listo) {
        tessuri_hal::aviso::escribir("fallo: sin primer cuadro");
        h.salir();
        return;
      }
      CONDUCIR(h, ws);
      h.salir();
    }).detach();
    // Never hang the test on an event that does not come.
    std::thread([h] {
      std::this_thread::sleep_for(30s);
      h.salir();
    }).detach();
    return 0;
  }
  static Model update(Model m, Msg n, Handle<Msg>&) {
    if (n.texto == "ocupar") {
      // Whatever the driver sends now waits and comes in one batch.
      OCUPADO = true;
      std::this_thread::sleep_for(600ms);
    } else if (n.texto == "portapapeles") {
      char* t = SDL_GetClipboardText();
      tessuri_hal::aviso::escribir("portapapeles {}", t ? t : "");
      SDL_free(t);
      tessuri_hal::aviso::escribir("seleccionado {}", texto_seleccionado().value_or("-"));
    } else {
      tessuri_hal::aviso::escribir("nota {}", n.texto);
    }
    return m;
  }
  static View<Msg> view(const Model&) {
    auto texto = caja(TEXTO_X, TEXTO_Y, 300, 40).text("abcdef", TAM, BLANCO).selectable_key(5);
    texto.datos.text->family = "Liberation Mono";
    texto.datos.text->alignment = 0;
    auto larga = caja(100, 300, 80, 80).fill(BLANCO).focus_key(1).on_long_press(Nota{"larga"});
    auto arrastrable = caja(300, 300, 80, 80).fill(BLANCO).focus_key(2).drag_payload(7).draggable(
        [](DragPhase, float, float) { return std::optional<Msg>(); });
    auto destino = caja(600, 300, 100, 100).on_drag_hold(Nota{"sostenido"}).on_drop([](uint64_t p) {
      return std::optional<Msg>(Nota{fmt::format("soltado {}", p)});
    });
    return raiz(std::move(texto), std::move(larga), std::move(arrastrable), std::move(destino)).fill(FONDO);
  }
  static std::string titulo() { return TITULO; }
};
static_assert(App<Gestos>);

struct GestosX11 : ConXdotool {
  GestosX11() : ConXdotool("tessuri-gestos-x11") {}
  // The lines the case asks for, in order, from the child's standard error.
  static std::vector<std::string> propias(const std::string& err) {
    std::vector<std::string> r;
    for (const std::string& l : lineas_propias(err))
      for (const char* p : {"nota ", "portapapeles ", "seleccionado ", "fallo: "})
        if (l.starts_with(p)) r.push_back(l);
    return r;
  }
};

TEST_F(GestosX11, PulsarDosMovimientosYSoltarEnUnaTandaSeleccionan) {
  auto h = en_hijo([&] {
    aislar_home();
    CONDUCIR = [](Handle<Nota>& h, const std::string& ws) {
      h.enviar(Nota{"ocupar"});
      while (!OCUPADO) std::this_thread::sleep_for(5ms);
      const std::string y = std::to_string(int(TEXTO_Y + 10));
      // One xdotool: the press, two moves, the release and Ctrl+C queue up
      // while the UI thread is busy, and arrive together.
      if (!xdotool({"mousemove", "--window", ws, std::to_string(x_de(1)), y, "mousedown", "1",
                    "mousemove", "--window", ws, std::to_string(x_de(2.5f)), y,
                    "mousemove", "--window", ws, std::to_string(x_de(4)), y, "mouseup", "1", "key", "ctrl+c"}))
        tessuri_hal::aviso::escribir("fallo: xdotool");
      std::this_thread::sleep_for(700ms);
      h.enviar(Nota{"portapapeles"});
      std::this_thread::sleep_for(300ms);
    };
    run<Gestos>();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(h.estado)) << h.stderr_;
  EXPECT_EQ(WEXITSTATUS(h.estado), 0) << h.stderr_;
  EXPECT_EQ(propias(h.stderr_), (std::vector<std::string>{"portapapeles bcd", "seleccionado bcd"})) << h.stderr_;
}

TEST_F(GestosX11, UnaPulsacionLargaSobreUnNodoEnfocableLlegaALaPrimera) {
  auto h = en_hijo([&] {
    aislar_home();
    CONDUCIR = [](Handle<Nota>&, const std::string& ws) {
      if (!xdotool({"mousemove", "--window", ws, "140", "340", "mousedown", "1", "sleep", "0.8", "mouseup", "1"}))
        tessuri_hal::aviso::escribir("fallo: xdotool");
      std::this_thread::sleep_for(300ms);
    };
    run<Gestos>();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(h.estado)) << h.stderr_;
  EXPECT_EQ(WEXITSTATUS(h.estado), 0) << h.stderr_;
  EXPECT_EQ(propias(h.stderr_), (std::vector<std::string>{"nota larga"})) << h.stderr_;
}

TEST_F(GestosX11, UnArrastreQueMueveElFocoSigueArrastrando) {
  auto h = en_hijo([&] {
    aislar_home();
    CONDUCIR = [](Handle<Nota>&, const std::string& ws) {
      // Over the target, a move 0.7 s later holds the drag there: the
      // drag's moves hit-test the frame of the press.
      if (!xdotool({"mousemove", "--window", ws, "340", "340", "mousedown", "1",
                    "mousemove", "--window", ws, "500", "345",
                    "mousemove", "--window", ws, "650", "350", "sleep", "0.7",
                    "mousemove", "--window", ws, "655", "352", "mouseup", "1"}))
        tessuri_hal::aviso::escribir("fallo: xdotool");
      std::this_thread::sleep_for(300ms);
    };
    run<Gestos>();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(h.estado)) << h.stderr_;
  EXPECT_EQ(WEXITSTATUS(h.estado), 0) << h.stderr_;
  EXPECT_EQ(propias(h.stderr_), (std::vector<std::string>{"nota sostenido", "nota soltado 7"})) << h.stderr_;
}

}  // namespace
