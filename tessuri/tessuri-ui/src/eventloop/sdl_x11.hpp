#pragma once
// Windows destroyed by another client of the X server (xdotool windowclose,
// a window manager that kills the frame). SDL2 says nothing of it, and the
// next request on such a window gets Xlib's BadWindow, whose default handler
// ends the process with 1. Requests on a window of ours fail quietly
// instead, and the loop hears of the loss as of a close request: the
// DestroyNotify of the window when it comes first, the failed request
// otherwise.
//
//   x11::vigilar(sdl_window);                    // after creating it
//   x11::poner_fondo(sdl_window, 0x0e1016);      // before mapping it
//   if (auto id = x11::destruida_por(evento_syswm)) { ...close request of *id... }
//   for (uint32_t id : x11::tomar_fallidas()) { ... }
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tessuri_ui::eventloop::x11 {

// Watches the window when it is an X11 one (no-op otherwise); the first call
// installs the error handler and asks SDL for the X events it does not
// handle.
void vigilar(SDL_Window* w);
// Has the X server fill the window with 0xRRGGBB wherever nothing has been
// drawn yet (no-op for a window that is not an X11 one): from its first map
// it shows that colour instead of what lay beneath it.
void poner_fondo(SDL_Window* w, uint32_t rgb);
// The SDL id of our window that this SDL_SYSWMEVENT says was destroyed.
std::optional<uint32_t> destruida_por(const SDL_SysWMmsg& m);
// The SDL ids of our windows that a request found destroyed since the last
// call, each once.
std::vector<uint32_t> tomar_fallidas();

}  // namespace tessuri_ui::eventloop::x11
