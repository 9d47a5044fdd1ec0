// Over layers, over painters and GPU painters.
#include "tessuri_compositor/render/capas.hpp"

#include <cstdlib>
#include <string_view>

namespace tessuri_compositor::render::capas {

std::optional<OverBbox> over_bbox(const Mounted&, const tessuri_layout::ComputedLayout&) { return std::nullopt; }

bool paint_over_layers_at(tessuri_raster::Scene&, const Mounted&, const tessuri_layout::ComputedLayout&,
                          tessuri_text::Typesetter&, bool, size_t, bool, size_t, float, float) {
  return false;
}

bool paint_over_at(tessuri_raster::Scene&, const Mounted&, const tessuri_layout::ComputedLayout&,
                   tessuri_text::Typesetter&, float, float) {
  return false;
}

bool has_over_painter(const Mounted& mounted) {
  for (const auto& n : mounted.nodes)
    if (n.over_layer || n.over_painter) return true;
  return false;
}

bool has_gpu_painter(const Mounted& mounted) {
  for (const auto& n : mounted.nodes)
    if (n.gpu_painter) return true;
  return false;
}

bool paint_gpu(const Mounted&, const tessuri_layout::ComputedLayout&, tessuri_hal::gpu::Device&,
               tessuri_hal::gpu::Queue&, tessuri_hal::gpu::CommandEncoder&, const tessuri_hal::gpu::TextureView&,
               uint32_t, uint32_t) {
  return false;
}

bool interruptor_over(const char* valor) { return valor != nullptr; }

bool debug_over_enabled() {
  static const bool D = interruptor_over(std::getenv("TESSURI_DEBUG_OVER"));
  return D;
}

}  // namespace tessuri_compositor::render::capas
