// A layer file over the size limit, or grown past it while it is read, is
// never parsed: the layer counts as unreadable, the other layers and the
// defaults stand, and loading leaves the file exactly as it was.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/apoyo.hpp"
#include "archivos.hpp"
#include "mavu_config/config.hpp"

using namespace mavu_config;
namespace fs = std::filesystem;

namespace {

constexpr uintmax_t LIMITE = detalle::LIMITE_DE_CAPA;
const std::string AVISO = "supera el límite de 4 MiB (4194304 bytes) de una capa";

// A layer that would set "theme_variant" to "dark" if it were read, padded
// to exactly `tamano` bytes.
std::string capa_de(uintmax_t tamano) {
  std::string texto = R"({"theme_variant": "dark", "relleno": ")";
  texto += std::string(tamano - texto.size() - 2, 'x');
  texto += "\"}";
  return texto;
}

std::vector<std::string> nombres(const fs::path& dir) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(dir)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

// A time far in the past, so that a file rewritten by the load would show.
constexpr timespec ANTES{1000000000, 0};

timespec mtime(const fs::path& ruta) {
  struct stat st {};
  ::stat(ruta.c_str(), &st);
  return st.st_mtim;
}

using LimiteDeCapa = pruebas::mavu::ConConfigTemporal;

TEST_F(LimiteDeCapa, UnaCapaSobreElLimiteNoSeLee) {
  struct Caso {
    const char* archivo;
    uintmax_t tamano;
    bool se_lee;
    const char* otra;  // a small layer beside it, which still applies
    // Appended once the file's size has passed the check and before it is
    // read, as a writer racing the load would.
    std::string crece = "";
  };
  const Caso casos[] = {
      {"config.json", LIMITE, true, "context.json"},
      {"config.json", LIMITE + 1, false, "context.json"},
      {"credenciales.json", LIMITE + 1, false, "context.json"},
      {"context.json", LIMITE + 1, false, "config.json"},
      // Grown by white space, so it still parses: only what it holds once
      // read decides, and exactly the limit is still read.
      {"config.json", LIMITE, false, "context.json", "\n"},
      {"credenciales.json", LIMITE - 2, false, "context.json", "\n\n\n"},
      {"config.json", LIMITE - 1, true, "context.json", "\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.archivo) + " " + std::to_string(c.tamano) + " + " +
                 std::to_string(c.crece.size()));
    fs::remove_all(mavu_);
    const fs::path ruta = mavu_ / c.archivo;
    const std::string texto = capa_de(c.tamano);
    pruebas::mavu::escribir(ruta, texto);
    ASSERT_EQ(fs::file_size(ruta), c.tamano);
    pruebas::mavu::escribir(mavu_ / c.otra, R"({"lang": "fr"})");
    const timespec veces[2] = {ANTES, ANTES};
    ASSERT_EQ(::utimensat(AT_FDCWD, ruta.c_str(), veces, 0), 0);
    int crecidas = 0;
    if (!c.crece.empty()) {
      detalle::tras_medir = [&](const fs::path& leida) {
        if (leida != ruta) return;
        ++crecidas;
        std::ofstream(ruta, std::ios::binary | std::ios::app) << c.crece;
        // Back to the old time, so that only a rewrite by the load would show.
        ::utimensat(AT_FDCWD, ruta.c_str(), veces, 0);
      };
    }

    pruebas::mavu::CapturaDeAvisos avisos;
    const MavuConfig cargado = MavuConfig::load();
    detalle::tras_medir = nullptr;
    EXPECT_EQ(crecidas, c.crece.empty() ? 0 : 1);
    EXPECT_EQ(cargado.theme_variant, c.se_lee ? "dark" : MavuConfig{}.theme_variant);
    EXPECT_EQ(cargado.lang, "fr");
    const auto ev = avisos.eventos();
    if (c.se_lee) {
      EXPECT_TRUE(ev.empty());
    } else {
      ASSERT_EQ(ev.size(), 1u);
      EXPECT_EQ(ev[0].nivel, registro::Nivel::Warn);
      EXPECT_EQ(ev[0].mensaje, "mavu-config: read failed");
      ASSERT_NE(ev[0].campo("path"), nullptr);
      EXPECT_EQ(*ev[0].campo("path"), ruta.string());
      ASSERT_NE(ev[0].campo("error"), nullptr);
      EXPECT_EQ(*ev[0].campo("error"), AVISO);
    }

    // Left where it is, byte for byte, and never rewritten or set aside.
    EXPECT_EQ(pruebas::mavu::leer(ruta), texto + c.crece);
    EXPECT_EQ(mtime(ruta).tv_sec, ANTES.tv_sec);
    EXPECT_EQ(mtime(ruta).tv_nsec, ANTES.tv_nsec);
    std::vector<std::string> esperados = {c.archivo, c.otra};
    std::sort(esperados.begin(), esperados.end());
    EXPECT_EQ(nombres(mavu_), esperados);
  }
}

TEST_F(LimiteDeCapa, LeidaSolaTampoco) {
  const fs::path ruta = mavu_ / "config.json";
  pruebas::mavu::escribir(ruta, capa_de(LIMITE + 1));
  pruebas::mavu::CapturaDeAvisos avisos;
  EXPECT_EQ(MavuConfig::load_layer(Capa::Usuario), std::nullopt);
  const auto ev = avisos.eventos();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].mensaje, "mavu-config: read failed");
  EXPECT_EQ(*ev[0].campo("path"), ruta.string());
  EXPECT_EQ(*ev[0].campo("error"), AVISO);

  // Under an explicit home: the defaults, silently.
  const fs::path casa = dir_.ruta() / "otra-casa";
  pruebas::mavu::escribir(casa / ".config" / "mavu" / "config.json", capa_de(LIMITE + 1));
  EXPECT_EQ(MavuConfig::de_casa(casa), MavuConfig{});
  pruebas::mavu::escribir(casa / ".config" / "mavu" / "config.json", capa_de(LIMITE));
  EXPECT_EQ(MavuConfig::de_casa(casa).theme_variant, "dark");
  EXPECT_EQ(avisos.eventos().size(), 1u);
}

TEST_F(LimiteDeCapa, AlGuardarSeApartaEnteraComoCualquierCapaIlegible) {
  const std::string texto = capa_de(LIMITE + 1);
  pruebas::mavu::escribir(mavu_ / "config.json", texto);
  MavuConfig c = MavuConfig::load();
  c.lang = "en";
  ASSERT_TRUE(c.save());
  EXPECT_EQ(pruebas::mavu::leer(mavu_ / "config.json.bak"), texto);
  EXPECT_EQ(pruebas::mavu::leer(mavu_ / "config.json"), "{\n  \"lang\": \"en\"\n}");
}

}  // namespace
