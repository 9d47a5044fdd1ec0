// The window tests' child runner: whatever the child starts ends with it, on
// every way out of a test (the child exited, the wait ran out, the runner was
// dropped), so a build that scripts/run started never outlives its test.
#include "apoyo/programa.hpp"

#include <gtest/gtest.h>
#include <pruebas/dir_temporal.hpp>

#include <chrono>
#include <fstream>
#include <thread>

namespace pruebas {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Running, and not a zombie waiting for a parent to reap it.
bool vivo(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string linea;
  if (!std::getline(f, linea)) return false;
  const auto cierre = linea.rfind(')');
  return cierre != std::string::npos && cierre + 2 < linea.size() && linea[cierre + 2] != 'Z';
}

// A child that starts a long sleep of its own and writes its pid, then
// `luego` (a shell line).
fs::path guion(const fs::path& dir, const std::string& luego) {
  const fs::path g = dir / "hijo.sh";
  std::ofstream(g) << "#!/bin/sh\nsleep 300 &\necho $! > " << (dir / "nieto.pid").string() << "\n" << luego << "\n";
  fs::permissions(g, fs::perms::owner_all);
  return g;
}

pid_t esperar_nieto(const fs::path& dir) {
  for (int i = 0; i < 500; ++i) {
    pid_t pid = 0;
    if (std::ifstream(dir / "nieto.pid") >> pid && pid > 0) return pid;
    std::this_thread::sleep_for(10ms);
  }
  return 0;
}

TEST(Programa, LoQueElHijoLanzoTerminaConEl) {
  struct Caso {
    const char* nombre;
    const char* luego;  // what the child does after starting its own child
    // How the test leaves the runner.
    enum { Salio, SeAcaboLaEspera, SoloSeSuelta } salida;
  };
  const Caso casos[] = {
      {"the child exits at once", "exit 0", Caso::Salio},
      {"the child outlives the wait", "sleep 300", Caso::SeAcaboLaEspera},
      {"the runner is dropped while the child runs", "sleep 300", Caso::SoloSeSuelta},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    DirTemporal dir("kerlo-programa");
    pid_t nieto = 0;
    {
      Programa p = Programa::lanzar(dir.dir, {}, dir.dir / "home", {}, guion(dir.dir, c.luego));
      nieto = esperar_nieto(dir.dir);
      ASSERT_GT(nieto, 0);
      ASSERT_TRUE(vivo(nieto));
      if (c.salida == Caso::Salio) {
        EXPECT_EQ(p.esperar_salida(), 0);
      }
      if (c.salida == Caso::SeAcaboLaEspera) {
        EXPECT_EQ(p.esperar_salida(200ms), std::nullopt);
      }
    }
    // The orphan is reaped by whoever adopts it: wait for that, boundedly.
    for (int i = 0; i < 500 && vivo(nieto); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(vivo(nieto));
  }
}

}  // namespace
}  // namespace pruebas
