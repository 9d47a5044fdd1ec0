// The viewer's frames in a real window (1280×800, the X server of DISPLAY),
// on two graphs made from synthetic verdicts, each fitted as init fits it:
//   200    8 seeds, 60 direct dependents, 132 further ones, 40 findings
//   2450   one seed whose cone holds 2,450 symbols (980 direct) and eight
//          small seeds whose cones lie inside it: about 9,800 mounted
//          nodes and 4,300 wires
// Per graph, each frame kind in turn, `cuadros` frames of it:
//   full   a redraw after a selection change
//   hover  a redraw after the pointer moved onto another node
//   pan    a redraw after a canvas drag step
//   floor  bare Cairo (its C API, one thread, a kept 1280×800 ARGB32 target)
//          stroking the wires each pan frame's scene holds, read back from
//          that scene's encoding: what stroking them costs at the least
//          (taken in a second sweep of the pan steps, untimed)
//   zoom   a redraw after a wheel step, sweeping from the minimum zoom to 1
//          and back
//   drag   a redraw after a header drag step of a node on the canvas
//   pan, zoom and drag again with the raster's bands forced to one
//          (`b1`), beside the bands it chooses
//   idle   a redraw with nothing changed, beside a bare acquire and present
//          of the same surface
// Pan, zoom and drag rows print their p95 (and median) over the floor's.
// On the large graph, pan, hover and drag sweep the zoom from the minimum to
// 1 as well (a quarter of the frames at each of four zooms).
// Then the findings panel: the small graph with 1,000 findings, the wheel
// over the list one notch a frame, down to its end and back up, against a
// floor of bare Cairo stroking that frame's wires and drawing the lines it
// shows (piso_texto.hpp).
//
//   kerlo_app_tessuri_bench_cuadros [cuadros] [200|2450|panel|ambos|todos] [clases]
//
// `clases`, a comma-separated list of kinds (lleno, hover, pan, zoom, drag,
// b1, quieto), runs only those, e.g. `zoom` alone under a profiler; the
// floor comes with pan, so without it no row has its ratio.
//
// Prints the median and p95 milliseconds of every kind beside its goal, the
// first present (window and renderer creation, then the first frame), and
// the process's CPU time and frames over 5 s of an idle window and over a
// 3 s press ripple.
// With TESSURI_PERF unset it is set to `cuadros`, so the frame report's
// split (view/mount/layout/paint/raster, mean/p95 µs) comes on standard
// error once per kind, in the order above (idle frames take no sample).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>

#include <fmt/format.h>

// The runtime first: its frame and input steps are defined after it.
#include "tessuri_ui/run.hpp"
#include "kerlo_app_tessuri/panel.hpp"
#include "kerlo_app_tessuri/pantalla.hpp"
#include "kerlo_app_tessuri/visor.hpp"
#include "kerlo_f0/extraer/cono.hpp"
#include "apoyo/veredicto_sintetico.hpp"
#include "medidas.hpp"
#include "piso_cairo.hpp"
#include "piso_texto.hpp"
#include "eventloop/redraw/render_cache.hpp"
#include "eventloop/sdl.hpp"
#include "tessuri_widget_nodegraph/viewport.hpp"
#include "tessuri_ui/geometria.hpp"
#include "estado_ventana.hpp"

namespace {

using bancos::ms_de;
using namespace kerlo_app_tessuri;
namespace ng = tessuri_widget_nodegraph;

bool grande = false;
// The kinds to run; empty runs them all.
std::string clases;
bool quiere(std::string_view clase) {
  if (clases.empty()) return true;
  const std::string c = "," + clases + ",";
  return c.find("," + std::string(clase) + ",") != std::string::npos;
}
// The panel's row: the small graph with this many findings.
int hallazgos = 40;

// The viewer with a synthetic verdict in place of the analysis.
struct Banco {
  using Model = kerlo_app_tessuri::Model;
  using Msg = kerlo_app_tessuri::Msg;
  static std::string titulo() { return std::string(TITULO); }
  static Model init(tessuri_ui::Handle<Msg>& h) {
    return modelo_de_analisis(grande ? pruebas::veredicto_2450() : pruebas::veredicto_200(hallazgos),
                              h.tamano_superficie());
  }
  static Model update(Model m, Msg msg, tessuri_ui::Handle<Msg>& h) {
    return actualizar(std::move(m), std::move(msg), h.tamano_superficie());
  }
  static tessuri_compositor::View<Msg> view(const Model& m) { return pantalla(m); }
};

double percentil(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5))];
}

using Evento = tessuri_ui::UserEvent<Msg>;

// The SDL source for a given time only: the loop's turns as the runtime's
// own loop runs them, until the deadline.
class Durante final : public tessuri_ui::eventloop::EventLoop {
 public:
  Durante(tessuri_ui::eventloop::EventLoop& bucle, tessuri_ui::eventloop::Instante fin) : bucle_(bucle), fin_(fin) {}
  std::expected<tessuri_ui::eventloop::VentanaCreada, std::string> crear_ventana(
      const tessuri_ui::eventloop::AtributosVentana& a) override {
    return bucle_.crear_ventana(a);
  }
  std::unique_ptr<tessuri_ui::eventloop::AdaptadorAccesible> crear_adaptador(
      uint64_t ventana, tessuri_ui::eventloop::PublicarAccesible publicar) override {
    return bucle_.crear_adaptador(ventana, std::move(publicar));
  }
  tessuri_ui::eventloop::Instante ahora() const override { return bucle_.ahora(); }
  void despertar() override { bucle_.despertar(); }
  std::optional<double> frecuencia_refresco(uint64_t v) const override { return bucle_.frecuencia_refresco(v); }
  void esperar(tessuri_ui::eventloop::Espera e) override {
    using M = tessuri_ui::eventloop::Espera::Modo;
    if (e.modo == M::Wait || (e.modo == M::WaitUntil && e.hasta > fin_)) e = tessuri_ui::eventloop::Espera::wait_until(fin_);
    bucle_.esperar(e);
  }
  std::optional<tessuri_ui::eventloop::EventoBucle> sacar() override { return bucle_.sacar(); }

  // The turns of the runtime's loop, without its first resume.
  void correr(tessuri_ui::eventloop::Manejador& m) {
    namespace el = tessuri_ui::eventloop;
    while (ahora() < fin_) {
      esperar(hay_redibujos() ? el::Espera::poll() : espera());
      while (auto e = sacar())
        std::visit(
            [&](auto& x) {
              using T = std::decay_t<decltype(x)>;
              if constexpr (std::is_same_v<T, el::EvVentana>) m.window_event(*this, x.ventana, std::move(x.evento));
              else if constexpr (std::is_same_v<T, el::EvUsuario>) m.user_events(*this);
              else if constexpr (std::is_same_v<T, el::EvAccion>) x.f(m, *this);
            },
            *e);
      for (uint64_t id : tomar_redibujos()) m.window_event(*this, id, el::ev::RedrawRequested{});
      m.about_to_wait(*this);
    }
  }

 private:
  tessuri_ui::eventloop::EventLoop& bucle_;
  tessuri_ui::eventloop::Instante fin_;
};

double cpu_ms() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return (double(r.ru_utime.tv_sec) + double(r.ru_stime.tv_sec)) * 1e3 +
         (double(r.ru_utime.tv_usec) + double(r.ru_stime.tv_usec)) / 1e3;
}

// The process's CPU time and the frames drawn while the window runs its
// loop for `segundos`.
struct Consumo {
  double cpu_ms = 0;
  uint64_t rasterizados = 0, retenidos = 0;
};
Consumo en_marcha(tessuri_ui::eventloop::Manejador& m, tessuri_ui::eventloop::EventLoop& bucle, double segundos,
                  const std::function<void(tessuri_ui::eventloop::EventLoop&)>& antes = {}) {
  namespace perf = tessuri_ui::eventloop::perf;
  const uint64_t r0 = perf::RASTERIZADOS.load(), k0 = perf::RETENIDOS.load();
  const double c0 = cpu_ms();
  Durante d(bucle, bucle.ahora() + std::chrono::duration_cast<tessuri_ui::eventloop::Reloj::duration>(
                                         std::chrono::duration<double>(segundos)));
  if (antes) antes(d);
  d.correr(m);
  return {cpu_ms() - c0, perf::RASTERIZADOS.load() - r0, perf::RETENIDOS.load() - k0};
}

// The viewer's runtime with its window open and its first full frame
// drawn, timed: window and renderer, then that frame.
struct Abierto {
  tessuri_ui::eventloop::EventLoop& bucle;
  double creacion = 0, primero = 0;  // before rt: its opening sets creacion
  tessuri_ui::Runtime<Banco> rt;
  tessuri_ui::RuntimeState<Banco>& st;

  Abierto(tessuri_ui::eventloop::EventLoop& bucle, const std::shared_ptr<tessuri_ui::eventloop::Cola<Evento>>& cola)
      : bucle(bucle), rt(tessuri_ui::Handle<Msg>::proxy(cola)), st(abrir(rt, bucle, creacion)) {
    vaciar();
    // The first full frame also loads the fonts and shapes every text.
    primero = ms_de([&] { redibujar(); });
    vaciar();
  }
  // The window's own events (map, expose, focus) are read and dropped:
  // only the frames are measured.
  void vaciar() {
    while (bucle.sacar()) {
    }
  }
  void redibujar() { tessuri_ui::eventloop::redraw::handle_redraw(st, rt.handle, bucle); }

 private:
  static tessuri_ui::RuntimeState<Banco>& abrir(tessuri_ui::Runtime<Banco>& rt, tessuri_ui::eventloop::EventLoop& bucle,
                                                double& ms) {
    ms = ms_de([&] { rt.resumed(bucle); });
    return *rt.state;
  }
};

// One graph's rows.
void medir(tessuri_ui::eventloop::EventLoop& bucle, const std::shared_ptr<tessuri_ui::eventloop::Cola<Evento>>& cola,
           int cuadros) {
  namespace redraw = tessuri_ui::eventloop::redraw;
  Abierto abierto(bucle, cola);
  tessuri_ui::Runtime<Banco>& rt = abierto.rt;
  tessuri_ui::RuntimeState<Banco>& st = abierto.st;
  tessuri_ui::EstadoVentana& estado = ventana_de(st);
  const double creacion = abierto.creacion, primero = abierto.primero;
  auto vaciar = [&] { abierto.vaciar(); };
  auto redibujar = [&] { abierto.redibujar(); };
  const Model& m = *st.model;
  const size_t montados = estado.render_cache ? estado.render_cache->mounted.nodes.size() : 0;
  fmt::print("· grafo {} nodos, {} aristas, {} hallazgos · {} nodos montados · pantalla {}x{} · zoom {:.3f}\n",
             m.grafo.nodos.size(), m.grafo.aristas.size(), m.grafo.hallazgos.size(), montados, estado.surface->width(),
             estado.surface->height(), m.vista.zoom);

  // The zooms the large graph's rows sweep, from the fitted one (the
  // minimum) to 1.
  const float z0 = st.model->vista.zoom;
  const std::vector<float> zooms = grande ? std::vector<float>{z0, z0 + (1 - z0) / 3, z0 + 2 * (1 - z0) / 3, 1.0f}
                                          : std::vector<float>{z0};
  auto ir_a_zoom = [&](float z) {
    const float d = -10.0f * std::log(z / st.model->vista.zoom);
    if (std::abs(d) > 1e-6f) rt.dispatch_model(bucle, Msg{Msg::Zoom{d}});
    redibujar();
    vaciar();
  };
  auto zoom_de = [&](int i) { return zooms[size_t(i) * zooms.size() / size_t(cuadros)]; };

  // Nodes whose centres lie on the canvas now, in window pixels.
  auto visibles = [&] {
    std::vector<std::pair<uint32_t, std::array<double, 2>>> r;
    const auto [w, h] = lienzo(std::pair{estado.surface->width(), estado.surface->height()}, false);
    const Model& mo = *st.model;
    const ng::NodegraphMetrics me = metricas();
    for (const NodoVista& n : mo.grafo.nodos) {
      auto [x, y] = posicion_efectiva(mo, n);
      const float cx = mo.vista.pan.x + mo.vista.zoom * (x + me.node_width / 2);
      const float cy = mo.vista.pan.y + mo.vista.zoom * (y + me.header_height / 2);
      if (cx > 0 && cx < w && cy > 0 && cy < h) r.push_back({n.id, {double(cx), double(cy + ALTO_BARRA)}});
    }
    return r;
  };

  struct Fila {
    std::string nombre;
    std::vector<double> ms;
    double meta;
    std::string extra;
    // Against the floor: bare Cairo stroking the pan frames' wires.
    bool con_piso = false;
  };
  std::vector<Fila> filas;
  // The floor, timed after each pan frame on the scene it painted.
  bancos::Piso piso(int(estado.surface->width()), int(estado.surface->height()));
  std::vector<double> piso_ms;
  bancos::PisoCairo piso_ultimo;
  auto medir_piso = [&] {
    if (estado.scene) piso_ms.push_back(ms_de([&] { piso_ultimo = piso.cuadro(*estado.scene); }));
  };
  const double meta = grande ? 16.7 : 8.3;  // display rate: 60 Hz on the large graph, 120 Hz on the small

  if (quiere("lleno")) {  // full
    std::vector<double> v;
    for (int i = 0; i < cuadros; ++i) {
      rt.dispatch_model(bucle, Msg{Msg::Seleccionar{uint32_t(i % m.grafo.nodos.size())}});
      v.push_back(ms_de(redibujar));
      vaciar();
    }
    filas.push_back({"lleno", v, grande ? 0 : 8.3, ""});
  }
  // The rows that move the viewport or a node, with the raster's bands
  // chosen as it chooses them (`sufijo` empty) or forced to one.
  // The floor is taken in a second sweep of the same steps: its 100 ms of
  // bare Cairo between the timed frames would have each of them start with
  // the band threads asleep and the caches full of something else, which a
  // pan at the display's rate never does.
  auto pan = [&](const std::string& sufijo, bool con_piso) {
    std::vector<double> v;
    auto barrer = [&](bool con_tiempos) {
      for (int i = 0; i < cuadros; ++i) {
        if (zoom_de(i) != st.model->vista.zoom) ir_a_zoom(zoom_de(i));
        const float d = i % 2 ? -3.0f : 3.0f;
        rt.dispatch_model(bucle, Msg{Msg::Pan{d, d}});
        if (con_tiempos)
          v.push_back(ms_de(redibujar));
        else
          redibujar();
        vaciar();
        if (!con_tiempos) medir_piso();
      }
      ir_a_zoom(z0);
    };
    barrer(true);
    if (con_piso) barrer(false);
    filas.push_back({"pan" + sufijo, v, meta, "", true});
  };
  auto zoom = [&](const std::string& sufijo) {  // the fitted zoom to 1 and back, twice, on either graph
    std::vector<double> v;
    const int tramo = std::max(1, cuadros / 4);
    const float paso = -10.0f * std::log(1.0f / z0) / float(tramo);
    // Layouts the typesetter had to make: every size is new to it.
    const uint64_t formas0 = estado.typesetter->shape_cache().misses;
    for (int i = 0; i < cuadros; ++i) {
      const bool sube = (i / tramo) % 2 == 0;
      rt.dispatch_model(bucle, Msg{Msg::Zoom{sube ? paso : -paso}});
      v.push_back(ms_de(redibujar));
      vaciar();
    }
    const double formas = double(estado.typesetter->shape_cache().misses - formas0) / double(cuadros);
    filas.push_back({"zoom" + sufijo, v, meta,
                     fmt::format("zoom {:.3f}…{:.3f} · {:.0f} textos formados por cuadro", z0, 1.0f, formas), true});
    ir_a_zoom(z0);
  };
  if (quiere("hover")) {  // hover: the pointer onto another visible node every frame
    std::vector<double> v;
    int llenos = 0;
    for (int i = 0; i < cuadros; ++i) {
      if (zoom_de(i) != st.model->vista.zoom) ir_a_zoom(zoom_de(i));
      auto vis = visibles();
      if (vis.empty()) continue;
      const auto& p = vis[size_t(i) % vis.size()].second;
      const uint64_t antes = redraw::RETENIDOS.load();
      rt.al_mover_cursor(bucle, tessuri_ui::eventloop::ev::CursorMoved{0, p[0], p[1]});
      v.push_back(ms_de(redibujar));
      if (redraw::RETENIDOS.load() == antes) ++llenos;
      vaciar();
    }
    filas.push_back({"hover", v, meta, fmt::format("{} de {} cuadros completos", llenos, v.size())});
    rt.al_mover_cursor(bucle, tessuri_ui::eventloop::ev::CursorMoved{0, 2, 2});
    ir_a_zoom(z0);
  }
  auto drag = [&](const std::string& sufijo) {  // a header drag step of a node on the canvas
    std::vector<double> v;
    std::optional<uint32_t> nodo;
    for (int i = 0; i < cuadros; ++i) {
      if (zoom_de(i) != st.model->vista.zoom) {
        ir_a_zoom(zoom_de(i));
        nodo.reset();
      }
      if (!nodo) {
        auto vis = visibles();
        if (vis.empty()) continue;
        nodo = vis[vis.size() / 2].first;
      }
      const float d = i % 2 ? -3.0f : 3.0f;
      rt.dispatch_model(bucle, Msg{Msg::MoverNodo{*nodo, d, d}});
      v.push_back(ms_de(redibujar));
      vaciar();
    }
    filas.push_back({"drag" + sufijo, v, meta, "", true});
    ir_a_zoom(z0);
  };
  // Bands as the raster chooses them, then forced to one.
  for (uint32_t bandas : {0u, 1u}) {
    if (bandas == 1 && !quiere("b1")) continue;
    estado.renderer->set_bands(bandas);
    const std::string sufijo = bandas ? fmt::format(" b{}", bandas) : std::string();
    if (quiere("pan")) pan(sufijo, bandas == 0);
    if (bandas == 0 && quiere("pan"))
      filas.push_back({"piso", piso_ms, 0,
                       fmt::format("Cairo desnudo: {} trazos abiertos, {} segmentos, {}x{} ARGB32, un hilo",
                                   piso_ultimo.trazos, piso_ultimo.segmentos, estado.surface->width(),
                                   estado.surface->height())});
    if (quiere("zoom")) zoom(sufijo);
    if (quiere("drag")) drag(sufijo);
  }
  estado.renderer->set_bands(0);
  if (quiere("quieto")) {  // idle against a bare present
    std::vector<double> v, piso;
    int lentos = 0;
    redibujar();
    vaciar();
    for (int i = 0; i < cuadros; ++i) {
      piso.push_back(ms_de([&] {
        auto frame = estado.surface->acquire();
        if (frame) estado.surface->present(std::move(*frame), *estado.gpu);
      }));
      const uint64_t antes = redraw::RETENIDOS.load();
      v.push_back(ms_de(redibujar));
      if (redraw::RETENIDOS.load() != antes + 1) ++lentos;
      vaciar();
    }
    const double p = percentil(piso, 0.95);
    filas.push_back({"quieto", v, 1.2 * p,
                     fmt::format("present desnudo p95 {:.2f} ms{}", p,
                                 lentos ? fmt::format(" · ¡{} no fueron rápidos!", lentos) : std::string())});
  }
  const double piso50 = percentil(piso_ms, 0.5), piso95 = percentil(piso_ms, 0.95);
  for (const Fila& f : filas) {
    const double p50 = percentil(f.ms, 0.5), p95 = percentil(f.ms, 0.95);
    std::string meta_txt = f.meta > 0 ? fmt::format("meta ≤ {:.2f} ms · {}", f.meta, p95 <= f.meta ? "cumple" : "NO cumple")
                                      : std::string("sin meta");
    if (f.con_piso && piso50 > 0)
      meta_txt += fmt::format(" · piso ×{:.2f} (mediana ×{:.2f})", p95 / piso95, p50 / piso50);
    fmt::print("  {:7} mediana {:7.2f} ms · p95 {:7.2f} ms · {}{}{}\n", f.nombre, p50, p95, meta_txt,
               f.extra.empty() ? "" : " · ", f.extra);
  }
  fmt::print("  primer present: ventana y renderer {:.1f} ms + primer cuadro {:.1f} ms = {:.1f} ms\n", creacion,
             primero, creacion + primero);
  // An idle window, then one 3 s press ripple (its frames paced to the
  // display): the process's CPU share and the frames drawn.
  if (quiere("quieto")) {
    const Consumo q = en_marcha(rt, bucle, 5.0);
    fmt::print("  ventana quieta 5 s: CPU {:.0f} ms ({:.1f} %) · {} cuadros rasterizados, {} retenidos\n", q.cpu_ms,
               q.cpu_ms / 50.0, q.rasterizados, q.retenidos);
    const Consumo o = en_marcha(rt, bucle, 3.0, [&](tessuri_ui::eventloop::EventLoop& bucle) {
      estado.ripples->trigger(~uint64_t{0}, 10, 10, tessuri_compositor::Color{1, 1, 1, 0.3f}, std::chrono::seconds(3),
                          bucle.ahora());
      estado.redibujar_completo();
      bucle.pedir_redibujo(estado.id_ventana);
    });
    const auto hz = bucle.frecuencia_refresco(estado.id_ventana);
    fmt::print("  onda de 3 s: CPU {:.0f} ms ({:.1f} %) · {} cuadros ({:.1f} por segundo, pantalla {} Hz)\n", o.cpu_ms,
               o.cpu_ms / 30.0, o.rasterizados, double(o.rasterizados) / 3.0,
               hz ? fmt::format("{:.0f}", *hz) : std::string("?"));
  }
  rt.suspended(bucle);
}

// The findings panel's row: the wheel over the list, one notch a frame,
// down to the list's end and back up, each frame timed from the wheel event
// to the present; the floor after each frame, on the lines it shows.
void medir_panel(tessuri_ui::eventloop::EventLoop& bucle,
                 const std::shared_ptr<tessuri_ui::eventloop::Cola<Evento>>& cola, int cuadros) {
  namespace ev = tessuri_ui::eventloop::ev;
  // Its first frame also measures the lines once.
  Abierto abierto(bucle, cola);
  tessuri_ui::Runtime<Banco>& rt = abierto.rt;
  tessuri_ui::RuntimeState<Banco>& st = abierto.st;
  tessuri_ui::EstadoVentana& estado = ventana_de(st);
  const double primero = abierto.primero;
  auto vaciar = [&] { abierto.vaciar(); };
  auto redibujar = [&] { abierto.redibujar(); };
  const auto geo = tessuri_ui::geometria::geometria();
  const auto lista = geo ? geo->rect(CLAVE_LISTA) : std::nullopt;
  const auto contenido = geo ? geo->rect(CLAVE_CONTENIDO) : std::nullopt;
  if (!lista || !contenido) {
    fmt::print("  panel: la lista no se midió\n");
    return;
  }
  const size_t montados = estado.render_cache ? estado.render_cache->mounted.nodes.size() : 0;
  fmt::print("· {} hallazgos · lista {}x{} de {} de alto · {} nodos montados · pantalla {}x{} · primer cuadro "
             "{:.1f} ms\n",
             st.model->grafo.hallazgos.size(), lista->width, lista->height, contenido->height, montados,
             estado.surface->width(), estado.surface->height(), primero);
  rt.al_mover_cursor(bucle, ev::CursorMoved{0, double(lista->x + lista->width / 2),
                                             double(lista->y + lista->height / 2)});
  redibujar();
  vaciar();

  // The lines the last frame laid out within the list, for the floor.
  auto lineas_vistas = [&] {
    std::vector<bancos::LineaPiso> r;
    if (!estado.render_cache) return r;
    const auto& c = *estado.render_cache;
    for (const auto& n : c.mounted.nodes) {
      if (!n.text) continue;
      const auto q = c.layout.get(n.layout_node);
      if (!q || q->x < lista->x || q->y + q->height <= lista->y || q->y >= lista->y + lista->height) continue;
      r.push_back({n.text->text, q->x, q->y, n.text->size});
    }
    return r;
  };
  bancos::Piso piso(int(estado.surface->width()), int(estado.surface->height()));
  const bancos::CajaPiso caja_panel{lista->x, double(ALTO_BARRA), lista->width, estado.surface->height() - ALTO_BARRA};
  const bancos::CajaPiso caja_lista{lista->x, lista->y, lista->width, lista->height};

  // As for the pan rows, the floor is taken in a second sweep of the same
  // steps, so that no timed frame starts after the floor's bare Cairo.
  std::vector<double> v, piso_ms;
  size_t lineas = 0;
  float sentido = -1;  // SDL's sign: towards the list's end
  int vueltas = 0;
  auto barrer = [&](bool con_tiempos) {
    for (int i = 0; i < cuadros;) {
      const float antes = st.model->desplazamiento_panel;
      const double ms = ms_de([&] {
        rt.atender_rueda(bucle, ev::MouseWheel{0, 0, sentido, false});
        redibujar();
      });
      vaciar();
      if (st.model->desplazamiento_panel == antes) {  // at an end: turn back
        sentido = -sentido;
        if (++vueltas > 8 && v.empty()) return false;
        continue;
      }
      ++i;
      if (con_tiempos) {
        v.push_back(ms);
        continue;
      }
      const auto vistas = lineas_vistas();
      lineas = std::max(lineas, vistas.size());
      if (estado.scene)
        piso_ms.push_back(ms_de([&] {
          piso.cuadro(*estado.scene, [&](cairo_t* cr) { bancos::dibujar_lineas(cr, caja_panel, caja_lista, vistas); });
        }));
    }
    return true;
  };
  if (!barrer(true) || !barrer(false)) {
    fmt::print("  panel: la rueda no mueve la lista\n");
    return;
  }
  const double p50 = percentil(v, 0.5), p95 = percentil(v, 0.95);
  const double f50 = percentil(piso_ms, 0.5), f95 = percentil(piso_ms, 0.95);
  constexpr double META = 8.3;
  fmt::print("  rueda   mediana {:7.2f} ms · p95 {:7.2f} ms · meta ≤ {:.2f} ms · {} · piso ×{:.2f} (mediana ×{:.2f}) · "
             "{} vueltas\n",
             p50, p95, META, p95 <= META ? "cumple" : "NO cumple", f95 > 0 ? p95 / f95 : 0.0,
             f50 > 0 ? p50 / f50 : 0.0, vueltas);
  fmt::print("  piso    mediana {:7.2f} ms · p95 {:7.2f} ms · Cairo desnudo: los cables y hasta {} líneas con su "
             "texto, {}x{} ARGB32, un hilo\n",
             f50, f95, lineas, estado.surface->width(), estado.surface->height());
  rt.suspended(bucle);
}

}  // namespace

int main(int argc, char** argv) {
  const int cuadros = argc > 1 ? std::max(4, std::atoi(argv[1])) : 180;
  const std::string cuales = argc > 2 ? argv[2] : "todos";
  if (argc > 3) clases = argv[3];
  if (std::getenv("DISPLAY") == nullptr) {
    fmt::print(stderr, "cuadros: hace falta DISPLAY\n");
    return 1;
  }
  // The frame report, one line per kind (read once, before the first frame).
  setenv("TESSURI_PERF", std::to_string(cuadros).c_str(), 0);
  auto creado = tessuri_ui::eventloop::SdlEventLoop::crear();
  if (!creado) {
    fmt::print(stderr, "cuadros: {}\n", creado.error());
    return 1;
  }
  tessuri_ui::eventloop::EventLoop& bucle = **creado;
  auto cola = std::make_shared<tessuri_ui::eventloop::Cola<Evento>>([&] { bucle.despertar(); });
  fmt::print("{} cuadros de cada clase, p95 contra la meta\n", cuadros);
  for (const char* g : {"200", "2450"}) {
    if (cuales != "ambos" && cuales != "todos" && cuales != g) continue;
    grande = std::strcmp(g, "2450") == 0;
    fmt::print("grafo de {} nodos\n", g);
    std::fflush(stdout);
    medir(bucle, cola, cuadros);
    std::fflush(stdout);
  }
  if (cuales == "todos" || cuales == "panel") {
    grande = false;
    hallazgos = 1000;
    fmt::print("panel de {} hallazgos sobre el grafo de 200 nodos\n", hallazgos);
    std::fflush(stdout);
    medir_panel(bucle, cola, cuadros);
    std::fflush(stdout);
  }
  cola->cerrar();
  return 0;
}
