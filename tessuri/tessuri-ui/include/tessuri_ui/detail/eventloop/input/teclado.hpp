#pragma once
// The keyboard rows of the primary window's events: key presses and
// releases (the steps of eventloop/input/teclado.cpp, then the
// application's key hook), and the text the keyboard produced (which the
// key press already carries: the text row has nothing left to do).
#include "panico/panico.hpp"
#include "tessuri_ui/detail/motor_entrada.hpp"
#include "tessuri_ui/detail/runtime.hpp"

namespace tessuri_ui {

template <App A>
void Runtime<A>::handle_keyboard_input(eventloop::EventLoop& bucle, const eventloop::ev::KeyboardInput& e) {
  RuntimeState<A>& st = *state;
  const std::optional<tessuri_entrada::KeyEvent> evento = eventloop::input::atender_tecla(*st.ventana, bucle, e);
  if (!evento) return;
  if (!st.model) panico::panic("model");
  hooks::on_key<A>(*st.model, *evento);
}

template <App A>
void Runtime<A>::atender_texto(eventloop::EventLoop&, const eventloop::ev::TextInput&) {}

}  // namespace tessuri_ui
