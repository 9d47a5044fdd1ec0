// Opening a 100 MB batch log beside its floors, in one run: a raw read of the
// file into one buffer, and that read plus the compact decoding of the same
// entries from the buffer. The file is warm in the page cache for all three.
//
//   kerlo_history_store_bench_abrir [--mb 100] [--rondas 6] [--dir DIR]
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "comun.hpp"

using namespace banco;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> leer_crudo(const fs::path& ruta) {
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  ::fstat(fd, &st);
  std::vector<uint8_t> b(static_cast<size_t>(st.st_size));
  size_t hecho = 0;
  while (hecho < b.size()) {
    const ssize_t k = ::read(fd, b.data() + hecho, b.size() - hecho);
    if (k <= 0) std::exit(1);
    hecho += static_cast<size_t>(k);
  }
  ::close(fd);
  return b;
}

std::vector<kerlo_store::Entrada> decodificar_todo(const std::vector<uint8_t>& b) {
  std::vector<kerlo_store::Entrada> v;
  size_t marcos = 0;
  for (size_t p = 0; b.size() - p >= 4; ++marcos) {
    p += 4 + (static_cast<uint32_t>(b[p]) | static_cast<uint32_t>(b[p + 1]) << 8 |
              static_cast<uint32_t>(b[p + 2]) << 16 | static_cast<uint32_t>(b[p + 3]) << 24);
  }
  v.reserve(marcos);
  size_t pos = 0;
  while (b.size() - pos >= 4) {
    const uint32_t n = static_cast<uint32_t>(b[pos]) | static_cast<uint32_t>(b[pos + 1]) << 8 |
                       static_cast<uint32_t>(b[pos + 2]) << 16 | static_cast<uint32_t>(b[pos + 3]) << 24;
    format::compacto::Lector r(std::span(b.data() + pos + 4, n));
    auto e = kerlo_store::Entrada::decodificar(r);
    if (!e) std::exit(1);
    v.push_back(std::move(*e));
    pos += 4 + n;
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t mb = 100;
  int rondas = 6;
  std::string base;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--mb") mb = std::stoull(argv[i + 1]);
    else if (a == "--rondas") rondas = std::stoi(argv[i + 1]);
    else if (a == "--dir") base = argv[i + 1];
  }
  const fs::path dir = dir_nuevo(base, "kerlo-bench-abrir");
  const fs::path ruta = dir / "tandas.log";
  uint64_t entradas = 0, bytes = 0;
  {
    std::ofstream f(ruta, std::ios::binary);
    while (bytes < mb * 1000 * 1000) {
      const auto m = marco(entradas++);
      f.write(reinterpret_cast<const char*>(m.data()), static_cast<std::streamsize>(m.size()));
      bytes += m.size();
    }
  }
  (void)leer_crudo(ruta);  // warm the page cache

  // Each measurement frees what it built before the next starts, and the
  // order rotates from round to round, so none inherits a warmer heap.
  std::vector<double> crudo, suelo, abrir;
  bool bien = true;
  auto medir_crudo = [&] {
    const auto t = Reloj::now();
    auto b = leer_crudo(ruta);
    crudo.push_back(ms_desde(t));
  };
  auto medir_suelo = [&] {
    const auto t = Reloj::now();
    std::vector<kerlo_store::Entrada> v;
    {
      auto b = leer_crudo(ruta);
      v = decodificar_todo(b);
    }  // the buffer is released inside the timing, as abrir releases its own
    suelo.push_back(ms_desde(t));
    bien = bien && v.size() == entradas;
  };
  auto medir_abrir = [&] {
    const auto t = Reloj::now();
    auto h = kerlo_store::Historial::abrir(ruta);
    abrir.push_back(ms_desde(t));
    bien = bien && h && h->entradas().size() == entradas;
  };
  for (int r = 0; r < rondas; ++r) {
    switch (r % 3) {
      case 0: medir_crudo(); medir_suelo(); medir_abrir(); break;
      case 1: medir_abrir(); medir_crudo(); medir_suelo(); break;
      default: medir_suelo(); medir_abrir(); medir_crudo(); break;
    }
  }
  if (!bien) {
    fmt::print(stderr, "abrir or the floor read something else\n");
    return 1;
  }
  fs::remove_all(dir);
  auto minimo = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
  fmt::print("abrir: {} entries, {} bytes, {} rounds\n", entradas, bytes, rondas);
  fmt::print("  raw read          median {:8.1f} ms  min {:8.1f} ms\n", mediana(crudo), minimo(crudo));
  fmt::print("  read + decode     median {:8.1f} ms  min {:8.1f} ms\n", mediana(suelo), minimo(suelo));
  fmt::print("  Historial::abrir  median {:8.1f} ms  min {:8.1f} ms\n", mediana(abrir), minimo(abrir));
  fmt::print("  ratio to read + decode  median {:.3f}  min {:.3f}  (goal <= 1.3)\n", mediana(abrir) / mediana(suelo),
             minimo(abrir) / minimo(suelo));
  fmt::print("  ratio to raw read       median {:.3f}  min {:.3f}\n", mediana(abrir) / mediana(crudo),
             minimo(abrir) / minimo(crudo));
  return 0;
}
