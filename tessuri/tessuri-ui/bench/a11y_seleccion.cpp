// Two timed comparisons, each against its bare counterpart in the same run,
// rounds interleaved so outside load falls on both:
// - build_tree over a 5,000-node mounted list against a bare preorder walk
//   that copies the same fields into the same node records (goal ≤ 1.5 ×);
// - one selection extension per pointer move against a bare
//   Typesetter::layout of the same text (goal ≤ 1.2 ×).
//
//   tessuri_ui_bench_a11y_seleccion [rondas]
//
// Prints the best nanoseconds per call of each side and their ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "a11y.hpp"
#include "eventloop/seleccion.hpp"
#include "tessuri_compositor/accesible.hpp"

namespace {

using Reloj = std::chrono::steady_clock;
using namespace tessuri_ui;
using tessuri_compositor::AnyMsg;
using tessuri_compositor::SemanticsSpec;
using tessuri_compositor::render::montaje::MountedNode;
using tessuri_layout::Rect;

template <class F>
double ns_por_llamada(int veces, F&& f) {
  const auto t0 = Reloj::now();
  for (int i = 0; i < veces; ++i) f(i);
  return std::chrono::duration<double, std::nano>(Reloj::now() - t0).count() / veces;
}

// A list screen: a root column of 1,000 rows, each a row node holding a
// label text, a value text, a button with a message and an icon:
// 1 + 1000 * 5 = 5,001 nodes.
struct Lista {
  tessuri_compositor::render::montaje::Mounted m;
  tessuri_layout::ComputedLayout layout;
  Lista() {
    auto nodo = [&](Rect r) -> size_t {
      MountedNode n;
      n.layout_node = m.nodes.size() + 1;
      layout.insertar(n.layout_node, r);
      m.nodes.push_back(std::move(n));
      return m.nodes.size() - 1;
    };
    nodo({0, 0, 800, 24000});
    SemanticsSpec fila;
    fila.role = 16;  // listitem
    SemanticsSpec boton;
    boton.role = 0;
    boton.label = std::make_shared<const std::string>("Abrir");
    for (int i = 0; i < 1000; ++i) {
      const float y = 24.f * i;
      size_t f = nodo({0, y, 800, 24});
      m.nodes[f].semantics = fila;
      m.nodes[f].focus_key = uint64_t(i);
      size_t a = nodo({0, y, 300, 24});
      m.nodes[a].text = tessuri_compositor::TextSpec{};
      m.nodes[a].text->text = "archivo-" + std::to_string(i) + ".cpp";
      m.nodes[a].subtree_end = a + 1;
      size_t b = nodo({300, y, 200, 24});
      m.nodes[b].text = tessuri_compositor::TextSpec{};
      m.nodes[b].text->text = std::to_string(i * 17) + " líneas";
      m.nodes[b].subtree_end = b + 1;
      size_t c = nodo({500, y, 100, 24});
      m.nodes[c].semantics = boton;
      m.nodes[c].on_click = AnyMsg(i);
      m.nodes[c].subtree_end = c + 1;
      size_t d = nodo({600, y, 24, 24});
      m.nodes[d].subtree_end = d + 1;
      m.nodes[f].subtree_end = m.nodes.size();
    }
    m.nodes[0].subtree_end = m.nodes.size();
  }
};

// The same records by a walk that knows no rule: role, bounds, label,
// focus and press actions, direct children.
eventloop::ActualizacionArbol paseo_desnudo(const std::vector<MountedNode>& nodes,
                                            const tessuri_layout::ComputedLayout& layout) {
  eventloop::ActualizacionArbol u;
  u.nodos.reserve(nodes.size() + 1);
  eventloop::NodoA11y raiz;
  raiz.rol = eventloop::RolAccesible::Window;
  raiz.etiqueta = "Visor";
  raiz.hijos.push_back(1000);
  u.nodos.emplace_back(1, std::move(raiz));
  for (size_t i = 0; i < nodes.size(); ++i) {
    const MountedNode& n = nodes[i];
    eventloop::NodoA11y nodo;
    nodo.rol = n.semantics ? a11y::rol_de(n.semantics->role) : eventloop::RolAccesible::Generic;
    if (auto r = layout.get(n.layout_node))
      nodo.limites = eventloop::Limites{r->x, r->y, double(r->x) + r->width, double(r->y) + r->height};
    nodo.etiqueta = tessuri_compositor::accesible::etiqueta(n);
    if (n.focus_key) nodo.ofrecer(eventloop::AccionAccesible::Focus);
    if (n.on_click) nodo.ofrecer(eventloop::AccionAccesible::Click);
    for (size_t j = i + 1; j < n.subtree_end; j = nodes[j].subtree_end) nodo.hijos.push_back(j + 1000);
    u.nodos.emplace_back(i + 1000, std::move(nodo));
  }
  u.foco = 1;
  return u;
}

}  // namespace

int main(int argc, char** argv) {
  const int rondas = argc > 1 ? std::atoi(argv[1]) : 7;

  Lista lista;
  double mejor_arbol = 1e30, mejor_paseo = 1e30;
  size_t tam = 0;
  for (int r = 0; r < rondas; ++r) {
    mejor_arbol = std::min(mejor_arbol, ns_por_llamada(50, [&](int) {
                             auto u = a11y::build_tree(lista.m.nodes, lista.layout, 3, "Visor", a11y::ID_ARBOL);
                             tam += u.nodos.size();
                           }));
    mejor_paseo = std::min(mejor_paseo, ns_por_llamada(50, [&](int) {
                             auto u = paseo_desnudo(lista.m.nodes, lista.layout);
                             tam += u.nodos.size();
                           }));
  }
  std::printf("build_tree, %zu nodes: %.0f ns; bare walk: %.0f ns; ratio %.3f (goal <= 1.5)\n", lista.m.nodes.size(),
              mejor_arbol, mejor_paseo, mejor_arbol / mejor_paseo);

  // A paragraph of about 300 characters in a 400-pixel box.
  tessuri_text::Typesetter ts;
  RenderCache cache;
  {
    MountedNode n;
    n.layout_node = 1;
    n.raro().selectable_key = 5;
    n.text = tessuri_compositor::TextSpec{};
    n.text->text =
        "El veredicto de una revisión reúne los hallazgos de cada archivo tocado: qué símbolos cambiaron, "
        "quién los usa y hasta dónde llega el impacto. Seleccionar un tramo de este texto con el puntero "
        "extiende la selección en cada movimiento, y cada extensión vuelve a pedir la composición del "
        "párrafo al tipógrafo.";
    n.text->size = 14;
    n.text->alignment = 0;
    n.subtree_end = 1;
    cache.mounted.nodes.push_back(std::move(n));
    cache.layout.insertar(1, Rect{20, 30, 400, 200});
  }
  const auto& contenido = *cache.mounted.nodes[0].text;
  std::optional<TextSelection> sel;
  eventloop::helpers::iniciar_seleccion(sel, cache, ts, 25, 35);
  std::optional<RenderCache> con(std::move(cache));
  double mejor_ext = 1e30, mejor_layout = 1e30;
  float suma = 0;
  auto extension = [&] {
    mejor_ext = std::min(mejor_ext, ns_por_llamada(20000, [&](int i) {
                           eventloop::helpers::extender_seleccion(sel, con, ts, 30.f + float(i % 380),
                                                                  35.f + float(i % 90));
                         }));
  };
  auto desnuda = [&] {
    mejor_layout = std::min(mejor_layout, ns_por_llamada(20000, [&](int) {
                              auto l = ts.layout(contenido.text, contenido.size, 400.f, contenido.alignment, contenido.line_height,
                                                 contenido.italic, std::nullopt, contenido.weight, false, false, 0, 0);
                              suma += l.width();
                            }));
  };
  // Each side goes first in every other round.
  for (int r = 0; r < 2 * rondas; ++r) {
    if (r % 2 == 0) {
      extension();
      desnuda();
    } else {
      desnuda();
      extension();
    }
  }
  std::printf("selection extension: %.0f ns; bare layout: %.0f ns; ratio %.3f (goal <= 1.2)\n", mejor_ext,
              mejor_layout, mejor_ext / mejor_layout);
  return (tam == 0 || suma < 0) ? 1 : 0;
}
