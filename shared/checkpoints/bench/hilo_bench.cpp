// Reading a 10,000-entry register (leer_hilo, eventos_del_hilo) beside
// verifying the same log alone: the signature checks are the floor, and
// what the register adds on top is decoding and event building.
#include <benchmark/benchmark.h>

#include <string>

#include "quonda_checkpoint/registro.hpp"

namespace {

constexpr size_t ENTRADAS = 10'000;

const fork_proof::LogFirmado& registro_grande() {
  static const fork_proof::LogFirmado log = [] {
    std::array<uint8_t, 32> semilla;
    semilla.fill(0x42);
    auto e = fork_proof::Escritor::desde_semilla(semilla);
    std::optional<quonda_checkpoint::Hash32> previo;
    for (size_t i = 0; i < ENTRADAS; ++i) {
      quonda_checkpoint::Hash32 raiz{};
      for (size_t b = 0; b < 8; ++b) raiz[b] = uint8_t(i >> (8 * b));
      raiz[31] = 0x5A;
      quonda_checkpoint::Registro r;
      if (i % 10 == 9) {
        r.valor = quonda_checkpoint::Propuesta{raiz, raiz, "a", "b", quonda_checkpoint::Veredicto{1, {2, 3}}, i};
      } else {
        r.valor = quonda_checkpoint::Checkpoint{"kerlo", "tanda", "lote " + std::to_string(i), raiz,
                                                previo, 1'700'000'000'000'000ULL + i,
                                                {quonda_checkpoint::autor::Humano{}}};
        previo = raiz;
      }
      quonda_checkpoint::registrar(e, r);
    }
    return e.log();
  }();
  return log;
}

void BM_Verificar(benchmark::State& estado) {
  const auto& log = registro_grande();
  for (auto _ : estado) {
    auto v = log.verificar();
    if (!v) estado.SkipWithError("el log no verifica");
    benchmark::DoNotOptimize(v);
  }
}

void BM_LeerHilo(benchmark::State& estado) {
  const auto& log = registro_grande();
  for (auto _ : estado) {
    auto r = quonda_checkpoint::leer_hilo(log);
    if (!r || r->size() != ENTRADAS) estado.SkipWithError("lectura fallida");
    benchmark::DoNotOptimize(r);
  }
}

void BM_EventosDelHilo(benchmark::State& estado) {
  const auto& log = registro_grande();
  for (auto _ : estado) {
    auto r = quonda_checkpoint::eventos_del_hilo(log);
    if (!r || r->size() != ENTRADAS - ENTRADAS / 10) estado.SkipWithError("lectura fallida");
    benchmark::DoNotOptimize(r);
  }
}

// What reading adds on top of verification, measured alone: on a shared,
// loaded machine the difference of two large timings drowns in noise.
void BM_SoloDecodificar(benchmark::State& estado) {
  const auto& log = registro_grande();
  for (auto _ : estado) {
    size_t n = 0;
    for (const auto& e : log.entradas) n += quonda_checkpoint::Registro::desde_carga(e.carga).has_value();
    benchmark::DoNotOptimize(n);
  }
}

void BM_SoloDecodificarYEventos(benchmark::State& estado) {
  const auto& log = registro_grande();
  for (auto _ : estado) {
    std::vector<quonda_core::Evento> eventos;
    for (const auto& e : log.entradas) {
      auto r = quonda_checkpoint::Registro::desde_carga(e.carga);
      if (auto* c = std::get_if<quonda_checkpoint::Checkpoint>(&r->valor)) eventos.push_back(c->a_evento());
    }
    benchmark::DoNotOptimize(eventos);
  }
}

// Interleaved so that the machine's load hits the three alike.
BENCHMARK(BM_Verificar)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LeerHilo)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EventosDelHilo)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SoloDecodificar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoloDecodificarYEventos)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
