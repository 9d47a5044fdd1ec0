/*
 * Chooses a described adapter and opens software devices and surfaces on it. A process-wide
 * registry, guarded by its mutex, holds the adapter descriptions; an Instance filters and ranks
 * copies of them, and the chosen Adapter checks a request before it fills a DeviceImpl. The
 * instance id is stamped on adapters, devices and surfaces alike, so that configuring a surface
 * can refuse a device from another instance.
 */
#include "tessuri_hal/gpu/instancia.hpp"

#include <algorithm>
#include <atomic>
#include <fmt/format.h>
#include <mutex>
#include <unistd.h>

#include "gpu/internos.hpp"
#include "gpu/superficie_interna.hpp"
#include "tessuri_hal/window.hpp"

namespace tessuri_hal::gpu {

using namespace detalle;

namespace {

struct Registro {
  std::mutex mutex;
  // The registry starts with one default-described adapter, so a request works without any call to
  // fijar.
  std::vector<AdaptadorDescrito> adaptadores{AdaptadorDescrito{}};
  uint64_t servidas = 0;
};

Registro& el_registro() {
  // A function-local static is built on first use, and C++ makes that first use safe between
  // threads.
  static Registro r;
  return r;
}

// Ids start at 1, which keeps them apart from the 0 a DeviceImpl holds before request_device fills
// it in.
std::atomic<uint64_t> proxima_instancia{1};

// Lower ranks win. LowPower puts integrated (0) before discrete (1); any other preference swaps
// the two. Every remaining device type ranks 2 either way, so it is chosen only when neither GPU
// kind qualifies.
int rango(DeviceType t, PowerPreference p) {
  const bool bajo = p == PowerPreference::LowPower;
  switch (t) {
    case DeviceType::DiscreteGpu: return bajo ? 1 : 0;
    case DeviceType::IntegratedGpu: return bajo ? 0 : 1;
    default: return 2;
  }
}

// The first limit the request asks beyond the adapter's, by name.
std::optional<std::string> limite_excedido(const Limits& pedido, const Limits& tiene) {
// For limits where more is better. Equal values pass, and the return inside the macro leaves
// limite_excedido itself at the first excess.
#define TESSURI_MAX(campo)                                                                        \
  if (pedido.campo > tiene.campo)                                                                 \
    return fmt::format("Limit '{}' value {} is better than allowed {}", #campo, pedido.campo, tiene.campo);
// For alignments, where a smaller number is the stronger demand: asking 64 of an adapter that has
// 256 fails, asking 512 passes.
#define TESSURI_MIN(campo)                                                                        \
  if (pedido.campo < tiene.campo)                                                                 \
    return fmt::format("Limit '{}' value {} is better than allowed {}", #campo, pedido.campo, tiene.campo);
  // The order of these lines decides which limit is named when several are exceeded. A limit
  // without a line here is not checked, so a new field of Limits needs its own.
  TESSURI_MAX(max_texture_dimension_1d)
  TESSURI_MAX(max_texture_dimension_2d)
  TESSURI_MAX(max_texture_dimension_3d)
  TESSURI_MAX(max_texture_array_layers)
  TESSURI_MAX(max_bind_groups)
  TESSURI_MAX(max_bindings_per_bind_group)
  TESSURI_MAX(max_dynamic_uniform_buffers_per_pipeline_layout)
  TESSURI_MAX(max_dynamic_storage_buffers_per_pipeline_layout)
  TESSURI_MAX(max_sampled_textures_per_shader_stage)
  TESSURI_MAX(max_samplers_per_shader_stage)
  TESSURI_MAX(max_storage_buffers_per_shader_stage)
  TESSURI_MAX(max_storage_textures_per_shader_stage)
  TESSURI_MAX(max_uniform_buffers_per_shader_stage)
  TESSURI_MAX(max_uniform_buffer_binding_size)
  TESSURI_MAX(max_storage_buffer_binding_size)
  TESSURI_MAX(max_vertex_buffers)
  TESSURI_MAX(max_buffer_size)
  TESSURI_MAX(max_vertex_attributes)
  TESSURI_MAX(max_vertex_buffer_array_stride)
  TESSURI_MAX(max_inter_stage_shader_variables)
  TESSURI_MIN(min_uniform_buffer_offset_alignment)
  TESSURI_MIN(min_storage_buffer_offset_alignment)
  TESSURI_MAX(max_color_attachments)
  TESSURI_MAX(max_color_attachment_bytes_per_sample)
  TESSURI_MAX(max_compute_workgroup_storage_size)
  TESSURI_MAX(max_compute_invocations_per_workgroup)
  TESSURI_MAX(max_compute_workgroup_size_x)
  TESSURI_MAX(max_compute_workgroup_size_y)
  TESSURI_MAX(max_compute_workgroup_size_z)
  TESSURI_MAX(max_compute_workgroups_per_dimension)
  TESSURI_MAX(max_non_sampler_bindings)
  TESSURI_MAX(max_binding_array_elements_per_shader_stage)
  TESSURI_MAX(max_immediate_size)
  TESSURI_MAX(max_blas_geometry_count)
  TESSURI_MAX(max_blas_primitive_count)
  TESSURI_MAX(max_tlas_instance_count)
  TESSURI_MAX(max_acceleration_structures_per_shader_stage)
#undef TESSURI_MAX
#undef TESSURI_MIN
  return std::nullopt;
}

}  // namespace

namespace registro {

// Replaces the whole list and restarts the instance count under one lock. Adapters already handed
// out keep their description, since request_adapter copied it into their own AdapterImpl.
void fijar(std::vector<AdaptadorDescrito> adaptadores) {
  auto& r = el_registro();
  std::lock_guard lock(r.mutex);
  r.adaptadores = std::move(adaptadores);
  r.servidas = 0;
}

void restaurar() { fijar({AdaptadorDescrito{}}); }

uint64_t instancias_servidas() {
  auto& r = el_registro();
  std::lock_guard lock(r.mutex);
  return r.servidas;
}

}  // namespace registro

// Adapter ------------------------------------------------------------------

uint64_t memoria_de_la_maquina() {
  // An eighth of physical memory, capped at 4 GiB: a 16 GiB machine gives 2 GiB, a 64 GiB one
  // would give 8 and gets 4. When sysconf cannot answer it returns -1, and the cap itself is used.
  const long paginas = sysconf(_SC_PHYS_PAGES), tamano = sysconf(_SC_PAGE_SIZE);
  const uint64_t tope = uint64_t{4} << 30;
  if (paginas <= 0 || tamano <= 0) return tope;
  return std::min(uint64_t(paginas) * uint64_t(tamano) / 8, tope);
}

// The reference points into the shared AdapterImpl, so it must not outlive the last handle to it.
const AdapterInfo& Adapter::get_info() const { return impl_->d.info; }
uint64_t Adapter::presupuesto_memoria() const {
  // A memory size in the adapter's description takes precedence over the one measured from the
  // machine.
  return impl_->d.memoria ? *impl_->d.memoria : memoria_de_la_maquina();
}
const Limits& Adapter::limits() const { return impl_->d.limits; }

Pendiente<std::expected<std::pair<Device, Queue>, std::string>> Adapter::request_device(
    const DeviceDescriptor& desc) const {
  using R = std::expected<std::pair<Device, Queue>, std::string>;
  // A failure described for the adapter comes before the checks, so it is reported even for a
  // request that would be refused anyway.
  if (impl_->d.fallo_de_device) return Pendiente<R>::listo(std::unexpected(*impl_->d.fallo_de_device));
  // No optional feature is offered: a single bit set is enough to refuse.
  if (desc.required_features != 0)
    return Pendiente<R>::listo(std::unexpected(fmt::format("Unsupported features were requested: {:#x}", desc.required_features)));
  if (auto f = limite_excedido(desc.required_limits, impl_->d.limits)) return Pendiente<R>::listo(std::unexpected(*f));
  auto d = std::make_shared<DeviceImpl>();
  d->label = desc.label;
  // The device is held to the limits it asked for, not to the adapter's larger ones.
  d->limits = desc.required_limits;
  d->hints = desc.memory_hints;
  d->adaptador = impl_->d.info;
  d->instancia_id = impl_->instancia_id;
  d->memoria_max = presupuesto_memoria();
  d->presenta = impl_->d.presenta;
  // Device and Queue share one DeviceImpl, so either handle keeps it alive.
  return Pendiente<R>::listo(std::pair{Device(d), Queue(d)});
}

// Instance -----------------------------------------------------------------

Instance::Instance(const InstanceDescriptor& desc) : impl_(std::make_shared<InstanceImpl>()) {
  impl_->id = proxima_instancia.fetch_add(1);
  impl_->backends = desc.backends;
  impl_->display = desc.display;
  auto& r = el_registro();
  // Only the registry's count needs the lock; the id above comes from an atomic.
  std::lock_guard lock(r.mutex);
  ++r.servidas;
}

Backends Instance::backends() const { return impl_->backends; }
const std::shared_ptr<Window>& Instance::display() const { return impl_->display; }

Pendiente<std::optional<Adapter>> Instance::request_adapter(const RequestAdapterOptions& o) const {
  std::vector<AdaptadorDescrito> candidatos;
  {
    // Candidates are copied out so that the registry's lock is free again before any surface is
    // asked for its capabilities below.
    auto& r = el_registro();
    std::lock_guard lock(r.mutex);
    for (const auto& a : r.adaptadores)
      if (impl_->backends.contiene(a.info.backend) && (!o.force_fallback_adapter || a.info.device_type == DeviceType::Cpu))
        candidatos.push_back(a);
  }
  std::optional<Adapter> mejor;
  // Above every value rango returns (0 to 2), so the first candidate that passes is taken.
  int mejor_rango = 99;
  for (auto& a : candidatos) {
    auto impl = std::make_shared<AdapterImpl>();
    impl->d = a;
    impl->instancia_id = impl_->id;
    Adapter ad(impl);
    // No formats means the adapter cannot draw to this surface; one that does not present at all
    // gets the same empty answer. If every candidate is skipped, the result is an empty optional,
    // not an error.
    if (o.compatible_surface && o.compatible_surface->get_capabilities(ad).formats.empty()) continue;
    const int r = rango(a.info.device_type, o.power_preference);
    // The strict comparison keeps the earlier adapter on a tie, so registry order matters. With
    // LowPower, a discrete adapter listed first (rank 1) still gives way to an integrated one
    // after it (rank 0).
    if (r < mejor_rango) {
      mejor_rango = r;
      mejor = ad;
    }
  }
  return Pendiente<std::optional<Adapter>>::listo(std::move(mejor));
}

std::expected<Surface, std::string> Instance::create_surface(std::shared_ptr<Window> ventana) const {
  if (!ventana) return std::unexpected(std::string("sin ventana"));
  auto p = ventana->crear_superficie();
  if (!p) return std::unexpected(p.error());
  // The id stored here is what Surface::configure later compares with the device's.
  return nueva_surface(impl_->id, std::move(*p));
}

std::expected<Surface, std::string> Instance::create_surface_unsafe(const RawHandles& h) const {
  // The platform's error text is passed on unchanged, as for a window.
  auto p = superficie_de_handles(h);
  if (!p) return std::unexpected(p.error());
  return nueva_surface(impl_->id, std::move(*p));
}

}  // namespace tessuri_hal::gpu
