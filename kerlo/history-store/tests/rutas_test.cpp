/*
 * Checks how a root folder is resolved to the paths of the store's records, using real folders in
 * temporary directories. The first three tests build a layout on disk and compare the resolved
 * paths: an own `.kerlo` directory wins, an inherited `02_pelun/kerlo` counts only if it holds
 * `historial` or `corpus`, and otherwise the own layout is the answer even though it doesn't
 * exist. Resolving paths must leave the disk untouched; creating folders is left to
 * `asegurar_dir`, which the last test covers.
 */
#include "kerlo_store/rutas.hpp"

#include <gtest/gtest.h>
#include <pruebas/dir_temporal.hpp>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <system_error>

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
    // A fresh root per case, since folders left by one case would decide the layout of the next.
    DirTemporal t;
    for (const auto& d : c.dirs) fs::create_directories(t.dir / d);
    // The parentheses around `Casa{...}` keep the macro from splitting its arguments at the comma
    // inside the braces.
    EXPECT_EQ(casa(t.dir), (Casa{t.dir / c.casa, c.heredada})) << c.que;
    EXPECT_EQ(supresiones(t.dir), t.dir / c.registro) << c.que;
    // Bites only in the case that creates no folders, where a `.kerlo` could only come from the
    // calls above.
    EXPECT_FALSE(fs::exists(t.dir / ".kerlo") && c.dirs.empty()) << c.que;
  }
}

// A regular file named `.kerlo` doesn't count as the own layout, so the inherited one is still
// found.
TEST(Rutas, ArchivoLlamadoKerloNoEsCasa) {
  DirTemporal t;
  { std::ofstream(t.dir / ".kerlo") << "x"; }
  fs::create_directories(t.dir / "02_pelun/kerlo/historial");
  EXPECT_EQ(casa(t.dir), (Casa{t.dir / "02_pelun/kerlo", true}));
}

TEST(Rutas, RegistrosEnAmbasDisposiciones) {
  struct Caso {
    const char* que;
    std::vector<std::string> dirs;
    // `linea_fin` is what follows the root's path in the text of `linea`.
    std::string historial, corpus, campana, juicios, linea_fin;
  };
  const Caso casos[] = {
      {"own layout", {".kerlo"}, ".kerlo/tandas.log", ".kerlo", ".kerlo/campana.tsv",
       ".kerlo/juicios_retro.tsv", "/.kerlo (propia)"},
      {"inherited layout", {"02_pelun/kerlo/historial"}, "02_pelun/kerlo/historial/tandas.log",
       "02_pelun/kerlo/corpus", "02_pelun/kerlo/corpus/campana.tsv",
       "02_pelun/kerlo/corpus/juicios_retro.tsv", "/02_pelun/kerlo (heredada)"},
      {"neither: own, nothing created", {}, ".kerlo/tandas.log", ".kerlo", ".kerlo/campana.tsv",
       ".kerlo/juicios_retro.tsv", "/.kerlo (propia)"},
  };
  for (const auto& c : casos) {
    DirTemporal t;
    for (const auto& d : c.dirs) fs::create_directories(t.dir / d);
    EXPECT_EQ(historial(t.dir), t.dir / c.historial) << c.que;
    EXPECT_EQ(corpus(t.dir), t.dir / c.corpus) << c.que;
    EXPECT_EQ(campana(t.dir), t.dir / c.campana) << c.que;
    EXPECT_EQ(juicios_retro(t.dir), t.dir / c.juicios) << c.que;
    EXPECT_EQ(supresiones(t.dir).parent_path(), corpus(t.dir)) << c.que;
    EXPECT_EQ(linea(t.dir), "casa: " + t.dir.string() + c.linea_fin) << c.que;
    // Asking for paths creates nothing.
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(t.dir)) ++n;
    size_t esperado = 0;
    // One entry per path component: `02_pelun/kerlo/historial` has two slashes, so three folders.
    // The sum holds only while a case's paths share no parent, which would be counted twice.
    for (const auto& d : c.dirs) esperado += static_cast<size_t>(std::count(d.begin(), d.end(), '/')) + 1;
    EXPECT_EQ(n, esperado) << c.que;
  }
}

TEST(Rutas, AsegurarDir) {
  DirTemporal t;
  // The argument is a file's path: its parents are created, the file itself is not.
  ASSERT_TRUE(asegurar_dir(t.dir / "a/b/c/tandas.log").has_value());
  EXPECT_TRUE(fs::is_directory(t.dir / "a/b/c"));
  EXPECT_FALSE(fs::exists(t.dir / "a/b/c/tandas.log"));
  ASSERT_TRUE(asegurar_dir(t.dir / "a/b/c/tandas.log").has_value()) << "existing parents are fine";
  EXPECT_TRUE(asegurar_dir("tandas.log").has_value()) << "no parent: nothing to do";
  { std::ofstream(t.dir / "archivo") << "x"; }
  // `archivo` is a regular file, so no folder can be made beneath it.
  auto mal = asegurar_dir(t.dir / "archivo/sub/x.tsv");
  ASSERT_FALSE(mal.has_value());
  EXPECT_EQ(mal.error(), std::make_error_code(std::errc::not_a_directory).message());
}
