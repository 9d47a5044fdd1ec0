#pragma once
// Test support for the cases on a real X server (DISPLAY): programs run
// with a time limit, the fixtures of those cases, pixels read back from a
// window, and the lines of a child's standard error that are the test's.
//
//   auto id = correr({"xdotool", "search", "--sync", "--name", "^titulo$"});   // its stdout, or none
//   struct MiPrueba : ConXdotool { MiPrueba() : ConXdotool("tessuri-mia") {} };
//   en_hijo([&] { aislar_home(); ...; });
//   esperar_pixel(d, w, 20, 20, 0xff0000);
//   EXPECT_EQ(lineas_propias(h.stderr_), (std::vector<std::string>{...}));
//
// Include it after the API's headers: Xlib's macros (None, Bool, ...) clash
// with names there.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <pruebas/dir_temporal.hpp>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace tessuri_ui::pruebas {

// A program's standard output; none when it failed or ran past `limite`.
std::optional<std::string> correr(std::vector<std::string> args,
                                  std::chrono::milliseconds limite = std::chrono::seconds(5));

// xdotool with these arguments; false when it failed or ran past 5 s.
bool xdotool(std::vector<std::string> args);

// The cases on the X server: skipped without one; the child's HOME is a
// temporary directory of the case's own.
class ConServidorX : public ::testing::Test {
 protected:
  explicit ConServidorX(std::string nombre_home) : home_(nombre_home) {}
  void SetUp() override;
  // In the child: the temporary HOME, and no XDG_CONFIG_HOME around it.
  void aislar_home() const;
  ::pruebas::DirTemporal home_;
};

// The cases driven by xdotool: skipped without it too.
class ConXdotool : public ConServidorX {
 protected:
  using ConServidorX::ConServidorX;
  void SetUp() override;
};

// Whether the window is mapped and viewable. A window found by its name may
// not be yet, and reading the pixels of one that is not is an X error, fatal
// to the process.
bool visible(Display* d, ::Window w);
// The pixel at (x, y) of the window as 0xRRGGBB; 0xdeadbeef when unread
// (the window is not viewable yet, or the read failed).
unsigned long pixel(Display* d, ::Window w, int x, int y);
// Frames arrive asynchronously: waits up to 5 s for the colour, and writes
// what the pixel held when it never came.
bool esperar_pixel(Display* d, ::Window w, int x, int y, unsigned long color);

// A child's standard error by line, without the raster's and the HAL's
// warnings (what the server and the drivers make them say is not the test's)
// and the slow-call watchdog's (they follow the machine's load).
std::vector<std::string> lineas_propias(const std::string& stderr_);

}  // namespace tessuri_ui::pruebas
