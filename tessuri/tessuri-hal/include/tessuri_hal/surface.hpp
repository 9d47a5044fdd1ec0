#pragma once
// The frame cycle of a window: acquire a Frame (the next swap-chain texture
// and the two intermediates), draw into its first intermediate, present (a
// blit onto the swap-chain texture, then the platform's present).
//
//   auto s = tessuri_hal::WindowSurface::create(hal, ventana);
//   auto frame = s->acquire();
//   if (frame) { ...draw into frame->intermediate_view...; s->present(std::move(*frame), hal); }
//   else if (frame.error().tipo == SurfaceError::Tipo::DeviceLost) { ...rebuild... }
//
// acquire recovers from an outdated or lost swap chain itself (reconfigure,
// else a new platform surface), turns a device loss into DeviceLost, and
// may simulate losses (TESSURI_SIMULATE_DEVICE_LOSS=N: every N-th acquire of
// the process). Warnings go through tessuri_hal::aviso.
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "tessuri_hal/gpu/blitter.hpp"
#include "tessuri_hal/gpu/superficie.hpp"
#include "tessuri_hal/hal.hpp"
#include "tessuri_hal/window.hpp"
#include "tessuri_hal/zona.hpp"

namespace tessuri_hal {

struct SurfaceError {
  enum class Tipo : uint8_t { Lost, Outdated, OutOfMemory, Timeout, Occluded, DeviceLost, Other };
  Tipo tipo = Tipo::Other;
  std::string texto;  // for Other
  bool operator==(const SurfaceError&) const = default;
};
// "surface lost", ..., "ventana tapada (no es falla: saltear el cuadro)",
// "device lost (full GPU-stack rebuild required)", "surface error: {}".
std::string texto(const SurfaceError& e);
// The variant's name; `Other("...")`.
std::string debug(const SurfaceError& e);

// An intermediate texture: Rgba8Unorm, texture-binding, storage and
// render-attachment usage, labelled "tessuri-intermediate".
struct Intermedia {
  gpu::Texture texture;
  gpu::TextureView view;
};

struct Frame {
  gpu::SurfaceTexture surface_texture;  // the swap-chain texture
  gpu::TextureView view;
  gpu::TextureView intermediate_view;
  gpu::TextureView intermediate2_view;
  uint32_t width = 0;
  uint32_t height = 0;
};

class Surface {
 public:
  virtual ~Surface() = default;
  // New size in physical pixels (each side at least 1).
  virtual void resize(uint32_t width, uint32_t height) = 0;
  virtual std::expected<Frame, SurfaceError> acquire() = 0;
  virtual void present(Frame frame, const Hal& hal) = 0;
  // Presents with only `zona` of the intermediate new since the last
  // present (the rest as it was then), where the window keeps what it
  // showed; elsewhere the whole frame.
  virtual void present_zona(Frame frame, const Hal& hal, Zona zona) {
    (void)zona;
    present(std::move(frame), hal);
  }
};

// Configures in a validation and an out-of-memory error scope; the error's
// display text or none.
std::optional<std::string> configure_checked(const gpu::Device& device, const gpu::Surface& superficie,
                                             const gpu::SurfaceConfiguration& config);
// No error check of its own: failures go to the uncaptured-error handler.
Intermedia create_intermediate(const gpu::Device& device, uint32_t width, uint32_t height);
// In a validation and an out-of-memory error scope: the texture, or the
// error's display text.
std::expected<Intermedia, std::string> create_intermediate_checked(const gpu::Device& device, uint32_t width,
                                                                   uint32_t height);

// The device-loss simulation: true when this acquire is to fail. PERIOD is
// read from TESSURI_SIMULATE_DEVICE_LOSS on the first call of the process;
// COUNT counts the acquires of every surface.
bool simulate_device_loss_trip();
namespace simulacion {
inline std::atomic<uint64_t> COUNT{0};
const std::optional<uint64_t>& PERIOD();
// The reading of the variable's value: digits, an optional leading "+",
// trimmed, no overflow, not 0.
std::optional<uint64_t> leer_periodo(const char* valor);
}  // namespace simulacion

class WindowSurface final : public Surface {
 public:
  // Creates the platform surface for the window on the hal's instance, then
  // as from_surface.
  static std::expected<WindowSurface, HalError> create(const Hal& hal, std::shared_ptr<Window> ventana);
  static std::expected<WindowSurface, HalError> from_surface(const Hal& hal, std::shared_ptr<Window> ventana,
                                                            gpu::Surface superficie);

  WindowSurface(WindowSurface&&) noexcept = default;
  WindowSurface& operator=(WindowSurface&&) noexcept = default;

  // Releases the platform surface (nothing when already released).
  void soltar_vk_surface();

  void resize(uint32_t width, uint32_t height) override;
  std::expected<Frame, SurfaceError> acquire() override;
  void present(Frame frame, const Hal& hal) override;
  void present_zona(Frame frame, const Hal& hal, Zona zona) override;

  // The configured size.
  uint32_t width() const { return config_.width; }
  uint32_t height() const { return config_.height; }
  const gpu::SurfaceConfiguration& configuracion() const { return config_; }
  bool perdida() const { return perdida_; }
  bool tiene_superficie() const { return superficie_.has_value(); }
  const gpu::Device& device() const { return device_; }
  const gpu::Instance& instance() const { return instance_; }

 private:
  WindowSurface() = default;
  std::optional<gpu::Surface> superficie_;
  gpu::SurfaceConfiguration config_;
  Intermedia inter_[2];
  gpu::TextureBlitter blitter_;
  std::shared_ptr<Window> ventana_;
  gpu::Device device_;
  gpu::Instance instance_;
  bool perdida_ = false;
};

}  // namespace tessuri_hal
