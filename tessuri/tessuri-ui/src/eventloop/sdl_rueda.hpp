#pragma once
// An SDL wheel event as the window's wheel event. SDL2 does not say what
// moved the wheel; its precise deltas tell the two kinds apart: a mouse
// wheel moves in whole notches (on X11 every wheel, the touchpad's too,
// arrives as core buttons 4 to 7, one notch each), while a smooth source (a
// touchpad or a free-spinning wheel on Wayland, whose deltas SDL gives in
// fractions of a notch) has fractional ones. Whole notches go on as lines,
// fractions as pixels at the runtime's 20 pixels a line, so a smooth source
// meets the touchpad's natural-scroll switch. A flipped wheel is turned
// back first.
//
//   a_ventana(e.wheel.windowID, rueda_de(e.wheel));
#include <SDL.h>

#include "tessuri_ui/detail/eventloop/event_loop.hpp"

namespace tessuri_ui::eventloop {

ev::MouseWheel rueda_de(const SDL_MouseWheelEvent& e);

}  // namespace tessuri_ui::eventloop
