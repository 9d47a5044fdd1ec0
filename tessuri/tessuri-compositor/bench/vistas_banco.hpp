#pragma once
// The view tree the mount benchmarks build: a root, 99 rows of 100 cells,
// each view 12 px wide with a fill, text on every third view in preorder.
#include <string>
#include <vector>

#include "tessuri_compositor/view.hpp"
#include "tessuri_layout/motor/estilo.hpp"

namespace banco {

using tessuri_compositor::AnyView;
using tessuri_compositor::Color;

struct MsgBanco {};

constexpr int FILAS = 99;
constexpr int CELDAS = 100;
constexpr size_t TOTAL = 1 + FILAS + FILAS * CELDAS;

inline AnyView vista(size_t i) {
  tessuri_layout::motor::Estilo s;
  s.size.width = tessuri_layout::motor::length(12);
  auto v = tessuri_compositor::View<MsgBanco>().style(s).fill(Color{0.2f, 0.3f, 0.4f, 1});
  if (i % 3 == 0) v = std::move(v).text("celda " + std::to_string(i), 12, Color{1, 1, 1, 1});
  return std::move(v).into_any();
}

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
  for (size_t i = 0; i < TOTAL; ++i) v.push_back(vista(i));
  return v;
}

}  // namespace banco
