#pragma once
// The mouse-button rows of the primary window's events: presses, clicks,
// double taps and long presses.
#include "tessuri_ui/runtime.hpp"

namespace tessuri_ui {

template <App A>
void Runtime<A>::handle_left_press(eventloop::Shell&) {}

template <App A>
void Runtime<A>::handle_right_press(eventloop::Shell&) {}

template <App A>
void Runtime<A>::handle_middle_press(eventloop::Shell&) {}

template <App A>
void Runtime<A>::handle_left_release(eventloop::Shell&) {}

template <App A>
void Runtime<A>::handle_right_release(eventloop::Shell&) {}

}  // namespace tessuri_ui
