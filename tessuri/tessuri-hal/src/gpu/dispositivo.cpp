/*
 * Creates the device's resources and pipelines, routes its errors, and carries queued writes and
 * command buffers to execution. A creation that fails validation reports it and still returns a
 * handle whose valido flag is false, which later calls check, so one mistake surfaces as errors
 * and not as a crash at the call. Errors go to the innermost matching scope or else to the
 * uncaptured handler, until the device is lost. Queue writes are copied into one growing staging
 * block and take effect at the next successful submit, ahead of its command buffers.
 */
#include "tessuri_hal/gpu/dispositivo.hpp"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>
#include <new>
#include <set>

#include "gpu/copiar_fila.hpp"
#include "gpu/internos.hpp"
#include "tessuri_hal/paginas.hpp"

namespace tessuri_hal::gpu {

namespace detalle {

DeviceImpl::~DeviceImpl() = default;

void DeviceImpl::reportar(Error e) {
  // A lost device reports nothing more, neither to scopes nor to the handler.
  if (perdido.load(std::memory_order_acquire)) return;
  ManejadorErrores m;
  {
    std::lock_guard lock(mutex);
    // From the innermost scope outwards, skipping those for another kind of error. The first match
    // swallows the error even when it already holds one, so outer scopes and the handler do not
    // see it.
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
      if (it->filtro != e.tipo) continue;
      if (!it->error) it->error = std::move(e);  // a scope keeps its first error
      return;
    }
    // Copied under the lock and called after it is released, so a handler may push or pop scopes,
    // which take the same mutex, without deadlock.
    m = manejador;
  }
  if (m) m(e);
}

bool DeviceImpl::reservar(uint64_t bytes, const std::string& que) {
  // Adds first and checks afterwards, so two threads reserving at once cannot both take the last
  // free bytes. With a maximum of 100 and 70 in use, a request for 40 sees 70 + 40 = 110, takes
  // its 40 back and fails.
  const uint64_t antes = memoria_usada.fetch_add(bytes, std::memory_order_relaxed);
  if (memoria_max && antes + bytes > *memoria_max) {
    memoria_usada.fetch_sub(bytes, std::memory_order_relaxed);
    reportar({ErrorFilter::OutOfMemory,
              fmt::format("no caben {} bytes para «{}» en la memoria del adapter", bytes, que)});
    return false;
  }
  return true;
}

// Charges the budget, then allocates zeroed memory. Both failures are reported here as
// OutOfMemory, so callers just return their invalid handle.
bool Memoria::crear(const std::shared_ptr<DeviceImpl>& d, uint64_t n, const std::string& que) {
  if (!d->reservar(n, que)) return false;
  // At least one byte is requested, because calloc may return null for zero and that would read as
  // a failed allocation.
  datos.reset(static_cast<std::byte*>(std::calloc(n == 0 ? 1 : n, 1)));
  if (!datos) {
    // The budget was charged before the allocation, so it is given back when that fails.
    d->liberar(n);
    d->reportar({ErrorFilter::OutOfMemory, fmt::format("no se pudieron reservar {} bytes para «{}»", n, que)});
    return false;
  }
  // A large block's pages faulted in now rather than by its first frame.
  if (n >= (1u << 20)) poblar_paginas(datos.get(), n);
  // Filled in on success alone. The reference is weak, so memory that outlives the device does not
  // keep it alive.
  device = d;
  bytes = n;
  return true;
}

// The pointer leads into entries and is good while the layout lives. A null result means the
// layout has no such binding.
const BindGroupLayoutEntry* BindGroupLayoutImpl::buscar(uint32_t binding) const {
  for (const auto& e : entries)
    if (e.binding == binding) return &e;
  return nullptr;
}

bool layouts_compatibles(const BindGroupLayoutImpl& de, const BindGroupLayoutImpl& para) {
  // The same object is the quick case. Otherwise the entries are compared in order, which works
  // because create_bind_group_layout sorts them: layouts declared as bindings 1, 0 and 0, 1 with
  // equal contents match. Labels do not count.
  return &de == &para || de.entries == para.entries;
}

// Readies a pooled encoder for reuse. Device, identity and limits stay, since the pool belongs to
// one device; the size and formats of the last pass stay too, and begin_render_pass writes them
// anew.
void EncoderImpl::reiniciar() {
  comandos.clear();
  error.reset();
  estado = Estado::Grabando;
  n_adjuntos = 0;
  pipeline_r.reset();
  pipeline_c.reset();
  grupos = {};
  vertex_buffers = {};
}

}  // namespace detalle

using namespace detalle;

namespace {

// Checked against the format of the view, when a group is built for a Float sampled binding.
bool formato_filtrable(TextureFormat f) { return f != TextureFormat::Rgba32Float; }
bool formato_almacen(TextureFormat f) { return !es_srgb(f); }

// The sRGB twin of a format, if it has one.
std::optional<TextureFormat> gemelo(TextureFormat f) {
  switch (f) {
    case TextureFormat::Rgba8Unorm: return TextureFormat::Rgba8UnormSrgb;
    case TextureFormat::Rgba8UnormSrgb: return TextureFormat::Rgba8Unorm;
    case TextureFormat::Bgra8Unorm: return TextureFormat::Bgra8UnormSrgb;
    case TextureFormat::Bgra8UnormSrgb: return TextureFormat::Bgra8Unorm;
    default: return std::nullopt;
  }
}

}  // namespace

// Buffers ------------------------------------------------------------------

uint64_t Buffer::size() const { return impl_->size; }
uint32_t Buffer::usage() const { return impl_->usage; }
const std::string& Buffer::label() const { return impl_->label; }
// Tests for an empty handle, which the accessors above do not: they dereference impl_ directly.
bool Buffer::valido() const { return impl_ && impl_->valido; }

// The result is ready on return, since the buffer lives in ordinary memory and there is nothing to
// wait for. The checks run in order and the first fault is kept.
Pendiente<std::optional<Error>> Buffer::map_async(MapMode modo) {
  const uint32_t necesaria = modo == MapMode::Read ? BufferUsage::MAP_READ : BufferUsage::MAP_WRITE;
  std::optional<Error> e;
  if (!impl_->valido)
    e = Error{ErrorFilter::Validation, fmt::format("buffer «{}» inválido", impl_->label)};
  else if ((impl_->usage & necesaria) == 0)
    e = Error{ErrorFilter::Validation,
              fmt::format("map_async de «{}» sin uso {}", impl_->label, modo == MapMode::Read ? "MAP_READ" : "MAP_WRITE")};
  else if (impl_->mapeado)
    e = Error{ErrorFilter::Validation, fmt::format("buffer «{}» ya mapeado", impl_->label)};
  if (e) {
    // The error goes both to the device and to the caller. A buffer whose creation failed has no
    // device recorded in its memory, so in that case just the caller receives it.
    if (auto d = impl_->memoria.device.lock()) d->reportar(*e);
    return Pendiente<std::optional<Error>>::listo(std::move(e));
  }
  // While this is set, submit rejects command buffers that use the buffer.
  impl_->mapeado = true;
  return Pendiente<std::optional<Error>>::listo(std::nullopt);
}

std::span<std::byte> Buffer::get_mapped_range() const {
  // An empty span when there is no buffer or it is not mapped.
  if (!impl_ || !impl_->mapeado) return {};
  // The buffer's own storage, not a copy: what is written through the span is in the buffer at
  // once, and unmap merely clears the flag.
  return {impl_->datos(), impl_->size};
}

void Buffer::unmap() {
  if (impl_) impl_->mapeado = false;
}

// Textures -----------------------------------------------------------------

uint32_t Texture::width() const { return impl_->ancho; }
uint32_t Texture::height() const { return impl_->alto; }
TextureFormat Texture::format() const { return impl_->formato; }
uint32_t Texture::usage() const { return impl_->usage; }
const std::string& Texture::label() const { return impl_->label; }
bool Texture::valido() const { return impl_ && impl_->valido; }

TextureView Texture::create_view(const TextureViewDescriptor& desc) const {
  TextureFormat f = impl_->formato;
  // A view may ask for another format if the texture declared it in view_formats. Otherwise the
  // fault is reported and the view is still made, with the texture's own format.
  if (desc.format && *desc.format != f) {
    const auto& vf = impl_->view_formats;
    if (std::find(vf.begin(), vf.end(), *desc.format) != vf.end()) {
      f = *desc.format;
    } else if (auto d = impl_->memoria.device.lock()) {
      d->validacion(fmt::format("vista {} de «{}» ({}) fuera de sus view_formats",
                                                    texto(*desc.format), impl_->label, texto(f)));
    }
  }
  return TextureView(*this, f);
}

const SamplerDescriptor& Sampler::descriptor() const { return impl_->desc; }

// Device -------------------------------------------------------------------

const Limits& Device::limits() const { return impl_->limits; }
const std::string& Device::label() const { return impl_->label; }
MemoryHints Device::memory_hints() const { return impl_->hints; }
uint64_t Device::memoria_en_uso() const { return impl_->memoria_usada.load(); }
// UINT64_MAX stands for no budget, the case in which reservar skips its check.
uint64_t Device::presupuesto_memoria() const { return impl_->memoria_max.value_or(UINT64_MAX); }
void Device::reportar(Error error) const { impl_->reportar(std::move(error)); }
bool Device::perdido() const { return impl_->perdido.load(std::memory_order_acquire); }

// The handle carries label, size and usage even when creation fails, so they can be read and used
// in later messages.
Buffer Device::create_buffer(const BufferDescriptor& d) const {
  auto b = std::make_shared<BufferImpl>();
  b->label = d.label;
  b->size = d.size;
  b->usage = d.usage;
  std::string fallo;
  // The first fault in the chain is the one reported. For the mapping rules, the permitted flags
  // are masked out and whatever remains is a fault: MAP_READ | COPY_DST leaves 0, while MAP_READ |
  // VERTEX leaves VERTEX and is refused.
  if (d.usage == 0) fallo = "sin usos";
  else if (d.size > impl_->limits.max_buffer_size)
    fallo = fmt::format("tamaño {} mayor que max_buffer_size {}", d.size, impl_->limits.max_buffer_size);
  else if ((d.usage & BufferUsage::MAP_READ) && (d.usage & ~(BufferUsage::MAP_READ | BufferUsage::COPY_DST)))
    fallo = "MAP_READ solo se combina con COPY_DST";
  else if ((d.usage & BufferUsage::MAP_WRITE) && (d.usage & ~(BufferUsage::MAP_WRITE | BufferUsage::COPY_SRC)))
    fallo = "MAP_WRITE solo se combina con COPY_SRC";
  else if (d.mapped_at_creation && d.size % 4 != 0)
    fallo = "mapped_at_creation con un tamaño que no es múltiplo de 4";
  if (!fallo.empty()) {
    impl_->validacion(fmt::format("create_buffer «{}»: {}", d.label, fallo));
    return Buffer(b);
  }
  // Out of memory has already been reported by crear; the handle stays invalid.
  if (!b->memoria.crear(impl_, d.size, d.label)) return Buffer(b);
  b->valido = true;
  // Mapping at creation does not require MAP_READ or MAP_WRITE. The buffer has to be unmapped
  // before a submit that uses it.
  b->mapeado = d.mapped_at_creation;
  return Buffer(b);
}

Texture Device::create_texture(const TextureDescriptor& d) const {
  auto t = std::make_shared<TextureImpl>();
  t->label = d.label;
  // A side of 0 is stored as 1, so even an invalid texture has a non-zero size. The checks below
  // read d.size, and so still refuse the 0.
  t->ancho = std::max(d.size.width, 1u);
  t->alto = std::max(d.size.height, 1u);
  t->formato = d.format;
  t->usage = d.usage;
  t->view_formats = d.view_formats;
  const uint32_t max2d = impl_->limits.max_texture_dimension_2d;
  std::string fallo;
  // Usage and format are checked after the shape. Each view format must be the texture's own or
  // its sRGB twin, which keeps the texel layout and changes how the values are read.
  if (d.dimension != TextureDimension::D2) fallo = "solo hay texturas 2D";
  else if (d.mip_level_count != 1 || d.sample_count != 1 || d.size.depth_or_array_layers != 1)
    fallo = "solo hay un nivel, una capa y una muestra";
  else if (d.size.width == 0 || d.size.height == 0) fallo = "tamaño 0";
  else if (d.size.width > max2d || d.size.height > max2d)
    fallo = fmt::format("{}x{} supera max_texture_dimension_2d {}", d.size.width, d.size.height, max2d);
  else if (d.usage == 0) fallo = "sin usos";
  else if ((d.usage & TextureUsage::STORAGE_BINDING) && !formato_almacen(d.format))
    fallo = fmt::format("{} no admite STORAGE_BINDING", texto(d.format));
  else
    for (auto vf : d.view_formats)
      if (vf != d.format && gemelo(d.format) != vf)
        fallo = fmt::format("view_format {} incompatible con {}", texto(vf), texto(d.format));
  if (!fallo.empty()) {
    impl_->validacion(fmt::format("create_texture «{}»: {}", d.label, fallo));
    return Texture(t);
  }
  // Rows are stored with no padding: 1920x1080 with 4-byte texels gives 7680 bytes a row and
  // 8294400 in all. The total is computed in 64 bits.
  t->bytes_por_fila = size_t{t->ancho} * bytes_por_texel(d.format);
  if (!t->memoria.crear(impl_, uint64_t{t->bytes_por_fila} * t->alto, d.label)) return Texture(t);
  t->valido = true;
  return Texture(t);
}

Sampler Device::create_sampler(const SamplerDescriptor& d) const {
  auto s = std::make_shared<SamplerImpl>();
  s->desc = d;
  // The lod range is tested as a negated condition, so a NaN in either clamp fails as well.
  if (!(d.lod_min_clamp >= 0 && d.lod_max_clamp >= d.lod_min_clamp) || d.anisotropy_clamp < 1) {
    impl_->validacion(fmt::format("create_sampler «{}»: rango de lod o anisotropía inválidos", d.label));
    return Sampler(s);
  }
  s->valido = true;
  return Sampler(s);
}

BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& d) const {
  auto l = std::make_shared<BindGroupLayoutImpl>();
  l->label = d.label;
  l->entries = d.entries;
  // Sorted by binding, so that layouts_compatibles can compare two layouts entry by entry whatever
  // order they were declared in.
  std::sort(l->entries.begin(), l->entries.end(),
            [](const auto& a, const auto& b) { return a.binding < b.binding; });
  std::string fallo;
  std::set<uint32_t> vistos;
  // Per stage: sampled textures, samplers, storage buffers, storage textures, uniform buffers.
  uint32_t cuentas[3][5] = {};
  const Limits& lim = impl_->limits;
  for (const auto& e : l->entries) {
    // insert reports false for a binding already seen. The loop does not stop at a fault, so with
    // several of them the last one found gives the message.
    if (!vistos.insert(e.binding).second) fallo = fmt::format("binding {} repetido", e.binding);
    if (e.binding >= lim.max_bindings_per_bind_group) fallo = fmt::format("binding {} fuera del límite", e.binding);
    if (e.has_dynamic_offset) fallo = fmt::format("binding {}: offsets dinámicos no soportados", e.binding);
    if (e.multisampled) fallo = fmt::format("binding {}: texturas multimuestra no soportadas", e.binding);
    int k = 0;
    switch (e.type) {
      case BindingType::SampledTexture: k = 0; break;
      case BindingType::Sampler: k = 1; break;
      case BindingType::StorageBuffer:
      // Read-only and writable storage buffers draw on the same limit.
      case BindingType::ReadOnlyStorageBuffer: k = 2; break;
      case BindingType::StorageTexture:
        k = 3;
        if (!formato_almacen(e.storage_format))
          fallo = fmt::format("binding {}: {} no es formato de almacén", e.binding, texto(e.storage_format));
        break;
      case BindingType::UniformBuffer: k = 4; break;
    }
    // Each bit of visibility is one stage, and a binding counts in each stage that sees it:
    // visibility 3 adds one to stages 0 and 1.
    for (int etapa = 0; etapa < 3; ++etapa)
      if (e.visibility & (1u << etapa)) ++cuentas[etapa][k];
  }
  const uint32_t maximos[5] = {lim.max_sampled_textures_per_shader_stage, lim.max_samplers_per_shader_stage,
                               lim.max_storage_buffers_per_shader_stage, lim.max_storage_textures_per_shader_stage,
                               lim.max_uniform_buffers_per_shader_stage};
  // Checked once all entries are counted, because the limits apply to the totals of a stage and
  // not to a single binding.
  for (auto& etapa : cuentas)
    for (int k = 0; k < 5; ++k)
      if (etapa[k] > maximos[k]) fallo = "demasiados bindings de un tipo en una etapa";
  if (!fallo.empty()) {
    impl_->validacion(fmt::format("create_bind_group_layout «{}»: {}", d.label, fallo));
    return BindGroupLayout(l);
  }
  l->valido = true;
  return BindGroupLayout(l);
}

// Resolves each resource to a direct pointer or span once, here, and keeps shared ownership beside
// it, so the group can be used later without looking anything up or checking it again.
BindGroup Device::create_bind_group(const BindGroupDescriptor& d) const {
  auto g = std::make_shared<BindGroupImpl>();
  g->label = d.label;
  g->layout = d.layout.impl();
  // Reports the message and returns the group as it stands, perhaps half filled; valido is not set
  // until the very end.
  auto falla = [&](std::string m) {
    impl_->validacion(fmt::format("create_bind_group «{}»: {}", d.label, m));
    return BindGroup(g);
  };
  if (!g->layout || !g->layout->valido) return falla("layout inválido");
  const auto& entradas_layout = g->layout->entries;
  // Equal counts, together with the checks below for unknown and repeated bindings, mean that each
  // layout entry gets exactly one resource.
  if (d.entries.size() != entradas_layout.size())
    return falla(fmt::format("{} entradas para un layout de {}", d.entries.size(), entradas_layout.size()));
  // The table is indexed directly by binding number, so it reaches the highest one plus one:
  // bindings 0 and 3 give 4 slots, and slots 1 and 2 are left unfilled.
  uint32_t mayor = 0;
  for (const auto& e : entradas_layout) mayor = std::max(mayor, e.binding + 1);
  g->grupo.entradas.resize(mayor);
  const Limits& lim = impl_->limits;
  for (const auto& e : d.entries) {
    const BindGroupLayoutEntry* le = g->layout->buscar(e.binding);
    if (le == nullptr) return falla(fmt::format("binding {} no está en el layout", e.binding));
    auto& r = g->grupo.entradas[e.binding];
    if (r.presente) return falla(fmt::format("binding {} repetido", e.binding));
    r.tipo = le->type;
    r.presente = true;
    switch (le->type) {
      case BindingType::UniformBuffer:
      case BindingType::StorageBuffer:
      case BindingType::ReadOnlyStorageBuffer: {
        // The layout decides which kind of resource is expected; get_if gives null when the entry
        // holds another one, and that is a fault.
        const auto* bb = std::get_if<BufferBinding>(&e.resource);
        if (!bb || !bb->buffer.valido()) return falla(fmt::format("binding {}: se esperaba un buffer válido", e.binding));
        const bool uniforme = le->type == BindingType::UniformBuffer;
        const uint32_t uso = uniforme ? BufferUsage::UNIFORM : BufferUsage::STORAGE;
        const auto& b = bb->buffer.impl();
        if ((b->usage & uso) == 0)
          return falla(fmt::format("binding {}: «{}» sin uso {}", e.binding, b->label, uniforme ? "UNIFORM" : "STORAGE"));
        const uint32_t alin = uniforme ? lim.min_uniform_buffer_offset_alignment : lim.min_storage_buffer_offset_alignment;
        // The offset has to be inside the buffer before the subtraction below, which would
        // otherwise wrap.
        if (bb->offset % alin != 0 || bb->offset > b->size)
          return falla(fmt::format("binding {}: offset {} no alineado o fuera del buffer", e.binding, bb->offset));
        // Without a size, the rest of the buffer: offset 256 in 1024 bytes gives 768. An offset
        // equal to the size gives 0, which the next check refuses.
        const uint64_t tam = bb->size.value_or(b->size - bb->offset);
        const uint64_t max = uniforme ? lim.max_uniform_buffer_binding_size : lim.max_storage_buffer_binding_size;
        if (bb->offset + tam > b->size || tam > max || tam < le->min_binding_size || tam == 0)
          return falla(fmt::format("binding {}: tamaño {} inválido", e.binding, tam));
        // A raw view of the buffer's storage. The reference pushed next keeps that storage alive,
        // and submit uses the same list to find mapped buffers.
        r.bytes = {b->datos() + bb->offset, tam};
        g->buffers.push_back(b);
        break;
      }
      case BindingType::Sampler: {
        const auto* s = std::get_if<Sampler>(&e.resource);
        if (!s || !*s || !s->impl()->valido) return falla(fmt::format("binding {}: se esperaba un sampler válido", e.binding));
        const auto& sd = s->impl()->desc;
        // One linear filter out of the three is enough to count as filtering.
        const bool filtra = sd.mag_filter == FilterMode::Linear || sd.min_filter == FilterMode::Linear ||
                            sd.mipmap_filter == FilterMode::Linear;
        if (le->sampler_type == SamplerBindingType::NonFiltering && filtra)
          return falla(fmt::format("binding {}: sampler que filtra en un binding que no filtra", e.binding));
        // Points into the sampler's descriptor, which the reference pushed below keeps alive.
        r.sampler = &s->impl()->desc;
        g->samplers.push_back(s->impl());
        break;
      }
      case BindingType::SampledTexture:
      case BindingType::StorageTexture: {
        const auto* v = std::get_if<TextureView>(&e.resource);
        if (!v || !*v || !v->texture().valido())
          return falla(fmt::format("binding {}: se esperaba una vista válida", e.binding));
        const auto& t = v->texture().impl();
        if (le->type == BindingType::SampledTexture) {
          if ((t->usage & TextureUsage::TEXTURE_BINDING) == 0)
            return falla(fmt::format("binding {}: «{}» sin uso TEXTURE_BINDING", e.binding, t->label));
          if (le->sample_type == TextureSampleType::Float && !formato_filtrable(v->format()))
            return falla(fmt::format("binding {}: {} no es filtrable", e.binding, texto(v->format())));
          // Integer sample types are refused for whatever view is given, without looking at its
          // format.
          if (le->sample_type == TextureSampleType::Uint || le->sample_type == TextureSampleType::Sint)
            return falla(fmt::format("binding {}: {} no da enteros", e.binding, texto(v->format())));
        } else {
          if ((t->usage & TextureUsage::STORAGE_BINDING) == 0)
            return falla(fmt::format("binding {}: «{}» sin uso STORAGE_BINDING", e.binding, t->label));
          // A storage view must have exactly the layout's format, whereas a sampled one is judged
          // by sample type.
          if (v->format() != le->storage_format)
            return falla(fmt::format("binding {}: vista {} para un almacén {}", e.binding, texto(v->format()),
                                     texto(le->storage_format)));
        }
        // Built with the view's format and not the texture's, so an sRGB view of a linear texture
        // is read as sRGB.
        r.texeles = t->texeles(v->format());
        g->texturas.push_back(t);
        break;
      }
    }
  }
  g->valido = true;
  return BindGroup(g);
}

PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& d) const {
  auto l = std::make_shared<PipelineLayoutImpl>();
  l->label = d.label;
  // The position in this list is the group number that shaders, set_bind_group and draw use. Empty
  // handles are stored too and rejected below.
  for (const auto& g : d.bind_group_layouts) l->grupos.push_back(g.impl());
  if (l->grupos.size() > impl_->limits.max_bind_groups) {
    impl_->validacion(fmt::format("create_pipeline_layout «{}»: {} grupos, más que max_bind_groups", d.label,
                                  l->grupos.size()));
    return PipelineLayout(l);
  }
  for (const auto& g : l->grupos)
    if (!g || !g->valido) {
      impl_->validacion(fmt::format("create_pipeline_layout «{}»: layout de grupo inválido", d.label));
      return PipelineLayout(l);
    }
  l->valido = true;
  return PipelineLayout(l);
}

ShaderModule Device::create_shader_module(ShaderModuleDescriptor d) const {
  // No validation happens here; entry points are looked up when a pipeline is created. The
  // descriptor is immutable and shared, so pipelines can point into it.
  return ShaderModule(std::make_shared<const ShaderModuleDescriptor>(std::move(d)));
}

namespace {

// The binding uses of an entry point against a pipeline layout; the fault or none.
std::optional<std::string> validar_usos(const std::vector<UsoBinding>& usos, const PipelineLayoutImpl& l,
                                        uint32_t etapa) {
  // Checks what the shader uses against the layout, while draw and dispatch check the bound groups
  // against that same layout. Together they ensure that a shader finds the bindings it uses, each
  // of its declared type.
  for (const auto& u : usos) {
    if (u.grupo >= l.grupos.size())
      return fmt::format("usa el grupo {}, que el layout no tiene", u.grupo);
    const auto* e = l.grupos[u.grupo]->buscar(u.binding);
    if (e == nullptr) return fmt::format("usa el binding {}/{}, que el layout no tiene", u.grupo, u.binding);
    if (e->type != u.tipo) return fmt::format("usa el binding {}/{} con otro tipo", u.grupo, u.binding);
    // etapa is a single stage bit, so a zero result means that the binding is hidden from that
    // stage.
    if ((e->visibility & etapa) == 0)
      return fmt::format("usa el binding {}/{}, que no es visible en su etapa", u.grupo, u.binding);
  }
  return std::nullopt;
}

}  // namespace

// Keeps the layout, modules and entry points it resolves, so that recording and drawing need no
// search by name. The fields are filled in before the checks, so an invalid pipeline still has its
// label.
RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& d) const {
  auto p = std::make_shared<RenderPipelineImpl>();
  p->label = d.label;
  p->layout = d.layout.impl();
  p->modulo_v = d.vertex.module.impl();
  p->buffers = d.vertex.buffers;
  p->primitive = d.primitive;
  auto falla = [&](std::string m) {
    impl_->validacion(fmt::format("create_render_pipeline «{}»: {}", d.label, m));
    return RenderPipeline(p);
  };
  if (!p->layout || !p->layout->valido) return falla("layout inválido");
  if (!p->modulo_v) return falla("sin módulo de vértices");
  // The pointer leads into the module's entry list, which modulo_v keeps alive for as long as the
  // pipeline lives.
  for (const auto& e : p->modulo_v->programa.vertices)
    if (e.nombre == d.vertex.entry_point) p->vs = &e;
  if (!p->vs || !p->vs->funcion) return falla(fmt::format("no hay entrada de vértices «{}»", d.vertex.entry_point));
  // The limit is multiplied by four before comparing: a limit of 16 allows 64 variables, unless
  // MAX_VARIABLES is lower.
  if (p->vs->variables > std::min(MAX_VARIABLES, 4 * impl_->limits.max_inter_stage_shader_variables))
    return falla("demasiadas variables entre etapas");
  if (auto f = validar_usos(p->vs->usos, *p->layout, ShaderStage::VERTEX)) return falla("vs " + *f);
  if (d.vertex.buffers.size() > impl_->limits.max_vertex_buffers) return falla("demasiados vertex buffers");
  for (const auto& b : d.vertex.buffers)
    if (b.array_stride > impl_->limits.max_vertex_buffer_array_stride) return falla("array_stride fuera del límite");
  if (d.multisample.count != 1 || d.multisample.alpha_to_coverage_enabled) return falla("solo una muestra");
  // The fragment stage is optional. Without it fs stays unset and targets empty, and
  // RenderPass::set_pipeline compares that empty list with the attachments of the pass.
  if (d.fragment) {
    p->modulo_f = d.fragment->module.impl();
    if (!p->modulo_f) return falla("sin módulo de fragmentos");
    for (const auto& e : p->modulo_f->programa.fragmentos)
      if (e.nombre == d.fragment->entry_point) p->fs = &e;
    if (!p->fs || !p->fs->funcion)
      return falla(fmt::format("no hay entrada de fragmentos «{}»", d.fragment->entry_point));
    // Fragments may read fewer variables than the vertex stage writes, but not more, since the
    // extra ones would have no source.
    if (p->fs->variables > p->vs->variables) return falla("fs lee más variables de las que vs escribe");
    if (auto f = validar_usos(p->fs->usos, *p->layout, ShaderStage::FRAGMENT)) return falla("fs " + *f);
    if (d.fragment->targets.size() > impl_->limits.max_color_attachments) return falla("demasiados targets");
    uint32_t bytes = 0;
    // A target counts at least 4 bytes, so one of 4 and one of 16 add up to 20, and anything
    // smaller than 4 is charged as 4.
    for (const auto& t : d.fragment->targets) bytes += std::max(bytes_por_texel(t.format), 4u);
    if (bytes > impl_->limits.max_color_attachment_bytes_per_sample) return falla("demasiados bytes por muestra");
    p->targets = d.fragment->targets;
  }
  p->valido = true;
  return RenderPipeline(p);
}

ComputePipeline Device::create_compute_pipeline(const ComputePipelineDescriptor& d) const {
  auto p = std::make_shared<ComputePipelineImpl>();
  p->label = d.label;
  p->layout = d.layout.impl();
  p->modulo = d.module.impl();
  auto falla = [&](std::string m) {
    impl_->validacion(fmt::format("create_compute_pipeline «{}»: {}", d.label, m));
    return ComputePipeline(p);
  };
  if (!p->layout || !p->layout->valido) return falla("layout inválido");
  if (!p->modulo) return falla("sin módulo");
  // As for vertices, the entry point lives in the module that modulo holds.
  for (const auto& e : p->modulo->programa.computos)
    if (e.nombre == d.entry_point) p->cs = &e;
  if (!p->cs || !p->cs->funcion) return falla(fmt::format("no hay entrada de cómputo «{}»", d.entry_point));
  const auto& w = p->cs->workgroup_size;
  const Limits& lim = impl_->limits;
  // An axis of 0 is refused as well as one over its limit. The product is taken in 64 bits, so
  // large axes cannot wrap round to a small count.
  if (w[0] == 0 || w[1] == 0 || w[2] == 0 || w[0] > lim.max_compute_workgroup_size_x ||
      w[1] > lim.max_compute_workgroup_size_y || w[2] > lim.max_compute_workgroup_size_z ||
      uint64_t{w[0]} * w[1] * w[2] > lim.max_compute_invocations_per_workgroup)
    return falla("workgroup_size fuera de los límites");
  if (auto f = validar_usos(p->cs->usos, *p->layout, ShaderStage::COMPUTE)) return falla(*f);
  p->valido = true;
  return ComputePipeline(p);
}

CommandEncoder Device::create_command_encoder(const CommandEncoderDescriptor& d) const {
  std::shared_ptr<EncoderImpl> e;
  // A count of 1 means that just the pool refers to the encoder: no CommandEncoder, pass or
  // command buffer still shares it. A command buffer its owner keeps after submit therefore holds
  // its encoder back from reuse.
  for (auto& libre : impl_->encoders)
    if (libre.use_count() == 1) {
      e = libre;
      e->reiniciar();
      break;
    }
  if (!e) {
    e = std::make_shared<EncoderImpl>();
    // Weak on the encoder's side. The device owns the pool, so a strong reference back would form
    // a cycle and neither would be freed.
    e->device = impl_;
    // A plain address for submit to compare, so that it can tell a command buffer from another
    // device without locking the weak reference.
    e->identidad = impl_.get();
    e->limits = impl_->limits;
    // A few are kept; past that, encoders are plain and go away with their handles.
    if (impl_->encoders.size() < 8) impl_->encoders.push_back(e);
  }
  // assign can reuse the storage that the previous label left in a pooled encoder.
  e->label.assign(d.label);
  return CommandEncoder(e);
}

void Device::push_error_scope(ErrorFilter filtro) const {
  std::lock_guard lock(impl_->mutex);
  // Scopes form a stack: pop_error_scope closes the latest one, and reportar searches from that
  // end.
  impl_->scopes.push_back({filtro, std::nullopt});
}

Pendiente<std::optional<Error>> Device::pop_error_scope() const {
  std::optional<Error> r;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->scopes.empty()) {
      // A pop without an open scope gives its error to the caller and does not pass through
      // reportar.
      r = Error{ErrorFilter::Validation, "pop_error_scope sin scope abierto"};
    } else {
      r = std::move(impl_->scopes.back().error);
      impl_->scopes.pop_back();
    }
  }
  // After a loss the result is empty, even if the scope had caught an error earlier. The scope is
  // popped all the same.
  if (impl_->perdido.load(std::memory_order_acquire)) r.reset();
  return Pendiente<std::optional<Error>>::listo(std::move(r));
}

void Device::on_uncaptured_error(ManejadorErrores m) const {
  std::lock_guard lock(impl_->mutex);
  // Replaces the previous handler. A report already under way finishes with the copy it took.
  impl_->manejador = std::move(m);
}

void Device::set_device_lost_callback(CallbackPerdida c) const {
  std::lock_guard lock(impl_->mutex);
  impl_->callback = std::move(c);
}

void Device::lose(DeviceLostReason razon, std::string_view mensaje) const {
  // Only the first loss gets past this line, even with several threads calling. The flag is up
  // before the callback runs, so errors reported from then on are discarded.
  if (impl_->perdido.exchange(true, std::memory_order_acq_rel)) return;
  CallbackPerdida c;
  {
    std::lock_guard lock(impl_->mutex);
    // Taken out under the lock so that it runs once at most; the explicit null leaves a known
    // state where the move alone need not. A callback set after the loss is stored but not called.
    c = std::move(impl_->callback);
    impl_->callback = nullptr;
  }
  if (!c) return;
  // The callback runs on a thread of the device's own, as a GPU API's would;
  // it holds no handle of the device, so the device may go away meanwhile.
  std::jthread hilo([c = std::move(c), razon, m = std::string(mensaje)] { c(razon, m); });
  // lose returns once the callback has finished. The mutex is free by then, so the callback can
  // use calls that lock it without blocking this wait.
  hilo.join();
}

// Queue --------------------------------------------------------------------

void Queue::write_buffer(const Buffer& buffer, uint64_t offset, std::span<const std::byte> datos) const {
  // Copies the bytes at once, so the caller may reuse its memory on return, but the buffer itself
  // changes at the next successful submit. A rejected write leaves nothing queued.
  const auto& b = buffer.impl();
  std::string fallo;
  if (!b || !b->valido) fallo = "buffer inválido";
  else if ((b->usage & BufferUsage::COPY_DST) == 0) fallo = fmt::format("«{}» sin uso COPY_DST", b->label);
  else if (offset % 4 != 0 || datos.size() % 4 != 0) fallo = "offset y tamaño deben ser múltiplos de 4";
  else if (offset + datos.size() > b->size) fallo = fmt::format("escritura fuera de «{}»", b->label);
  if (!fallo.empty()) {
    impl_->validacion("write_buffer: " + fallo);
    return;
  }
  EscrituraEscalonada e;
  e.buffer = b;
  e.offset = offset;
  e.bytes = datos.size();
  // An offset and not a pointer, because a later write may grow the staging block and move it.
  e.inicio = impl_->reservar_escalonado(e.bytes);
  // An empty write is queued without touching memory, as either pointer could be null.
  if (e.bytes > 0) std::memcpy(impl_->escalonado.get() + e.inicio, datos.data(), e.bytes);
  impl_->escalonadas.push_back(std::move(e));
}

size_t DeviceImpl::reservar_escalonado(size_t n) {
  // Compares the free space and not uso + n, a sum that could overflow. uso does not exceed the
  // capacity, so the subtraction cannot wrap.
  if (escalonado_capacidad - escalonado_uso < n) {
    // At least doubles, so many small writes cause few copies. With 65536 bytes of capacity, 60000
    // used and 10000 more requested, the candidates are 70000, 131072 and 65536, and the block
    // becomes 131072. The first block is 64 KiB or larger.
    const size_t capacidad = std::max({escalonado_uso + n, 2 * escalonado_capacidad, size_t{64} * 1024});
    auto nuevo = std::make_unique_for_overwrite<std::byte[]>(capacidad);
    // Earlier writes keep their offsets in the new block; the unused tail is not copied.
    if (escalonado_uso > 0) std::memcpy(nuevo.get(), escalonado.get(), escalonado_uso);
    escalonado = std::move(nuevo);
    escalonado_capacidad = capacidad;
  }
  const size_t inicio = escalonado_uso;
  escalonado_uso += n;
  return inicio;
}

void DeviceImpl::vaciar_escalonado() {
  // From here on the next write overwrites the block from its start, so the pending writes must
  // have been applied or dropped first, as submit does on both of its paths.
  escalonado_uso = 0;
  constexpr size_t MAX_GUARDADO = 8 * 1024 * 1024;
  // A block of up to 8 MiB is kept for the next round; a larger one is freed, so that one big
  // upload does not hold its memory.
  if (escalonado_capacidad > MAX_GUARDADO) {
    escalonado.reset();
    escalonado_capacidad = 0;
  }
}

void Queue::write_texture(const ImageCopyTexture& destino, std::span<const std::byte> datos,
                          const ImageDataLayout& layout, Extent3d size) const {
  // Like write_buffer, it takes its copy now and reaches the texture at submit.
  const auto& t = destino.texture.impl();
  std::optional<std::string> fallo;
  if (!t || !t->valido) fallo = "textura inválida";
  else if ((t->usage & TextureUsage::COPY_DST) == 0) fallo = fmt::format("«{}» sin uso COPY_DST", t->label);
  else fallo = validar_imagen(datos.size(), layout, *t, destino.origin, size, false);
  if (fallo) {
    impl_->validacion("write_texture: " + *fallo);
    return;
  }
  // Only the rows are staged, packed: a rectangle of a larger image costs its own bytes.
  const size_t fila = size_t{size.width} * bytes_por_texel(t->formato);
  // A missing stride gets this far with a single row or an empty region, because validar_imagen
  // refuses it for more; the packed width is then enough.
  const size_t paso = layout.bytes_per_row.value_or(static_cast<uint32_t>(fila));
  // A width of 0 means no rows, so the staged size and the recorded layout agree that there is
  // nothing to copy.
  const uint32_t filas = size.width == 0 ? 0 : size.height;
  EscrituraEscalonada e;
  e.textura = t;
  e.origen = destino.origin;
  // Describes the staged copy and not the caller's data: no offset and a stride equal to the row.
  // A 10x10 region with 4-byte texels and a stride of 4096 stages 400 bytes instead of the 36904
  // it spans.
  e.layout = {0, static_cast<uint32_t>(fila), filas};
  e.size = size;
  e.bytes = fila * filas;
  e.inicio = impl_->reservar_escalonado(e.bytes);
  if (e.bytes > 0) copiar_filas(impl_->escalonado.get() + e.inicio, fila, datos.data() + layout.offset, paso, fila, filas);
  impl_->escalonadas.push_back(std::move(e));
}

void Queue::submit(std::span<CommandBuffer> buffers) const {
  DeviceImpl& d = *impl_;
  // On a lost device the pending writes are discarded and the command buffers left untouched,
  // without an error.
  if (d.perdido.load(std::memory_order_acquire)) {
    d.escalonadas.clear();
    d.vaciar_escalonado();
    return;
  }
  // Checked before anything runs: a submit with a bad buffer runs nothing.
  for (auto& cb : buffers) {
    const auto& e = cb.impl();
    std::string fallo;
    if (!e) fallo = "command buffer vacío";
    else if (e->identidad != &d) fallo = fmt::format("«{}» es de otro device", e->label);
    else if (e->estado == EncoderImpl::Estado::Enviado) fallo = fmt::format("«{}» ya fue enviado", e->label);
    else if (e->estado != EncoderImpl::Estado::Terminado) fallo = fmt::format("«{}» sin finish", e->label);
    // Mapping is checked here and not while recording, because a buffer can be mapped or unmapped
    // between the two.
    if (fallo.empty() && e)
      for (const auto& c : e->comandos) {
        auto mapeado = [&](const std::shared_ptr<BufferImpl>& b) {
          if (b && b->mapeado) fallo = fmt::format("«{}» está mapeado", b->label);
        };
        // These are the commands that carry buffers; for a group, the list filled in by
        // create_bind_group is walked.
        if (auto* x = std::get_if<CmdCopiaBB>(&c.v)) mapeado(x->origen), mapeado(x->destino);
        else if (auto* x = std::get_if<CmdCopiaBT>(&c.v)) mapeado(x->buffer);
        else if (auto* x = std::get_if<CmdVertexBuffer>(&c.v)) mapeado(x->buffer);
        else if (auto* x = std::get_if<CmdBindGroup>(&c.v))
          for (const auto& b : x->grupo->buffers) mapeado(b);
      }
    if (!fallo.empty()) {
      d.validacion("submit: " + fallo);
      // The staged writes stay queued for the next submit, and no command buffer has been marked
      // as sent.
      return;
    }
  }
  // Staged writes first, in their order, then the command buffers.
  auto escalonadas = std::move(d.escalonadas);
  d.escalonadas.clear();
  for (auto& e : escalonadas) {
    // The block does not grow during this loop, so the pointer is good while the write is applied.
    std::byte* datos = d.escalonado.get() + e.inicio;
    // A staged write has either a buffer or a texture; without a buffer it is a texture write.
    if (e.buffer) {
      if (e.bytes > 0) std::memcpy(e.buffer->datos() + e.offset, datos, e.bytes);
    } else {
      copiar_imagen(datos, e.layout, *e.textura, e.origen, e.size, true);
    }
  }
  // Lets go of the buffers and textures the writes held but keeps the list's capacity, which is
  // handed back below. The staging block can be reset now that all the writes are applied.
  escalonadas.clear();
  d.vaciar_escalonado();
  if (d.escalonadas.empty()) d.escalonadas.swap(escalonadas);  // keeps the list's storage
  for (auto& cb : buffers) {
    // Marked before running, so a later submit of the same command buffer is refused. Buffers run
    // one after another in the order given, and each sees what the earlier ones wrote.
    cb.impl()->estado = EncoderImpl::Estado::Enviado;
    ejecutar(d, cb.impl()->comandos);
    cb.impl()->comandos.clear();  // releases what the commands held, keeps the storage
  }
}

}  // namespace tessuri_hal::gpu
