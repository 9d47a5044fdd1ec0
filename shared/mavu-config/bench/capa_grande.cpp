// Loading beside a layer far over the size limit (100 MB) and one at the
// limit (4 MiB), against a load with no layer files as the floor: the first
// costs a look at the file's size, the second a read and parse of 4 MiB.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "archivos.hpp"
#include "mavu_config/config.hpp"

namespace {

namespace fs = std::filesystem;
using mavu_config::MavuConfig;

// A configuration home of its own, with "config.json" of `tamano` bytes
// (none when 0), in effect for the benchmark.
class Casa {
 public:
  explicit Casa(uintmax_t tamano) {
    std::string plantilla = (fs::temp_directory_path() / "mavu-banco-XXXXXX").string();
    raiz_ = ::mkdtemp(plantilla.data());
    fs::create_directories(raiz_ / "mavu");
    if (tamano > 0) {
      std::string texto = R"({"theme_variant": "dark", "relleno": ")";
      texto += std::string(tamano - texto.size() - 2, 'x');
      texto += "\"}";
      std::ofstream(raiz_ / "mavu" / "config.json", std::ios::binary) << texto;
    }
    ::setenv("XDG_CONFIG_HOME", raiz_.c_str(), 1);
  }
  ~Casa() {
    std::error_code e;
    fs::remove_all(raiz_, e);
  }

 private:
  fs::path raiz_;
};

void cargar(benchmark::State& estado, uintmax_t tamano) {
  Casa casa(tamano);
  for (auto _ : estado) benchmark::DoNotOptimize(MavuConfig::load());
}

void BM_SinCapas(benchmark::State& estado) { cargar(estado, 0); }
void BM_CapaEnElLimite(benchmark::State& estado) { cargar(estado, mavu_config::detalle::LIMITE_DE_CAPA); }
void BM_CapaDe100MB(benchmark::State& estado) { cargar(estado, 100'000'000); }

}  // namespace

BENCHMARK(BM_SinCapas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapaEnElLimite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapaDe100MB)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
