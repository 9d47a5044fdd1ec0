// The visible clip the range walk culls to, per thread, and the switch.
#include <algorithm>
#include <atomic>

#include "render/rango/partes.hpp"
#include "tessuri_compositor/render/rango.hpp"

namespace tessuri_compositor::render::rango {

namespace {
thread_local std::optional<tessuri_raster::Rect> VISIBLE;
std::atomic<bool> CULLING{true};
}  // namespace

// Scopes nest: each keeps the value it replaced and puts it back, so they must end in reverse
// order on the thread that made them. An empty `device` turns culling off within the scope.
VisibleClip::VisibleClip(std::optional<tessuri_raster::Rect> device) : anterior_(VISIBLE) { VISIBLE = device; }
VisibleClip::~VisibleClip() { VISIBLE = anterior_; }

std::optional<tessuri_raster::Rect> visible_clip() {
  // The switch is shared by all threads while the clip is per thread; relaxed order is enough as
  // no other data hangs on it.
  if (!CULLING.load(std::memory_order_relaxed)) return std::nullopt;
  return VISIBLE;
}
void set_culling(bool on) { CULLING.store(on, std::memory_order_relaxed); }
bool culling() { return CULLING.load(std::memory_order_relaxed); }

std::optional<tessuri_raster::Rect> limites_en_dispositivo(const tessuri_raster::Rect& r, const Affine& xf) {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  // All four corners are needed, since under a rotation any of them can be the extreme one.
  for (double x : {r.x0, r.x1})
    for (double y : {r.y0, r.y1}) {
      tessuri_raster::Point q = xf * tessuri_raster::Point{x, y};
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) return std::nullopt;
      x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
      x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
  return tessuri_raster::Rect{x0, y0, x1, y1};
}

bool fuera(const tessuri_raster::Rect& caja, const Affine& xf, const tessuri_raster::Rect& visible) {
  auto d = limites_en_dispositivo(caja, xf);
  // Unknown bounds (a non-finite transform) are never culled.
  if (!d) return false;
  // Edges that only touch count as outside. Under rotation the bounds are larger than the box,
  // which can keep a hidden box but not drop a visible one.
  return d->x1 <= visible.x0 || d->x0 >= visible.x1 || d->y1 <= visible.y0 || d->y0 >= visible.y1;
}

}  // namespace tessuri_compositor::render::rango
