#pragma once
// The objects behind the software device's handles.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "tessuri_hal/obreros.hpp"
#include "tessuri_hal/gpu/canalizacion.hpp"
#include "tessuri_hal/gpu/comandos.hpp"
#include "tessuri_hal/gpu/dispositivo.hpp"
#include "tessuri_hal/gpu/programa.hpp"
#include "tessuri_hal/gpu/recursos.hpp"

namespace tessuri_hal::gpu::detalle {

struct EscrituraEscalonada;
struct Comando;
struct EncoderImpl;

struct DeviceImpl {
  std::string label;
  Limits limits;
  MemoryHints hints = MemoryHints::Performance;
  AdapterInfo adaptador;
  uint64_t instancia_id = 0;
  bool presenta = true;  // the adapter can present to surfaces
  std::optional<uint64_t> memoria_max;
  std::atomic<uint64_t> memoria_usada{0};
  std::atomic<bool> perdido{false};

  struct Scope {
    ErrorFilter filtro;
    std::optional<Error> error;
  };
  std::mutex mutex;  // scopes, handlers
  std::vector<Scope> scopes;
  ManejadorErrores manejador;
  CallbackPerdida callback;

  // The threads that share out a large dispatch; the mutex keeps a second
  // thread submitting at the same time off them.
  Obreros obreros;
  std::mutex obreros_m;

  std::vector<EscrituraEscalonada> escalonadas;  // UI thread only
  // The bytes of every staged write until the next submit, one after the
  // other in one block that the next submit's writes reuse: a stream of
  // small writes (the atlas's glyphs) costs a copy each, no allocation.
  std::unique_ptr<std::byte[]> escalonado;
  size_t escalonado_capacidad = 0, escalonado_uso = 0;
  // Room for n more bytes at the block's end; their offset in the block.
  size_t reservar_escalonado(size_t n);
  // After a submit: empty, and back to the heap when a one-off large write grew it.
  void vaciar_escalonado();
  // Encoders handed out before: one whose only handle is here is free, and
  // is reused with its command storage, so steady recording allocates nothing.
  std::vector<std::shared_ptr<EncoderImpl>> encoders;

  ~DeviceImpl();
  void reportar(Error e);
  void validacion(std::string mensaje) { reportar({ErrorFilter::Validation, std::move(mensaje)}); }
  // Accounts bytes against the adapter's memory; false (and an out-of-memory
  // error) when they do not fit.
  bool reservar(uint64_t bytes, const std::string& que);
  void liberar(uint64_t bytes) { memoria_usada.fetch_sub(bytes, std::memory_order_relaxed); }
};

// Zeroed memory accounted to a device. It does not keep the device alive:
// the device's pooled encoders hold commands that hold resources.
// Zeroed by calloc, whose large blocks are fresh pages the kernel has
// zeroed already: a 4 MB texture is not written over once more with zeros.
struct LiberarConFree {
  void operator()(std::byte* p) const { std::free(p); }
};

struct Memoria {
  std::weak_ptr<DeviceImpl> device;
  std::unique_ptr<std::byte[], LiberarConFree> datos;
  uint64_t bytes = 0;
  ~Memoria() {
    if (auto d = device.lock(); d && datos) d->liberar(bytes);
  }
  // Allocates and accounts; false (error reported) when it cannot.
  bool crear(const std::shared_ptr<DeviceImpl>& d, uint64_t n, const std::string& que);
};

struct BufferImpl {
  std::string label;
  uint64_t size = 0;
  uint32_t usage = 0;
  bool valido = false;
  Memoria memoria;
  bool mapeado = false;
  std::byte* datos() const { return memoria.datos.get(); }
};

struct TextureImpl {
  std::string label;
  uint32_t ancho = 1, alto = 1;
  TextureFormat formato = TextureFormat::Rgba8Unorm;
  uint32_t usage = 0;
  std::vector<TextureFormat> view_formats;
  bool valido = false;
  Memoria memoria;
  size_t bytes_por_fila = 0;
  Texeles texeles(TextureFormat como) const {
    return {memoria.datos.get(), ancho, alto, bytes_por_fila, como};
  }
};

struct SamplerImpl {
  SamplerDescriptor desc;
  bool valido = false;
};

struct BindGroupLayoutImpl {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;  // sorted by binding
  bool valido = false;
  const BindGroupLayoutEntry* buscar(uint32_t binding) const;
};

struct BindGroupImpl {
  std::string label;
  std::shared_ptr<BindGroupLayoutImpl> layout;
  Recursos::Grupo grupo;
  std::vector<std::shared_ptr<BufferImpl>> buffers;
  std::vector<std::shared_ptr<TextureImpl>> texturas;
  std::vector<std::shared_ptr<SamplerImpl>> samplers;
  bool valido = false;
};

struct PipelineLayoutImpl {
  std::string label;
  std::vector<std::shared_ptr<BindGroupLayoutImpl>> grupos;
  bool valido = false;
};

struct RenderPipelineImpl {
  std::string label;
  std::shared_ptr<PipelineLayoutImpl> layout;
  std::shared_ptr<const ShaderModuleDescriptor> modulo_v, modulo_f;
  const EntradaVertice* vs = nullptr;
  const EntradaFragmentos* fs = nullptr;
  std::vector<VertexBufferLayout> buffers;
  PrimitiveState primitive;
  std::vector<ColorTargetState> targets;
  bool valido = false;
};

struct ComputePipelineImpl {
  std::string label;
  std::shared_ptr<PipelineLayoutImpl> layout;
  std::shared_ptr<const ShaderModuleDescriptor> modulo;
  const EntradaComputo* cs = nullptr;
  bool valido = false;
};

// Whether a bind group made for `de` may stand where the pipeline expects `para`.
bool layouts_compatibles(const BindGroupLayoutImpl& de, const BindGroupLayoutImpl& para);

struct Adjunto {
  std::shared_ptr<TextureImpl> textura;
  TextureFormat formato = TextureFormat::Rgba8Unorm;
  Operations ops;
};

struct CmdCopiaBB {
  std::shared_ptr<BufferImpl> origen, destino;
  uint64_t offset_origen = 0, offset_destino = 0, size = 0;
};
struct CmdCopiaBT {
  std::shared_ptr<BufferImpl> buffer;
  ImageDataLayout layout;
  std::shared_ptr<TextureImpl> textura;
  Origin3d origen;
  Extent3d size;
  bool hacia_textura = true;
};
struct CmdCopiaTT {
  std::shared_ptr<TextureImpl> origen, destino;
  Origin3d o_origen, o_destino;
  Extent3d size;
};
struct CmdPaseRender {
  std::array<Adjunto, 8> adjuntos;
  uint32_t n = 0;
};
struct CmdPipelineRender {
  std::shared_ptr<RenderPipelineImpl> pipeline;
};
struct CmdBindGroup {
  uint32_t indice = 0;
  std::shared_ptr<BindGroupImpl> grupo;
};
struct CmdVertexBuffer {
  uint32_t slot = 0;
  std::shared_ptr<BufferImpl> buffer;
  uint64_t offset = 0, size = 0;
};
struct CmdScissor {
  uint32_t x = 0, y = 0, w = 0, h = 0;
};
struct CmdViewport {
  float x = 0, y = 0, w = 0, h = 0;
};
struct CmdBlendConstant {
  Color c;
};
struct CmdDraw {
  uint32_t vertices = 0, instancias = 0, primer_vertice = 0, primera_instancia = 0;
};
struct CmdPaseCompute {};
struct CmdPipelineCompute {
  std::shared_ptr<ComputePipelineImpl> pipeline;
};
struct CmdDispatch {
  uint32_t x = 1, y = 1, z = 1;
};
struct CmdFinPase {};

struct Comando {
  std::variant<CmdCopiaBB, CmdCopiaBT, CmdCopiaTT, CmdPaseRender, CmdPipelineRender, CmdBindGroup,
               CmdVertexBuffer, CmdScissor, CmdViewport, CmdBlendConstant, CmdDraw, CmdPaseCompute,
               CmdPipelineCompute, CmdDispatch, CmdFinPase>
      v;
};

struct EncoderImpl {
  // Not owning: the device's pool holds the encoder.
  std::weak_ptr<DeviceImpl> device;
  const DeviceImpl* identidad = nullptr;  // which device, for submit's check
  Limits limits;
  std::string label;
  std::vector<Comando> comandos;
  std::optional<std::string> error;  // the first fault met while recording
  enum class Estado : uint8_t { Grabando, EnPaseRender, EnPaseCompute, Terminado, Enviado };
  Estado estado = Estado::Grabando;

  // State of the open pass, for checking draws and dispatches.
  uint32_t ancho_pase = 0, alto_pase = 0;
  std::array<TextureFormat, 8> formatos_pase{};
  uint32_t n_adjuntos = 0;
  std::shared_ptr<RenderPipelineImpl> pipeline_r;
  std::shared_ptr<ComputePipelineImpl> pipeline_c;
  std::array<std::shared_ptr<BindGroupLayoutImpl>, 4> grupos{};
  std::array<bool, 8> vertex_buffers{};

  // Back to a new encoder's state, keeping the storage.
  void reiniciar();
  void fallar(std::string mensaje) {
    if (!error) error = std::move(mensaje);
  }
  void grabar(Comando c) { comandos.push_back(std::move(c)); }
};

struct EscrituraEscalonada {
  std::shared_ptr<BufferImpl> buffer;
  uint64_t offset = 0;
  std::shared_ptr<TextureImpl> textura;
  Origin3d origen;
  ImageDataLayout layout;
  Extent3d size;
  size_t inicio = 0, bytes = 0;  // in the device's staging block
};

// Runs one command buffer's commands on the calling thread.
void ejecutar(DeviceImpl& device, std::vector<Comando>& comandos);
// Copies an image between packed rows and a texture (both ways).
void copiar_imagen(std::byte* bytes, const ImageDataLayout& layout, TextureImpl& t, Origin3d o,
                   Extent3d size, bool hacia_textura);
// Checks an image copy's layout against the data size; the fault's text or none.
std::optional<std::string> validar_imagen(uint64_t bytes_disponibles, const ImageDataLayout& layout,
                                          const TextureImpl& t, Origin3d o, Extent3d size,
                                          bool alinear_256);

}  // namespace tessuri_hal::gpu::detalle
