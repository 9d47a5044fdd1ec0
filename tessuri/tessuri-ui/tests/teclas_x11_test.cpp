// Keys typed on the X server of DISPLAY (xdotool, through XTEST) reach the
// application's key hook through the SDL event source, named by their W3C
// values and carrying the text they type. Each case is a child process:
// run is once per process.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

#include "apoyo/apoyo.hpp"
#include "tessuri_hal/aviso.hpp"
#include "tessuri_ui/run.hpp"

// Xlib (of the X11 test support) after the API's headers: its macros clash
// with names there.
#include "apoyo/x11.hpp"

namespace {

using namespace tessuri_ui;
using tessuri_hal::pruebas::en_hijo;

constexpr const char* TITULO = "tessuri teclas xdotool";

struct AppX {
  using Model = int;
  using Msg = int;
  static inline std::optional<Handle<Msg>> handle;
  static Model init(Handle<Msg>& h) {
    handle = h;
    std::thread([] {
      tessuri_ui::pruebas::correr({"xdotool", "search", "--sync", "--name", fmt::format("^{}$", TITULO),
                                   "windowfocus", "--sync", "key", "--delay", "30", "shift+a", "Right"},
                                  std::chrono::seconds(15));
    }).detach();
    // Never hang the test on a key that does not come.
    std::thread([h] {
      std::this_thread::sleep_for(std::chrono::seconds(20));
      h.salir();
    }).detach();
    return 0;
  }
  static Model update(Model m, Msg, Handle<Msg>&) { return m; }
  static tessuri_compositor::View<Msg> view(const Model&) { return {}; }
  static std::string titulo() { return TITULO; }
  static void on_key(const Model&, const tessuri_entrada::KeyEvent& e) {
    std::string k;
    if (const auto* c = std::get_if<tessuri_entrada::Key::Character>(&e.key.v)) k = "Character(" + c->texto + ")";
    else k = std::string(tessuri_entrada::texto(std::get<tessuri_entrada::Key::Named>(e.key.v).key));
    tessuri_hal::aviso::escribir("tecla {} {} {} shift={}{}", k, e.text ? *e.text : "-",
                                 tessuri_entrada::texto(e.state), e.modifiers.shift, e.repeat ? " (repetida)" : "");
    if (e.key == tessuri_entrada::Key::named(tessuri_entrada::NamedKey::ArrowRight) &&
        e.state == tessuri_entrada::KeyState::Released)
      handle->salir();
  }
};

TEST(TeclasX11, UnaTeclaTecleadaLlegaConSuTexto) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "sin DISPLAY";
  auto h = en_hijo([] {
    run<AppX>();
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(h.estado)) << h.stderr_;
  EXPECT_EQ(WEXITSTATUS(h.estado), 0) << h.stderr_;
  // From "tecla " on: a driver's unfinished line may come before it. When
  // the window's focus reaches SDL after xdotool has pressed Shift, SDL
  // reports the held key at once and the real press then comes as a repeat:
  // repeats are the platform's timing, not what was typed.
  std::vector<std::string> teclas;
  for (const std::string& l : tessuri_hal::pruebas::lineas(h.stderr_))
    if (const size_t i = l.find("tecla "); i != std::string::npos && !l.ends_with(" (repetida)"))
      teclas.push_back(l.substr(i));
  // The key keeps its unmodified character; its text is what it typed
  // (xdotool lets the modifier go first).
  EXPECT_EQ(teclas, (std::vector<std::string>{
                        "tecla Shift - Pressed shift=true",
                        "tecla Character(a) A Pressed shift=true",
                        "tecla Shift - Released shift=false",
                        "tecla Character(a) - Released shift=false",
                        "tecla ArrowRight - Pressed shift=false",
                        "tecla ArrowRight - Released shift=false",
                    }))
      << h.stderr_;
}

}  // namespace
