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

#include "tessuri_layout/motor/estilo.hpp"
#include "tessuri_ui/eventloop/falsa.hpp"
#include "tessuri_ui/eventloop/render_cache.hpp"
#include "tessuri_ui/runtime.hpp"

namespace {

using Reloj = std::chrono::steady_clock;
using namespace tessuri_ui;
namespace motor = tessuri_layout::motor;

struct Cambio {};

struct Banco {
  using Model = int;
  using Msg = Cambio;
  using V = tessuri_compositor::View<Msg>;
  static Model init(Handle<Msg>&) { return 0; }
  static Model update(Model m, Msg, Handle<Msg>&) { return m + 1; }
  static V view(const Model& m);
};

Banco::V caja(float x, float y, float w, float h) {
  motor::Estilo e;
  e.position = motor::Position::Absolute;
  e.inset.left = motor::length(x);
  e.inset.top = motor::length(y);
  e.size = {motor::length(w), motor::length(h)};
  return Banco::V{}.style(e);
}

const tessuri_raster::Color FONDO{0.12f, 0.13f, 0.15f, 1};
const tessuri_raster::Color BORDE{0.35f, 0.38f, 0.42f, 1};
const tessuri_raster::Color TEXTO{0.9f, 0.9f, 0.9f, 1};

Banco::V Banco::view(const Model& m) {
  std::vector<V> hijos;
  // 20 rows of 9 cells, each a bordered box with its text: 360 nodes.
  for (int f = 0; f < 20; ++f)
    for (int c = 0; c < 9; ++c) {
      std::string t = (f == 0 && c == 0) ? "cuenta " + std::to_string(m) : "celda " + std::to_string(f * 9 + c);
      std::vector<V> dentro;
      dentro.push_back(caja(0, 0, 100, 36).text(std::move(t), 14, TEXTO));
      hijos.push_back(caja(10 + c * 110.f, 10 + f * 39.f, 100, 36).fill(FONDO).border(BORDE, 1).children(std::move(dentro)));
    }
  // The side panel: 40 rows of text that never change, one boundary.
  std::vector<V> panel;
  for (int i = 0; i < 40; ++i) panel.push_back(caja(8, 8 + i * 19.f, 240, 18).text("fila " + std::to_string(i), 12, TEXTO));
  hijos.push_back(caja(1010, 0, 270, 800).fill(FONDO).border(BORDE, 1).repaint_boundary(7).children(std::move(panel)));
  motor::Estilo e;
  e.size = {motor::percent(1), motor::percent(1)};
  return V{}.style(e).children(std::move(hijos));
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class F>
double ms_de(F&& f) {
  auto t0 = Reloj::now();
  f();
  return std::chrono::duration<double, std::milli>(Reloj::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int cuadros = argc > 1 ? std::atoi(argv[1]) : 30;
  const int rondas = argc > 2 ? std::atoi(argv[2]) : 3;

  eventloop::FuenteGuionada fuente;
  auto cola = std::make_shared<eventloop::Cola<UserEvent<Cambio>>>([&] { fuente.despertar(); });
  Runtime<Banco> rt(Handle<Cambio>::proxy(cola));
  rt.resumed(fuente);
  RuntimeState<Banco>& st = *rt.state;
  eventloop::redraw::handle_redraw(st, rt.handle, fuente);  // the first full frame
  size_t nodos = st.render_cache ? st.render_cache->mounted.nodes.size() : 0;
  std::printf("pantalla %ux%u, %zu nodos\n", st.surface->width(), st.surface->height(), nodos);

  double mejor_piso = 1e9, mejor_quieto = 1e9, mejor_lleno = 1e9;
  for (int r = 0; r < rondas; ++r) {
    std::vector<double> piso, quieto, lleno;
    for (int i = 0; i < cuadros; ++i) {
      piso.push_back(ms_de([&] {
        auto frame = st.surface->acquire();
        if (!frame) return;
        (void)st.renderer->render(*st.gpu, *st.scene, *frame, {0, 0, 0, 1});
        st.surface->present(std::move(*frame), *st.gpu);
      }));
      const uint64_t antes = eventloop::redraw::RETENIDOS.load();
      quieto.push_back(ms_de([&] { eventloop::redraw::handle_redraw(st, rt.handle, fuente); }));
      if (eventloop::redraw::RETENIDOS.load() != antes + 1) std::printf("¡el redibujo quieto no fue rápido!\n");
      rt.dispatch_model(fuente, Cambio{});
      lleno.push_back(ms_de([&] { eventloop::redraw::handle_redraw(st, rt.handle, fuente); }));
      fuente.tomar_redibujos();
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
  rt.suspended(fuente);
  cola->cerrar();
  return 0;
}
