#pragma once
// The GPU stack of one window: instance, adapter, device and queue, with the
// environment overrides that steer their creation and the handlers that
// report device loss and uncaptured errors.
//
//   auto hal = tessuri_hal::block_on(tessuri_hal::Hal::new_con_display(ventana));
//   if (!hal) { ... texto(hal.error()) ... }
//
// Variables (read anew at every creation; see entorno.hpp for the reading):
//   TESSURI_GPU_BACKEND  "gl" "gles" "egl" "opengl" | "vk" "vulkan" | "primary" | "all"
//   TESSURI_GPU_POWER    "low" "ahorro" "integrada" | "high" "alto" "discreta"
//   TESSURI_GPU_MEM      "low" "min" "ram" "memoria" | "perf" "performance" "velocidad"
// Warnings go through tessuri_hal::aviso.
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tessuri_hal/gpu/instancia.hpp"
#include "tessuri_hal/gpu/superficie.hpp"
#include "tessuri_hal/window.hpp"

namespace tessuri_hal {

class WindowSurface;  // surface.hpp

// Raised by the device-lost callback; cleared by a rebuild once its new
// device exists. Read by the window surface's present.
inline std::atomic<bool> DEVICE_PERDIDO_GLOBAL{false};

struct HalError {
  enum class Tipo : uint8_t { NoAdapter, RequestDevice, CreateSurface };
  Tipo tipo = Tipo::NoAdapter;
  std::string texto;  // the API's text, for RequestDevice and CreateSurface

  static HalError no_adapter() { return {Tipo::NoAdapter, {}}; }
  static HalError request_device(std::string t) { return {Tipo::RequestDevice, std::move(t)}; }
  static HalError create_surface(std::string t) { return {Tipo::CreateSurface, std::move(t)}; }
  bool operator==(const HalError&) const = default;
};
// "no GPU adapter available", "request_device failed: {}", "create_surface failed: {}".
std::string texto(const HalError& e);
// `NoAdapter`, `RequestDevice("...")`, `CreateSurface("...")`.
std::string debug(const HalError& e);

// Four shared handles; copying a Hal shares them.
struct Hal {
  gpu::Instance instance;
  gpu::Adapter adapter;
  gpu::Device device;
  gpu::Queue queue;

  // The start-up creation for a window, to be waited for with block_on. With
  // a compatible surface, the adapter must be able to present to it.
  static gpu::Pendiente<std::expected<Hal, HalError>> new_con_display(
      std::shared_ptr<Window> ventana, std::optional<gpu::Surface> compatible = std::nullopt);

  // The rebuild after a device loss, blocking: a fresh instance, a platform
  // surface for the window, an adapter that can present to it, the device
  // (clearing DEVICE_PERDIDO_GLOBAL once it exists), its handlers, and the
  // window surface on it. Include surface.hpp to call it.
  static std::expected<std::pair<Hal, WindowSurface>, HalError> recreate_for_window(std::shared_ptr<Window> ventana);
};

// An instance of the API's default settings for these back ends, with the
// window as the source of its display handle (kept by the instance).
gpu::Instance instancia_con(gpu::Backends backends, std::shared_ptr<Window> ventana);
// The same without a display handle.
gpu::Instance instancia(gpu::Backends backends);

// The back-end set TESSURI_GPU_BACKEND asks for, or none.
std::optional<gpu::Backends> backend_override();
// TESSURI_GPU_POWER's preference; high performance by default.
gpu::PowerPreference power_preference_override();
// TESSURI_GPU_MEM's hint, else low memory for Cpu adapters, performance for others.
gpu::MemoryHints resolver_memory_hint(const gpu::Adapter& adaptador);
// WebGPU's default limits with the adapter's texture sizes; the 2D one
// lowered to a power of two.
gpu::Limits limites_para(const gpu::Adapter& adaptador);
// The device-lost callback (flag, then one warning) and the uncaptured-error
// handler (one warning).
void instalar_handler_errores(const gpu::Device& device);

}  // namespace tessuri_hal
