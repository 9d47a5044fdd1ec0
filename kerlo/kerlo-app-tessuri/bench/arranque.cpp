// Start-up of the program against the verdict it computes, in one run, on
// the engine verdict benchmark's workspaces (generated, and Debian's crate
// sources): process start to "primer-present" beside the verdict's own `ms`
// for the same revision, each the median of the rounds. The verdict is
// timed twice: in this process (warm after the first round) and in a fresh
// one (the engine's verdict tool), which is what the program's start pays;
// of the fresh one both its own `ms` (the analysis, as the verdict reports
// it) and its wall time from the spawn to its exit, which like the
// program's start counts the process's start and finding the repository.
// "2450" is a generated workspace of the frame benchmark's large graph's
// shape (espacio_2450.hpp), not among the default ones.
// With --base, an older build of the program is started too in every round,
// beside this one (each going first in every other round), so that both
// meet the same load. A copy of a build loads its window module from its own
// folder: copy libkerlo_ventana.so beside the copied kerlo. "exec" is the
// spawn to the runtime's first milestone, so it holds the module's loading,
// which the analysis no longer waits for.
// Needs a display.
//
//   kerlo_app_tessuri_bench_arranque [generado|debian|2450|ambos] [--vueltas N] [--base PROGRAMA]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "apoyo/programa.hpp"
#include "espacio_2450.hpp"
#include "espacios.hpp"
#include "eventloop/timing.hpp"
#include "kerlo_f0/extraer/git.hpp"
#include "kerlo_f0/extraer/veredicto.hpp"
#include "kerlo_f0/proceso.hpp"
#include "medidas.hpp"

namespace fs = std::filesystem;

namespace {

using bancos::mediana;

// The instant of a runtime milestone in the program's standard error.
uint64_t hito(const std::string& errores, const std::string& etiqueta) {
  const std::string marca = "] " + etiqueta + " epoch_ms=";
  const size_t i = errores.find(marca);
  if (i == std::string::npos) return 0;
  return std::stoull(errores.substr(i + marca.size()));
}

// init's time in the watchdog's note ("init tardó N ms"), written only when
// it reached the watchdog's threshold.
std::optional<uint64_t> ms_de_init(const std::string& errores) {
  const std::string marca = "init tardó ";
  const size_t i = errores.find(marca);
  if (i == std::string::npos) return std::nullopt;
  return std::stoull(errores.substr(i + marca.size()));
}

struct Cifras {
  std::string modo;
  size_t nodos = 0;
  size_t semillas = 0;
  size_t cono = 0;
  uint64_t veredicto = 0;
  uint64_t veredicto_nuevo = 0;
  uint64_t veredicto_nuevo_pared = 0;
  uint64_t arranque = 0;
  uint64_t arranque_base = 0;  // with --base
};

struct VeredictoNuevo {
  uint64_t ms = 0;     // as the verdict reports it
  uint64_t pared = 0;  // spawn to exit
};

// The verdict of HEAD in a process of its own: the engine's verdict tool,
// built beside the program.
std::optional<VeredictoNuevo> veredicto_en_proceso_nuevo(const fs::path& raiz) {
  const fs::path herramienta = pruebas::raiz_build() / "kerlo/kerlo-f0/kerlo_f0_bench_veredicto";
  kerlo_f0::proceso::Opciones o;
  o.directorio = raiz;
  o.limite = std::chrono::minutes(5);
  const uint64_t t0 = tessuri_ui::eventloop::epoch_ms();
  auto r = kerlo_f0::proceso::ejecutar({herramienta.string(), "--json", "HEAD"}, o);
  const uint64_t t1 = tessuri_ui::eventloop::epoch_ms();
  if (!r || !r->estado.exito()) {
    fmt::print(stderr, "{}: {}\n", herramienta.string(), r ? std::string(r->errores.begin(), r->errores.end()) : r.error());
    return std::nullopt;
  }
  const auto j = nlohmann::json::parse(r->salida.begin(), r->salida.end(), nullptr, false);
  if (j.is_discarded() || !j.contains("ms")) return std::nullopt;
  return VeredictoNuevo{j["ms"].get<uint64_t>(), t1 - t0};
}

struct Arranque {
  uint64_t ms = 0;      // spawn to "primer-present"
  std::string errores;  // the program's standard error
};

// The program (this build's, or `programa`) on the workspace, up to its
// first present; then closed.
std::optional<Arranque> arrancar(const banco::Espacio& espacio, std::optional<fs::path> programa) {
  const uint64_t t0 = tessuri_ui::eventloop::epoch_ms();
  pruebas::Programa p = pruebas::Programa::lanzar(espacio.raiz, {}, espacio.base / "home", {}, programa);
  if (!p.esperar_linea("primer-present", std::chrono::minutes(5))) {
    fmt::print(stderr, "sin primer-present:\n{}\n", p.errores());
    return std::nullopt;
  }
  Arranque a{0, p.errores()};
  a.ms = hito(a.errores, "primer-present") - t0;
  p.cerrar();
  p.esperar_salida();
  // Where the time went, as offsets from the spawn. The watchdog's note
  // gives init's share (the wait for the analysis) when it took 100 ms or
  // more; the rest up to the present is the first frame.
  const uint64_t entrada = hito(a.errores, "run:entrada");
  const uint64_t renderer = hito(a.errores, "resumed:renderer-listo");
  const uint64_t primero = hito(a.errores, "primer-present");
  const uint64_t sdl = hito(a.errores, "resumed:entrada");
  const uint64_t hal = hito(a.errores, "resumed:antes-de-Hal");
  fmt::print("exec {} · sdl {} · ventana {} · renderer {} · ", entrada - t0, sdl - entrada, hal - sdl, renderer - hal);
  if (const std::optional<uint64_t> init = ms_de_init(a.errores); init && *init <= primero - renderer)
    fmt::print("init {} · primer cuadro {}", *init, primero - renderer - *init);
  else
    fmt::print("init y primer cuadro {}", primero - renderer);
  return a;
}

// The verdict in this process and the program's start-up, one after the
// other in every round, so both see the same warm caches.
std::optional<Cifras> medir(const std::string& modo, int vueltas, std::optional<fs::path> base) {
  const banco::Espacio espacio = modo == "2450" ? banco::crear_espacio_2450() : banco::crear_espacio(modo);
  kerlo_f0::extraer::git::GitCliente git{espacio.raiz.string()};
  Cifras c{modo};
  std::vector<uint64_t> veredictos, nuevos, nuevos_pared, arranques, arranques_base;
  std::string ultimos;
  for (int v = 0; v < vueltas; ++v) {
    auto r = kerlo_f0::extraer::veredicto::veredicto_de_tanda(git, "HEAD");
    if (!r) {
      fmt::print(stderr, "veredicto: {}\n", r.error());
      return std::nullopt;
    }
    veredictos.push_back(r->first.ms);
    c.nodos = r->second.nodos;
    c.semillas = r->second.por_semilla.size();
    c.cono = 0;
    for (const auto& s : r->second.por_semilla) c.cono += s.cono.size();

    const auto nuevo = veredicto_en_proceso_nuevo(espacio.raiz);
    if (!nuevo) return std::nullopt;
    nuevos.push_back(nuevo->ms);
    nuevos_pared.push_back(nuevo->pared);

    fmt::print("vuelta {}: veredicto {} ms (proceso nuevo {}, {} de pared)", v + 1, veredictos.back(), nuevos.back(),
               nuevos_pared.back());
    // A start right after another program's window closed is slower: with
    // --base the two take turns at going first.
    const bool base_primero = base && v % 2 == 1;
    for (int k = 0; k < (base ? 2 : 1); ++k) {
      const bool es_base = (k == 0) == base_primero;
      fmt::print(" · {} (", es_base ? "base" : "arranque");
      const auto a = arrancar(espacio, es_base ? base : std::nullopt);
      if (!a) return std::nullopt;
      (es_base ? arranques_base : arranques).push_back(a->ms);
      fmt::print(") {} ms", a->ms);
      if (!es_base) ultimos = a->errores;
    }
    fmt::print("\n");
  }
  // Where the time went: the runtime's milestones and the watchdog's note
  // on init, of the last round.
  fmt::print("{}", ultimos);
  banco::borrar_espacio(espacio);
  c.veredicto = mediana(veredictos);
  c.veredicto_nuevo = mediana(nuevos);
  c.veredicto_nuevo_pared = mediana(nuevos_pared);
  c.arranque = mediana(arranques);
  if (base) c.arranque_base = mediana(arranques_base);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  int vueltas = 3;
  std::optional<fs::path> base;
  std::vector<std::string> modos = {"generado", "debian"};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--vueltas" && i + 1 < argc)
      vueltas = std::max(1, std::atoi(argv[++i]));
    else if (a == "--base" && i + 1 < argc)
      base = fs::absolute(argv[++i]);
    else if (a == "generado" || a == "debian" || a == "2450")
      modos = {a};
    else if (a != "ambos") {
      fmt::print(stderr, "uso: {} [generado|debian|2450|ambos] [--vueltas N] [--base PROGRAMA]\n", argv[0]);
      return 2;
    }
  }
  if (std::getenv("DISPLAY") == nullptr) {
    fmt::print(stderr, "arranque: hace falta DISPLAY\n");
    return 1;
  }
  std::vector<Cifras> cifras;
  for (const auto& m : modos) {
    auto c = medir(m, vueltas, base);
    if (!c) return 1;
    cifras.push_back(*c);
  }
  for (const Cifras& c : cifras)
    fmt::print(
        "workspace {}: {} símbolos en el grafo, {} semillas, {} miembros de cono · medianas de {} · veredicto {} ms "
        "(proceso nuevo {} ms, {} ms de pared) · arranque hasta primer-present {} ms · razón {:.3f} (contra el "
        "proceso nuevo {:.3f}, contra su pared {:.3f}; objetivo ≤ 1.2)\n",
        c.modo, c.nodos, c.semillas, c.cono, vueltas, c.veredicto, c.veredicto_nuevo, c.veredicto_nuevo_pared,
        c.arranque, c.veredicto ? double(c.arranque) / double(c.veredicto) : 0.0,
        c.veredicto_nuevo ? double(c.arranque) / double(c.veredicto_nuevo) : 0.0,
        c.veredicto_nuevo_pared ? double(c.arranque) / double(c.veredicto_nuevo_pared) : 0.0);
  if (base)
    for (const Cifras& c : cifras)
      fmt::print("workspace {}: base {} · arranque hasta primer-present {} ms · razón contra la pared del proceso "
                 "nuevo {:.3f}, contra este arranque {:.3f}\n",
                 c.modo, base->string(), c.arranque_base,
                 c.veredicto_nuevo_pared ? double(c.arranque_base) / double(c.veredicto_nuevo_pared) : 0.0,
                 c.arranque ? double(c.arranque_base) / double(c.arranque) : 0.0);
  return 0;
}
