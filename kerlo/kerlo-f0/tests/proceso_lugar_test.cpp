// The child's working directory and environment changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "apoyo/dir_temporal.hpp"
#include "kerlo_f0/proceso.hpp"

using namespace kerlo_f0::proceso;
namespace fs = std::filesystem;

namespace {

std::string texto(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

TEST(Lugar, DirectorioDelHijoSinMoverElNuestro) {
  pruebas::DirTemporal dir("kerlo-lugar");
  // pwd -P prints the path with symbolic links resolved, so the expected path must be resolved
  // too, or a linked temporary folder would break the comparison.
  const auto canon = fs::canonical(dir.dir);
  const auto antes = fs::current_path();
  Opciones o;
  o.directorio = canon;
  auto r = ejecutar({"/bin/sh", "-c", "pwd -P"}, o);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(texto(r->salida), canon.string() + "\n");
  EXPECT_EQ(fs::current_path(), antes);
}

TEST(Lugar, DirectorioInexistenteFallaAlArrancar) {
  Opciones o;
  o.directorio = "/no/existe/kerlo-lugar";
  // The command itself would succeed, so the failure can only come from entering the directory. It
  // arrives as an error of ejecutar, not as an exit code.
  auto r = ejecutar({"/bin/sh", "-c", "exit 0"}, o);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "No such file or directory");
}

TEST(Lugar, EntornoSoloDelHijo) {
  ::setenv("KERLO_LUGAR_QUITADA", "estaba", 1);
  ::setenv("KERLO_LUGAR_CAMBIADA", "vieja", 1);
  ::unsetenv("KERLO_LUGAR_NUEVA");
  Opciones o;
  // nullopt removes a variable from the child's environment. When a name is repeated the last
  // entry wins, so "última" replaces "primera".
  o.entorno = {{"KERLO_LUGAR_NUEVA", "uno"},
               {"KERLO_LUGAR_QUITADA", std::nullopt},
               {"KERLO_LUGAR_CAMBIADA", "primera"},
               {"KERLO_LUGAR_CAMBIADA", "última"}};
  // The form ${NAME-nada} gives "nada" only when the variable is unset. One left empty would print
  // nothing, so this tells removal from emptying.
  auto r = ejecutar({"/bin/sh", "-c",
                     "printf '%s|%s|%s' \"$KERLO_LUGAR_NUEVA\" \"${KERLO_LUGAR_QUITADA-nada}\" "
                     "\"$KERLO_LUGAR_CAMBIADA\""},
                    o);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(texto(r->salida), "uno|nada|última");
  // Ours is as it was.
  EXPECT_STREQ(std::getenv("KERLO_LUGAR_QUITADA"), "estaba");
  EXPECT_STREQ(std::getenv("KERLO_LUGAR_CAMBIADA"), "vieja");
  EXPECT_EQ(std::getenv("KERLO_LUGAR_NUEVA"), nullptr);
}

TEST(Lugar, LimitesLargosConNombre) {
  EXPECT_EQ(LIMITE_CARGO_CHECK, std::chrono::hours(1));
  EXPECT_EQ(LIMITE_SCRIPT_HISTORIA, std::chrono::hours(1));
}
