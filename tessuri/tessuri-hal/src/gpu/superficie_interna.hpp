#pragma once
// The object behind a Surface handle, and where instances get platform
// surfaces from raw handles.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu/internos.hpp"
#include "tessuri_hal/gpu/instancia.hpp"
#include "tessuri_hal/gpu/superficie.hpp"
#include "tessuri_hal/window.hpp"

namespace tessuri_hal::gpu::detalle {

struct InstanceImpl {
  uint64_t id = 0;
  Backends backends;
  std::shared_ptr<Window> display;
};

struct AdapterImpl {
  AdaptadorDescrito d;
  uint64_t instancia_id = 0;
};

struct SurfaceImpl {
  uint64_t instancia_id = 0;
  std::shared_ptr<SuperficiePlataforma> plataforma;
  std::optional<SurfaceConfiguration> config;
  std::shared_ptr<DeviceImpl> device;
  // Swap-chain textures, made at configure and handed out again and again;
  // one is free when the pool holds its only handle.
  std::vector<Texture> texturas;
  size_t siguiente = 0;
};

Surface nueva_surface(uint64_t instancia_id, std::shared_ptr<SuperficiePlataforma> plataforma);

// A platform surface for raw handles: a FakeWindow's by its id, an X11
// window's through Xlib.
std::expected<std::shared_ptr<SuperficiePlataforma>, std::string> superficie_de_handles(const RawHandles& h);

}  // namespace tessuri_hal::gpu::detalle
