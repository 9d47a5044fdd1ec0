/*
 * Makes synthetic view trees whose contents depend only on loop indices and on the passed `Visor`,
 * so repeated calls give equal trees. `vista` is the single building block of the mount trees, and
 * `arbol` and `plano` number their views alike. For the whole screen, the positions in `Visor`
 * feed both `caja_nodo` and `cables`, which must agree on the box and pin constants for wires to
 * meet their dots. `pantalla_visor` then joins canvas, panel and tooltip under one root.
 */
#pragma once
// The view trees the benchmarks build: for the mount, a root, 99 rows of
// 100 cells, each view 12 px wide with a fill, text on every third view in
// preorder; for whole frames, a 1280 × 800 screen shaped like the change
// viewer's (`pantalla_visor`).
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tessuri_compositor/view.hpp"
#include "tessuri_layout/motor/estilo.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_raster/estilo.hpp"

namespace banco {

using tessuri_compositor::AnyView;
using tessuri_compositor::Color;

// An empty message type: the click and drag handlers need one to compile, and it carries no data.
struct MsgBanco {};

constexpr int FILAS = 99;
constexpr int CELDAS = 100;
// 1 + 99 + 99 × 100 = 10,000, the number of indices `arbol` consumes.
constexpr size_t TOTAL = 1 + FILAS + FILAS * CELDAS;

// The index decides the shape of the content: 0, 3, 6 and so on get a text, which makes 3,334
// texts among 10,000 views.
inline AnyView vista(size_t i) {
  tessuri_layout::motor::Estilo s;
  s.size.width = tessuri_layout::motor::length(12);
  auto v = tessuri_compositor::View<MsgBanco>().style(s).fill(Color{0.2f, 0.3f, 0.4f, 1});
  if (i % 3 == 0) v = std::move(v).text("celda " + std::to_string(i), 12, Color{1, 1, 1, 1});
  return std::move(v).into_any();
}

// The counter advances on a parent before its children, so each index is a preorder position: the
// root is 0, the first row 1, its cells 2 to 101, the second row 102.
inline AnyView arbol() {
  size_t i = 0;
  AnyView raiz = vista(i++);
  raiz.children.reserve(FILAS);
  for (int f = 0; f < FILAS; ++f) {
    AnyView fila = vista(i++);
    fila.children.reserve(CELDAS);
    for (int c = 0; c < CELDAS; ++c) fila.children.push_back(vista(i++));
    raiz.children.push_back(std::move(fila));
  }
  return raiz;
}

// The same views in preorder, without children.
inline std::vector<AnyView> plano() {
  std::vector<AnyView> v;
  v.reserve(TOTAL);
  // Element i must stay equal to the i-th view of `arbol` in preorder, since callers pair the two
  // by position.
  for (size_t i = 0; i < TOTAL; ++i) v.push_back(vista(i));
  return v;
}

// The viewer-shaped screen: a canvas with one painted layer of wires and
// node boxes (a header with its title, a body of pin rows with labels and
// dots), a side panel of finding texts, and a tooltip over layer.
struct Visor {
  static constexpr size_t NODOS = 200;
  static constexpr size_t CABLES = 600;
  static constexpr size_t FILAS_PANEL = 40;
  std::vector<std::array<float, 2>> pos;  // top-left of each node box in the canvas
  size_t filas_panel = FILAS_PANEL;       // one more changes the shape

  Visor() {
    // Twenty boxes to a line, 46 px apart though each is 160 px wide, so neighbours overlap. Box
    // 199 lands at (894, 718) and spans to x = 1054, beyond the 960 px that the panel leaves of
    // 1280.
    for (size_t i = 0; i < NODOS; ++i)
      pos.push_back({20 + float(i % 20) * 46, 16 + float(i / 20) * 78});
  }
};

namespace detalle_visor {

using tessuri_compositor::View;
using namespace tessuri_layout::motor;
using V = View<MsgBanco>;

constexpr float ANCHO_NODO = 160, CABECERA = 22, FILA = 18, PIN = 5;
// 22 + 2 × 18 + 6 = 64 px: the header, two pin rows and a 6 px strip below them.
constexpr float ALTO_NODO = CABECERA + FILA * 2 + 6;
inline const Color FONDO{0.055f, 0.063f, 0.086f, 1}, CUERPO{0.086f, 0.102f, 0.141f, 1},
    CABEZA{0.071f, 0.086f, 0.118f, 1}, TITULO{0.84f, 0.87f, 0.91f, 1}, ETIQUETA{0.55f, 0.6f, 0.67f, 1},
    PIN_C{0.43f, 0.55f, 0.86f, 1};

inline Estilo absoluto(float x, float y, float w, float h) {
  Estilo s;
  s.position = Position::Absolute;
  s.inset.left = length(x);
  s.inset.top = length(y);
  s.size = {length(w), length(h)};
  return s;
}

// One pin row, placed by index inside the body. The label keeps 14 px free on both sides, clear of
// the dot, and aligns towards the side its pin is on.
inline V fila_pin(size_t i, bool entrada, const std::string& texto) {
  Estilo fila = absoluto(0, FILA * float(i), ANCHO_NODO, FILA);
  Estilo etiqueta;
  etiqueta.flex_grow = 1;
  etiqueta.margin.left = length(2 * PIN + 4);
  etiqueta.margin.right = length(2 * PIN + 4);
  // The dot is 10 px square and centred on the box's edge: x runs from -5 to 5 for an input, 155
  // to 165 for an output, and y starts at (18 - 10) / 2 = 4. A radius of `PIN` makes it a circle.
  Estilo punto = absoluto(entrada ? -PIN : ANCHO_NODO - PIN, (FILA - 2 * PIN) / 2, 2 * PIN, 2 * PIN);
  std::vector<V> hijos;
  hijos.push_back(V().style(etiqueta).text_aligned(texto, 10, ETIQUETA, entrada ? 0 : 2));
  hijos.push_back(V().style(punto).fill(PIN_C).corner_radius(PIN));
  return V().style(fila).children(std::move(hijos));
}

// Nine views per box: the box, header, body, and two rows of three. The drag handler returns an
// empty optional, so dragging yields no message.
inline V caja_nodo(size_t i, std::array<float, 2> p) {
  Estilo cabecera;
  cabecera.size = {percent(1), length(CABECERA)};
  cabecera.flex_shrink = 0;
  cabecera.padding.left = length(8);
  cabecera.padding.right = length(8);
  Estilo cuerpo;
  cuerpo.size = {percent(1), length(FILA * 2)};
  Estilo caja = absoluto(p[0], p[1], ANCHO_NODO, ALTO_NODO);
  caja.flex_direction = FlexDirection::Column;
  std::vector<V> pines;
  pines.push_back(fila_pin(0, true, "entrada"));
  pines.push_back(fila_pin(1, false, "salida " + std::to_string(i % 7)));
  std::vector<V> hijos;
  hijos.push_back(V().style(cabecera)
                      .fill(CABEZA)
                      .text_aligned("función_" + std::to_string(i), 11, TITULO, 0)
                      .draggable([](tessuri_compositor::DragPhase, float, float) { return std::optional<MsgBanco>{}; }));
  hijos.push_back(V().style(cuerpo).children(std::move(pines)));
  return V().style(caja).fill(CUERPO).corner_radius(4).hover_fill(CABEZA).on_click(MsgBanco{}).children(
      std::move(hijos));
}

// All wires in one painter: cubic curves from an output pin to an input pin.
inline V cables(const Visor& v) {
  std::vector<std::array<float, 4>> extremos;
  for (size_t k = 0; k < Visor::CABLES; ++k) {
    // 7 and 13 share no factor with 200, so over 600 wires each box is a source three times and a
    // target three times. Changing `NODOS` or `CABLES` can break that balance.
    size_t a = (k * 7) % Visor::NODOS, b = (k * 13 + 5) % Visor::NODOS;
    // Ends at the dot centres: the output pin is row 1, at 22 + 27 = 49 px down the right edge,
    // and the input pin is row 0, at 22 + 9 = 31 px down the left edge.
    extremos.push_back({v.pos[a][0] + ANCHO_NODO, v.pos[a][1] + CABECERA + FILA * 1.5f, v.pos[b][0],
                        v.pos[b][1] + CABECERA + FILA * 0.5f});
  }
  Estilo s = absoluto(0, 0, 0, 0);
  s.size = {percent(1), percent(1)};
  // The painter owns the endpoints through the moved capture, so it does not depend on `v`
  // outliving the view. They are relative to the canvas, hence the `r.x` and `r.y` added when
  // painting.
  return V().style(s).paint_with([extremos = std::move(extremos)](tessuri_raster::Scene& scene,
                                                                  tessuri_text::Typesetter&,
                                                                  tessuri_compositor::PaintRect r) {
    tessuri_raster::Stroke trazo;
    trazo.width = 1.6;
    tessuri_raster::BezPath camino;
    for (const auto& e : extremos) {
      double x0 = r.x + e[0], y0 = r.y + e[1], x1 = r.x + e[2], y1 = r.y + e[3];
      // Control points reach out horizontally by half the distance, but at least 40 px. Wire 0
      // goes from x = 180 to 250, where half is 35, so 40 is used.
      double d = std::max(40.0, std::abs(x1 - x0) * 0.5);
      // Starts an empty path for each wire; otherwise every stroke would repeat the earlier
      // curves.
      camino = tessuri_raster::BezPath();
      camino.move_to({x0, y0});
      camino.curve_to({x0 + d, y0}, {x1 - d, y1}, {x1, y1});
      scene.stroke(trazo, tessuri_compositor::Affine{}, PIN_C, std::nullopt, camino);
    }
  });
}

}  // namespace detalle_visor

inline AnyView pantalla_visor(const Visor& v) {
  using namespace detalle_visor;
  Estilo raiz;
  raiz.size = {length(1280), length(800)};
  Estilo lienzo;
  lienzo.flex_grow = 1;
  lienzo.size.height = percent(1);
  Estilo panel;
  panel.size = {length(320), percent(1)};
  panel.flex_direction = FlexDirection::Column;
  panel.padding = {length(12), length(12), length(12), length(12)};
  Estilo fila;
  fila.size.height = length(18);
  fila.flex_shrink = 0;

  std::vector<V> nodos;
  // The wires come before the boxes among the canvas's children, so they precede them in preorder.
  nodos.push_back(cables(v));
  for (size_t i = 0; i < Visor::NODOS; ++i) nodos.push_back(caja_nodo(i, v.pos[i]));
  std::vector<V> filas;
  filas.push_back(V().style(fila).text_aligned("Veredicto: 3 hallazgos en 12 archivos", 14, TITULO, 0));
  // Starts at 1 because the verdict line is already row 0: the default 40 gives 39 findings, 720
  // px of rows in all.
  for (size_t i = 1; i < v.filas_panel; ++i)
    filas.push_back(V().style(fila).text_aligned(
        "hallazgo " + std::to_string(i) + ": llamada cambiada en módulo_" + std::to_string(i % 9), 12, ETIQUETA, 0));
  Estilo globo = absoluto(400, 300, 220, 40);
  globo.padding.left = length(8);
  std::vector<V> hijos;
  hijos.push_back(V().style(lienzo).fill(FONDO).clip_children().children(std::move(nodos)));
  hijos.push_back(V().style(panel).fill(CUERPO).children(std::move(filas)));
  hijos.push_back(V().style(globo)
                      .over_layer()
                      .fill(CABEZA)
                      .corner_radius(4)
                      .shadow(tessuri_compositor::Shadow{Color{0, 0, 0, 0.35f}, 6, 0, 2, 0})
                      .text_aligned("función_42 · 3 llamadas", 12, TITULO, 0));
  return V().style(raiz).children(std::move(hijos)).into_any();
}

}  // namespace banco
