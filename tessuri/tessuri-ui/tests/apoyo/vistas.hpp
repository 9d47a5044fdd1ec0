#pragma once
// The boxes test screens are made of, and the note the test applications
// send, shared by the scripted harnesses.
//
//   raiz(caja(0, 0, 64, 64).fill(ROJO), caja(100, 0, 10, 10));   // a View<Nota>
//   raiz(std::move(hijos));                                      // the children already in a vector
//   caja<Gesto>(200, 200, 80, 80);                               // for another message type
#include <string>
#include <utility>
#include <vector>

#include "tessuri_compositor/view.hpp"
#include "tessuri_layout/motor/estilo.hpp"

namespace tessuri_ui::pruebas {

// What happened, in words: "click", "enter A", ...
struct Nota {
  std::string texto;
  bool operator==(const Nota&) const = default;
};

// A box at (x, y) of w × h, absolutely placed.
template <class Msg = Nota>
tessuri_compositor::View<Msg> caja(float x, float y, float w, float h) {
  namespace m = tessuri_layout::motor;
  m::Estilo e;
  e.position = m::Position::Absolute;
  e.inset.left = m::length(x);
  e.inset.top = m::length(y);
  e.size = {m::length(w), m::length(h)};
  return tessuri_compositor::View<Msg>{}.style(e);
}

// The root: the whole surface, with the children.
template <class Msg>
tessuri_compositor::View<Msg> raiz(std::vector<tessuri_compositor::View<Msg>> hijos) {
  namespace m = tessuri_layout::motor;
  m::Estilo e;
  e.size = {m::percent(1), m::percent(1)};
  return tessuri_compositor::View<Msg>{}.style(e).children(std::move(hijos));
}
template <class Msg, class... Resto>
tessuri_compositor::View<Msg> raiz(tessuri_compositor::View<Msg> primera, Resto... resto) {
  return raiz(tessuri_compositor::vistas(std::move(primera), std::move(resto)...));
}

}  // namespace tessuri_ui::pruebas
