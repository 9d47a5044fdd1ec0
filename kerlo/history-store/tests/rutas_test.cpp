#include "kerlo_store/rutas.hpp"

#include <gtest/gtest.h>
#include <pruebas/dir_temporal.hpp>

#include <cstdlib>
#include <fstream>

using namespace kerlo_store::rutas;
namespace fs = std::filesystem;

using pruebas::DirTemporal;

TEST(Rutas, ReglaDeLaCasa) {
  struct Caso {
    const char* que;
    std::vector<std::string> dirs;  // created under the root
    std::string casa;               // relative to the root
    bool heredada;
    std::string registro;
  };
  const Caso casos[] = {
      {"neither layout: own, not created", {}, ".kerlo", false, ".kerlo/supresiones.tsv"},
      {"own layout", {".kerlo"}, ".kerlo", false, ".kerlo/supresiones.tsv"},
      {"inherited through historial", {"02_pelun/kerlo/historial"}, "02_pelun/kerlo", true,
       "02_pelun/kerlo/corpus/supresiones.tsv"},
      {"inherited through corpus", {"02_pelun/kerlo/corpus"}, "02_pelun/kerlo", true,
       "02_pelun/kerlo/corpus/supresiones.tsv"},
      {"both: own wins", {".kerlo", "02_pelun/kerlo/corpus"}, ".kerlo", false,
       ".kerlo/supresiones.tsv"},
      {"inherited folder without corpus or historial", {"02_pelun/kerlo/otra"}, ".kerlo", false,
       ".kerlo/supresiones.tsv"},
  };
  for (const auto& c : casos) {
    DirTemporal t;
    for (const auto& d : c.dirs) fs::create_directories(t.dir / d);
    EXPECT_EQ(casa(t.dir), (Casa{t.dir / c.casa, c.heredada})) << c.que;
    EXPECT_EQ(supresiones(t.dir), t.dir / c.registro) << c.que;
    EXPECT_FALSE(fs::exists(t.dir / ".kerlo") && c.dirs.empty()) << c.que;
  }
}

TEST(Rutas, ArchivoLlamadoKerloNoEsCasa) {
  DirTemporal t;
  { std::ofstream(t.dir / ".kerlo") << "x"; }
  fs::create_directories(t.dir / "02_pelun/kerlo/historial");
  EXPECT_EQ(casa(t.dir), (Casa{t.dir / "02_pelun/kerlo", true}));
}
