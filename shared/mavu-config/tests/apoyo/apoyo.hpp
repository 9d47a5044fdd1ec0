#pragma once
// Shared test support: temporary directories, environment overrides and a
// sink that captures the library's log events.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mavu_config/registro.hpp"

namespace pruebas::mavu {

class DirTemporal {
 public:
  DirTemporal();
  ~DirTemporal();
  DirTemporal(const DirTemporal&) = delete;
  DirTemporal& operator=(const DirTemporal&) = delete;
  const std::filesystem::path& ruta() const { return ruta_; }

 private:
  std::filesystem::path ruta_;
};

// Sets (or, with nullopt, unsets) an environment variable for the scope.
class EntornoTemporal {
 public:
  EntornoTemporal(std::string nombre, std::optional<std::string> valor);
  ~EntornoTemporal();
  EntornoTemporal(const EntornoTemporal&) = delete;
  EntornoTemporal& operator=(const EntornoTemporal&) = delete;

 private:
  std::string nombre_;
  std::optional<std::string> anterior_;
};

// A test with a configuration home of its own: HOME and XDG_CONFIG_HOME
// below a fresh temporary directory, and `mavu_` the configuration folder.
class ConConfigTemporal : public ::testing::Test {
 protected:
  DirTemporal dir_;
  EntornoTemporal home_{"HOME", (dir_.ruta() / "casa").string()};
  EntornoTemporal xdg_{"XDG_CONFIG_HOME", (dir_.ruta() / "xdg").string()};
  std::filesystem::path mavu_ = dir_.ruta() / "xdg" / "mavu";
};

class Captura final : public mavu_config::registro::Sumidero {
 public:
  void registrar(const mavu_config::registro::Evento& e) override;
  std::vector<mavu_config::registro::Evento> eventos() const;

 private:
  mutable std::mutex m_;
  std::vector<mavu_config::registro::Evento> eventos_;
};

// Attaches a capturing sink for the scope.
class CapturaDeAvisos {
 public:
  CapturaDeAvisos();
  ~CapturaDeAvisos();
  std::vector<mavu_config::registro::Evento> eventos() const { return captura_->eventos(); }

 private:
  std::shared_ptr<Captura> captura_;
  std::shared_ptr<mavu_config::registro::Sumidero> anterior_;
};

void escribir(const std::filesystem::path& ruta, const std::string& contenido);
std::string leer(const std::filesystem::path& ruta);

// The names in `carpeta` that are a save's temporaries ("<file>.tmp" with or
// without a unique suffix), sorted.
std::vector<std::string> temporales(const std::filesystem::path& carpeta);

}  // namespace pruebas::mavu
