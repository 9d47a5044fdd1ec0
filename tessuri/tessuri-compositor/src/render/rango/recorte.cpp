// The clip a node puts on its children.
#include <algorithm>

#include "render/rango/partes.hpp"
#include "tessuri_compositor/render/geometria.hpp"

namespace tessuri_compositor::render::rango {

using tessuri_raster::BezPath;
using tessuri_raster::BlendMode;
using tessuri_raster::Fill;
using tessuri_raster::Rect;

namespace {
Fill regla(uint8_t b) { return b == 1 ? Fill::EvenOdd : Fill::NonZero; }
}  // namespace

// The first kind present wins: path, polygon, ellipse, then the rectangle. On true the caller owes
// one `pop_layer`.
bool empujar_recorte(const Contexto& c) {
  const MountedNode& n = c.n;
  double bx = c.x, by = c.y, bw = c.w, bh = c.h;
  if (n.raros().clip_box) {
    const Insets& i = *n.raros().clip_box;
    // Later shapes are measured from this reduced box: 100 wide with left 10 and right 20 leaves
    // 70, starting 10 in.
    bx += i.left;
    by += i.top;
    bw = std::max(0.0, bw - i.left - i.right);
    bh = std::max(0.0, bh - i.top - i.bottom);
  }
  if (n.raros().clip_path) {
    auto camino = BezPath::from_svg(*n.raros().clip_path);
    // Returns before any push, so the caller must not count or pop a layer.
    if (!camino) return false;
    // Path coordinates start at the clip box's corner, so the move goes into the layer's
    // transform.
    c.scene.push_layer(BlendMode{}, 1.0f, c.xf * Affine::translate(bx, by), *camino,
                       regla(n.raros().clip_path_fill_rule));
    return true;
  }
  if (n.raros().clip_polygon) {
    BezPath p;
    for (const ClipPoint& q : *n.raros().clip_polygon) {
      // Pixels and percentages add up: 10 px and 50 % of a 200 wide box give bx + 110.
      tessuri_raster::Point pt{bx + q.x_px + q.x_pct / 100.0 * bw, by + q.y_px + q.y_pct / 100.0 * bh};
      if (p.empty()) p.move_to(pt);
      else p.line_to(pt);
    }
    if (!p.empty()) p.close_path();
    c.scene.push_layer(BlendMode{}, 1.0f, c.xf, p, regla(n.raros().clip_polygon_fill_rule));
    return true;
  }
  if (n.raros().clip_ellipse) {
    auto e = geometria::elipse_de_recorte(*n.raros().clip_ellipse, {bx, by, bw, bh});
    c.scene.push_layer(BlendMode{}, 1.0f, c.xf, e);
    return true;
  }
  Rect r{bx, by, bx + bw, by + bh};
  // These insets come on top of those of `clip_box`. From 0 to 100, left 70 and right 60 give 70
  // to 40, and x1 is then raised to 70.
  if (n.raros().clip_inset) {
    r.x0 += n.raros().clip_inset->left;
    r.y0 += n.raros().clip_inset->top;
    r.x1 -= n.raros().clip_inset->right;
    r.y1 -= n.raros().clip_inset->bottom;
    // Insets past the box leave nothing, not a rectangle turned inside out.
    r.x1 = std::max(r.x1, r.x0);
    r.y1 = std::max(r.y1, r.y0);
  }
  c.scene.push_layer(BlendMode{}, 1.0f, c.xf, r);
  return true;
}

}  // namespace tessuri_compositor::render::rango
