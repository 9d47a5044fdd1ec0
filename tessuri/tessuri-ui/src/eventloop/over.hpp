#pragma once
// The over layers of a frame: subtrees that must sit above everything the
// GPU passes touch. After the main scene is rasterised and the passes have
// run, they are painted into an over scene of their own, rasterised into a
// scratch texture kept between frames (cropped to their box on a 32-pixel
// grid, not rasterised again while the over scene stays the same) and
// composited into the frame's intermediate with the frame's encoder.
//
//   if (over::hay_over(cache.mounted, overlay)) {
//     auto r = over::componer(entrada, memoria);   // r.composited: a pass was encoded
//   }
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_hal/compositor.hpp"
#include "tessuri_hal/gpu/dispositivo.hpp"
#include "tessuri_hal/hal.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_raster/renderer.hpp"
#include "tessuri_text/typesetter.hpp"

#include "estado.hpp"

namespace tessuri_ui::eventloop::over {

// The texture the over scene is rasterised into, labelled
// "tessuri-ui-over-scratch".
struct OverScratch {
  tessuri_hal::gpu::Texture texture;
  tessuri_hal::gpu::TextureView view;
  uint32_t width = 0;
  uint32_t height = 0;
};

// What the over step keeps between frames (fields of the runtime state).
struct MemoriaOver {
  std::optional<OverScratch>& scratch;
  std::optional<uint64_t>& last_fingerprint;
  std::array<uint64_t, 6>& prev_stream_hashes;
  std::vector<float>& prev_path_coords;
};

struct EntradaOver {
  const tessuri_compositor::render::montaje::Mounted& mounted;
  const tessuri_layout::ComputedLayout& layout;
  std::optional<size_t> hover;
  std::optional<size_t> drop;
  const OverlayCache* overlay;  // null without an overlay tree
  tessuri_text::Typesetter& ts;
  const tessuri_hal::Hal& hal;
  tessuri_raster::Renderer& renderer;
  const tessuri_hal::OverlayCompositor& compositor;
  tessuri_hal::gpu::CommandEncoder& encoder;
  const tessuri_hal::gpu::TextureView& destino;  // the frame's first intermediate
  uint32_t frame_width = 0;
  uint32_t frame_height = 0;
  bool medir = false;  // take the timings (the performance report is on)
};

struct ResultadoOver {
  bool composited = false;
  bool cache_hit = false;  // the rasterisation was skipped: same over scene
  uint64_t paint_us = 0, tex_us = 0, raster_us = 0;
};

// Corners in frame pixels.
struct Caja {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const Caja&) const = default;
};
struct Recorte {
  float x0 = 0, y0 = 0, w = 0, h = 0;
  bool operator==(const Recorte&) const = default;
};

// Whether some node of the tree has an over painter or is an over layer.
bool hay_over(const tessuri_compositor::render::montaje::Mounted& mounted);
// The two boxes' union; one alone when the other is none.
std::optional<Caja> unir(std::optional<Caja> a, std::optional<Caja> b);
// The box widened to the 32-pixel grid and clamped to the frame; none (the
// whole frame) without a box or when nothing of it is left.
std::optional<Recorte> recortar(std::optional<Caja> caja, uint32_t fw, uint32_t fh);

// Runs the over step when the tree or the overlay has over content.
ResultadoOver componer(const EntradaOver& e, MemoriaOver m);

}  // namespace tessuri_ui::eventloop::over
