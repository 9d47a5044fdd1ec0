#pragma once
// Fixtures shared by the front-end tests.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <kerlo_lengua/lengua.hpp>
#include <pruebas/dir_temporal.hpp>

#include <system_error>

namespace kerlo_lengua {

// A symbol record with every field spelt out, in declaration order.
inline Simbolo sim(std::string nombre, std::string firma, std::vector<std::string> miembros,
                   std::optional<std::string> contenedor, std::optional<std::string> consulta, bool alambre,
                   VisibilidadSimbolo vis, TipoSimbolo tipo) {
  return {std::move(nombre), std::move(firma), std::move(miembros), std::move(contenedor),
          std::move(consulta), alambre, vis, tipo};
}

// A fresh directory per test, "<prefijo>-XXXXXX" under the system temporary
// directory, removed after the test.
class ConRaizTemporal : public ::testing::Test {
 protected:
  explicit ConRaizTemporal(std::string prefijo) : prefijo_(std::move(prefijo)) {}
  void SetUp() override {
    raiz_ = ::pruebas::crear_dir_temporal(prefijo_);
    ASSERT_FALSE(raiz_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    if (!raiz_.empty()) std::filesystem::remove_all(raiz_, ec);
  }

  std::filesystem::path raiz_;

 private:
  std::string prefijo_;
};

}  // namespace kerlo_lengua
