// The latency of pointer input on the 400-node screen (pantalla_400.hpp),
// through the loop over the scripted event source, the back end's software
// device and a scripted surface, in one run; each repetition interleaves:
//   frame  a message that changes one text, to the end of its frame's
//          present: one full frame of the screen (the reference)
//   click  a left release entering the loop, on a cell whose click changes
//          the same text, to the end of the present that shows it
//   drag   a pointer move of a drag with drag data (a ghost with a badge)
//          and a payload, which moves the dragged cell, to the end of the
//          present that shows the cell and the ghost at the new place
// Each measure also checks that its turn called the application's view once
// and drew exactly one frame, in full, showing the result.
//
//   tessuri_ui_bench_puntero [repeticiones] [rondas]
//
// Prints, per round, the median milliseconds of each and the ratios of click
// and drag to the frame, split into the input handling before the frame and
// the frame itself; then the best round of each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "banco_400.hpp"
#include "estado_ventana.hpp"
#include "eventloop/falsa.hpp"
#include "eventloop/redraw/render_cache.hpp"
#include "tessuri_ui/run.hpp"

namespace {

using Reloj = std::chrono::steady_clock;
using namespace tessuri_ui;
using namespace tessuri_ui::eventloop;
using namespace std::chrono_literals;

struct Msg {
  enum Que : uint8_t { Cambio, Clic, Mover } que = Cambio;
  float dx = 0, dy = 0;
};

struct Modelo {
  int cuenta = 0;
  float x = 0, y = 0;  // the dragged cell's offset
};

// The click target and the dragged cell; the cells of row 15 take drops.
constexpr int CLIC_F = 5, CLIC_C = 4;
constexpr int ARRASTRE_F = 10, ARRASTRE_C = 2;
constexpr int DESTINO_F = 15;

// The application's view calls, so a measure can tell a second one.
int vistas = 0;

struct Banco {
  using Model = Modelo;
  using Msg = ::Msg;
  using V = tessuri_compositor::View<Msg>;
  static Model init(Handle<Msg>&) { return {}; }
  static Model update(Model m, Msg msg, Handle<Msg>&) {
    if (msg.que == Msg::Mover) {
      m.x += msg.dx;
      m.y += msg.dy;
    } else {
      ++m.cuenta;
    }
    return m;
  }
  static V view(const Model& m) {
    ++vistas;
    static const auto carga = std::make_shared<const tessuri_compositor::CargaArrastre>(
        tessuri_compositor::CargaArrastre{"celda 92", {}, 3});
    return bancos::pantalla_400<Msg>(m.cuenta, [&](V v, int f, int c) {
      if (f == CLIC_F && c == CLIC_C) return std::move(v).on_click(Msg{Msg::Clic});
      if (f == DESTINO_F) return std::move(v).on_drop([](uint64_t) { return std::optional<Msg>(); });
      if (f != ARRASTRE_F || c != ARRASTRE_C) return v;
      return std::move(v)
          .style(bancos::estilo_caja(bancos::celda_x(c) + m.x, bancos::celda_y(f) + m.y, 100, 36))
          .draggable([](tessuri_compositor::DragPhase fase, float dx, float dy) {
            if (fase == tessuri_compositor::DragPhase::End) return std::optional<Msg>();
            return std::optional<Msg>(Msg{Msg::Mover, dx, dy});
          })
          .drag_payload(92)
          .drag_data(carga);
    });
  }
};

// Forwards the loop to the runtime and stamps the times: the first window
// event after armar() (the measured input entering the runtime), and the
// start and end of every redraw.
struct Cronometro final : Manejador {
  Runtime<Banco>& rt;
  explicit Cronometro(Runtime<Banco>& r) : rt(r) {}

  bool armado = false;
  Reloj::time_point entrada, ini_cuadro, fin_cuadro;
  int cuadros = 0;  // redraws since the entry
  int todos = 0;    // redraws of the run
  int vistas_antes = 0;
  uint64_t retenidos = 0;

  void armar() { armado = true; }
  // For a measure that starts in a scripted step rather than an event.
  void entrar() {
    entrada = Reloj::now();
    cuadros = 0;
    vistas_antes = vistas;
    retenidos = redraw::RETENIDOS.load();
  }

  void resumed(EventLoop& bucle) override { rt.resumed(bucle); }
  void suspended(EventLoop& bucle) override { rt.suspended(bucle); }
  void user_events(EventLoop& bucle) override { rt.user_events(bucle); }
  void about_to_wait(EventLoop& bucle) override { rt.about_to_wait(bucle); }
  void window_event(EventLoop& bucle, uint64_t v, EventoVentana e) override {
    const bool redibujo = std::holds_alternative<ev::RedrawRequested>(e);
    if (!redibujo && armado) {
      armado = false;
      entrar();
    }
    if (redibujo) ini_cuadro = Reloj::now();
    rt.window_event(bucle, v, std::move(e));
    if (redibujo) {
      fin_cuadro = Reloj::now();
      ++cuadros;
      ++todos;
    }
  }
};

struct Medida {
  std::vector<double> total, entrada, cuadro;  // ms: entry→present, entry→frame start, the frame
};

using bancos::mediana;
double ms(Reloj::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int fallos = 0;
void fallo(const char* que, const std::string& porque) {
  ++fallos;
  std::printf("¡%s: %s!\n", que, porque.c_str());
}

// The text of the first cell in the render cache of the last frame.
std::string texto_cuenta(const RuntimeState<Banco>& st) {
  if (!ventana_de(st).render_cache) return "(sin render cache)";
  for (const auto& n : ventana_de(st).render_cache->mounted.nodes)
    if (n.text && n.text->text.rfind("cuenta ", 0) == 0) return n.text->text;
  return "(sin texto)";
}

// Takes the stamps of the turn just ended: one full frame, showing `esperado`.
void recoger(Cronometro& c, Medida& m, const char* que, const std::string& esperado) {
  const RuntimeState<Banco>& st = *c.rt.state;
  if (c.cuadros != 1) fallo(que, std::to_string(c.cuadros) + " cuadros en el turno");
  if (vistas - c.vistas_antes != 1) fallo(que, std::to_string(vistas - c.vistas_antes) + " llamadas a view");
  if (redraw::RETENIDOS.load() != c.retenidos) fallo(que, "el cuadro tomó el camino rápido");
  if (!esperado.empty() && texto_cuenta(st) != esperado) fallo(que, "muestra «" + texto_cuenta(st) + "»");
  m.total.push_back(ms(c.fin_cuadro - c.entrada));
  m.entrada.push_back(ms(c.ini_cuadro - c.entrada));
  m.cuadro.push_back(ms(c.fin_cuadro - c.ini_cuadro));
}

}  // namespace

int main(int argc, char** argv) {
  const int repeticiones = argc > 1 ? std::atoi(argv[1]) : 30;
  const int rondas = argc > 2 ? std::atoi(argv[2]) : 3;

  // The loop resumes it, through the stopwatch.
  bancos::EnMarcha<Banco> m(false);
  EventLoopGuionado& bucle = m.bucle;
  Runtime<Banco>& rt = m.rt;
  Cronometro c(rt);
  std::vector<Medida> cuadro(rondas), clic(rondas), arrastre(rondas);

  auto en = [&](Reloj::duration t, std::function<void(EventLoop&)> f) {
    bucle.en(t, EvAccion{[f = std::move(f)](Manejador&, EventLoop& bucle) { f(bucle); }});
  };
  auto ventana = [&](Reloj::duration t, EventoVentana e) { bucle.en(t, EvVentana{1, std::move(e)}); };

  const double clic_x = bancos::celda_x(CLIC_C) + 50, clic_y = bancos::celda_y(CLIC_F) + 18;
  const double arr_x = bancos::celda_x(ARRASTRE_C) + 50, arr_y = bancos::celda_y(ARRASTRE_F) + 18;
  int cuenta = 0;
  for (int r = 0; r < rondas; ++r)
    for (int i = 0; i < repeticiones; ++i) {
      const auto t = std::chrono::milliseconds(100 + (r * repeticiones + i) * 100);
      // The reference: a message that changes the first cell's text.
      ++cuenta;
      en(t, [&, cuenta](EventLoop& bucle) {
        c.entrar();
        rt.dispatch_model(bucle, Msg{Msg::Cambio});
      });
      en(t + 1ms, [&, r, cuenta](EventLoop&) { recoger(c, cuadro[r], "cuadro", "cuenta " + std::to_string(cuenta)); });
      // A click whose message changes the same text.
      ++cuenta;
      ventana(t + 2ms, ev::CursorMoved{0, clic_x, clic_y});
      ventana(t + 3ms, ev::MouseInput{0, true, ev::Boton::Left});
      en(t + 4ms, [&](EventLoop&) { c.armar(); });
      ventana(t + 4ms, ev::MouseInput{0, false, ev::Boton::Left});
      en(t + 5ms, [&, r, cuenta](EventLoop&) { recoger(c, clic[r], "clic", "cuenta " + std::to_string(cuenta)); });
      // A drag: press, a first move, the measured move back, release.
      ventana(t + 6ms, ev::CursorMoved{0, arr_x, arr_y});
      ventana(t + 7ms, ev::MouseInput{0, true, ev::Boton::Left});
      ventana(t + 8ms, ev::CursorMoved{0, arr_x + 4, arr_y + 2});
      en(t + 9ms, [&](EventLoop&) { c.armar(); });
      ventana(t + 9ms, ev::CursorMoved{0, arr_x, arr_y});
      en(t + 10ms, [&, r](EventLoop&) {
        const RuntimeState<Banco>& st = *rt.state;
        if (!ventana_de(st).drag || !ventana_de(st).drag->drag_data) fallo("arrastre", "sin arrastre con fantasma");
        if (st.model->x != 0 || st.model->y != 0) fallo("arrastre", "la celda no volvió a su sitio");
        recoger(c, arrastre[r], "arrastre", "");
      });
      ventana(t + 11ms, ev::MouseInput{0, false, ev::Boton::Left});
    }

  if (auto r = correr_bucle(bucle, c); !r) {
    std::printf("el bucle terminó con «%s»\n", r.error().c_str());
    return 1;
  }
  // The first frame, then per repetition the reference, the click, both
  // drag moves and the drag's release: none more.
  const int esperados = 1 + 5 * rondas * repeticiones;
  if (c.todos != esperados) fallo("cuadros", std::to_string(c.todos) + " en la corrida, no " + std::to_string(esperados));
  if (rt.state && ventana_de(rt.state).render_cache)
    std::printf("pantalla %ux%u, %zu nodos\n", ventana_de(rt.state).surface->width(),
                ventana_de(rt.state).surface->height(),
                ventana_de(rt.state).render_cache->mounted.nodes.size());

  double mejor_cuadro = 1e9, mejor_clic = 1e9, mejor_arrastre = 1e9;
  for (int r = 0; r < rondas; ++r) {
    const double q = mediana(cuadro[r].cuadro);
    const double k = mediana(clic[r].total), a = mediana(arrastre[r].total);
    std::printf(
        "ronda %d: cuadro %.2f ms · clic %.2f ms (%.3f×; entrada %.3f + cuadro %.2f) · arrastre %.2f ms (%.3f×; "
        "entrada %.3f + cuadro %.2f)\n",
        r + 1, q, k, k / q, mediana(clic[r].entrada), mediana(clic[r].cuadro), a, a / q,
        mediana(arrastre[r].entrada), mediana(arrastre[r].cuadro));
    mejor_cuadro = std::min(mejor_cuadro, q);
    mejor_clic = std::min(mejor_clic, k);
    mejor_arrastre = std::min(mejor_arrastre, a);
  }
  std::printf("mejor: cuadro %.2f ms · clic %.2f ms (%.3f×) · arrastre %.2f ms (%.3f×) · meta ≤ 1.2×\n", mejor_cuadro,
              mejor_clic, mejor_clic / mejor_cuadro, mejor_arrastre, mejor_arrastre / mejor_cuadro);
  return fallos == 0 ? 0 : 1;
}
