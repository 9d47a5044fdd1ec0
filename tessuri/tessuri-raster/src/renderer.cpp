#include "tessuri_raster/renderer.hpp"

#include <sistema/nucleos.hpp>
#include <texto/citar.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "cairo/lienzo.hpp"
#include "cairo/reproductor.hpp"
#include "copia.hpp"
#include "tessuri_raster/cambios.hpp"
#include "tessuri_hal/aviso.hpp"
#include "tessuri_hal/obreros.hpp"

namespace tessuri_raster {

namespace gpu = tessuri_hal::gpu;

std::string texto(const RasterError& e) {
  return (e.tipo == RasterError::Tipo::Init ? "raster init: " : "raster render: ") + e.texto;
}

std::string debug(const RasterError& e) {
  return (e.tipo == RasterError::Tipo::Init ? "Init(" : "Render(") + ::texto::citar(e.texto) + ")";
}

struct Renderer::Estado {
  CopiaAlDestino copia;
  cairo::Lienzo lienzo;
  cairo::Reproductor reproductor;
  std::vector<uint64_t> marcadas;
  uint32_t bandas = 0;  // 0: chosen per frame
  // What the last `render_cambios` drew, while nothing else has drawn since
  // into the image or through this renderer.
  bool con_anterior = false;
  cambios::Resumen anterior, nuevo;
  std::weak_ptr<gpu::detalle::TextureImpl> destino_anterior;
  Color base_anterior;
  // `prepare`'s work, while it runs; declared last, so that it is joined
  // before what it works on goes.
  std::jthread preparando;
  void esperar_preparacion() {
    if (preparando.joinable()) preparando.join();
  }
};

namespace {

// Below these the threads cost more than they save.
constexpr size_t MIN_OBJETOS_EN_BANDAS = 64;
constexpr uint64_t MIN_PIXELES_EN_BANDAS = 256 * 256;
constexpr uint32_t MIN_FILAS_POR_BANDA = 64;
constexpr uint32_t MAX_BANDAS = 8;
// A zone smaller than the target's area over this is drawn in one band.
constexpr uint64_t ZONA_DE_UNA_BANDA = 3;

// TESSURI_RASTER_BANDS: a count ("1" is one thread), "off" as 1; anything
// else leaves the choice per frame.
uint32_t bandas_del_entorno() {
  const char* v = std::getenv("TESSURI_RASTER_BANDS");
  if (!v) return 0;
  std::string_view t(v);
  if (t == "off" || t == "no") return 1;
  uint32_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9' || n > MAX_BANDAS) return 0;
    n = n * 10 + uint32_t(c - '0');
  }
  return std::min(n, MAX_BANDAS);
}

}  // namespace

Renderer::Renderer(std::unique_ptr<Estado> e) : e_(std::move(e)) {}
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;
Renderer::~Renderer() = default;

const RendererOptions& Renderer::options() {
  static const RendererOptions o{};
  return o;
}

std::expected<Renderer, RasterError> Renderer::create(const tessuri_hal::Hal& hal) {
  const gpu::AdapterInfo& info = hal.adapter.get_info();
  tessuri_hal::aviso::escribir("tessuri-raster: {} sobre {} · {} ({})", "raster (compute)",
                               gpu::texto(info.backend), info.name, gpu::texto(info.device_type));
  auto copia = CopiaAlDestino::crear(hal.device);
  if (!copia) return std::unexpected(RasterError::init(copia.error()));
  auto e = std::make_unique<Estado>();
  e->copia = std::move(*copia);
  e->bandas = bandas_del_entorno();
  return Renderer(std::move(e));
}

void Renderer::set_bands(uint32_t n) { e_->bandas = std::min(n, MAX_BANDAS); }

uint32_t Renderer::bands_for(size_t draw_objects, uint32_t width, uint32_t height) const {
  uint32_t n = e_->bandas;
  if (n == 0) {
    if (draw_objects < MIN_OBJETOS_EN_BANDAS || uint64_t(width) * height < MIN_PIXELES_EN_BANDAS) return 1;
    static const uint32_t cores = sistema::nucleos();
    n = std::min(cores, MAX_BANDAS);
  }
  return std::clamp<uint32_t>(std::min(n, height / MIN_FILAS_POR_BANDA), 1, MAX_BANDAS);
}

void Renderer::prepare(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return;
  Estado& e = *e_;
  e.esperar_preparacion();
  const uint32_t bandas = bands_for(MIN_OBJETOS_EN_BANDAS, width, height);
  e.preparando = std::jthread([&e, width, height, bandas] {
    if (e.lienzo.preparar(width, height)) e.reproductor.preparar_bandas(bandas);
  });
}

std::span<const uint64_t> Renderer::marked_images() const { return e_->marcadas; }

std::expected<void, RasterError> Renderer::render(const tessuri_hal::Hal& hal, const Scene& scene,
                                                  const tessuri_hal::Frame& frame, Color base) {
  return render_to_view(hal, scene, frame.intermediate_view, frame.width, frame.height, base);
}

namespace {
std::atomic<uint32_t> encoger_zonas{0};
}  // namespace

void Renderer::encoger_zonas_para_pruebas(uint32_t px) { encoger_zonas.store(px); }

std::expected<tessuri_hal::Zona, RasterError> Renderer::render_cambios(const tessuri_hal::Hal& hal, const Scene& scene,
                                                                       const tessuri_hal::Frame& frame, Color base,
                                                                       bool destino_intacto) {
  Estado& e = *e_;
  const uint32_t w = frame.width, h = frame.height;
  cambios::resumir(scene.encoding(), w, h, e.nuevo);
  const auto destino = frame.intermediate_view ? frame.intermediate_view.texture().impl() : nullptr;
  tessuri_hal::Zona zona = tessuri_hal::Zona::entera(w, h);
  if (destino_intacto && e.con_anterior && destino && e.destino_anterior.lock() == destino &&
      e.base_anterior == base && e.anterior.ancho == w && e.anterior.alto == h) {
    zona = cambios::zona_cambiada(e.anterior, e.nuevo);
    if (const uint32_t c = encoger_zonas.load(); c > 0 && !zona.vacia())
      zona = {zona.x0 + c, zona.y0 + c, zona.x1 > c ? zona.x1 - c : 0, zona.y1 > c ? zona.y1 - c : 0};
    if (zona.vacia()) zona = {};
  }
  e.con_anterior = false;
  if (auto r = dibujar(hal, scene, frame.intermediate_view, w, h, base, zona); !r) return std::unexpected(r.error());
  std::swap(e.anterior, e.nuevo);
  e.con_anterior = true;
  e.destino_anterior = destino;
  e.base_anterior = base;
  return zona;
}

std::expected<void, RasterError> Renderer::render_to_view(const tessuri_hal::Hal& hal, const Scene& scene,
                                                          const gpu::TextureView& view, uint32_t width,
                                                          uint32_t height, Color base) {
  // The image no longer holds what render_cambios drew last.
  e_->con_anterior = false;
  return dibujar(hal, scene, view, width, height, base, std::nullopt);
}

std::expected<void, RasterError> Renderer::dibujar(const tessuri_hal::Hal& hal, const Scene& scene,
                                                   const gpu::TextureView& view, uint32_t width, uint32_t height,
                                                   Color base, std::optional<tessuri_hal::Zona> zona) {
  Estado& e = *e_;
  e.esperar_preparacion();
  // Images are told apart by their data identifier only; a scene without
  // any resource patch empties the list.
  const auto& patches = scene.encoding().resources.patches;
  if (patches.empty()) {
    e.marcadas.clear();
    // Every image is marked again before it is drawn next, so the surfaces
    // held for the old list would be rebuilt anyway.
    e.reproductor.recursos().soltar_imagenes();
  } else {
    for (const Patch& p : patches) {
      if (p.kind != Patch::Kind::Image) continue;
      uint64_t id = p.image.data.id();
      if (std::find(e.marcadas.begin(), e.marcadas.end(), id) != e.marcadas.end()) continue;
      e.marcadas.push_back(id);
      e.reproductor.recursos().marcar_sucia(id);
    }
  }
  if (!view || view.width() < width || view.height() < height)
    return std::unexpected(RasterError::render(gpu::texto(gpu::Error{
        gpu::ErrorFilter::Validation,
        fmt::format("la vista de «{}» ({}x{}) es menor que el área {}x{}",
                    view ? view.texture().label() : "", view ? view.width() : 0,
                    view ? view.height() : 0, width, height)})));
  if (width == 0 || height == 0) return {};
  if (zona && zona->es_entera(width, height)) zona.reset();
  if (zona && zona->vacia()) return {};
  if (!e.lienzo.preparar(width, height))
    return std::unexpected(RasterError::render(fmt::format("no hay imagen de {}x{} para rasterizar", width, height)));
  // Every band walks the whole scene: a zone under a third of the target
  // is drawn in one, where that walk outweighs what the others would share
  // (and the wait for threads a busy machine wakes late).
  const bool zona_chica = zona && zona->area() * ZONA_DE_UNA_BANDA < uint64_t(width) * height;
  const uint32_t bandas = zona_chica ? 1
                          : zona     ? bands_for(scene.encoding().draw_tags.size(), zona->ancho(), zona->alto())
                                     : bands_for(scene.encoding().draw_tags.size(), width, height);
  if (auto r = e.reproductor.reproducir_en_bandas(scene.encoding(), e.lienzo.superficie(), bandas, base, zona); !r)
    return std::unexpected(RasterError::render(r.error()));

  if (auto r = e.copia.copiar(hal, e.lienzo, view, width, height, zona); !r)
    return std::unexpected(RasterError::render(r.error()));
  return {};
}

}  // namespace tessuri_raster
