// Links planted at the engine home's files by whoever controls the working
// copy: at every register, lock and temporary path, and at the batch log.
// No write goes through a link: the link's target keeps its bytes, and each
// write either refuses with the system's text or writes a file of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <kerlo_store/historial.hpp>
#include <kerlo_store/rutas.hpp>

#include "apoyo/dir_temporal.hpp"
#include "kerlo_f0/campana/registro.hpp"
#include "kerlo_f0/campana/supresiones.hpp"

using namespace kerlo_f0;
using pruebas::DirTemporal;
namespace fs = std::filesystem;

namespace {

const std::string AJENO = "datos de otra persona\n";

std::expected<void, std::string> escribir_supresion(const fs::path& raiz) {
  return campana::escribir_supresion(raiz, "s1", Detector::DT1, "a.rs::f", "no aplica", Alcance::Tanda);
}

std::expected<void, std::string> escribir_registro(const fs::path& raiz, campana::Registro r) {
  campana::MapaCampana m;
  campana::FilaCampana f{"s1", Detector::DT1, "Aviso", "a.rs::f", "ev", "pendiente", ""};
  m.insert_or_assign(campana::clave(f), f);
  return campana::escribir_campana(campana::ruta(r, raiz), m);
}

std::expected<void, std::string> agregar_al_log(const fs::path& raiz) {
  kerlo_core::Tanda t;
  t.etiqueta = "commit";
  t.autor = "Ana <ana@example.com>";
  kerlo_store::Historial h(kerlo_store::rutas::historial(raiz));
  return h.agregar("s1", std::move(t));
}

}  // namespace

TEST(CasaEnlaces, NingunaEscrituraPasaPorUnEnlace) {
  const std::string bucle = std::strerror(ELOOP);
  struct Caso {
    const char* nombre;  // under the home ".kerlo"
    std::function<std::expected<void, std::string>(const fs::path&)> escribir;
    std::string error;   // empty: the write succeeds beside the link
  };
  const std::vector<Caso> casos = {
      {"supresiones.tsv", escribir_supresion, "supresiones.tsv: fuera del árbol"},
      {"supresiones.tsv.lock", escribir_supresion, "supresiones.tsv: " + bucle},
      {"supresiones.tsv.tmp", escribir_supresion, ""},
      {"supresiones.tsv.tmp.Q1w2E3", escribir_supresion, ""},
      {"campana.tsv", [](const fs::path& r) { return escribir_registro(r, campana::Registro::Campana); },
       "campana.tsv: " + bucle},
      {"campana.tsv.lock", [](const fs::path& r) { return escribir_registro(r, campana::Registro::Campana); },
       "campana.tsv: " + bucle},
      {"campana.tsv.tmp", [](const fs::path& r) { return escribir_registro(r, campana::Registro::Campana); }, ""},
      {"juicios_retro.tsv", [](const fs::path& r) { return escribir_registro(r, campana::Registro::Retro); },
       "campana.tsv: " + bucle},
      {"juicios_retro.tsv.lock",
       [](const fs::path& r) { return escribir_registro(r, campana::Registro::Retro); }, "campana.tsv: " + bucle},
      {"juicios_retro.tsv.tmp", [](const fs::path& r) { return escribir_registro(r, campana::Registro::Retro); },
       ""},
      {"tandas.log", agregar_al_log, "kerlo-store: no pude abrir {log}: " + bucle},
  };
  for (const auto& c : casos) {
    DirTemporal t;
    const fs::path raiz = t.dir / "repo";
    const fs::path casa = raiz / ".kerlo";
    fs::create_directories(casa);
    const fs::path objetivo = t.dir / "ajeno.txt";
    pruebas::escribir_archivo(objetivo, AJENO);
    fs::create_symlink(objetivo, casa / c.nombre);

    const auto r = c.escribir(raiz);
    std::string error = c.error;
    if (const auto p = error.find("{log}"); p != std::string::npos) {
      error.replace(p, 5, kerlo_store::rutas::historial(raiz).string());
    }
    if (error.empty()) {
      EXPECT_TRUE(r.has_value()) << c.nombre << ": " << r.error();
      // The link was a stale temporary's name: removed, never followed.
      EXPECT_FALSE(fs::is_symlink(casa / c.nombre)) << c.nombre;
    } else {
      ASSERT_FALSE(r.has_value()) << c.nombre;
      EXPECT_EQ(r.error(), error) << c.nombre;
      EXPECT_TRUE(fs::is_symlink(casa / c.nombre)) << c.nombre;
    }
    EXPECT_EQ(pruebas::leer_archivo(objetivo), AJENO) << c.nombre;
  }
}
