// The viewer's frames on a 200-node graph in a real window (1280×800, the X
// server of DISPLAY), in one run. The graph comes from a synthetic verdict:
// 8 seeds, 60 direct dependents, 132 further ones, 40 findings, fitted as
// init fits it. Per round, each frame kind in turn:
//   idle   a redraw with nothing changed (the render-cache fast path)
//   full   a redraw after a selection change
//   pan    a redraw after a canvas drag step
//   zoom   a redraw after a wheel notch (up and down in turn)
//
//   kerlo_app_tessuri_bench_cuadros [cuadros] [rondas]
//
// Prints the median and p95 milliseconds of every kind over all rounds,
// full against the 8.3 ms of a 120 Hz frame and pan and zoom against idle
// (goals: full p95 ≤ 8.3 ms, pan and zoom ≤ 1.5 × idle).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

// The runtime first: its frame and input steps are defined after it.
#include "tessuri_ui/detail/runtime.hpp"
#include "kerlo_app_tessuri/pantalla.hpp"
#include "kerlo_app_tessuri/visor.hpp"
#include "kerlo_f0/extraer/cono.hpp"
#include "medidas.hpp"
#include "eventloop/sdl.hpp"

namespace {

using bancos::ms_de;
using namespace kerlo_app_tessuri;
using kerlo_f0::grafo::ClaveSimbolo;

constexpr int SEMILLAS = 8, DIRECTOS = 60, MAS_LEJOS = 132, HALLAZGOS = 40;

ClaveSimbolo clave(const char* tipo, int i) {
  return {fmt::format("crates/c{:02}/src/m{}.rs", i % 17, i % 5), fmt::format("{}_{}", tipo, i)};
}

// Seed k reaches the direct dependents and the further ones of index ≡ k
// (mod 8), and the further ones of the next seed too, so most further
// nodes sit in two cones.
Analisis veredicto_sintetico() {
  Analisis a;
  kerlo_f0::Veredicto& v = a.first;
  v.evento_tanda.sha = "0123456789abcdef0123456789abcdef01234567";
  v.evento_tanda.autor = "Banco <banco@example.com>";
  v.evento_tanda.mensaje = "quita y reforma el núcleo\n";
  v.ms = 900;
  auto& conos = a.second;
  for (int k = 0; k < SEMILLAS; ++k) {
    kerlo_f0::extraer::veredicto::ConoPorSemilla s;
    s.semilla = clave("semilla", k);
    for (int i = k; i < DIRECTOS; i += SEMILLAS) s.directos.push_back(clave("directo", i));
    s.cono = s.directos;
    for (int i = 0; i < MAS_LEJOS; ++i)
      if (i % SEMILLAS == k || i % SEMILLAS == (k + 1) % SEMILLAS) s.cono.push_back(clave("lejano", i));
    std::sort(s.directos.begin(), s.directos.end());
    std::sort(s.cono.begin(), s.cono.end());
    conos.por_semilla.push_back(std::move(s));
  }
  conos.archivos.resize(85, "crates/c00/src/m0.rs");
  conos.nodos = 4000;
  conos.aristas = 9000;
  // Findings on seeds and direct dependents, every detector and both tones.
  for (int i = 0; i < HALLAZGOS; ++i) {
    const ClaveSimbolo c = i < SEMILLAS ? clave("semilla", i) : clave("directo", i - SEMILLAS);
    kerlo_f0::Hallazgo h;
    h.detector = static_cast<kerlo_f0::Detector>(i % 5);
    h.tono = i % 3 == 0 ? kerlo_f0::Tono::Aviso : kerlo_f0::Tono::Info;
    h.unidad = c.archivo + "::" + c.simbolo;
    v.hallazgos.push_back(std::move(h));
  }
  return a;
}

// The viewer with the synthetic verdict in place of the analysis.
struct Banco {
  using Model = kerlo_app_tessuri::Model;
  using Msg = kerlo_app_tessuri::Msg;
  static std::string titulo() { return std::string(TITULO); }
  static Model init(tessuri_ui::Handle<Msg>& h) {
    return modelo_de_analisis(veredicto_sintetico(), h.tamano_superficie());
  }
  static Model update(Model m, Msg msg, tessuri_ui::Handle<Msg>& h) {
    return actualizar(std::move(m), std::move(msg), h.tamano_superficie());
  }
  static tessuri_compositor::View<Msg> view(const Model& m) { return pantalla(m); }
};

double percentil(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
  const int cuadros = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  const int rondas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  if (std::getenv("DISPLAY") == nullptr) {
    fmt::print(stderr, "cuadros: hace falta DISPLAY\n");
    return 1;
  }
  auto bucle = tessuri_ui::eventloop::SdlEventLoop::crear();
  if (!bucle) {
    fmt::print(stderr, "cuadros: {}\n", bucle.error());
    return 1;
  }
  tessuri_ui::eventloop::Fuente& fuente = **bucle;
  using Evento = tessuri_ui::UserEvent<Msg>;
  auto cola = std::make_shared<tessuri_ui::eventloop::Cola<Evento>>([&] { fuente.despertar(); });
  {
    tessuri_ui::Runtime<Banco> rt(tessuri_ui::Handle<Msg>::proxy(cola));
    rt.resumed(fuente);
    tessuri_ui::RuntimeState<Banco>& st = *rt.state;
    // The window's own events (map, expose, focus) are read and dropped:
    // only the frames are measured.
    auto vaciar = [&] {
      while (fuente.sacar()) {
      }
    };
    auto redibujar = [&] { tessuri_ui::eventloop::redraw::handle_redraw(st, rt.handle, fuente); };
    vaciar();
    // The first full frame also loads the fonts and shapes every text.
    const double primero = ms_de(redibujar);
    vaciar();
    const size_t nodos = st.model ? st.model->grafo.nodos.size() : 0;
    const size_t aristas = st.model ? st.model->grafo.aristas.size() : 0;
    fmt::print(
        "pantalla {}x{} · grafo {} nodos, {} aristas, {} hallazgos · {} nodos montados · zoom {:.3f} · primer cuadro "
        "{:.1f} ms\n",
        st.surface->width(), st.surface->height(), nodos, aristas, st.model ? st.model->grafo.hallazgos.size() : 0,
        st.render_cache ? st.render_cache->mounted.nodes.size() : 0, st.model ? st.model->vista.zoom : 0.f, primero);

    std::vector<double> quieto, lleno, pan, zoom;
    for (int r = 0; r < rondas; ++r)
      for (int i = 0; i < cuadros; ++i) {
        const uint64_t antes = tessuri_ui::eventloop::redraw::RETENIDOS.load();
        quieto.push_back(ms_de(redibujar));
        if (tessuri_ui::eventloop::redraw::RETENIDOS.load() != antes + 1)
          fmt::print("¡el redibujo quieto no fue rápido!\n");
        rt.dispatch_model(fuente, Msg{Msg::Seleccionar{uint32_t(i % 200)}});
        lleno.push_back(ms_de(redibujar));
        const float d = i % 2 ? -3.0f : 3.0f;
        rt.dispatch_model(fuente, Msg{Msg::Pan{d, d}});
        pan.push_back(ms_de(redibujar));
        rt.dispatch_model(fuente, Msg{Msg::Zoom{i % 2 ? -1.0f : 1.0f}});
        zoom.push_back(ms_de(redibujar));
        vaciar();
      }
    const double q50 = percentil(quieto, 0.5);
    auto linea = [&](const char* nombre, const std::vector<double>& v) {
      const double p50 = percentil(v, 0.5), p95 = percentil(v, 0.95);
      fmt::print("{:6} mediana {:.2f} ms · p95 {:.2f} ms · {:.2f}× el quieto · p95 {:.0f}% de 8.3 ms\n", nombre, p50,
                 p95, p50 / q50, p95 / 8.3 * 100);
    };
    fmt::print("{} cuadros de cada clase\n", quieto.size());
    linea("quieto", quieto);
    linea("lleno", lleno);
    linea("pan", pan);
    linea("zoom", zoom);
    rt.suspended(fuente);
  }
  cola->cerrar();
  return 0;
}
