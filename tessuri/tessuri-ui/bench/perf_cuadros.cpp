// What the frame report costs: a full primary-window frame of the 400-node
// screen (a redraw after a message that changes one text) over the software
// device and a scripted surface, with TESSURI_PERF=60 against the report
// off, in one run. The switch is read once per process, so each mode runs in
// a forked child of its own, both on one CPU, and the two take turns frame
// by frame; the report's lines go to /dev/null.
//
//   tessuri_ui_bench_perf_cuadros [cuadros] [rondas]
//
// Prints each round's median milliseconds of each mode and the median of the
// frame pairs' ratios (wall clock, and the process's CPU time, which leaves
// out time spent descheduled on a busy machine), then the median of the
// rounds (goal ≤ 1.03×), and the report's own work per frame measured
// alone, against the best frame with it off.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "banco_400.hpp"
#include "estado_ventana.hpp"
#include "eventloop/falsa.hpp"
#include "eventloop/redraw/render_cache.hpp"
#include "tessuri_ui/run.hpp"
// After the runtime, which it builds on.
#include "eventloop/redraw/medicion.hpp"

namespace {

using Reloj = std::chrono::steady_clock;
using namespace tessuri_ui;

using Banco = bancos::Banco400;
using bancos::Cambio;
using bancos::mediana;

struct Tiempo {
  double pared_ms = 0;
  double cpu_ms = 0;  // of the whole process, so that descheduled time is left out
};

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The report's own work alone, in microseconds per frame: every mark of one
// full frame and the sample's submission, the line written every 60 frames
// included (what TESSURI_PERF=60 adds to a frame, without the frame).
double marcas_us() {
  const tessuri_compositor::AnyView vista = Banco::view(0).into_any();
  constexpr int VECES = 6000;
  const auto t0 = Reloj::now();
  for (int i = 0; i < VECES; ++i) {
    eventloop::redraw::MedicionCuadro med;
    med.inicio();
    med.tras_acquire();
    med.censo(vista);
    med.fin_mount(true, true, true);
    med.fin_layout();
    med.fin_paint();
    med.fin_raster();
    med.antes_submit();
    med.tras_submit();
    med.tras_present();
    med.enviar(402, 0, 0);
  }
  return std::chrono::duration<double, std::micro>(Reloj::now() - t0).count() / VECES;
}

// One mode's frames, in a child: a frame for every "c" read from `orden`,
// its times written back on `tiempo`; "m" measures marcas_us(), "q" ends.
[[noreturn]] void servir(const char* valor, int orden, int tiempo) {
  if (valor != nullptr) setenv("TESSURI_PERF", valor, 1);
  else unsetenv("TESSURI_PERF");
  const int nulo = open("/dev/null", O_WRONLY);
  dup2(nulo, 2);
  bancos::EnMarcha m;
  auto& bucle = m.bucle;
  auto& rt = m.rt;
  RuntimeState<Banco>& st = m.st();
  char c = 0;
  while (read(orden, &c, 1) == 1 && c != 'q') {
    if (c == 'm') {
      const Tiempo t{marcas_us(), 0};
      if (write(tiempo, &t, sizeof t) != sizeof t) break;
      continue;
    }
    rt.dispatch_model(bucle, Cambio{});
    const auto t0 = Reloj::now();
    const double c0 = cpu_ms();
    eventloop::redraw::handle_redraw(st, rt.handle, bucle);
    const Tiempo t{std::chrono::duration<double, std::milli>(Reloj::now() - t0).count(), cpu_ms() - c0};
    bucle.tomar_redibujos();
    if (write(tiempo, &t, sizeof t) != sizeof t) break;
  }
  _exit(0);
}

struct Hijo {
  pid_t pid = -1;
  int orden = -1, tiempo = -1;
};

Hijo lanzar(const char* valor) {
  int o[2], t[2];
  if (pipe(o) != 0 || pipe(t) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    close(o[1]);
    close(t[0]);
    servir(valor, o[0], t[1]);
  }
  close(o[0]);
  close(t[1]);
  return {pid, o[1], t[0]};
}

std::optional<Tiempo> cuadro(const Hijo& h) {
  Tiempo t;
  if (write(h.orden, "c", 1) != 1 || read(h.tiempo, &t, sizeof t) != sizeof t) return std::nullopt;
  return t;
}

// The other child holds copies of this one's pipes: the end is said, not
// left to the pipe's closing.
void terminar(Hijo& h) {
  if (write(h.orden, "q", 1) != 1) kill(h.pid, SIGKILL);
  close(h.orden);
  close(h.tiempo);
  int estado = 0;
  waitpid(h.pid, &estado, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const int cuadros = argc > 1 ? std::atoi(argv[1]) : 120;
  const int rondas = argc > 2 ? std::atoi(argv[2]) : 5;
  // Both children on one CPU, so that neither gets the quieter core.
  cpu_set_t uno;
  CPU_ZERO(&uno);
  CPU_SET(sched_getcpu(), &uno);
  sched_setaffinity(0, sizeof uno, &uno);
  Hijo off = lanzar(nullptr), on = lanzar("60");
  for (int i = 0; i < 10; ++i)  // warm-up
    if (!cuadro(off) || !cuadro(on)) return 1;
  std::vector<double> razones_pared, razones_cpu;
  double mejor_off = 1e9;
  for (int r = 0; r < rondas; ++r) {
    std::vector<double> pared_off, pared_on, pares, pares_cpu;
    for (int i = 0; i < cuadros; ++i) {
      // Frame by frame in turns, the first of each pair alternating, so
      // both modes meet the same load on the machine.
      std::optional<Tiempo> a, b;
      if (i % 2 == 0) a = cuadro(off), b = cuadro(on);
      else b = cuadro(on), a = cuadro(off);
      if (!a || !b) {
        std::fprintf(stderr, "un hijo falló\n");
        return 1;
      }
      mejor_off = std::min(mejor_off, a->pared_ms);
      pared_off.push_back(a->pared_ms);
      pared_on.push_back(b->pared_ms);
      pares.push_back(b->pared_ms / a->pared_ms);
      pares_cpu.push_back(b->cpu_ms / a->cpu_ms);
    }
    const double rp = mediana(pares), rc = mediana(pares_cpu);
    razones_pared.push_back(rp);
    razones_cpu.push_back(rc);
    std::printf("ronda %d: apagado %.3f ms · TESSURI_PERF=60 %.3f ms · por par de cuadros %.4f× (cpu %.4f×)\n", r + 1,
                mediana(pared_off), mediana(pared_on), rp, rc);
  }
  Tiempo marcas;
  const bool medido = write(on.orden, "m", 1) == 1 && read(on.tiempo, &marcas, sizeof marcas) == sizeof marcas;
  terminar(off);
  terminar(on);
  std::printf("mediana de las rondas: %.4f× de pared, %.4f× de cpu (meta ≤ 1.03×)\n", mediana(razones_pared),
              mediana(razones_cpu));
  if (medido)
    std::printf("el informe solo: %.2f µs por cuadro, %.3f%% del mejor cuadro apagado (%.3f ms)\n", marcas.pared_ms,
                marcas.pared_ms / 10 / mejor_off, mejor_off);
  return 0;
}
