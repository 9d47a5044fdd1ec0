// 2,000 appends to the batch log beside the bare durable loop, in one run:
// open, write the four length bytes, write the entry, fsync, close, for the
// same frames, interleaved in blocks. The report gives each side's median
// and minimum over the rounds and their ratios.
//
//   kerlo_history_store_bench_agregar [--n 2000] [--rondas 3] [--dir DIR]
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "comun.hpp"

using namespace banco;
namespace fs = std::filesystem;

namespace {

void escribir_todo(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k <= 0) {
      fmt::print(stderr, "write: {}\n", std::strerror(errno));
      std::exit(1);
    }
    p += k;
    n -= static_cast<size_t>(k);
  }
}

// Blocks of `BLOQUE` appends alternate between the two sides (the side that
// goes first alternates too), so a disk that is busy for a while slows both.
constexpr uint64_t BLOQUE = 50;

void suelo(const fs::path& ruta, const std::vector<std::vector<uint8_t>>& marcos, uint64_t desde, uint64_t hasta) {
  for (uint64_t i = desde; i < hasta; ++i) {
    const auto& m = marcos[i];
    const int fd = ::open(ruta.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) std::exit(1);
    escribir_todo(fd, m.data(), 4);
    escribir_todo(fd, m.data() + 4, m.size() - 4);
    if (::fsync(fd) != 0) std::exit(1);
    ::close(fd);
  }
}

void almacen(kerlo_store::Historial& h, std::vector<kerlo_core::Tanda>& tandas, uint64_t desde, uint64_t hasta) {
  for (uint64_t i = desde; i < hasta; ++i) {
    if (auto r = h.agregar(sha(i), std::move(tandas[i])); !r) {
      fmt::print(stderr, "{}\n", r.error());
      std::exit(1);
    }
  }
}

// One round: (bare loop ms, agregar ms).
std::pair<double, double> ronda(const fs::path& dir, const std::vector<std::vector<uint8_t>>& marcos) {
  const uint64_t n = marcos.size();
  fs::remove(dir / "suelo.log");
  fs::remove(dir / "tandas.log");
  std::vector<kerlo_core::Tanda> tandas;
  for (uint64_t i = 0; i < n; ++i) tandas.push_back(tanda(i));
  kerlo_store::Historial h(dir / "tandas.log");
  double s = 0, a = 0;
  for (uint64_t desde = 0, b = 0; desde < n; desde += BLOQUE, ++b) {
    const uint64_t hasta = std::min(n, desde + BLOQUE);
    for (int lado = 0; lado < 2; ++lado) {
      const auto t = Reloj::now();
      if ((lado == 0) == (b % 2 == 0)) {
        suelo(dir / "suelo.log", marcos, desde, hasta);
        s += ms_desde(t);
      } else {
        almacen(h, tandas, desde, hasta);
        a += ms_desde(t);
      }
    }
  }
  return {s, a};
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t n = 2000;
  int rondas = 3;
  std::string base;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--n") n = std::stoull(argv[i + 1]);
    else if (a == "--rondas") rondas = std::stoi(argv[i + 1]);
    else if (a == "--dir") base = argv[i + 1];
  }
  const fs::path dir = dir_nuevo(base, "kerlo-bench-agregar");
  std::vector<std::vector<uint8_t>> marcos;
  size_t bytes = 0;
  for (uint64_t i = 0; i < n; ++i) {
    marcos.push_back(marco(i));
    bytes += marcos.back().size();
  }
  std::vector<double> s, a;
  for (int r = 0; r < rondas; ++r) {
    const auto [ms_suelo, ms_almacen] = ronda(dir, marcos);
    s.push_back(ms_suelo);
    a.push_back(ms_almacen);
    if (fs::file_size(dir / "tandas.log") != bytes || fs::file_size(dir / "suelo.log") != bytes) {
      fmt::print(stderr, "the two logs differ in size\n");
      return 1;
    }
  }
  fs::remove_all(dir);
  const double smin = *std::min_element(s.begin(), s.end()), amin = *std::min_element(a.begin(), a.end());
  fmt::print("appends: {} frames, {} bytes, {} rounds\n", n, bytes, rondas);
  fmt::print("  bare loop   median {:9.1f} ms  min {:9.1f} ms\n", mediana(s), smin);
  fmt::print("  agregar     median {:9.1f} ms  min {:9.1f} ms\n", mediana(a), amin);
  fmt::print("  ratio       median {:.3f}  min {:.3f}  (goal <= 1.1)\n", mediana(a) / mediana(s), amin / smin);
  return 0;
}
