// A secondary window's frame against the primary window's full frame of the
// same view: the 400-node screen in both, each window 1280×800, over the
// software device and scripted surfaces. After each message the primary
// redraws through its full pipeline (retained mount, repaint cache, the
// side panel's boundary) and the secondary draws its reduced frame (a fresh
// mount and layout, everything painted).
//
//   tessuri_ui_bench_secundaria [cuadros] [rondas]
//
// Prints each round's median milliseconds and the ratio secondary/primary,
// then the same for the best round of each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
  rt.handle.abrir_ventana(1, "secundaria", 1280, 800);
  rt.user_events(bucle);
  if (secundarias_de(rt).size() != 1) {
    std::fprintf(stderr, "la ventana secundaria no se abrió\n");
    return 1;
  }
  eventloop::redraw::handle_redraw(st, rt.handle, bucle);  // the first full frames
  rt.render_secondary(bucle, 0);
  const auto& sec = secundarias_de(rt)[0];
  std::printf("primaria %ux%u, %zu nodos · secundaria %ux%u, %zu nodos\n", estado.surface->width(),
              estado.surface->height(), estado.render_cache ? estado.render_cache->mounted.nodes.size() : 0,
              sec.surface->width(), sec.surface->height(),
              sec.render_cache ? sec.render_cache->mounted.nodes.size() : 0);

  double mejor_p = 1e9, mejor_s = 1e9;
  for (int r = 0; r < rondas; ++r) {
    std::vector<double> primaria, secundaria;
    for (int i = 0; i < cuadros; ++i) {
      rt.dispatch_model(bucle, Cambio{});
      primaria.push_back(ms_de([&] { eventloop::redraw::handle_redraw(st, rt.handle, bucle); }));
      secundaria.push_back(ms_de([&] { rt.render_secondary(bucle, 0); }));
      bucle.tomar_redibujos();
    }
    const double p = mediana(primaria), s = mediana(secundaria);
    std::printf("ronda %d: primaria completa %.2f ms · secundaria %.2f ms (%.3f×)\n", r + 1, p, s, s / p);
    mejor_p = std::min(mejor_p, p);
    mejor_s = std::min(mejor_s, s);
  }
  std::printf("mejor: primaria completa %.2f ms · secundaria %.2f ms (%.3f×)\n", mejor_p, mejor_s, mejor_s / mejor_p);
  return 0;
}
