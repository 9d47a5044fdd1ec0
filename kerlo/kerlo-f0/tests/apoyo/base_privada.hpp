#pragma once
// A private scratch base for the batch-tool tests, and PATH set for a test.
//
//   pruebas::BasePrivada base;            // 0700, under the build tree
//   auto a = ArbolScratch::nuevo(repo.raiz(), base.dir / "arbol");
//   pruebas::CambioPath path({falsos, ".", ...});   // restored at exit
//
// The base lives in the build tree, not in the system temporary directory:
// a scratch base must have nothing writable by others above it, and /tmp is.
// When the build tree itself lies under such a directory (a checkout in
// /tmp), the base goes under the user's home instead. Each one is a fresh
// mkdtemp directory, so tests may run in parallel.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pruebas {

// Whether no directory from `p` up can be written by others.
inline bool sin_escritura_ajena(const std::filesystem::path& p) {
  for (std::filesystem::path d = std::filesystem::weakly_canonical(p);; d = d.parent_path()) {
    struct stat st {};
    if (::stat(d.c_str(), &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) return false;
    if (d == d.parent_path()) return true;
  }
}

inline std::string lugar_privado() {
  if (sin_escritura_ajena(KERLO_TEST_BIN)) return KERLO_TEST_BIN;
  const passwd* pw = ::getpwuid(::geteuid());
  const std::filesystem::path casa = pw != nullptr ? pw->pw_dir : "/root";
  const std::filesystem::path dir = casa / ".kerlo-pruebas";
  ::mkdir(dir.c_str(), 0700);
  return dir.string();
}

struct BasePrivada {
  std::filesystem::path dir;
  BasePrivada() {
    std::string plantilla = lugar_privado() + "/scratch-XXXXXX";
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
