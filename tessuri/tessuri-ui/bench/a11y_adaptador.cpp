// The accessibility adapter's tree update on a node graph the size of the
// viewer's 2,450-node one: each graph node a box (list item named by its
// title) holding a header, the title's text and a body, 9,802 mounted nodes
// with the window root and the canvas. One update per pan step (every
// bounds moves, nothing else changes), timed by its parts:
//   build        the runtime's build_tree from the mounted list and layout
//   mirror       the ATK adapter's aplicar, nobody hooked on ATK's signals
//   mirror+hook  the same with ATK's global listeners added as the AT-SPI
//                bridge adds them (a reader listening)
//   none         the null adapter's update, as when no reader listens
// plus one step that grows the graph by a node (a children-changed told).
//
//   tessuri_ui_bench_a11y_adaptador [rondas]
//
// Prints the median and the best microseconds of each part over all rounds
// (the best is the figure least touched by other work on the machine).
#include <atk/atk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "a11y.hpp"
#include "a11y/atk/arbol.hpp"
#include "a11y/atk/nodo.hpp"
#include "medidas.hpp"

namespace {

using namespace tessuri_ui;
using tessuri_compositor::AnyMsg;
using tessuri_compositor::SemanticsSpec;
using tessuri_compositor::render::montaje::MountedNode;
using tessuri_layout::Rect;

constexpr int NODOS = 2450;

// The graph's mounted list, the layout of its nodes panned by (dx, dy).
struct Grafo {
  tessuri_compositor::render::montaje::Mounted m;
  std::vector<Rect> rects;

  explicit Grafo(int nodos) {
    auto nodo = [&](Rect r) -> size_t {
      MountedNode n;
      n.layout_node = m.nodes.size() + 1;
      rects.push_back(r);
      n.subtree_end = m.nodes.size() + 1;
      m.nodes.push_back(std::move(n));
      return m.nodes.size() - 1;
    };
    auto texto = [&](size_t i, std::string t) {
      m.nodes[i].text = tessuri_compositor::TextSpec{};
      m.nodes[i].text->text = std::move(t);
    };
    nodo({0, 0, 1280, 800});
    nodo({0, 58, 920, 742});
    SemanticsSpec item;
    item.role = 16;  // listitem
    for (int i = 0; i < nodos; ++i) {
      const float x = 200.f * float(i % 50), y = 60.f * float(i / 50);
      const std::string titulo = "crates/a/src/lib.rs::simbolo_" + std::to_string(i);
      const size_t caja = nodo({x, y, 160, 46});
      item.label = std::make_shared<const std::string>(titulo);
      m.nodes[caja].semantics = item;
      m.nodes[caja].on_click = AnyMsg(i);
      m.nodes[caja].focus_key = uint64_t(i);
      const size_t cabecera = nodo({x, y, 160, 22});
      texto(nodo({x + 8, y, 144, 22}), titulo);
      m.nodes[cabecera].subtree_end = m.nodes.size();
      nodo({x, y + 22, 160, 24});
      m.nodes[caja].subtree_end = m.nodes.size();
    }
    m.nodes[1].subtree_end = m.nodes.size();
    m.nodes[0].subtree_end = m.nodes.size();
  }

  tessuri_layout::ComputedLayout layout(float dx, float dy) const {
    tessuri_layout::ComputedLayout l;
    for (size_t i = 0; i < rects.size(); ++i) {
      Rect r = rects[i];
      if (i >= 2) r.x += dx, r.y += dy;
      l.insertar(i + 1, r);
    }
    return l;
  }
};

eventloop::ActualizacionArbol arbol(const Grafo& g, const tessuri_layout::ComputedLayout& l) {
  return a11y::build_tree(g.m.nodes, l, 5, "kerlo — el veredicto del cono", a11y::ID_ARBOL);
}

int AVISOS = 0;
gboolean oir(GSignalInvocationHint*, guint, const GValue*, gpointer) {
  ++AVISOS;
  return TRUE;
}

// ATK's global listeners, the ones the bridge adds for what this adapter
// raises.
std::vector<guint> enganchar() {
  std::vector<guint> ids;
  for (const char* e : {"Gtk:AtkObject:children-changed", "Gtk:AtkObject:state-change", "Gtk:AtkObject:property-change",
                        "Gtk:AtkText:text-insert", "Gtk:AtkText:text-remove"})
    ids.push_back(atk_add_global_event_listener(oir, e));
  return ids;
}

}  // namespace

int main(int argc, char** argv) {
  const int rondas = argc > 1 ? std::atoi(argv[1]) : 40;
  a11y::atk::preparar_tipos();
  Grafo g(NODOS);
  const auto la = g.layout(0, 0), lb = g.layout(7, -3);
  const eventloop::ActualizacionArbol ua = arbol(g, la), ub = arbol(g, lb);
  std::printf("%d nodos del grafo, %zu nodos montados, %zu nodos accesibles\n", NODOS, g.m.nodes.size(),
              ua.nodos.size());

  a11y::atk::Arbol espejo([](eventloop::AccionAccesible, uint64_t) {}, [] { return std::pair{0, 0}; });
  espejo.aplicar(ua);
  eventloop::AdaptadorNulo nulo;
  std::vector<double> construir, reflejar, con_gancho, ninguno, crecer;
  size_t tam = 0;
  // The parts in turn within each round, so outside load falls on all.
  for (int r = 0; r < rondas; ++r) {
    const auto& l = r % 2 ? la : lb;
    construir.push_back(bancos::ms_de([&] { tam += arbol(g, l).nodos.size(); }));
    eventloop::ActualizacionArbol copia = r % 2 ? ua : ub;
    reflejar.push_back(bancos::ms_de([&] { espejo.aplicar(std::move(copia)); }));
    const std::vector<guint> ganchos = enganchar();
    copia = r % 2 ? ub : ua;
    con_gancho.push_back(bancos::ms_de([&] { espejo.aplicar(std::move(copia)); }));
    for (guint id : ganchos) atk_remove_global_event_listener(id);
    ninguno.push_back(bancos::ms_de([&] { nulo.update_if_active([&] { return arbol(g, l); }); }));
  }
  const std::vector<guint> ganchos = enganchar();
  // A node more under the canvas, then back: a child added, then removed.
  Grafo mayor(NODOS + 1);
  const eventloop::ActualizacionArbol umas = arbol(mayor, mayor.layout(0, 0));
  for (int r = 0; r < rondas; ++r) {
    eventloop::ActualizacionArbol copia = r % 2 ? ua : umas;
    crecer.push_back(bancos::ms_de([&] { espejo.aplicar(std::move(copia)); }));
  }
  for (guint id : ganchos) atk_remove_global_event_listener(id);

  auto us = [](const std::vector<double>& v) { return 1000.0 * bancos::mediana(v); };
  auto mejor = [](const std::vector<double>& v) { return 1000.0 * *std::min_element(v.begin(), v.end()); };
  auto linea = [&](const char* que, const std::vector<double>& v, const char* nota) {
    std::printf("%-12s mediana %8.1f µs · mejor %8.1f µs (%s)\n", que, us(v), mejor(v), nota);
  };
  linea("build", construir, "build_tree de la caché");
  linea("mirror", reflejar, "aplicar, sin oyentes de ATK");
  linea("mirror+hook", con_gancho, "aplicar, con los oyentes del puente");
  std::printf("%-12s mediana %8.3f µs (adaptador nulo: nada se construye)\n", "none", us(ninguno));
  linea("grow/shrink", crecer, "un nodo más o menos");
  std::printf("con lector: build + mirror+hook = %.1f µs de mediana, %.1f µs el mejor; sin lector: %.3f µs\n",
              us(construir) + us(con_gancho), mejor(construir) + mejor(con_gancho), us(ninguno));
  return tam == 0 ? 1 : 0;
}
