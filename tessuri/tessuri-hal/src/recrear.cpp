/*
 * Rebuilds the whole GPU stack for a window that already exists: instance, surface, adapter,
 * device and finally the WindowSurface. The surface precedes the adapter because the adapter is
 * requested as compatible with it. When the primary backends yield no adapter, a second pass tries
 * all of them, unless a backend was forced. The caller receives either the complete pair or the
 * error of the step that failed.
 */
#include "tessuri_hal/hal.hpp"
#include "tessuri_hal/surface.hpp"

namespace tessuri_hal {

std::expected<std::pair<Hal, WindowSurface>, HalError> Hal::recreate_for_window(std::shared_ptr<Window> ventana) {
  const auto forzado = backend_override();
  gpu::Instance inst = instancia_con(forzado.value_or(gpu::Backends::primary()), ventana);
  auto superficie = inst.create_surface(ventana);
  if (!superficie) return std::unexpected(HalError::create_surface(superficie.error()));
  // Read per adapter request, after the instance and surface exist.
  auto pedir = [](const gpu::Instance& i, const gpu::Surface& s) {
    gpu::RequestAdapterOptions o;
    o.power_preference = power_preference_override();
    o.force_fallback_adapter = false;
    o.compatible_surface = &s;
    return block_on(i.request_adapter(o));
  };
  auto adaptador = pedir(inst, *superficie);
  if (!adaptador) {
    // A forced backend is respected even in failure: the search does not widen.
    if (forzado) return std::unexpected(HalError::no_adapter());
    gpu::Instance todas = instancia_con(gpu::Backends::all(), ventana);
    auto segunda = todas.create_surface(ventana);
    if (!segunda) return std::unexpected(HalError::create_surface(segunda.error()));
    adaptador = pedir(todas, *segunda);
    if (!adaptador) return std::unexpected(HalError::no_adapter());
    // The adapter came from the second instance, so instance and surface are replaced along with
    // it; mixing objects of two instances is invalid.
    inst = std::move(todas);
    superficie = std::move(segunda);
  }
  gpu::DeviceDescriptor desc;
  desc.label = "tessuri-hal-device";
  desc.required_features = 0;
  desc.required_limits = limites_para(*adaptador);
  desc.memory_hints = resolver_memory_hint(*adaptador);
  auto par = block_on(adaptador->request_device(desc));
  if (!par) return std::unexpected(HalError::request_device(par.error()));
  // The flag describes the device in use, and this one has not been lost.
  DEVICE_PERDIDO_GLOBAL.store(false, std::memory_order_release);
  // Installed before from_surface, so the handler is already there while the surface's resources
  // are created.
  instalar_handler_errores(par->first);
  Hal hal{std::move(inst), std::move(*adaptador), std::move(par->first), std::move(par->second)};
  auto ws = WindowSurface::from_surface(hal, std::move(ventana), std::move(*superficie));
  if (!ws) return std::unexpected(ws.error());
  return std::pair<Hal, WindowSurface>{std::move(hal), std::move(*ws)};
}

}  // namespace tessuri_hal
