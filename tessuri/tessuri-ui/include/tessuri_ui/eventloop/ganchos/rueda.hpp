#pragma once
// The wheel: the row of the primary window's events, and the replay at the
// end of a full frame of a delta that came while there was no mounted tree.
#include "tessuri_ui/runtime.hpp"

namespace tessuri_ui {

template <App A>
void Runtime<A>::handle_mouse_wheel(eventloop::Shell&, const eventloop::ev::MouseWheel&) {}

namespace eventloop::redraw {

// Frame step 35: called when early_wheel held a delta (already cleared).
template <App A>
void replay_early_wheel(RuntimeState<A>&, Handle<typename A::Msg>&, Shell&, float /*dx*/, float /*dy*/) {}

}  // namespace eventloop::redraw

}  // namespace tessuri_ui
