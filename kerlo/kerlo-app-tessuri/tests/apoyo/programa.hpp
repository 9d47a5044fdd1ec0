#pragma once
// The real `kerlo` program as a child process on the X display of DISPLAY,
// and what a test reads of its window: title, pixels (XGetImage), the
// close request a window manager sends, pointer input through xdotool.
//
//   pruebas::Programa p = pruebas::Programa::lanzar(dir, {"HEAD"}, home);
//   ASSERT_TRUE(p.esperar_linea("primer-present"));   // TESSURI_TIMING is on
//   pruebas::Captura c = p.capturar();
//   c.pixel(10, 10);                                   // 0xRRGGBB
//   p.cerrar();  EXPECT_EQ(p.esperar_salida(), 0);
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pruebas {

// The source tree's top and the build tree the tests run from.
std::filesystem::path raiz_fuente();
std::filesystem::path raiz_build();

struct Captura {
  uint32_t ancho = 0;
  uint32_t alto = 0;
  std::vector<uint32_t> pixeles;  // 0xRRGGBB, row by row
  uint32_t pixel(int x, int y) const { return pixeles[size_t(y) * ancho + size_t(x)]; }
  bool vacia() const { return pixeles.empty(); }
};

// A window of the test's own, filled by the server with one colour and
// covering the top-left of the screen, for a program's window to open over
// it; destroyed with the value.
class Tapiz {
 public:
  Tapiz(uint32_t rgb, uint32_t ancho, uint32_t alto);
  ~Tapiz();
  Tapiz(const Tapiz&) = delete;
  Tapiz& operator=(const Tapiz&) = delete;
  // The root window's pixel at (x, y), as the screen shows it now.
  uint32_t pixel_de_pantalla(int x, int y) const;

 private:
  void* display_ = nullptr;
  unsigned long ventana_ = 0;
};

class Programa {
 public:
  // Starts `programa` (the kerlo program next to the test programs by
  // default) in `dir` with the arguments; HOME and XDG_CONFIG_HOME under
  // `home`, TESSURI_TIMING set, standard error into a file of `home`.
  // `entorno` adds or replaces variables ("NAME=value"; "NAME" alone unsets).
  static Programa lanzar(const std::filesystem::path& dir, const std::vector<std::string>& args,
                         const std::filesystem::path& home, const std::vector<std::string>& entorno = {},
                         std::optional<std::filesystem::path> programa = std::nullopt);
  Programa(Programa&&) noexcept;
  Programa& operator=(Programa&&) = delete;
  // Ends the child's process group (the child and all it started) and
  // reaps the child.
  ~Programa();

  // Standard error so far.
  std::string errores() const;
  // Waits until standard error holds `texto`; false after the limit or when
  // the child ended first.
  bool esperar_linea(const std::string& texto, std::chrono::milliseconds limite = std::chrono::seconds(60));
  // The exit code (128 + signal for a signal); none after the limit (the
  // child's process group is then ended).
  std::optional<int> esperar_salida(std::chrono::milliseconds limite = std::chrono::seconds(30));

  // The child's mapped top-level window (by _NET_WM_PID), waited for.
  std::optional<unsigned long> ventana(std::chrono::milliseconds limite = std::chrono::seconds(30));
  std::string titulo();
  Captura capturar();
  // Captures until `listo` holds for one, up to the limit; the last one.
  template <class F>
  Captura capturar_hasta(F listo, std::chrono::milliseconds limite = std::chrono::seconds(10)) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    Captura c = capturar();
    while (!(!c.vacia() && listo(c)) && std::chrono::steady_clock::now() < fin) c = capturar();
    return c;
  }
  // WM_DELETE_WINDOW, as a window manager sends it.
  void cerrar();

  // Pointer input through xdotool, in window coordinates.
  void mover(int x, int y);
  void clic(int x, int y);
  void arrastrar(int x0, int y0, int x1, int y1);
  void rueda_arriba(int x, int y);
  // `veces` notches towards the user (button 5), a moment apart.
  void rueda_abajo(int x, int y, int veces = 1);

 private:
  Programa() = default;
  // SIGTERM to the child's group, a bounded wait, then SIGKILL to what is left.
  void terminar_grupo();
  pid_t pid_ = -1;
  std::filesystem::path errores_;
  std::optional<int> salida_;
  std::optional<unsigned long> ventana_;
};

}  // namespace pruebas
