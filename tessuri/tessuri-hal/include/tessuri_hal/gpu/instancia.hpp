#pragma once
// Instances and adapters of the software GPU device, and the adapter registry
// that stands for the machine's GPUs.
//
// The registry holds one CPU adapter by default: "tessuri-soft", type Cpu,
// filed under the Gl back end. Tests put fake adapters in its place (any back
// end, type or limits; surfaces they cannot present to; a failing device
// request) and read how many instances it has served:
//
//   gpu::registro::fijar({{.info = {.name = "fake", .device_type = DeviceType::DiscreteGpu,
//                                   .backend = Backend::Vulkan}}});
//   ... gpu::registro::instancias_servidas() ...
//   gpu::registro::restaurar();
//
// An instance sees the registry's adapters of its back-end set; an adapter
// request picks by power preference (high performance: discrete, integrated,
// then the rest; low power: integrated, discrete, then the rest; registry
// order within a kind), skipping adapters that cannot present to the
// compatible surface.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tessuri_hal/gpu/dispositivo.hpp"
#include "tessuri_hal/gpu/pendiente.hpp"
#include "tessuri_hal/gpu/tipos.hpp"

namespace tessuri_hal {
class Window;
struct RawHandles;
}  // namespace tessuri_hal

namespace tessuri_hal::gpu {

class Surface;

namespace detalle {
struct InstanceImpl;
struct AdapterImpl;
}  // namespace detalle

// One adapter of the registry.
struct AdaptadorDescrito {
  AdapterInfo info{.name = "tessuri-soft", .device_type = DeviceType::Cpu,
                   .driver = "tessuri", .driver_info = "", .backend = Backend::Gl};
  Limits limits{.max_texture_dimension_1d = 16384, .max_texture_dimension_2d = 16384};
  bool presenta = true;                        // false: no surface can present with it
  std::optional<std::string> fallo_de_device;  // the request_device error text
  std::optional<uint64_t> memoria;             // bytes; none: the machine's share below
};

// What a software adapter may hold when its description gives no figure:
// an eighth of the machine's physical memory, and never more than 4 GiB, so
// a surface the machine cannot sensibly hold fails as out of memory instead
// of zero-filling gigabytes.
uint64_t memoria_de_la_maquina();

namespace registro {
// Puts these adapters in place of the registry's and resets the count.
void fijar(std::vector<AdaptadorDescrito> adaptadores);
// The default registry back, count reset.
void restaurar();
// Instances created since the last fijar/restaurar.
uint64_t instancias_servidas();
}  // namespace registro

struct RequestAdapterOptions {
  PowerPreference power_preference = PowerPreference::None;
  bool force_fallback_adapter = false;  // only Cpu adapters
  const Surface* compatible_surface = nullptr;
};

class Instance;

class Adapter {
 public:
  Adapter() = default;
  explicit Adapter(std::shared_ptr<detalle::AdapterImpl> impl) : impl_(std::move(impl)) {}
  const AdapterInfo& get_info() const;
  const Limits& limits() const;
  uint64_t features() const { return 0; }
  // The bytes of buffers and textures its devices may hold together.
  uint64_t presupuesto_memoria() const;
  // Fails with the API's text: limits beyond the adapter's, features asked
  // for, or the adapter's own refusal.
  Pendiente<std::expected<std::pair<Device, Queue>, std::string>> request_device(
      const DeviceDescriptor& desc) const;

  const std::shared_ptr<detalle::AdapterImpl>& impl() const { return impl_; }
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<detalle::AdapterImpl> impl_;
};

struct InstanceDescriptor {
  Backends backends = Backends::all();
  // Source of the display handle; the instance keeps it.
  std::shared_ptr<Window> display;
};

class Instance {
 public:
  Instance() = default;
  explicit Instance(const InstanceDescriptor& desc);

  Backends backends() const;
  const std::shared_ptr<Window>& display() const;
  Pendiente<std::optional<Adapter>> request_adapter(const RequestAdapterOptions& opciones) const;
  // A platform surface for the window, or the platform's error text.
  std::expected<Surface, std::string> create_surface(std::shared_ptr<Window> ventana) const;
  // A platform surface from raw display and window handles.
  std::expected<Surface, std::string> create_surface_unsafe(const RawHandles& handles) const;

  const std::shared_ptr<detalle::InstanceImpl>& impl() const { return impl_; }
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<detalle::InstanceImpl> impl_;
};

}  // namespace tessuri_hal::gpu
