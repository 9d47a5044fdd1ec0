#pragma once
// What the resume's first steps hand to the window's installation.
#include "tessuri_hal/hal.hpp"
#include "tessuri_hal/surface.hpp"
#include "tessuri_raster/renderer.hpp"
#include "tessuri_ui/detail/motor_cuadro.hpp"

namespace tessuri_ui::eventloop {

// The window's GPU stack, brought up before the model's init.
struct PilaGpu {
  tessuri_hal::Hal hal;
  tessuri_hal::WindowSurface surface;
  tessuri_raster::Renderer renderer;
};

}  // namespace tessuri_ui::eventloop
