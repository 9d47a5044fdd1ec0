/*
 * Opens the GPU for the rest of the program: instance, adapter, device and queue, bundled in a
 * Hal. Hal::new_con_display drives it, asking the helpers here for the backend, power preference,
 * limits and memory hint. Environment variables override the defaults, and a value that is not
 * recognised is reported and then ignored. Failures come back as a HalError, which has one text
 * for messages and one for debugging.
 */
#include "tessuri_hal/hal.hpp"

#include <bit>
#include <texto/texto.hpp>

#include "tessuri_hal/aviso.hpp"
#include "tessuri_hal/entorno.hpp"

namespace tessuri_hal {

std::string texto(const HalError& e) {
  switch (e.tipo) {
    case HalError::Tipo::NoAdapter: return "no GPU adapter available";
    case HalError::Tipo::RequestDevice: return "request_device failed: " + e.texto;
    case HalError::Tipo::CreateSurface: return "create_surface failed: " + e.texto;
  }
  return {};
}

// Unlike texto, this names the error's case and quotes the inner message.
std::string debug(const HalError& e) {
  switch (e.tipo) {
    case HalError::Tipo::NoAdapter: return "NoAdapter";
    case HalError::Tipo::RequestDevice: return "RequestDevice(" + ::texto::citar(e.texto) + ")";
    case HalError::Tipo::CreateSurface: return "CreateSurface(" + ::texto::citar(e.texto) + ")";
  }
  return {};
}

gpu::Instance instancia_con(gpu::Backends backends, std::shared_ptr<Window> ventana) {
  return gpu::Instance(gpu::InstanceDescriptor{backends, std::move(ventana)});
}

gpu::Instance instancia(gpu::Backends backends) { return gpu::Instance(gpu::InstanceDescriptor{backends, nullptr}); }

// An empty result means the variable is unset or not recognised, and leaves new_con_display free
// to try other backends. A recognised value is binding, even "primary", which names the same set
// as the default.
std::optional<gpu::Backends> backend_override() {
  constexpr const char* NOMBRE = "TESSURI_GPU_BACKEND";
  const auto v = entorno::leer(NOMBRE);
  if (!v) return std::nullopt;
  std::optional<gpu::Backends> set;
  const std::string& k = v->clave;
  if (k == "gl" || k == "gles" || k == "egl" || k == "opengl") set = gpu::Backends{gpu::Backends::GL};
  else if (k == "vk" || k == "vulkan") set = gpu::Backends{gpu::Backends::VULKAN};
  else if (k == "primary") set = gpu::Backends::primary();
  else if (k == "all") set = gpu::Backends::all();
  if (set) {
    aviso::escribir("tessuri-hal: backend {} pedido por {}", gpu::debug(*set), NOMBRE);
  } else {
    // An empty value is reported too: someone set the variable meaning something.
    aviso::escribir("tessuri-hal: backend «{}» ({}) no reconocido; uso el default (PRIMARY)", v->crudo, NOMBRE);
  }
  return set;
}

gpu::PowerPreference power_preference_override() {
  const auto v = entorno::leer("TESSURI_GPU_POWER");
  // An empty value counts as unset and gives no warning, unlike in backend_override.
  if (!v || v->clave.empty()) return gpu::PowerPreference::HighPerformance;
  const std::string& k = v->clave;
  if (k == "low" || k == "ahorro" || k == "integrada") return gpu::PowerPreference::LowPower;
  if (k == "high" || k == "alto" || k == "discreta") return gpu::PowerPreference::HighPerformance;
  aviso::escribir("tessuri-hal: TESSURI_GPU_POWER=«{}» no reconocido; uso HighPerformance", k);
  return gpu::PowerPreference::HighPerformance;
}

// The variable wins when it is recognised; otherwise the adapter's device type decides.
gpu::MemoryHints resolver_memory_hint(const gpu::Adapter& adaptador) {
  const auto v = entorno::leer("TESSURI_GPU_MEM");
  if (v && !v->clave.empty()) {
    const std::string& k = v->clave;
    if (k == "low" || k == "min" || k == "ram" || k == "memoria") return gpu::MemoryHints::MemoryUsage;
    if (k == "perf" || k == "performance" || k == "velocidad") return gpu::MemoryHints::Performance;
    aviso::escribir("tessuri-hal: TESSURI_GPU_MEM=«{}» no reconocido; autodetecto", k);
  }
  // A software rasteriser shares the machine's memory: spare it.
  return adaptador.get_info().device_type == gpu::DeviceType::Cpu ? gpu::MemoryHints::MemoryUsage
                                                                    : gpu::MemoryHints::Performance;
}

gpu::Limits limites_para(const gpu::Adapter& adaptador) {
  const gpu::Limits& a = adaptador.limits();
  gpu::Limits l;  // WebGPU's defaults
  l.max_texture_dimension_1d = a.max_texture_dimension_1d;
  l.max_texture_dimension_3d = a.max_texture_dimension_3d;
  // Rounded down to a power of two, so the request never exceeds what the adapter offers: 20000
  // becomes 16384, and 16384 stays. Limits not assigned here keep their defaults.
  l.max_texture_dimension_2d = std::bit_floor(a.max_texture_dimension_2d);
  return l;
}

// Both callbacks capture nothing, so they can outlive the caller. Losing the device sets a
// process-wide flag, stored with release order so that a thread reading it with acquire also sees
// the writes made before it. Uncaptured errors are only logged.
void instalar_handler_errores(const gpu::Device& device) {
  device.set_device_lost_callback([](gpu::DeviceLostReason razon, std::string_view mensaje) {
    DEVICE_PERDIDO_GLOBAL.store(true, std::memory_order_release);
    aviso::escribir("tessuri-hal: DEVICE PERDIDO ({}): {}", gpu::texto(razon), mensaje);
  });
  device.on_uncaptured_error([](const gpu::Error& e) {
    aviso::escribir("tessuri-hal: error GPU no capturado (no fatal, ignorado): {}", gpu::texto(e));
  });
}

gpu::Pendiente<std::expected<Hal, HalError>> Hal::new_con_display(std::shared_ptr<Window> ventana,
                                                                 std::optional<gpu::Surface> compatible) {
  using R = std::expected<Hal, HalError>;
  // The closure owns the window and the surface, so neither depends on the caller's variables when
  // the work runs.
  return gpu::Pendiente<R>::diferido([ventana = std::move(ventana), compatible = std::move(compatible)]() -> R {
    gpu::RequestAdapterOptions opciones;
    opciones.power_preference = power_preference_override();
    opciones.force_fallback_adapter = false;
    // Points into the closure's own surface, which stays in place for both adapter requests below.
    opciones.compatible_surface = compatible ? &*compatible : nullptr;
    const auto forzado = backend_override();
    gpu::Instance inst = instancia_con(forzado.value_or(gpu::Backends::primary()), ventana);
    auto adaptador = block_on(inst.request_adapter(opciones));
    if (!adaptador) {
      // A backend chosen by the user is not silently replaced by another. Only without an override
      // does the search widen from the primary backends to all, on a new instance that replaces
      // the first.
      if (forzado) return std::unexpected(HalError::no_adapter());
      inst = instancia_con(gpu::Backends::all(), ventana);
      adaptador = block_on(inst.request_adapter(opciones));
      if (!adaptador) return std::unexpected(HalError::no_adapter());
    }
    gpu::DeviceDescriptor desc;
    desc.label = "tessuri-hal-device";
    desc.required_features = 0;
    // Limits and memory hint are derived from the adapter actually obtained, so both wait until
    // the fallback is settled.
    desc.required_limits = limites_para(*adaptador);
    desc.memory_hints = resolver_memory_hint(*adaptador);
    auto par = block_on(adaptador->request_device(desc));
    if (!par) return std::unexpected(HalError::request_device(par.error()));
    // Installed before the Hal is handed out, so its users never hold a device without these
    // callbacks.
    instalar_handler_errores(par->first);
    return Hal{std::move(inst), std::move(*adaptador), std::move(par->first), std::move(par->second)};
  });
}

}  // namespace tessuri_hal
