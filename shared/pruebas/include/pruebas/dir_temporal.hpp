#pragma once
// Temporary directories and files for tests.
#include <filesystem>
#include <string>
#include <string_view>

namespace pruebas {

// A fresh directory "<prefijo>-XXXXXX" under the system temporary directory;
// an empty path (and a test failure) when it cannot be made.
std::filesystem::path crear_dir_temporal(std::string_view prefijo);

// Writes the bytes as given, creating the parent directories; a failure is a
// test failure.
void escribir_archivo(const std::filesystem::path& ruta, std::string_view contenido);

// The file's bytes; empty when it cannot be read.
std::string leer_archivo(const std::filesystem::path& ruta);

// A temporary directory removed, with all it holds, at destruction.
struct DirTemporal {
  std::filesystem::path dir;

  explicit DirTemporal(std::string_view prefijo = "kerlo-prueba");
  ~DirTemporal();
  DirTemporal(const DirTemporal&) = delete;
  DirTemporal& operator=(const DirTemporal&) = delete;

  // A file below the directory, by relative path.
  void escribir(const std::filesystem::path& rel, std::string_view contenido) const;
  std::string leer(const std::filesystem::path& rel) const;
};

}  // namespace pruebas
