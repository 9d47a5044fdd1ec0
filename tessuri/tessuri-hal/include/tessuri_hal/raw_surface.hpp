#pragma once
// The frame cycle over a platform surface made from the window system's raw
// display and window handles (a compositor layer), not from a window object.
// It keeps the handles to make the platform surface anew. Unlike the window
// surface: format report label "layer", premultiplied alpha preferred, the
// new size stored first on resize, the old platform surface kept until a new
// one is configured, every failure after recovery is DeviceLost, and device
// loss is not tracked (present always presents).
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "tessuri_hal/surface.hpp"

namespace tessuri_hal {

class RawSurface final : public Surface {
 public:
  static std::expected<RawSurface, HalError> from_surface(const Hal& hal, gpu::Surface superficie,
                                                         RawDisplayHandle display, RawWindowHandle window,
                                                         uint32_t width, uint32_t height);
  RawSurface(RawSurface&&) noexcept = default;
  RawSurface& operator=(RawSurface&&) noexcept = default;

  // A new platform surface from the kept handles, configured; it replaces
  // the old one only when both steps succeed. The failure's text otherwise.
  std::optional<std::string> recreate();

  void resize(uint32_t width, uint32_t height) override;
  std::expected<Frame, SurfaceError> acquire() override;
  void present(Frame frame, const Hal& hal) override;

  const gpu::SurfaceConfiguration& configuracion() const { return config_; }
  const gpu::Surface& superficie() const { return superficie_; }

 private:
  RawSurface() = default;
  gpu::Surface superficie_;
  gpu::SurfaceConfiguration config_;
  Intermedia inter_[2];
  gpu::TextureBlitter blitter_;
  gpu::Device device_;
  gpu::Instance instance_;
  RawDisplayHandle display_;
  RawWindowHandle window_;
};

}  // namespace tessuri_hal
