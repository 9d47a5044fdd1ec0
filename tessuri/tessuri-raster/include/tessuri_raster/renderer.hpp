#pragma once
// The vector-scene rasteriser of one GPU device. It replays a scene with
// Cairo into an ARGB32 image (kept while the size stays), cleared to the
// base colour, and a compute pass of the device copies the pixels into the
// target, submitted before the call returns, so GPU work submitted later
// sees them. The target holds premultiplied alpha.
//
//   auto r = tessuri_raster::Renderer::create(hal);   // writes the start-up line
//   if (!r) { ... texto(r.error()) ... }
//   r->render_to_view(hal, escena, vista, 1280, 800, {0, 0, 0, 1});
//
// The target must be a view of an Rgba8Unorm texture with storage usage, at
// least width × height; another gives RasterError Render with the device's
// text.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessuri_hal/hal.hpp"
#include "tessuri_hal/surface.hpp"
#include "tessuri_hal/zona.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_raster/pincel.hpp"

namespace tessuri_raster {

struct RasterError {
  enum class Tipo : uint8_t { Init, Render };
  Tipo tipo = Tipo::Render;
  std::string texto;  // the renderer's own error text
  static RasterError init(std::string t) { return {Tipo::Init, std::move(t)}; }
  static RasterError render(std::string t) { return {Tipo::Render, std::move(t)}; }
  bool operator==(const RasterError&) const = default;
};
// "raster init: {}", "raster render: {}".
std::string texto(const RasterError& e);
// `Init("...")`, `Render("...")`.
std::string debug(const RasterError& e);

// Antialiasing methods the renderer prepares at creation.
struct AaSupport {
  bool area = true;
  bool msaa8 = false;
  bool msaa16 = false;
  bool operator==(const AaSupport&) const = default;
};

// The settings the renderer is created with.
struct RendererOptions {
  AaSupport antialiasing_support;
  bool use_cpu = false;                    // no CPU rendering path
  std::optional<size_t> num_init_threads;  // none: the renderer's default
  bool pipeline_cache = false;             // none
  bool operator==(const RendererOptions&) const = default;
};

class Renderer {
 public:
  // Writes "tessuri-raster: raster (compute) sobre {back end} · {adapter}
  // ({device type})" first, then creates the renderer on the hal's device;
  // a failure is RasterError Init with the device's text.
  static std::expected<Renderer, RasterError> create(const tessuri_hal::Hal& hal);
  static const RendererOptions& options();

  Renderer(Renderer&&) noexcept;
  Renderer& operator=(Renderer&&) noexcept;
  ~Renderer();

  // render_to_view into the frame's first intermediate at the frame's size;
  // the second intermediate is not touched.
  std::expected<void, RasterError> render(const tessuri_hal::Hal& hal, const Scene& scene,
                                          const tessuri_hal::Frame& frame, Color base);
  std::expected<void, RasterError> render_to_view(const tessuri_hal::Hal& hal, const Scene& scene,
                                                  const tessuri_hal::gpu::TextureView& view,
                                                  uint32_t width, uint32_t height, Color base);

  // `render` into a frame whose first intermediate still holds what this
  // renderer's last `render_cambios` drew there: with `destino_intacto`
  // (nothing else drew into it since), only the pixels where the scene can
  // differ from that one are drawn again, and the rest are left as they are.
  // Gives the zone drawn: the whole frame when the target, its size or the
  // base colour is not the last one's (or it is not intact), empty when
  // nothing differs. The pixels are those of a full `render`.
  std::expected<tessuri_hal::Zona, RasterError> render_cambios(const tessuri_hal::Hal& hal, const Scene& scene,
                                                               const tessuri_hal::Frame& frame, Color base,
                                                               bool destino_intacto);
  // For the tests that show the zones are no larger than they must be:
  // every zone `render_cambios` computes is cut by `px` pixels on each side
  // (0, the default: as computed).
  static void encoger_zonas_para_pruebas(uint32_t px);

  // Starts making, on a thread of its own, what the first render at
  // width × height would otherwise make, and fault in, while the user waits
  // for it: the image and the band threads with their room for thin
  // strokes. The next render waits for it to end; so does the renderer's
  // end. For a start-up that has other work to do meanwhile (the model's
  // init, the first frame's view and layout); rendering needs no call of it.
  void prepare(uint32_t width, uint32_t height);
  // How many horizontal bands (threads) the replay is cut into: 0 (the
  // default) takes one per core the process may run on, at most 8, and one
  // for small scenes; 1 is the one-thread replay. The pixels are the same.
  // TESSURI_RASTER_BANDS, read once at creation, sets the start value.
  void set_bands(uint32_t n);
  // The bands the next render of a scene of `draw_objects` over
  // width × height would use.
  uint32_t bands_for(size_t draw_objects, uint32_t width, uint32_t height) const;

  // The data identifiers marked for upload since the list was last emptied.
  std::span<const uint64_t> marked_images() const;

 private:
  std::expected<void, RasterError> dibujar(const tessuri_hal::Hal& hal, const Scene& scene,
                                           const tessuri_hal::gpu::TextureView& view, uint32_t width,
                                           uint32_t height, Color base, std::optional<tessuri_hal::Zona> zona);
  struct Estado;
  explicit Renderer(std::unique_ptr<Estado> e);
  std::unique_ptr<Estado> e_;
};

}  // namespace tessuri_raster
