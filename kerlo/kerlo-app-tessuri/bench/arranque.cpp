// Start-up of the program against the verdict it computes, in one run: on
// the engine benchmark's generated workspace (50 crates, a core of 40
// files), process start to "primer-present" beside the verdict's own `ms`
// for the same revision, each the median of 3. Needs a display.
//
//   kerlo_app_tessuri_bench_arranque [--vueltas N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "apoyo/programa.hpp"
#include "generador.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"
#include "tessuri_ui/eventloop/timing.hpp"

namespace fs = std::filesystem;

namespace {

// The judged change: field b of N0..N3 removed, n0_0 widened.
void cambiar(const fs::path& raiz) {
  for (int j = 0; j < 4; ++j) {
    const fs::path p = raiz / "crates/nucleo/src" / fmt::format("n{}.rs", j);
    std::string s = banco::leer(p);
    const std::string campo = "    pub b: u32,\n";
    s.erase(s.find(campo), campo.size());
    banco::escribir(p, s);
  }
  const fs::path p = raiz / "crates/nucleo/src/n0.rs";
  std::string s = banco::leer(p);
  const std::string firma = "pub fn n0_0(x: u32) -> u32 {";
  s.replace(s.find(firma), firma.size(), "pub fn n0_0(x: u64) -> u32 {\n    let x = x as u32;");
  banco::escribir(p, s);
}

uint64_t mediana(std::vector<uint64_t> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int vueltas = 3;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--vueltas") vueltas = std::max(1, std::atoi(argv[i + 1]));
  if (std::getenv("DISPLAY") == nullptr) {
    fmt::print(stderr, "arranque: hace falta DISPLAY\n");
    return 1;
  }
  std::string plantilla = (fs::temp_directory_path() / "kerlo-banco-XXXXXX").string();
  if (!::mkdtemp(plantilla.data())) return 1;
  const fs::path base = plantilla, raiz = base / "ws";
  banco::entorno_hermetico(base);
  fs::create_directories(raiz);
  banco::git_o_morir(raiz, {"init", "-q", "-b", "main"});
  banco::generar(raiz);
  banco::git_o_morir(raiz, {"add", "-A"});
  banco::git_o_morir(raiz, {"commit", "-q", "-m", "base"});
  cambiar(raiz);
  banco::git_o_morir(raiz, {"commit", "-q", "-a", "-m", "quita b y ensancha n0_0"});

  kerlo_f0::extraer::git::GitCliente git{raiz.string()};
  std::vector<uint64_t> veredictos, arranques;
  size_t nodos = 0;
  for (int v = 0; v < vueltas; ++v) {
    auto r = kerlo_f0::extraer::veredicto::veredicto_de_tanda(git, "HEAD");
    if (!r) {
      fmt::print(stderr, "veredicto: {}\n", r.error());
      return 1;
    }
    veredictos.push_back(r->first.ms);
    nodos = r->second.nodos;
  }
  for (int v = 0; v < vueltas; ++v) {
    const uint64_t t0 = tessuri_ui::eventloop::epoch_ms();
    pruebas::Programa p = pruebas::Programa::lanzar(raiz, {}, base / "home");
    if (!p.esperar_linea("primer-present", std::chrono::minutes(5))) {
      fmt::print(stderr, "sin primer-present:\n{}\n", p.errores());
      return 1;
    }
    const std::string e = p.errores();
    const std::string marca = "primer-present epoch_ms=";
    const uint64_t t1 = std::stoull(e.substr(e.find(marca) + marca.size()));
    arranques.push_back(t1 - t0);
    // Where the time went: the runtime's milestones and the watchdog's
    // note on init.
    if (v == vueltas - 1) fmt::print("{}", e);
    p.cerrar();
    p.esperar_salida();
  }
  const uint64_t mv = mediana(veredictos), ma = mediana(arranques);
  fmt::print("workspace generado: {} símbolos en el grafo\n", nodos);
  fmt::print("veredicto ms (mediana de {}): {}\n", vueltas, mv);
  fmt::print("arranque hasta primer-present ms (mediana de {}): {}\n", vueltas, ma);
  fmt::print("razón: {:.3f} (objetivo ≤ 1.2)\n", mv ? double(ma) / double(mv) : 0.0);
  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}
