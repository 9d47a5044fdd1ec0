#include <pruebas/dir_temporal.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace pruebas {

std::filesystem::path crear_dir_temporal(std::string_view prefijo) {
  std::string plantilla =
      (std::filesystem::temp_directory_path() / (std::string(prefijo) + "-XXXXXX")).string();
  if (::mkdtemp(plantilla.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp falló";
    return {};
  }
  return plantilla;
}

void escribir_archivo(const std::filesystem::path& ruta, std::string_view contenido) {
  std::error_code ec;
  if (ruta.has_parent_path()) std::filesystem::create_directories(ruta.parent_path(), ec);
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f.write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
  if (!f) ADD_FAILURE() << "no se pudo escribir " << ruta;
}

std::string leer_archivo(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

DirTemporal::DirTemporal(std::string_view prefijo) : dir(crear_dir_temporal(prefijo)) {}

DirTemporal::~DirTemporal() {
  std::error_code ec;
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

void DirTemporal::escribir(const std::filesystem::path& rel, std::string_view contenido) const {
  if (dir.empty()) return;  // already a test failure
  escribir_archivo(dir / rel, contenido);
}

std::string DirTemporal::leer(const std::filesystem::path& rel) const { return leer_archivo(dir / rel); }

}  // namespace pruebas
