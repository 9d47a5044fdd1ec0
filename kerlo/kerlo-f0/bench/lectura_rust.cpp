// Rust reading throughput over a tree of real Rust sources.
//
//   kerlo_f0_bench_lectura_rust DIR [--rechazados=FILE] [benchmark flags]
//
// Every *.rs file under DIR (Debian's librust-*-dev packages put crate
// sources under /usr/share/cargo/registry) is loaded into memory; the reader
// then runs serially (per core) and with 1, 2, 4 and 8 workers, for forms,
// uses, and both from one parse. The share of files the reader rejects is
// printed first; --rechazados writes their paths, one a line, so they can be
// checked against another parser. The workers take the files one at a
// time; the "mezcla" runs read the same files in a fixed shuffled order, so
// that the worker scaling shows apart from where the big files of the sorted
// tree fall. The "parse" runs are the bare tree-sitter parse of the same
// texts, the floor the reader's own work is measured against.
#include <benchmark/benchmark.h>
#include <tree_sitter/api.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "extraer/sintaxis/corredor.hpp"
#include "kerlo_f0/extraer/sintaxis.hpp"

extern "C" const TSLanguage* tree_sitter_rust();

namespace {

namespace fs = std::filesystem;
namespace sx = kerlo_f0::extraer::sintaxis;
using kerlo_f0::BlobAntesDespues;

std::vector<BlobAntesDespues> g_blobs;
std::vector<BlobAntesDespues> g_mezcla;
uint64_t g_bytes = 0;

void cargar(const fs::path& dir) {
  std::vector<fs::path> rutas;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file(ec) && it->path().extension() == ".rs") rutas.push_back(it->path());
  }
  std::sort(rutas.begin(), rutas.end());
  for (const auto& r : rutas) {
    std::ifstream in(r, std::ios::binary);
    std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (texto.size() > sx::LIMITE_BYTES) continue;
    g_bytes += texto.size();
    g_blobs.push_back({r.string(), std::nullopt, std::move(texto)});
  }
}

// The bare parse's result: how many trees came out.
struct Arboles {
  std::size_t n = 0;
};
void fusionar(Arboles& total, Arboles&& parte) { total.n += parte.n; }

Arboles parsear(std::size_t d, std::size_t h) {
  thread_local TSParser* p = [] {
    TSParser* nuevo = ts_parser_new();
    ts_parser_set_language(nuevo, tree_sitter_rust());
    return nuevo;
  }();
  Arboles r;
  for (std::size_t i = d; i < h; ++i) {
    const std::string& t = *g_blobs[i].despues;
    TSTree* a = ts_parser_parse_string(p, nullptr, t.data(), static_cast<uint32_t>(t.size()));
    r.n += a != nullptr;
    ts_tree_delete(a);
  }
  return r;
}

template <class R, class Serie>
void medir(benchmark::State& st, std::size_t hilos, Serie serie) {
  for (auto _ : st) {
    R r = sx::repartir<R>(g_blobs.size(), hilos, serie);
    benchmark::DoNotOptimize(r);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * g_bytes));
  st.counters["hilos"] = static_cast<double>(hilos);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]).starts_with("-")) {
    std::fprintf(stderr, "uso: %s DIR [--rechazados=ARCHIVO] [opciones de benchmark]\n", argv[0]);
    return 2;
  }
  fs::path dir = argv[1];
  std::string rechazados;
  std::vector<char*> resto = {argv[0]};
  for (int i = 2; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.starts_with("--rechazados=")) {
      rechazados = std::string(a.substr(13));
    } else {
      resto.push_back(argv[i]);
    }
  }
  cargar(dir);
  if (g_blobs.empty()) {
    std::fprintf(stderr, "sin archivos .rs en %s\n", dir.c_str());
    return 2;
  }

  auto serie = sx::corrida(g_blobs, 0, g_blobs.size());
  std::vector<std::string> leidos;
  for (const auto& f : serie.despues) leidos.push_back(f.archivo);
  std::sort(leidos.begin(), leidos.end());
  std::vector<std::string> malos;
  for (const auto& b : g_blobs) {
    if (!std::binary_search(leidos.begin(), leidos.end(), b.ruta)) malos.push_back(b.ruta);
  }
  std::printf("archivos: %zu, MB: %.1f, rechazados: %zu (%.2f %%)\n", g_blobs.size(), g_bytes / 1e6, malos.size(),
              100.0 * static_cast<double>(malos.size()) / static_cast<double>(g_blobs.size()));
  if (!rechazados.empty()) {
    std::ofstream out(rechazados);
    for (const auto& m : malos) out << m << '\n';
  }

  g_mezcla = g_blobs;
  std::mt19937 azar(20240501);
  std::shuffle(g_mezcla.begin(), g_mezcla.end(), azar);

  auto formas = [](std::size_t d, std::size_t h) { return sx::corrida(g_blobs, d, h); };
  auto formas_mezcla = [](std::size_t d, std::size_t h) { return sx::corrida(g_mezcla, d, h); };
  auto usos = [](std::size_t d, std::size_t h) { return sx::corrida_usos(g_blobs, d, h); };
  auto ambos = [](std::size_t d, std::size_t h) { return sx::corrida_formas_y_usos(g_blobs, d, h); };
  for (std::size_t hilos : {1u, 2u, 4u, 8u}) {
    benchmark::RegisterBenchmark(fmt::format("parse/hilos:{}", hilos).c_str(),
                                 [=](benchmark::State& st) { medir<Arboles>(st, hilos, parsear); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("formas/hilos:{}", hilos).c_str(),
                                 [=](benchmark::State& st) { medir<sx::ResultadoFormas>(st, hilos, formas); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("usos/hilos:{}", hilos).c_str(),
                                 [=](benchmark::State& st) { medir<sx::ResultadoUsos>(st, hilos, usos); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("formas_y_usos/hilos:{}", hilos).c_str(),
                                 [=](benchmark::State& st) { medir<sx::ResultadoFormasYUsos>(st, hilos, ambos); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("formas_mezcla/hilos:{}", hilos).c_str(),
                                 [=](benchmark::State& st) { medir<sx::ResultadoFormas>(st, hilos, formas_mezcla); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  int n = static_cast<int>(resto.size());
  benchmark::Initialize(&n, resto.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
