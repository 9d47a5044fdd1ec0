#include "kerlo_lengua/archivo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kerlo_lengua/dart.hpp"

namespace fs = std::filesystem;
namespace la = kerlo_lengua::archivo;
using la::FalloLectura;

namespace {

// A tree "arbol" and a sibling "afuera" in a fresh temporary directory.
class Arbol : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string plantilla = (fs::temp_directory_path() / "kerlo-archivo-XXXXXX").string();
    ASSERT_NE(::mkdtemp(plantilla.data()), nullptr);
    tmp_ = fs::canonical(plantilla);
    raiz_ = tmp_ / "arbol";
    fs::create_directories(raiz_ / "src");
    fs::create_directories(tmp_ / "afuera");
  }
  void TearDown() override { fs::remove_all(tmp_); }

  static void escribir(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
  }

  fs::path tmp_, raiz_;
};

std::string stderr_de(const std::function<void()>& f) {
  ::testing::internal::CaptureStderr();
  f();
  return ::testing::internal::GetCapturedStderr();
}

}  // namespace

TEST_F(Arbol, SoloArchivosRegularesDelArbol) {
  escribir(raiz_ / "src/a.rs", "fn a() {}\n");
  escribir(tmp_ / "afuera/secreto.rs", "fn secreto() {}\n");
  fs::create_symlink("a.rs", raiz_ / "src/enlace.rs");
  fs::create_symlink(tmp_ / "afuera/secreto.rs", raiz_ / "src/fuera.rs");
  fs::create_symlink("../../afuera/secreto.rs", raiz_ / "src/fuera_relativo.rs");
  fs::create_symlink("/dev/zero", raiz_ / "src/cero.rs");
  fs::create_symlink("no-existe.rs", raiz_ / "src/colgante.rs");
  fs::create_directory_symlink(tmp_ / "afuera", raiz_ / "sub");
  ASSERT_EQ(::mkfifo((raiz_ / "src/fifo.rs").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((raiz_ / "Cargo.toml").c_str(), 0600), 0);
  fs::create_directories(raiz_ / "dir.rs");

  struct Caso {
    const char* ruta;
    std::optional<std::string> bytes;
    std::optional<FalloLectura> fallo;
  };
  const std::vector<Caso> casos = {
      {"src/a.rs", "fn a() {}\n", std::nullopt},
      {"src/enlace.rs", "fn a() {}\n", std::nullopt},
      {"src/fuera.rs", std::nullopt, FalloLectura::Fuera},
      {"src/fuera_relativo.rs", std::nullopt, FalloLectura::Fuera},
      {"sub/secreto.rs", std::nullopt, FalloLectura::Fuera},
      {"src/cero.rs", std::nullopt, FalloLectura::NoRegular},
      {"src/fifo.rs", std::nullopt, FalloLectura::NoRegular},
      {"Cargo.toml", std::nullopt, FalloLectura::NoRegular},
      {"dir.rs", std::nullopt, FalloLectura::NoRegular},
      {"src/colgante.rs", std::nullopt, FalloLectura::Ausente},
      {"src/nada.rs", std::nullopt, FalloLectura::Ausente},
  };
  for (const auto& c : casos) {
    std::string avisos;
    std::expected<std::string, FalloLectura> r;
    avisos = stderr_de([&] { r = la::leer_bajo(raiz_, raiz_ / c.ruta); });
    EXPECT_EQ(avisos, "") << c.ruta;
    if (c.bytes) {
      ASSERT_TRUE(r.has_value()) << c.ruta << ": " << la::texto(r.error());
      EXPECT_EQ(*r, *c.bytes) << c.ruta;
    } else {
      ASSERT_FALSE(r.has_value()) << c.ruta;
      EXPECT_EQ(r.error(), *c.fallo) << c.ruta << ": " << la::texto(r.error());
    }
  }
}

TEST_F(Arbol, MasDelTopeSeSaltaConUnAviso) {
  const fs::path grande = raiz_ / "src/grande.rs";
  escribir(grande, "");
  fs::resize_file(grande, la::TOPE_BYTES + 1);  // sparse: costs no disk
  std::expected<std::string, FalloLectura> r;
  const std::string avisos = stderr_de([&] { r = la::leer_bajo(raiz_, grande); });
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), FalloLectura::Grande);
  EXPECT_EQ(avisos, "kerlo: " + grande.string() + " pasa de 16777216 bytes — no se lee\n");

  fs::resize_file(grande, la::TOPE_BYTES);
  r = la::leer_bajo(raiz_, grande);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->size(), la::TOPE_BYTES);

  // A smaller cap given by the caller.
  escribir(raiz_ / "src/b.rs", "12345");
  EXPECT_EQ(la::leer_bajo(raiz_, raiz_ / "src/b.rs", 5).value_or(""), "12345");
  const auto corto = la::leer_bajo(raiz_, raiz_ / "src/b.rs", 4);
  ASSERT_FALSE(corto.has_value());
  EXPECT_EQ(corto.error(), FalloLectura::Grande);
}

TEST_F(Arbol, PubspecHostilNoDaPaquete) {
  const kerlo_lengua::dart::Dart dart;
  escribir(raiz_ / "pubspec.yaml", "name: propio\n");
  EXPECT_EQ(dart.paquete(raiz_), "propio");
  fs::remove(raiz_ / "pubspec.yaml");
  ASSERT_EQ(::mkfifo((raiz_ / "pubspec.yaml").c_str(), 0600), 0);
  EXPECT_EQ(dart.paquete(raiz_), std::nullopt);  // returns at once: a FIFO is never opened
  fs::remove(raiz_ / "pubspec.yaml");
  escribir(tmp_ / "afuera/pubspec.yaml", "name: ajeno\n");
  fs::create_symlink(tmp_ / "afuera/pubspec.yaml", raiz_ / "pubspec.yaml");
  EXPECT_EQ(dart.paquete(raiz_), std::nullopt);
  fs::remove(raiz_ / "pubspec.yaml");
  fs::create_symlink("/dev/zero", raiz_ / "pubspec.yaml");
  EXPECT_EQ(dart.paquete(raiz_), std::nullopt);
}
