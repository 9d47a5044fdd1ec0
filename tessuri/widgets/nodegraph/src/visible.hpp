#pragma once
// The part of the canvas worth painting: its laid-out box grown by a
// margin, in canvas coordinates. Without a known size everything meets it.
#include <optional>

#include "tessuri_widget_nodegraph/tipos.hpp"
#include "tessuri_widget_nodegraph/wires.hpp"

namespace tessuri_widget_nodegraph {

class Ventana {
 public:
  // `lienzo`: the canvas's size, none when unknown; `margen` in layout pixels.
  Ventana(std::optional<Vec2> lienzo, float margen);
  // Whether the box (x, y, w, h) meets the window.
  bool caja(float x, float y, float w, float h) const;
  // Whether the curve of `w`, as wide as `ancho`, meets the window.
  bool curva(const WirePainted& w, float ancho) const;

 private:
  std::optional<Vec2> lienzo_;
  float margen_ = 0;
};

}  // namespace tessuri_widget_nodegraph
