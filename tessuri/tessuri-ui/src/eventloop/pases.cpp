/*
 * Turns a laid-out tree into blur and filter passes and records them into the frame's encoder. The
 * two collectors share one walk over the flat node array and copy out rectangles and parameters.
 * The recording step then works from those lists alone, while the GPU painters are reached by a
 * separate call that goes back to the trees.
 */
#include "eventloop/pases.hpp"

#include <variant>

#include "tessuri_compositor/render/capas.hpp"

namespace tessuri_ui::eventloop::pases {

using tessuri_compositor::render::montaje::Mounted;

namespace {

// None when the layout has no entry for the node, which makes the walk below treat it as covering
// nothing.
std::optional<tessuri_hal::Rectangulo> rect_de(const Mounted& m, size_t i,
                                               const tessuri_layout::ComputedLayout& layout) {
  auto r = layout.get(m.nodes[i].layout_node);
  if (!r) return std::nullopt;
  return tessuri_hal::Rectangulo{r->x, r->y, r->width, r->height};
}

// Visits the outermost nodes for which `tiene` holds, skipping their
// subtrees: what a pass covers already holds what lies inside it.
template <class Tiene, class Visitar>
void exteriores(const Mounted& m, const tessuri_layout::ComputedLayout& layout, Tiene tiene, Visitar visitar) {
  size_t i = 0;
  while (i < m.nodes.size()) {
    if (tiene(m.nodes[i])) {
      // A matching node without a rectangle hides nothing, so the walk goes on into its children
      // and one of them may become the outermost.
      if (auto r = rect_de(m, i, layout)) {
        visitar(m.nodes[i], *r);
        // subtree_end is the index just past the node's descendants: a match at 2 with subtree_end
        // 5 resumes at 5. The max keeps the walk advancing whatever subtree_end holds.
        i = std::max(i + 1, m.nodes[i].subtree_end);
        continue;
      }
    }
    ++i;
  }
}

}  // namespace

std::vector<BackdropBlur> backdrop_blurs(const Mounted& mounted, const tessuri_layout::ComputedLayout& layout) {
  std::vector<BackdropBlur> out;
  exteriores(
      mounted, layout, [](const auto& n) { return n.raros().backdrop_blur.has_value(); },
      [&](const auto& n, const tessuri_hal::Rectangulo& r) { out.push_back({r, *n.raros().backdrop_blur}); });
  return out;
}

std::vector<FilterPass> filter_passes(const Mounted& mounted, const tessuri_layout::ComputedLayout& layout) {
  std::vector<FilterPass> out;
  exteriores(
      mounted, layout, [](const auto& n) { return !n.raros().filters.empty(); },
      [&](const auto& n, const tessuri_hal::Rectangulo& r) {
        // The operations of one node share its rectangle and keep their list order: a blur
        // followed by a colour matrix gives two passes in that order.
        for (const tessuri_compositor::FilterOp& op : n.raros().filters)
          if (!std::holds_alternative<tessuri_compositor::FilterOp::DropShadow>(op.op)) out.push_back({op, r});
      });
  return out;
}

bool aplicar_blurs_y_filtros(const DestinoGpu& d, tessuri_hal::BlurCompositor& blur,
                             tessuri_hal::ColorFilterCompositor& filtro, const std::vector<BackdropBlur>& blurs,
                             const std::vector<FilterPass>& filtros) {
  // Both loops target the same view, so the filters apply to pixels that the backdrop blurs have
  // already changed.
  for (const BackdropBlur& b : blurs)
    blur.blur(d.hal.device, d.hal.queue, d.encoder, d.view, d.width, d.height, b.rect, b.sigma);
  for (const FilterPass& f : filtros) {
    if (const auto* b = std::get_if<tessuri_compositor::FilterOp::Blur>(&f.op.op))
      blur.blur(d.hal.device, d.hal.queue, d.encoder, d.view, d.width, d.height, f.rect, b->sigma);
    else if (const auto* c = std::get_if<tessuri_compositor::FilterOp::ColorMatrix>(&f.op.op))
      filtro.apply(d.hal.device, d.hal.queue, d.encoder, d.view, d.width, d.height, f.rect, c->m);
  }
  return !blurs.empty() || !filtros.empty();
}

bool llamar_gpu_painters(const DestinoGpu& d, const Mounted& mounted, const tessuri_layout::ComputedLayout& layout,
                         const OverlayCache* overlay) {
  namespace capas = tessuri_compositor::render::capas;
  bool alguno = capas::paint_gpu(mounted, layout, d.hal.device, d.hal.queue, d.encoder, d.view, d.width, d.height);
  // The overlay's call does not depend on `alguno`, so its painters run, after the main tree's,
  // even when the main tree already had one.
  if (overlay && capas::paint_gpu(overlay->mounted, overlay->layout, d.hal.device, d.hal.queue, d.encoder, d.view,
                                  d.width, d.height))
    alguno = true;
  return alguno;
}

}  // namespace tessuri_ui::eventloop::pases
