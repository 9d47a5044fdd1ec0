// The cost of a primary-window frame on a 1280×800 screen of about 400
// nodes (texts in bordered cells, a side panel under a repaint boundary),
// over the back end's software device and a scripted surface, in one run:
//   floor  acquire, Renderer::render of the kept scene, present
//   idle   a redraw with nothing changed (the fast path)
//   full   a redraw after a message that changes one text
//
//   tessuri_ui_bench_cuadros [cuadros] [rondas]
//
// Prints the median milliseconds of each round, the best round of each and
// the ratios to the floor, and both against a 120 Hz frame (8.3 ms).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "banco_400.hpp"
#include "estado_ventana.hpp"
#include "eventloop/falsa.hpp"
#include "eventloop/redraw/render_cache.hpp"
#include "tessuri_ui/run.hpp"

namespace {

using namespace tessuri_ui;

using Banco = bancos::Banco400;
using bancos::Cambio;
using bancos::mediana;
using bancos::ms_de;

}  // namespace

int main(int argc, char** argv) {
  const int cuadros = argc > 1 ? std::atoi(argv[1]) : 30;
  const int rondas = argc > 2 ? std::atoi(argv[2]) : 3;

  bancos::EnMarcha m;
  auto& bucle = m.bucle;
  auto& rt = m.rt;
  RuntimeState<Banco>& st = m.st();
  EstadoVentana& estado = ventana_de(st);
  eventloop::redraw::handle_redraw(st, rt.handle, bucle);  // the first full frame
  size_t nodos = estado.render_cache ? estado.render_cache->mounted.nodes.size() : 0;
  std::printf("pantalla %ux%u, %zu nodos\n", estado.surface->width(), estado.surface->height(), nodos);

  double mejor_piso = 1e9, mejor_quieto = 1e9, mejor_lleno = 1e9;
  for (int r = 0; r < rondas; ++r) {
    std::vector<double> piso, quieto, lleno;
    for (int i = 0; i < cuadros; ++i) {
      piso.push_back(ms_de([&] {
        auto frame = estado.surface->acquire();
        if (!frame) return;
        (void)estado.renderer->render(*estado.gpu, *estado.scene, *frame, {0, 0, 0, 1});
        estado.surface->present(std::move(*frame), *estado.gpu);
      }));
      const uint64_t antes = eventloop::redraw::RETENIDOS.load();
      quieto.push_back(ms_de([&] { eventloop::redraw::handle_redraw(st, rt.handle, bucle); }));
      if (eventloop::redraw::RETENIDOS.load() != antes + 1) std::printf("¡el redibujo quieto no fue rápido!\n");
      rt.dispatch_model(bucle, Cambio{});
      lleno.push_back(ms_de([&] { eventloop::redraw::handle_redraw(st, rt.handle, bucle); }));
      bucle.tomar_redibujos();
    }
    const double p = mediana(piso), q = mediana(quieto), l = mediana(lleno);
    std::printf("ronda %d: piso %.2f ms · quieto %.2f ms (%.3f×) · completo %.2f ms (%.3f×)\n", r + 1, p, q, q / p, l,
                l / p);
    mejor_piso = std::min(mejor_piso, p);
    mejor_quieto = std::min(mejor_quieto, q);
    mejor_lleno = std::min(mejor_lleno, l);
  }
  std::printf("mejor: piso %.2f ms · quieto %.2f ms (%.3f×, %.0f%% de 8.3 ms) · completo %.2f ms (%.3f×, %.0f%% de 8.3 ms)\n",
              mejor_piso, mejor_quieto, mejor_quieto / mejor_piso, mejor_quieto / 8.3 * 100, mejor_lleno,
              mejor_lleno / mejor_piso, mejor_lleno / 8.3 * 100);
  return 0;
}
