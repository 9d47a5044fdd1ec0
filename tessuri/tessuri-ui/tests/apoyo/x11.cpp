/*
 * Runs outside programs with their output captured, and gives tests on a real X server their
 * skips, pixel reads and stderr filter. The xdotool helper and the fixture that depends on it both
 * go through the same spawn, read and reap sequence. Pixel waits poll the window, since another
 * process draws it in its own time.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <thread>

#include "apoyo/apoyo.hpp"
#include "tessuri_hal/aviso.hpp"

// Xlib after the API's headers: its macros clash with names there.
#include "apoyo/x11.hpp"
#include <X11/Xutil.h>

extern char** environ;

namespace tessuri_ui::pruebas {

using namespace std::chrono_literals;

std::optional<std::string> correr(std::vector<std::string> args, std::chrono::milliseconds limite) {
  // Spawned, not forked: callers run it from a thread of a process with
  // many others.
  std::vector<char*> v;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  for (auto& a : args) v.push_back(a.data());
  v.push_back(nullptr);
  int p[2];
  // Close-on-exec keeps both pipe ends out of spawned programs; the dup2 onto descriptor 1 drops
  // the flag, so the child keeps just its stdout.
  if (pipe2(p, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_adddup2(&acciones, p[1], 1);
  pid_t pid = 0;
  const int r = posix_spawnp(&pid, v[0], &acciones, nullptr, v.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  // While this process held a write end, read would never report end of file.
  close(p[1]);
  if (r != 0) {
    close(p[0]);
    return std::nullopt;
  }
  std::string out;
  const auto fin = std::chrono::steady_clock::now() + limite;
  for (;;) {
    pollfd f{p[0], POLLIN, 0};
    if (std::chrono::steady_clock::now() > fin) break;
    if (poll(&f, 1, 50) > 0) {
      char b[256];
      const ssize_t n = read(p[0], b, sizeof b);
      if (n <= 0) break;
      out.append(b, size_t(n));
    }
  }
  close(p[0]);
  int estado = 0;
  for (int i = 0; i < 100 && waitpid(pid, &estado, WNOHANG) == 0; ++i) std::this_thread::sleep_for(50ms);
  // If the loop above already reaped the child, this call returns -1 rather than 0, and estado
  // keeps the status from the loop.
  if (waitpid(pid, &estado, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &estado, 0);
    return std::nullopt;
  }
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return std::nullopt;
  return out;
}

bool xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return correr(std::move(args)).has_value();
}

void ConServidorX::SetUp() {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "sin DISPLAY";
}

void ConServidorX::aislar_home() const {
  setenv("HOME", home_.dir.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
}

void ConXdotool::SetUp() {
  ConServidorX::SetUp();
  // A skip in the base SetUp returns from that function alone, so it has to be checked here.
  if (IsSkipped()) return;
  if (!xdotool({"version"})) GTEST_SKIP() << "sin xdotool";
}

bool visible(Display* d, ::Window w) {
  XWindowAttributes atributos;
  return XGetWindowAttributes(d, w, &atributos) != 0 && atributos.map_state == IsViewable;
}

unsigned long pixel(Display* d, ::Window w, int x, int y) {
  XSync(d, False);
  if (!visible(d, w)) return 0xdeadbeef;
  XImage* im = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (im == nullptr) return 0xdeadbeef;
  // The mask leaves 24 bits of colour, so no pixel read can equal the 0xdeadbeef marker.
  const unsigned long p = XGetPixel(im, 0, 0) & 0xffffff;
  XDestroyImage(im);
  return p;
}

bool esperar_pixel(Display* d, ::Window w, int x, int y, unsigned long color) {
  for (int i = 0; i < 100; ++i) {
    if (pixel(d, w, x, y) == color) return true;
    std::this_thread::sleep_for(50ms);
  }
  // The pixel is read afresh for the message, so it may differ from the last one compared.
  tessuri_hal::aviso::escribir("pixel {},{}: {:06x}, no {:06x}", x, y, pixel(d, w, x, y), color);
  return false;
}

namespace {
// The slow-call watchdog's lines: how long a call took says how loaded the
// machine was, not what the test's child did.
bool es_del_vigia(std::string_view l) {
  if (!l.starts_with("tessuri: ")) return false;
  return l.find(" tardó ") != std::string_view::npos || l.starts_with("tessuri: update bloqueó el hilo de UI ");
}
}  // namespace

std::vector<std::string> lineas_propias(const std::string& stderr_) {
  std::vector<std::string> r;
  for (std::string& l : tessuri_hal::pruebas::lineas(stderr_))
    if (!l.starts_with("tessuri-raster: ") && !l.starts_with("tessuri-hal: ") && !es_del_vigia(l))
      r.push_back(std::move(l));
  return r;
}

}  // namespace tessuri_ui::pruebas
