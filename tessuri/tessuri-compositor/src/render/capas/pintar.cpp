// Painting the over layers and calling the over and GPU painters.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fmt/format.h>
#include <string>

#include "tessuri_compositor/render/capas.hpp"
#include "tessuri_compositor/render/rango.hpp"

namespace tessuri_compositor::render::capas {

namespace {

// One trace line in one write, so lines of other writers never cut it.
void trazar(std::string linea) {
  linea += '\n';
  size_t hecho = 0;
  while (hecho < linea.size()) {
    ssize_t n = ::write(STDERR_FILENO, linea.data() + hecho, linea.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    hecho += size_t(n);
  }
}

std::string depuracion(const std::optional<tessuri_layout::Rect>& r) {
  if (!r) return "None";
  return fmt::format("Some(Rect {{ x: {}, y: {}, width: {}, height: {} }})", r->x, r->y, r->width, r->height);
}

PaintRect desplazado(const tessuri_layout::Rect& r, float ox, float oy) {
  return PaintRect{r.x - ox, r.y - oy, r.width, r.height};
}

}  // namespace

bool paint_over_layers_at(tessuri_raster::Scene& over, const Mounted& mounted,
                          const tessuri_layout::ComputedLayout& layout, tessuri_text::Typesetter& ts, bool hover_set,
                          size_t hover, bool drop_set, size_t drop, float origin_x, float origin_y) {
  const bool traza = debug_over_enabled();
  size_t capas = 0;
  const size_t total = mounted.nodes.size();
  for (size_t i = 0; i < total;) {
    const auto& n = mounted.nodes[i];
    if (!n.over_layer) {
      ++i;
      continue;
    }
    if (traza)
      trazar(fmt::format("[over] capa #{} idx={} subtree_end={} rect={}", capas, i, n.subtree_end,
                         depuracion(layout.get(n.layout_node))));
    // In place, so that it is drawn where the hit tests find it.
    rango::paint_in_place(over, mounted, layout, ts, hover_set, hover, drop_set, drop, i,
                          Affine::translate(-double(origin_x), -double(origin_y)));
    ++capas;
    i = std::max(i + 1, n.subtree_end);
  }
  if (traza) trazar(fmt::format("[over] total capas over pintadas: {} (nodos={})", capas, total));
  return capas > 0;
}

bool paint_over_at(tessuri_raster::Scene& over, const Mounted& mounted, const tessuri_layout::ComputedLayout& layout,
                   tessuri_text::Typesetter& ts, float origin_x, float origin_y) {
  bool alguno = false;
  for (const auto& n : mounted.nodes) {
    if (!n.raros().over_painter) continue;
    auto r = layout.get(n.layout_node);
    if (!r) continue;
    (*n.raros().over_painter)(over, ts, desplazado(*r, origin_x, origin_y));
    alguno = true;
  }
  return alguno;
}

bool paint_gpu(const Mounted& mounted, const tessuri_layout::ComputedLayout& layout, tessuri_hal::gpu::Device& device,
               tessuri_hal::gpu::Queue& queue, tessuri_hal::gpu::CommandEncoder& encoder,
               const tessuri_hal::gpu::TextureView& target, uint32_t width, uint32_t height) {
  bool alguno = false;
  for (const auto& n : mounted.nodes) {
    if (!n.raros().gpu_painter) continue;
    auto r = layout.get(n.layout_node);
    if (!r) continue;
    (*n.raros().gpu_painter)(device, queue, encoder, target, desplazado(*r, 0, 0), {width, height});
    alguno = true;
  }
  return alguno;
}

}  // namespace tessuri_compositor::render::capas
