#pragma once
// Over layers and the painter hooks that bypass the main scene. Over-layer
// subtrees and over painters are painted into their own scene (the over
// scene), which the frame rasterises only over `over_bbox` and composites
// above everything else; GPU painters draw straight into the frame's target.
//
//   if (has_over_painter(montado)) {
//     auto caja = over_bbox(montado, layout);            // crop from this
//     paint_over_at(over, montado, layout, ts, x0, y0);  // over painters
//     paint_over_layers_at(over, montado, layout, ts, hover.has_value(), hover.value_or(0),
//                          drop.has_value(), drop.value_or(0), x0, y0);
//   }
//   if (has_gpu_painter(montado)) paint_gpu(montado, layout, device, queue, encoder, vista, w, h);
//
// With TESSURI_DEBUG_OVER set (to any valid UTF-8, empty included; read
// once), `paint_over_layers_at` traces each layer and the total to standard
// error under the prefix "[over] ".
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_text/typesetter.hpp"

namespace tessuri_hal::gpu {
class Device;
class Queue;
class CommandEncoder;
class TextureView;
}  // namespace tessuri_hal::gpu

namespace tessuri_compositor::render::capas {

using montaje::Mounted;

// Corners (x0, y0) and (x1, y1) in layout pixels.
struct OverBbox {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  bool operator==(const OverBbox&) const = default;
};

// The area over layers and over painters can draw on: each over-layer
// node's rectangle and each over painter's node rectangle, grown by its box
// shadow's reach (3 × blur + spread past the offset) and placed by the
// transforms painting applies inside its over layer; their union grown by
// 8 px on every side. Nothing when there is none.
std::optional<OverBbox> over_bbox(const Mounted& mounted, const tessuri_layout::ComputedLayout& layout);

// Paints every outermost over-layer subtree into `over` shifted by minus
// the origin, over layers nested in it in place with it. True when at least
// one layer was painted.
bool paint_over_layers_at(tessuri_raster::Scene& over, const Mounted& mounted,
                          const tessuri_layout::ComputedLayout& layout, tessuri_text::Typesetter& ts, bool hover_set,
                          size_t hover, bool drop_set, size_t drop, float origin_x, float origin_y);

// Calls every laid-out node's over painter, in index order, with its
// rectangle shifted by minus the origin. True when any painter ran.
bool paint_over_at(tessuri_raster::Scene& over, const Mounted& mounted, const tessuri_layout::ComputedLayout& layout,
                   tessuri_text::Typesetter& ts, float origin_x, float origin_y);

// Some node has an over painter or is an over layer.
bool has_over_painter(const Mounted& mounted);
// Some node has a GPU painter.
bool has_gpu_painter(const Mounted& mounted);

// Calls every laid-out node's GPU painter, in index order, with its
// rectangle and the target's size. True when any painter ran.
bool paint_gpu(const Mounted& mounted, const tessuri_layout::ComputedLayout& layout, tessuri_hal::gpu::Device& device,
               tessuri_hal::gpu::Queue& queue, tessuri_hal::gpu::CommandEncoder& encoder,
               const tessuri_hal::gpu::TextureView& target, uint32_t width, uint32_t height);

// Whether TESSURI_DEBUG_OVER switches the over-layer trace on; read once.
bool debug_over_enabled();
// The rule it applies to the variable's value: set and valid UTF-8.
bool interruptor_over(const char* valor);

}  // namespace tessuri_compositor::render::capas
