// 100,000 UserEvent::Mensaje posted from a second thread to a trivial
// update, through run's loop (watchdog on, default thresholds), against a
// bare loop that pushes and polls the same SDL events through the same
// payload queue and applies the same update, in the same process.
//
//   DISPLAY=:71 tessuri_ui_bench_mensajes [mensajes] [rondas]
//
// Prints the nanoseconds per message of each round and the best of each,
// and their ratio.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "medidas.hpp"
#include "eventloop/sdl.hpp"
#include "tessuri_ui/run.hpp"

namespace {

using Reloj = std::chrono::steady_clock;
using bancos::mediana;

int N = 100000;
int RONDAS = 5;

struct Paso {
  int valor = 0;
};

Reloj::time_point inicio_envio;

// The trivial update both loops apply.
long actualizar(long m, const Paso& p) { return m + p.valor; }
std::vector<double> ns_runtime;

struct Trivial {
  using Model = long;
  using Msg = Paso;
  static Model init(tessuri_ui::Handle<Msg>& h) {
    std::thread([h] {
      inicio_envio = Reloj::now();
      for (int i = 0; i < N; ++i) h.enviar(Paso{1});
    }).detach();
    return 0;
  }
  static Model update(Model m, Msg msg, tessuri_ui::Handle<Msg>& h) {
    m = actualizar(m, msg);
    if (m % N == 0) {
      const double ns = std::chrono::duration<double, std::nano>(Reloj::now() - inicio_envio).count() / N;
      ns_runtime.push_back(ns);
      if (static_cast<int>(ns_runtime.size()) == RONDAS) {
        h.salir();
      } else {
        std::thread([h] {
          inicio_envio = Reloj::now();
          for (int i = 0; i < N; ++i) h.enviar(Paso{1});
        }).detach();
      }
    }
    return m;
  }
  static tessuri_compositor::View<Msg> view(const Model&) { return {}; }
};

// The same queue and the same SDL wake-up events, no runtime.
double ronda_desnuda(uint32_t tipo) {
  using Evento = tessuri_ui::UserEvent<Paso>;
  auto cola = std::make_shared<tessuri_ui::eventloop::Cola<Evento>>([tipo] {
    SDL_Event e{};
    e.type = tipo;
    SDL_PushEvent(&e);
  });
  auto h = tessuri_ui::Handle<Paso>::proxy(cola);
  const auto t0 = Reloj::now();
  std::thread emisor([h] {
    for (int i = 0; i < N; ++i) h.enviar(Paso{1});
  });
  long m = 0;
  std::vector<Evento> lote;
  while (m < N) {
    SDL_Event e;
    if (!SDL_WaitEvent(&e)) break;
    do {
      if (e.type != tipo) continue;
      cola->tomar(lote);
      for (Evento& ev : lote)
        if (auto* msg = std::get_if<Evento::Mensaje>(&ev.v)) m = actualizar(m, msg->msg);
    } while (SDL_PollEvent(&e));
  }
  const double ns = std::chrono::duration<double, std::nano>(Reloj::now() - t0).count() / N;
  emisor.join();
  return ns;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) N = std::max(1, std::atoi(argv[1]));
  if (argc > 2) RONDAS = std::max(1, std::atoi(argv[2]));

  auto bucle = tessuri_ui::eventloop::SdlEventLoop::crear();
  if (!bucle) {
    std::fprintf(stderr, "sin event loop: %s\n", bucle.error().c_str());
    return 3;
  }
  // The bare loop with a window shown as the runtime's is, so SDL wakes
  // both the same way.
  std::vector<double> ns_desnudo;
  {
    auto ventana = tessuri_hal::SdlWindow::create("bucle desnudo", 1280, 800, true);
    if (!ventana) return 3;
    for (int i = 0; i < RONDAS; ++i) ns_desnudo.push_back(ronda_desnuda((*bucle)->tipo_despertar()));
  }
  if (auto r = tessuri_ui::eventloop::ejecutar<Trivial>(**bucle); !r) return 3;

  for (int i = 0; i < RONDAS; ++i)
    std::printf("ronda %d: runtime %.1f ns/mensaje, bucle desnudo %.1f ns/mensaje\n", i + 1, ns_runtime[i],
                ns_desnudo[i]);
  const double mejor_rt = *std::min_element(ns_runtime.begin(), ns_runtime.end());
  const double mejor_d = *std::min_element(ns_desnudo.begin(), ns_desnudo.end());
  std::printf("mejor: runtime %.1f ns, desnudo %.1f ns, cociente %.2f (meta <= 1.5)\n", mejor_rt, mejor_d,
              mejor_rt / mejor_d);
  std::printf("mediana: runtime %.1f ns, desnudo %.1f ns, cociente %.2f\n", mediana(ns_runtime),
              mediana(ns_desnudo), mediana(ns_runtime) / mediana(ns_desnudo));
  return 0;
}
