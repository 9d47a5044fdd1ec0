#pragma once
// How the resume brings up a window's GPU stack: the device context, the
// window surface and the rasteriser, as three replaceable steps (the real
// ones by default; tests wrap them to watch the order or make one fail),
// and the rebuild of device and surface after a device loss.
#include <expected>
#include <functional>
#include <memory>
#include <utility>

// The GPU stack's types are only named here: what builds or calls a
// Plataforma includes their headers.
namespace tessuri_hal {
struct Hal;
struct HalError;
class Window;
class WindowSurface;
}  // namespace tessuri_hal

namespace tessuri_raster {
class Renderer;
struct RasterError;
}  // namespace tessuri_raster

namespace tessuri_ui::eventloop {

struct Plataforma {
  std::function<std::expected<tessuri_hal::Hal, tessuri_hal::HalError>(std::shared_ptr<tessuri_hal::Window>)> crear_hal;
  std::function<std::expected<tessuri_hal::WindowSurface, tessuri_hal::HalError>(const tessuri_hal::Hal&,
                                                                                 std::shared_ptr<tessuri_hal::Window>)>
      crear_surface;
  std::function<std::expected<tessuri_raster::Renderer, tessuri_raster::RasterError>(const tessuri_hal::Hal&)>
      crear_renderer;
  std::function<std::expected<std::pair<tessuri_hal::Hal, tessuri_hal::WindowSurface>, tessuri_hal::HalError>(
      std::shared_ptr<tessuri_hal::Window>)>
      recrear;

  static Plataforma real();
};

}  // namespace tessuri_ui::eventloop
