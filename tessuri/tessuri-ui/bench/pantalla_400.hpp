#pragma once
// The benchmarks' 1280×800 screen of about 400 nodes: 20 rows of 9 bordered
// cells with their texts (the first cell reads "cuenta N"), and a side panel
// of 40 rows of text under a repaint boundary.
//
//   V view(const Model& m) { return bancos::pantalla_400<Msg>(m.cuenta); }
//   // a benchmark that needs handlers on some cells adds them in `celda`,
//   // called with each cell's view, row and column; the shape stays:
//   bancos::pantalla_400<Msg>(m.cuenta, [](V v, int f, int c) { return f == 5 ? std::move(v).on_click(Clic{}) : v; });
#include <string>
#include <utility>
#include <vector>

#include "tessuri_compositor/view.hpp"
#include "tessuri_layout/motor/estilo.hpp"

namespace bancos {

inline const tessuri_raster::Color FONDO{0.12f, 0.13f, 0.15f, 1};
inline const tessuri_raster::Color BORDE{0.35f, 0.38f, 0.42f, 1};
inline const tessuri_raster::Color TEXTO{0.9f, 0.9f, 0.9f, 1};

// The style of a w × h box placed absolutely at (x, y) of its parent.
inline tessuri_layout::motor::Estilo estilo_caja(float x, float y, float w, float h) {
  namespace motor = tessuri_layout::motor;
  motor::Estilo e;
  e.position = motor::Position::Absolute;
  e.inset.left = motor::length(x);
  e.inset.top = motor::length(y);
  e.size = {motor::length(w), motor::length(h)};
  return e;
}

// A box of that style.
template <class Msg>
tessuri_compositor::View<Msg> caja(float x, float y, float w, float h) {
  return tessuri_compositor::View<Msg>{}.style(estilo_caja(x, y, w, h));
}

// The cells' place: cell (f, c) is 100 × 36 at (10 + c·110, 10 + f·39).
inline constexpr int FILAS = 20;
inline constexpr int COLUMNAS = 9;
inline constexpr float celda_x(int c) { return 10 + c * 110.f; }
inline constexpr float celda_y(int f) { return 10 + f * 39.f; }

template <class Msg, class Celda>
tessuri_compositor::View<Msg> pantalla_400(int cuenta, Celda&& celda) {
  using V = tessuri_compositor::View<Msg>;
  std::vector<V> hijos;
  for (int f = 0; f < FILAS; ++f)
    for (int c = 0; c < COLUMNAS; ++c) {
      std::string t = (f == 0 && c == 0) ? "cuenta " + std::to_string(cuenta) : "celda " + std::to_string(f * 9 + c);
      std::vector<V> dentro;
      dentro.push_back(caja<Msg>(0, 0, 100, 36).text(std::move(t), 14, TEXTO));
      V v = caja<Msg>(celda_x(c), celda_y(f), 100, 36).fill(FONDO).border(BORDE, 1).children(std::move(dentro));
      hijos.push_back(celda(std::move(v), f, c));
    }
  std::vector<V> panel;
  for (int i = 0; i < 40; ++i)
    panel.push_back(caja<Msg>(8, 8 + i * 19.f, 240, 18).text("fila " + std::to_string(i), 12, TEXTO));
  hijos.push_back(caja<Msg>(1010, 0, 270, 800).fill(FONDO).border(BORDE, 1).repaint_boundary(7).children(std::move(panel)));
  tessuri_layout::motor::Estilo e;
  e.size = {tessuri_layout::motor::percent(1), tessuri_layout::motor::percent(1)};
  return V{}.style(e).children(std::move(hijos));
}

template <class Msg>
tessuri_compositor::View<Msg> pantalla_400(int cuenta) {
  return pantalla_400<Msg>(cuenta, [](tessuri_compositor::View<Msg> v, int, int) { return v; });
}

}  // namespace bancos
