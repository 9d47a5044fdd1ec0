#pragma once
// The benchmarks' 1280×800 screen of about 400 nodes: 20 rows of 9 bordered
// cells with their texts (the first cell shows `cuenta`, so a message that
// changes it changes one text), and a side panel of 40 quiet rows under a
// repaint boundary.
//
//   static View<Msg> view(const int& m) { return pantalla_400<Msg>(m); }
#include <string>
#include <utility>
#include <vector>

#include "tessuri_compositor/view.hpp"
#include "tessuri_layout/motor/estilo.hpp"

namespace tessuri_ui::bancos {

template <class Msg>
tessuri_compositor::View<Msg> caja_400(float x, float y, float w, float h) {
  namespace motor = tessuri_layout::motor;
  motor::Estilo e;
  e.position = motor::Position::Absolute;
  e.inset.left = motor::length(x);
  e.inset.top = motor::length(y);
  e.size = {motor::length(w), motor::length(h)};
  return tessuri_compositor::View<Msg>{}.style(e);
}

template <class Msg>
tessuri_compositor::View<Msg> pantalla_400(int cuenta) {
  namespace motor = tessuri_layout::motor;
  using V = tessuri_compositor::View<Msg>;
  const tessuri_raster::Color fondo{0.12f, 0.13f, 0.15f, 1};
  const tessuri_raster::Color borde{0.35f, 0.38f, 0.42f, 1};
  const tessuri_raster::Color texto{0.9f, 0.9f, 0.9f, 1};
  std::vector<V> hijos;
  // 20 rows of 9 cells, each a bordered box with its text: 360 nodes.
  for (int f = 0; f < 20; ++f)
    for (int c = 0; c < 9; ++c) {
      std::string t = (f == 0 && c == 0) ? "cuenta " + std::to_string(cuenta) : "celda " + std::to_string(f * 9 + c);
      std::vector<V> dentro;
      dentro.push_back(caja_400<Msg>(0, 0, 100, 36).text(std::move(t), 14, texto));
      hijos.push_back(
          caja_400<Msg>(10 + c * 110.f, 10 + f * 39.f, 100, 36).fill(fondo).border(borde, 1).children(std::move(dentro)));
    }
  // The side panel: 40 rows of text that never change, one boundary.
  std::vector<V> panel;
  for (int i = 0; i < 40; ++i)
    panel.push_back(caja_400<Msg>(8, 8 + i * 19.f, 240, 18).text("fila " + std::to_string(i), 12, texto));
  hijos.push_back(
      caja_400<Msg>(1010, 0, 270, 800).fill(fondo).border(borde, 1).repaint_boundary(7).children(std::move(panel)));
  motor::Estilo e;
  e.size = {motor::percent(1), motor::percent(1)};
  return V{}.style(e).children(std::move(hijos));
}

}  // namespace tessuri_ui::bancos
