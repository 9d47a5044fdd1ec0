#pragma once
// The keyboard rows of the primary window's events: key presses and
// releases, and the text the keyboard produced.
#include "tessuri_ui/runtime.hpp"

namespace tessuri_ui {

template <App A>
void Runtime<A>::handle_keyboard_input(eventloop::Shell&, const eventloop::ev::KeyboardInput&) {}

template <App A>
void Runtime<A>::handle_text_input(eventloop::Shell&, const eventloop::ev::TextInput&) {}

}  // namespace tessuri_ui
