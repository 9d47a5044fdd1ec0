#pragma once
// The window system's platform surfaces: SDL's window surface, and Xlib
// over raw X11 handles.
#include <memory>

#include "tessuri_hal/gpu/superficie.hpp"
#include "tessuri_hal/window.hpp"

namespace tessuri_hal {
class SdlWindow;
}

namespace tessuri_hal::plataforma {

// Formats [Bgra8Unorm, Bgra8UnormSrgb], modes [Fifo, Immediate], alpha [Opaque].
gpu::SurfaceCapabilities capacidades_de_ventana();

std::shared_ptr<gpu::SuperficiePlataforma> superficie_sdl(SdlWindow& ventana);
std::shared_ptr<gpu::SuperficiePlataforma> superficie_x11(X11Display display, X11Window window);

}  // namespace tessuri_hal::plataforma
