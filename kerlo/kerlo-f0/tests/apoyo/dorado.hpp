#pragma once
// Golden texts under tests/data/:
//
//   EXPECT_TRUE(pruebas::igual_a_dorado("calibrar/vacio.md", texto));
//
// With KERLO_REGENERAR=1 in the environment the file is written from the
// text instead (and the check passes), for reviewing changes with git diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <pruebas/dir_temporal.hpp>

namespace pruebas {

inline std::vector<std::string> lineas(const std::string& s) {
  std::vector<std::string> l;
  size_t i = 0;
  while (i < s.size()) {
    size_t f = s.find('\n', i);
    if (f == std::string::npos) f = s.size();
    l.push_back(s.substr(i, f - i));
    i = f + 1;
  }
  return l;
}

inline ::testing::AssertionResult igual_a_dorado(std::string_view nombre, const std::string& texto) {
  const std::filesystem::path ruta = std::filesystem::path(KERLO_TEST_DATA) / nombre;
  if (const char* r = std::getenv("KERLO_REGENERAR"); r && std::string_view(r) == "1") {
    escribir_archivo(ruta, texto);
    return ::testing::AssertionSuccess();
  }
  if (!std::filesystem::exists(ruta)) return ::testing::AssertionFailure() << ruta << " no existe";
  const std::string esperado = leer_archivo(ruta);
  if (esperado == texto) return ::testing::AssertionSuccess();
  const auto a = lineas(esperado), b = lineas(texto);
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return ::testing::AssertionFailure()
         << "difiere de " << ruta << " en la línea " << n + 1 << ":\n  esperada: "
         << (n < a.size() ? a[n] : "(fin)") << "\n  obtenida: " << (n < b.size() ? b[n] : "(fin)")
         << "\n--- texto obtenido ---\n" << texto;
}

}  // namespace pruebas
