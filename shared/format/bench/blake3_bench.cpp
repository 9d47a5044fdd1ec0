// BLAKE3 throughput of our build beside the reference build (the same
// sources built as the reference's own x86-64 Unix build, every SIMD unit
// from its assembly), measured in one run, round after round in turn so that
// both see the same machine (each round swaps which goes first): one-shot on
// small, medium and large inputs up to 1 GiB, and fed in 4 KiB pieces.
// Prints each median in GiB/s and ours over the reference's. Without the
// reference build (where its assembly does not assemble) only ours is
// measured.
//
//   format_bench_blake3_bench [rondas]      (7 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "format/blake3.hpp"

#ifdef KERLO_BLAKE3_REFERENCIA
#include "blake3_referencia.h"
#endif

namespace {

using Reloj = std::chrono::steady_clock;
using Resumen = format::blake3::Resumen;

std::vector<uint8_t> datos(std::size_t n) {
  std::vector<uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i % 251);
  return v;
}

Resumen nuestro_en_piezas(std::span<const uint8_t> d, std::size_t pieza) {
  format::blake3::Hasher h;
  for (std::size_t i = 0; i < d.size(); i += pieza) h.actualizar(d.subspan(i, std::min(pieza, d.size() - i)));
  return h.finalizar();
}

// Seconds of one call, repeated until it has run for at least `minimo`.
double segundos(const std::function<Resumen()>& f, double minimo) {
  std::size_t veces = 0;
  volatile uint8_t sumidero = 0;
  const auto ini = Reloj::now();
  double pasados = 0;
  do {
    sumidero = sumidero ^ f()[0];
    ++veces;
    pasados = std::chrono::duration<double>(Reloj::now() - ini).count();
  } while (pasados < minimo);
  return pasados / static_cast<double>(veces);
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Caso {
  std::string nombre;
  std::size_t largo;
  std::size_t pieza;  // 0: one call
};

}  // namespace

int main(int argc, char** argv) {
  const int rondas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::vector<Caso> casos = {
      {"de una vez 64 B", 64, 0},         {"de una vez 1 KiB", 1024, 0},
      {"de una vez 1 MiB", 1 << 20, 0},   {"de una vez 1 GiB", std::size_t{1} << 30, 0},
      {"piezas de 4 KiB, 1 MiB", 1 << 20, 4096}, {"piezas de 4 KiB, 1 GiB", std::size_t{1} << 30, 4096},
  };
  const auto todo = datos(std::size_t{1} << 30);
  std::printf("BLAKE3, %d rondas, mediana en GiB/s\n", rondas);
  for (const auto& c : casos) {
    const std::span<const uint8_t> d(todo.data(), c.largo);
    const double minimo = c.largo >= (std::size_t{1} << 30) ? 0.0 : 0.2;
    auto nuestro = [&] { return c.pieza == 0 ? format::blake3::hash(d) : nuestro_en_piezas(d, c.pieza); };
    std::vector<double> t_nuestro, t_ref;
#ifdef KERLO_BLAKE3_REFERENCIA
    auto referencia = [&] {
      Resumen r;
      if (c.pieza == 0) {
        kerlo_blake3_referencia_hash(d.data(), d.size(), r.data());
      } else {
        kerlo_blake3_referencia_en_piezas(d.data(), d.size(), c.pieza, r.data());
      }
      return r;
    };
    if (nuestro() != referencia()) {
      std::fprintf(stderr, "blake3_bench: %s: los resúmenes difieren\n", c.nombre.c_str());
      return 1;
    }
#endif
    // Each round swaps which goes first, so neither always meets a warmer
    // or a cooler machine.
    for (int r = 0; r < rondas; ++r) {
#ifdef KERLO_BLAKE3_REFERENCIA
      if (r % 2 == 1) t_ref.push_back(segundos(referencia, minimo));
#endif
      t_nuestro.push_back(segundos(nuestro, minimo));
#ifdef KERLO_BLAKE3_REFERENCIA
      if (r % 2 == 0) t_ref.push_back(segundos(referencia, minimo));
#endif
    }
    const double gib = static_cast<double>(c.largo) / static_cast<double>(std::size_t{1} << 30);
    const double nuestro_gibs = gib / mediana(t_nuestro);
    if (t_ref.empty()) {
      std::printf("  %-24s nuestro %7.3f\n", c.nombre.c_str(), nuestro_gibs);
    } else {
      const double ref_gibs = gib / mediana(t_ref);
      std::printf("  %-24s nuestro %7.3f  referencia %7.3f  nuestro/referencia %.3f\n", c.nombre.c_str(),
                  nuestro_gibs, ref_gibs, nuestro_gibs / ref_gibs);
    }
  }
  return 0;
}
