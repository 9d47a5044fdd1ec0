// Ids of 100,000 checkpoint events beside one-shot BLAKE3 of the same id
// inputs laid out in one buffer: the event's own work on top of the digest.
// The texts each call takes over are made outside the timed part.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "format/blake3.hpp"
#include "quonda_core/evento.hpp"

namespace {

constexpr size_t EVENTOS = 100'000;

struct Argumentos {
  std::string origen, detalle, resumen, actual;
  std::optional<std::string> anterior;
  uint64_t tiempo;
};

std::string hex_de(size_t i, char relleno) {
  std::string s(64, relleno);
  auto n = std::to_string(i);
  s.replace(0, n.size(), n);
  return s;
}

std::vector<Argumentos> argumentos() {
  std::vector<Argumentos> v;
  v.reserve(EVENTOS);
  for (size_t i = 0; i < EVENTOS; ++i)
    v.push_back({"kerlo", "tanda", "lote " + std::to_string(i), hex_de(i, 'a'),
                 i == 0 ? std::nullopt : std::optional<std::string>(hex_de(i - 1, 'a')),
                 1'700'000'000'000'000ULL + i});
  return v;
}

void be64(std::vector<uint8_t>& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (56 - 8 * i)));
}

void texto(std::vector<uint8_t>& b, std::string_view s, bool con_longitud) {
  if (con_longitud) be64(b, s.size());
  b.insert(b.end(), s.begin(), s.end());
}

void BM_IdsDeCheckpoint(benchmark::State& estado) {
  for (auto _ : estado) {
    estado.PauseTiming();
    auto args = argumentos();
    estado.ResumeTiming();
    for (auto& a : args) {
      auto e = quonda_core::Evento::checkpoint(std::move(a.origen), std::move(a.detalle),
                                               std::move(a.resumen), std::move(a.actual),
                                               std::move(a.anterior), a.tiempo);
      benchmark::DoNotOptimize(e.id);
    }
    estado.PauseTiming();
    args.clear();
    estado.ResumeTiming();
  }
  estado.SetItemsProcessed(static_cast<int64_t>(estado.iterations() * EVENTOS));
}
BENCHMARK(BM_IdsDeCheckpoint)->Unit(benchmark::kMillisecond);

void BM_Blake3DeLasMismasEntradas(benchmark::State& estado) {
  std::vector<uint8_t> buffer;
  std::vector<size_t> cortes{0};
  for (const auto& a : argumentos()) {
    buffer.push_back(0x04);
    be64(buffer, a.tiempo);
    texto(buffer, a.origen, true);
    texto(buffer, a.resumen, true);
    texto(buffer, a.detalle, true);
    buffer.push_back(0x03);
    texto(buffer, a.actual, false);
    buffer.push_back(0x00);
    buffer.push_back(a.anterior ? 0x01 : 0x00);
    if (a.anterior) texto(buffer, *a.anterior, false);
    cortes.push_back(buffer.size());
  }
  for (auto _ : estado) {
    for (size_t i = 0; i + 1 < cortes.size(); ++i) {
      auto h = format::blake3::hash(
          std::span<const uint8_t>(buffer).subspan(cortes[i], cortes[i + 1] - cortes[i]));
      benchmark::DoNotOptimize(h);
    }
  }
  estado.SetItemsProcessed(static_cast<int64_t>(estado.iterations() * EVENTOS));
}
BENCHMARK(BM_Blake3DeLasMismasEntradas)->Unit(benchmark::kMillisecond);

// The ids agree with the digests of the laid-out inputs; a benchmark of
// different work would mean nothing.
bool mismas_entradas() {
  auto args = argumentos();
  auto& a = args[7];
  std::vector<uint8_t> b;
  b.push_back(0x04);
  be64(b, a.tiempo);
  texto(b, a.origen, true);
  texto(b, a.resumen, true);
  texto(b, a.detalle, true);
  b.push_back(0x03);
  texto(b, a.actual, false);
  b.push_back(0x00);
  b.push_back(0x01);
  texto(b, *a.anterior, false);
  auto e = quonda_core::Evento::checkpoint(a.origen, a.detalle, a.resumen, a.actual, a.anterior, a.tiempo);
  return e.id == format::blake3::hash(b);
}

}  // namespace

int main(int argc, char** argv) {
  if (!mismas_entradas()) {
    std::fprintf(stderr, "id_bench: las entradas no coinciden con el id\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
