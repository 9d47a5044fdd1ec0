// Costs of the warning writer and of a full-screen render pass, each next to
// its floor: a bare atomic load, one write of the same preformatted line, a
// memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <vector>

#include "tessuri_hal/aviso.hpp"
#include "tessuri_hal/gpu/instancia.hpp"

namespace {

using namespace tessuri_hal;
using namespace tessuri_hal::gpu;

constexpr const char* LINEA = "tessuri-hal: backend Backends(VULKAN) pedido por TESSURI_GPU_BACKEND\n";

// fd 2 on /dev/null while a benchmark runs.
struct StderrNulo {
  int guardado = dup(STDERR_FILENO);
  StderrNulo() {
    const int n = open("/dev/null", O_WRONLY);
    dup2(n, STDERR_FILENO);
    close(n);
  }
  ~StderrNulo() {
    dup2(guardado, STDERR_FILENO);
    close(guardado);
  }
};

void BM_carga_atomica(benchmark::State& s) {
  std::atomic<bool> bandera{true};
  for (auto _ : s) benchmark::DoNotOptimize(bandera.load(std::memory_order_relaxed));
}
BENCHMARK(BM_carga_atomica);

void BM_escribir_enmudecido(benchmark::State& s) {
  aviso::ENMUDECIDO = true;
  for (auto _ : s) aviso::escribir("tessuri-hal: backend {} pedido por {}", "Backends(VULKAN)", "TESSURI_GPU_BACKEND");
  aviso::ENMUDECIDO = false;
}
BENCHMARK(BM_escribir_enmudecido);

void BM_write_devnull(benchmark::State& s) {
  StderrNulo nulo;
  const size_t n = std::strlen(LINEA);
  for (auto _ : s) benchmark::DoNotOptimize(::write(STDERR_FILENO, LINEA, n));
}
BENCHMARK(BM_write_devnull);

// The writer's floor: the same write between the two signal-mask changes that
// keep a closed pipe from raising SIGPIPE on the calling thread.
void BM_write_devnull_sin_sigpipe(benchmark::State& s) {
  StderrNulo nulo;
  const size_t n = std::strlen(LINEA);
  sigset_t sigpipe, anterior;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  for (auto _ : s) {
    pthread_sigmask(SIG_BLOCK, &sigpipe, &anterior);
    benchmark::DoNotOptimize(::write(STDERR_FILENO, LINEA, n));
    pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
  }
}
BENCHMARK(BM_write_devnull_sin_sigpipe);

void BM_escribir_devnull(benchmark::State& s) {
  StderrNulo nulo;
  for (auto _ : s) aviso::escribir("tessuri-hal: backend {} pedido por {}", "Backends(VULKAN)", "TESSURI_GPU_BACKEND");
}
BENCHMARK(BM_escribir_devnull);

constexpr uint32_t W = 1280, H = 800;

void BM_memcpy_4mb(benchmark::State& s) {
  std::vector<uint8_t> a(size_t{W} * H * 4, 7), b(a.size());
  for (auto _ : s) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * a.size()));
}
BENCHMARK(BM_memcpy_4mb);

// A full-screen triangle whose fragment program loads the source texel under
// every pixel and writes it. `ancho_fuente` W gives one texel per pixel (the
// program then copies whole runs, as a blit does); W / 2 makes it step
// texel by texel.
void pase(benchmark::State& s, uint32_t ancho_fuente) {
  auto adaptador = block_on(Instance({Backends::all(), nullptr}).request_adapter({}));
  auto [device, queue] = *block_on(adaptador->request_device({"bench", 0, Limits{}, MemoryHints::Performance}));
  auto textura = [&](uint32_t w, uint32_t usos) {
    return device.create_texture({"bench", {w, H, 1}, 1, 1, TextureDimension::D2, TextureFormat::Rgba8Unorm, usos, {}});
  };
  auto fuente = textura(ancho_fuente, TextureUsage::TEXTURE_BINDING | TextureUsage::COPY_DST);
  auto destino = textura(W, TextureUsage::RENDER_ATTACHMENT);
  auto bgl = device.create_bind_group_layout({"bench", {{0, ShaderStage::FRAGMENT, BindingType::SampledTexture}}});
  auto bg = device.create_bind_group({"bench", bgl, {{0, fuente.create_view()}}});
  ProgramaCpu p;
  p.vertices.push_back({"vs", 2, {}, [](const Vertice& v, const Recursos&, SalidaVertice& o) {
                          const float x = v.vertex_index == 1 ? 3.0f : -1.0f, y = v.vertex_index == 2 ? -3.0f : 1.0f;
                          o.position = {x, y, 0, 1};
                          o.variables[0] = (x + 1) / 2;
                          o.variables[1] = (1 - y) / 2;
                        }});
  p.fragmentos.push_back({"fs", 2, SalidaTipo::Rgba8, {{0, 0, BindingType::SampledTexture}},
                          [](const Fragmentos& f, const Recursos& r, std::span<const SalidaColor> out) {
                            // Loop invariants in locals: the output may alias anything.
                            const Texeles& t = r.textura(0, 0);
                            const std::byte* fila = t.fila(static_cast<uint32_t>(f.valores[1] * t.alto));
                            const float u0 = f.valores[0] * t.ancho, du = f.paso[0] * t.ancho;
                            uint32_t* o = out[0].rgba8;
                            const uint32_t n = f.n;
                            const uint32_t tx0 = static_cast<uint32_t>(u0);
                            if (std::fabs(du - 1.0f) < 1e-4f && tx0 + n <= t.ancho) {
                              std::memcpy(o, fila + size_t{tx0} * 4, size_t{n} * 4);
                              return;
                            }
                            for (uint32_t i = 0; i < n; ++i) {
                              const uint32_t tx = static_cast<uint32_t>(u0 + static_cast<float>(i) * du);
                              std::memcpy(o + i, fila + size_t{tx} * 4, 4);
                            }
                          }});
  auto m = device.create_shader_module({"bench", std::move(p)});
  RenderPipelineDescriptor rp;
  rp.layout = device.create_pipeline_layout({"bench", {bgl}});
  rp.vertex = {m, "vs", {}};
  rp.fragment = FragmentState{m, "fs", {{TextureFormat::Rgba8Unorm, std::nullopt, ColorWrites::ALL}}};
  auto pipe = device.create_render_pipeline(rp);
  const RenderPassColorAttachment a{destino.create_view(), {LoadOp::Load, {}, StoreOp::Store}};
  for (auto _ : s) {
    auto enc = device.create_command_encoder({"bench"});
    {
      auto pase = enc.begin_render_pass({"bench", {&a, 1}});
      pase.set_pipeline(pipe);
      pase.set_bind_group(0, bg);
      pase.draw(3);
    }
    queue.submit(enc.finish());
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * size_t{W} * H * 4));
}

void BM_pase_1280x800(benchmark::State& s) { pase(s, W); }
BENCHMARK(BM_pase_1280x800);

void BM_pase_1280x800_texel_a_texel(benchmark::State& s) { pase(s, W / 2); }
BENCHMARK(BM_pase_1280x800_texel_a_texel);

// Keeps each benchmark's CPU time per iteration, one entry per repetition,
// so the ratios can be printed from medians.
struct Registro : benchmark::ConsoleReporter {
  std::map<std::string, std::vector<double>> cpu;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.iterations > 0 && (r.run_type == Run::RT_Iteration || r.aggregate_name == "median"))
        cpu[r.run_name.function_name].push_back(r.cpu_accumulated_time / static_cast<double>(r.iterations));
    ConsoleReporter::ReportRuns(runs);
  }
  double mediana(const std::string& nombre) {
    auto v = cpu[nombre];
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
};

}  // namespace

// The warning writer's ratios come from CPU time: wall time of a syscall on a
// loaded machine mostly measures the other processes.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Registro r;
  benchmark::RunSpecifiedBenchmarks(&r);
  const double escribir = r.mediana("BM_escribir_devnull"), write = r.mediana("BM_write_devnull"),
               suelo = r.mediana("BM_write_devnull_sin_sigpipe");
  if (escribir > 0 && write > 0)
    std::printf("warning writer vs bare write to /dev/null: ratio %.2f (goal <= 1.3)\n", escribir / write);
  if (escribir > 0 && suelo > 0)
    std::printf("warning writer vs the same write with SIGPIPE blocked around it: ratio %.2f (goal <= 1.3)\n",
                escribir / suelo);
  const double copia = r.mediana("BM_memcpy_4mb");
  for (const char* n : {"BM_pase_1280x800", "BM_pase_1280x800_texel_a_texel"})
    if (const double t = r.mediana(n); t > 0 && copia > 0)
      std::printf("%s / memcpy: %.2f x (goal <= 3 x)\n", n, t / copia);
  benchmark::Shutdown();
}
