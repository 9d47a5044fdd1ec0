#pragma once
// The parallel runner behind extraer_formas and extraer_usos: the process's
// workers take the files one at a time, results merged in file order.
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <panico/panico.hpp>

#include "kerlo_f0/extraer/sintaxis.hpp"
#include "aparte.hpp"

namespace kerlo_f0::extraer::sintaxis {

inline constexpr std::string_view PANICO_HILO = "sintaxis: el hilo lector de rust no debe fallar";
inline constexpr std::string_view PANICO_INICIO = "sintaxis: no se pudo iniciar un hilo lector de rust";

// Workers for a run: those of every read of many texts (hilos_de_lectura).
std::size_t hilos_del_lector();

void fusionar(ResultadoFormas& total, ResultadoFormas&& parte);
void fusionar(ResultadoUsos& total, ResultadoUsos&& parte);
void fusionar(ResultadoFormasYUsos& total, ResultadoFormasYUsos&& parte);

// Runs serie(i, i + 1) for every file i of [0, len) on up to n workers and
// merges the parts in file order; one serial run serie(0, len) on the calling
// thread when len is 0 or n is 1. Each worker takes the next file not yet
// taken, so one big file holds up only the worker that reads it; the workers
// are the process's own (aparte.hpp), the caller only waits. A worker that
// fails, or cannot be started, ends the process.
template <class R, class Serie>
R repartir(std::size_t len, std::size_t n, Serie&& serie) {
  if (len == 0 || n <= 1) return serie(std::size_t{0}, len);
  std::vector<std::optional<R>> partes(len);
  const bool todos = en_otros_hilos(len, n, [&](std::size_t i) {
    try {
      partes[i].emplace(serie(i, i + 1));
    } catch (...) {
      // Left empty: the check below turns it into the fatal error.
    }
  });
  if (!todos) panico::panic(PANICO_INICIO);
  for (const auto& p : partes) {
    if (!p) panico::panic(PANICO_HILO);
  }
  R total = std::move(*partes[0]);
  for (std::size_t i = 1; i < partes.size(); ++i) fusionar(total, std::move(*partes[i]));
  return total;
}

}  // namespace kerlo_f0::extraer::sintaxis
