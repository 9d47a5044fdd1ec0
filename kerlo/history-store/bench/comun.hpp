#pragma once
// Shared pieces of the store benchmarks: a typical batch record, its frame,
// a clock, and a scratch directory.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "kerlo_store/historial.hpp"

namespace banco {

using Reloj = std::chrono::steady_clock;

inline double ms_desde(Reloj::time_point t) {
  return std::chrono::duration<double, std::milli>(Reloj::now() - t).count();
}

inline std::string sha(uint64_t i) { return fmt::format("{:040x}", i * 0x9E3779B97F4A7C15ull); }

// About a kilobyte and a half: a commit touching a dozen symbols.
inline kerlo_core::Tanda tanda(uint64_t i) {
  kerlo_core::Tanda t;
  t.etiqueta = "commit " + sha(i);
  t.autor = "Ana Prueba <ana@example.com>";
  t.ts = 1700000000 + i;
  t.mensaje = fmt::format("cambio {}: ajusta el lector de tandas\n\nCuerpo del mensaje con algo de texto.", i);
  for (int k = 0; k < 12; ++k) {
    t.simbolos_tocados.push_back({fmt::format("src/modulo_{}/archivo_{}.rs", (i + k) % 37, k),
                                  fmt::format("funcion_numero_{}", (i * 7 + k) % 1000), k % 3 ? "cambia" : "nace"});
  }
  for (int k = 0; k < 8; ++k) t.delta_evidencia.push_back(fmt::format("+{} -{} linea de evidencia {}", k, i % 9, k));
  t.trailers = {"Signed-off-by: Ana Prueba <ana@example.com>"};
  return t;
}

// The frame of Entrada{sha(i), i, tanda(i)}.
inline std::vector<uint8_t> marco(uint64_t i) {
  format::compacto::Escritor w;
  for (int k = 0; k < 4; ++k) w.u8(0);
  kerlo_store::Entrada{sha(i), i, tanda(i)}.codificar(w);
  auto b = w.tomar();
  const auto n = static_cast<uint32_t>(b.size() - 4);
  for (int k = 0; k < 4; ++k) b[static_cast<size_t>(k)] = static_cast<uint8_t>(n >> (8 * k));
  return b;
}

inline double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A fresh directory under `base` (the system's temporary directory when empty).
inline std::filesystem::path dir_nuevo(const std::string& base, const char* nombre) {
  std::string plantilla =
      (base.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(base)).string() + "/" +
      nombre + "-XXXXXX";
  if (::mkdtemp(plantilla.data()) == nullptr) {
    fmt::print(stderr, "mkdtemp {}\n", plantilla);
    std::exit(1);
  }
  return plantilla;
}

}  // namespace banco
