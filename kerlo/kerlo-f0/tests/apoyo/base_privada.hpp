#pragma once
// A private scratch base for the batch-tool tests, and PATH set for a test.
//
//   pruebas::BasePrivada base;            // 0700, under the build tree
//   auto a = ArbolScratch::nuevo(repo.raiz(), base.dir / "arbol");
//   pruebas::CambioPath path({falsos, ".", ...});   // restored at exit
//
// The base lives in the build tree, not in the system temporary directory:
// a scratch base must have nothing writable by others above it, and /tmp is.
// Each one is a fresh mkdtemp directory, so tests may run in parallel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pruebas {

struct BasePrivada {
  std::filesystem::path dir;
  BasePrivada() {
    std::string plantilla = std::string(KERLO_TEST_BIN) + "/scratch-XXXXXX";
    if (::mkdtemp(plantilla.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp " << plantilla;
      return;
    }
    dir = std::filesystem::canonical(plantilla);
  }
  ~BasePrivada() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  BasePrivada(const BasePrivada&) = delete;
  BasePrivada& operator=(const BasePrivada&) = delete;
};

// Sets one environment variable (or removes it) until destruction.
class CambioEntorno {
 public:
  CambioEntorno(std::string nombre, std::optional<std::string> valor) : nombre_(std::move(nombre)) {
    if (const char* v = std::getenv(nombre_.c_str())) previo_ = v;
    if (valor) {
      ::setenv(nombre_.c_str(), valor->c_str(), 1);
    } else {
      ::unsetenv(nombre_.c_str());
    }
  }
  ~CambioEntorno() {
    if (previo_) {
      ::setenv(nombre_.c_str(), previo_->c_str(), 1);
    } else {
      ::unsetenv(nombre_.c_str());
    }
  }
  CambioEntorno(const CambioEntorno&) = delete;
  CambioEntorno& operator=(const CambioEntorno&) = delete;

 private:
  std::string nombre_;
  std::optional<std::string> previo_;
};

// PATH made of these entries, in order.
struct CambioPath : CambioEntorno {
  static std::string unir(const std::vector<std::string>& entradas) {
    std::string r;
    for (size_t i = 0; i < entradas.size(); ++i) r += (i ? ":" : "") + entradas[i];
    return r;
  }
  explicit CambioPath(const std::vector<std::string>& entradas) : CambioEntorno("PATH", unir(entradas)) {}
};

}  // namespace pruebas
