#pragma once
// CPU shader programs: what a shader module carries in place of WGSL.
//
// A program has named entry points of three kinds:
//   - vertex: called once per vertex; writes the clip-space position and up
//     to 4 × max_inter_stage_shader_variables floats that the rasteriser
//     interpolates (linearly in screen space) for the fragment stage;
//   - fragment: called once per run of covered pixels of one row
//     (`Fragmentos`); writes one colour per pixel for each colour target;
//     the runs of a large draw are shaded on several threads at once;
//   - compute: called once per workgroup; loops over its own invocations.
//     The workgroups of one dispatch run in no set order, several at once
//     on different threads, as on a GPU.
// Each entry point lists the bindings it uses (`UsoBinding`); pipeline
// creation checks them against the pipeline layout, as shader reflection
// would, so at run time every binding it asks `Recursos` for exists.
//
//   ProgramaCpu p;
//   p.vertices.push_back({"vs", 2, {}, [](const Vertice& v, const Recursos&, SalidaVertice& s) {...}});
//   p.fragmentos.push_back({"fs", 2, SalidaTipo::Rgba8, {{0, 0, BindingType::SampledTexture}},
//       [](const Fragmentos& f, const Recursos& r, std::span<const SalidaColor> out) {...}});
//   auto modulo = device.create_shader_module({"tessuri-x-shader", std::move(p)});
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tessuri_hal/gpu/recursos.hpp"

namespace tessuri_hal::gpu {

using Rgba = std::array<float, 4>;

// Texels of a texture as a program reads them. Rows are contiguous, top row
// first; `bytes_por_fila` apart.
struct Texeles {
  std::byte* datos = nullptr;
  uint32_t ancho = 0;
  uint32_t alto = 0;
  size_t bytes_por_fila = 0;
  TextureFormat formato = TextureFormat::Rgba8Unorm;

  std::byte* fila(uint32_t y) const { return datos + y * bytes_por_fila; }
  // textureLoad: the texel decoded to floats (sRGB to linear; R8Unorm gives
  // (r, 0, 0, 1)). Coordinates must be inside.
  Rgba cargar(uint32_t x, uint32_t y) const;
  // textureStore: the colour encoded into the texel's format.
  void guardar(uint32_t x, uint32_t y, const Rgba& c) const;
  // The texel of an Rgba8Unorm or Bgra8Unorm texture as packed RGBA8 (R in
  // the low byte), undecoded: the fast road of 8-bit programs.
  uint32_t cargar_rgba8(uint32_t x, uint32_t y) const {
    uint32_t v;
    std::memcpy(&v, fila(y) + size_t{x} * 4, 4);
    if (formato == TextureFormat::Bgra8Unorm || formato == TextureFormat::Bgra8UnormSrgb)
      v = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
    return v;
  }
};

// textureSample at level 0: (u, v) in [0, 1] from the top-left corner, the
// sampler's address modes and filters applied.
Rgba muestrear(const Texeles& t, const SamplerDescriptor& s, float u, float v);

// Copies n packed 8-bit texels exchanging red and blue (RGBA <-> BGRA), four
// at a time.
void intercambiar_rojo_azul(const void* origen, void* destino, uint32_t n);

struct Fragmentos;

// A run of fragments sampled from t with the nearest texel (edges clamped)
// and written packed, BGRA when `salida_bgra`, else RGBA. A run that takes one
// texel per pixel from within a row is a copy of that row.
void muestras_cercanas(const Texeles& t, const Fragmentos& f, uint32_t* o, bool salida_bgra);

// The resources bound for a draw or dispatch, by group and binding. Asking
// for a binding the entry point did not declare is a program error.
class Recursos {
 public:
  struct Entrada {
    BindingType tipo = BindingType::UniformBuffer;
    std::span<std::byte> bytes;  // buffers: the bound range
    Texeles texeles;             // textures
    const SamplerDescriptor* sampler = nullptr;
    bool presente = false;
  };
  struct Grupo {
    std::vector<Entrada> entradas;  // indexed by binding number
  };

  const Texeles& textura(uint32_t grupo, uint32_t binding) const { return entrada(grupo, binding).texeles; }
  const Texeles& textura_almacen(uint32_t grupo, uint32_t binding) const { return entrada(grupo, binding).texeles; }
  const SamplerDescriptor& sampler(uint32_t grupo, uint32_t binding) const { return *entrada(grupo, binding).sampler; }
  std::span<const std::byte> uniforme(uint32_t grupo, uint32_t binding) const { return entrada(grupo, binding).bytes; }
  std::span<std::byte> almacen(uint32_t grupo, uint32_t binding) const { return entrada(grupo, binding).bytes; }
  // A plain value read from a uniform or storage buffer at a byte offset.
  template <typename T>
  T leer(uint32_t grupo, uint32_t binding, size_t offset = 0) const {
    T v{};
    auto b = entrada(grupo, binding).bytes;
    if (offset + sizeof(T) <= b.size()) std::memcpy(&v, b.data() + offset, sizeof(T));
    return v;
  }

  const Entrada& entrada(uint32_t grupo, uint32_t binding) const;
  std::array<const Grupo*, 4> grupos{};
};

// What an entry point uses of the layout.
struct UsoBinding {
  uint32_t grupo = 0;
  uint32_t binding = 0;
  BindingType tipo = BindingType::UniformBuffer;
};

// Inter-stage variables are at most this many floats.
inline constexpr uint32_t MAX_VARIABLES = 64;

struct Vertice {
  uint32_t vertex_index = 0;
  uint32_t instance_index = 0;
  // This vertex's (or instance's) bytes in each vertex buffer slot, by the
  // slot's stride and step mode; null for slots the pipeline does not use.
  std::array<const std::byte*, 8> datos{};
};

struct SalidaVertice {
  Rgba position{0, 0, 0, 1};  // clip space
  std::array<float, MAX_VARIABLES> variables{};
};

// One run of covered pixels: row y, columns x .. x + n - 1. The inter-stage
// variables are given at the centre of pixel (x, y), with their change per
// pixel to the right: variable k of pixel x + i is valores[k] + i * paso[k].
struct Fragmentos {
  uint32_t y = 0;
  uint32_t x = 0;
  uint32_t n = 0;
  const float* valores = nullptr;
  const float* paso = nullptr;
};

// How a fragment entry point writes its colours.
enum class SalidaTipo : uint8_t {
  Rgba8,  // packed RGBA8 per pixel (R in the low byte), unorm values
  Bgra8,  // packed BGRA8 per pixel (B in the low byte): straight into Bgra8Unorm targets
  Float,  // four floats per pixel
};

// Where the fragment entry point writes the run's colours for one target:
// `rgba8[i]` (Rgba8 and Bgra8) or `rgba[4 * i ..]` for pixel x + i, by its
// SalidaTipo.
struct SalidaColor {
  uint32_t* rgba8 = nullptr;
  float* rgba = nullptr;
};

struct GrupoTrabajo {
  std::array<uint32_t, 3> id{};        // workgroup id
  std::array<uint32_t, 3> tamano{};    // workgroup size (invocations per axis)
  std::array<uint32_t, 3> cantidad{};  // workgroups dispatched per axis
};

using FuncionVertice = std::function<void(const Vertice&, const Recursos&, SalidaVertice&)>;
using FuncionFragmentos =
    std::function<void(const Fragmentos&, const Recursos&, std::span<const SalidaColor>)>;
using FuncionComputo = std::function<void(const GrupoTrabajo&, const Recursos&)>;

struct EntradaVertice {
  std::string nombre;
  uint32_t variables = 0;  // floats written for the fragment stage
  std::vector<UsoBinding> usos;
  FuncionVertice funcion;
};

struct EntradaFragmentos {
  std::string nombre;
  uint32_t variables = 0;  // floats read from the vertex stage
  SalidaTipo salida = SalidaTipo::Float;
  std::vector<UsoBinding> usos;
  FuncionFragmentos funcion;
};

struct EntradaComputo {
  std::string nombre;
  std::array<uint32_t, 3> workgroup_size{1, 1, 1};
  std::vector<UsoBinding> usos;
  FuncionComputo funcion;
};

struct ProgramaCpu {
  std::vector<EntradaVertice> vertices;
  std::vector<EntradaFragmentos> fragmentos;
  std::vector<EntradaComputo> computos;
};

struct ShaderModuleDescriptor {
  std::string label;
  ProgramaCpu programa;
};

class ShaderModule {
 public:
  ShaderModule() = default;
  explicit ShaderModule(std::shared_ptr<const ShaderModuleDescriptor> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<const ShaderModuleDescriptor>& impl() const { return impl_; }
  explicit operator bool() const { return impl_ != nullptr; }

 private:
  std::shared_ptr<const ShaderModuleDescriptor> impl_;
};

}  // namespace tessuri_hal::gpu
