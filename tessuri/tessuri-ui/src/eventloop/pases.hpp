#pragma once
// The GPU passes of a frame over its rasterised intermediate: the outermost
// backdrop blur and the outermost filter list of each subtree (drop shadows
// are painted with the scene, not here), then the nodes' GPU painters. All
// record into the frame's one encoder.
//
//   auto blurs = pases::backdrop_blurs(montado, layout);
//   auto filtros = pases::filter_passes(montado, layout);
//   bool hubo = pases::aplicar(destino, blurs, filtros, {&montado, &layout}, overlay);
#include <cstdint>
#include <optional>
#include <vector>

#include "tessuri_compositor/pintura.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_hal/compositor.hpp"
#include "tessuri_hal/hal.hpp"
#include "tessuri_layout/layout.hpp"

#include "estado.hpp"

namespace tessuri_ui::eventloop::pases {

struct BackdropBlur {
  tessuri_hal::Rectangulo rect;
  float sigma = 0;
};
struct FilterPass {
  tessuri_compositor::FilterOp op;
  tessuri_hal::Rectangulo rect;
};

std::vector<BackdropBlur> backdrop_blurs(const tessuri_compositor::render::montaje::Mounted& mounted,
                                         const tessuri_layout::ComputedLayout& layout);
std::vector<FilterPass> filter_passes(const tessuri_compositor::render::montaje::Mounted& mounted,
                                      const tessuri_layout::ComputedLayout& layout);

struct DestinoGpu {
  tessuri_hal::Hal& hal;
  tessuri_hal::gpu::CommandEncoder& encoder;
  const tessuri_hal::gpu::TextureView& view;  // the frame's first intermediate
  uint32_t width = 0;
  uint32_t height = 0;
};

// Records the blurs, then the filters; true when either list was not empty.
bool aplicar_blurs_y_filtros(const DestinoGpu& d, tessuri_hal::BlurCompositor& blur,
                             tessuri_hal::ColorFilterCompositor& filtro, const std::vector<BackdropBlur>& blurs,
                             const std::vector<FilterPass>& filtros);
// Calls every GPU painter of the main tree, then of the overlay tree; true
// when one was called.
bool llamar_gpu_painters(const DestinoGpu& d, const tessuri_compositor::render::montaje::Mounted& mounted,
                         const tessuri_layout::ComputedLayout& layout, const OverlayCache* overlay);

}  // namespace tessuri_ui::eventloop::pases
