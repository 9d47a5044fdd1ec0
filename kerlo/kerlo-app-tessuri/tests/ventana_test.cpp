// The real program on the display of DISPLAY (the test script starts an
// Xvfb when none is set): its window, its error model, its exit codes.
#include <gtest/gtest.h>

#include <pruebas/dir_temporal.hpp>

#include "apoyo/programa.hpp"
#include "apoyo/repo_temporal.hpp"

namespace {

using pruebas::Programa;

class Ventana : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "sin DISPLAY";
  }
};

TEST_F(Ventana, FueraDeUnRepositorioAbreYCerrarDaCero) {
  pruebas::RepoTemporal repo;
  Programa p = Programa::lanzar(repo.fuera(), {}, repo.fuera() / "home");
  ASSERT_TRUE(p.ventana()) << p.errores();
  EXPECT_EQ(p.titulo(), "kerlo — el veredicto del cono");
  p.cerrar();
  EXPECT_EQ(p.esperar_salida(), 0) << p.errores();
}

TEST_F(Ventana, SinDisplaySaleConTres) {
  pruebas::RepoTemporal repo;
  Programa p = Programa::lanzar(repo.fuera(), {}, repo.fuera() / "home", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11"});
  EXPECT_EQ(p.esperar_salida(), 3) << p.errores();
  EXPECT_NE(p.errores().find("tessuri-ui · no pude crear el event loop ("), std::string::npos) << p.errores();
}

}  // namespace
