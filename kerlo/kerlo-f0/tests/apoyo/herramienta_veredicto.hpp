#pragma once
// The verdict tool (kerlo_f0_bench_veredicto) run as a user runs it, in a
// working copy, on one revision: its exit code and its two outputs. For the
// tests whose target defines KERLO_HERRAMIENTA_VEREDICTO, the tool's path.
//
//   const pruebas::Corrida c = pruebas::herramienta_en(repo.raiz());
//   EXPECT_EQ(c.codigo, 1);  // c.salida: "rev HEAD\nerror ...\n"
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kerlo_f0/proceso.hpp"

namespace pruebas {

struct Corrida {
  int codigo = -1;  // -1 when it ended by a signal or did not start
  std::string salida, errores;
};

inline Corrida herramienta_en(const std::filesystem::path& dir, const std::string& revision = "HEAD") {
  kerlo_f0::proceso::Opciones o;
  o.directorio = dir;
  auto r = kerlo_f0::proceso::ejecutar({KERLO_HERRAMIENTA_VEREDICTO, revision}, o);
  EXPECT_TRUE(r.has_value()) << r.error();
  if (!r) return {};
  return {r->estado.por_senal ? -1 : r->estado.codigo, std::string(r->salida.begin(), r->salida.end()),
          std::string(r->errores.begin(), r->errores.end())};
}

}  // namespace pruebas
