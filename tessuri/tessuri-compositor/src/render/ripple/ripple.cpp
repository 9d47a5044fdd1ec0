/*
 * Keeps the running ripple splashes and paints them inside their nodes. trigger adds a splash, and
 * each paint call drops the finished ones, looks up the node of each remaining one by key, and
 * draws a growing, fading circle clipped to that node. A splash holds a key instead of a node
 * pointer, so it can be matched against a newly mounted tree in every frame.
 */
#include "tessuri_compositor/render/ripple.hpp"

#include <algorithm>
#include <cmath>

#include "tessuri_compositor/render/geometria.hpp"

namespace tessuri_compositor::render::ripple {

void RippleRegistry::trigger(uint64_t key, float x, float y, Color colour, Duracion duration, Instante now) {
  // The point is relative to the node's top-left corner. A second trigger with the same key adds
  // another splash beside the first.
  splashes.push_back(Splash{now, duration, ease_out_cubic, key, colour, {x, y}});
}

namespace {

const montaje::MountedNode* nodo_del_splash(const montaje::Mounted& mounted, uint64_t key) {
  for (const auto& n : mounted.nodes)
    if (n.raros().ripple && n.raros().ripple->duration && n.raros().ripple->key == key) return &n;
  return nullptr;
}

void pintar_splash(tessuri_raster::Scene& scene, const Splash& s, const montaje::MountedNode& n,
                   const tessuri_layout::Rect& r, Instante now) {
  double px = double(r.x) + double(s.point[0]);
  double py = double(r.y) + double(s.point[1]);
  // The far edges are summed in f32, as the layout holds them.
  float x1 = r.x + r.width;
  float y1 = r.y + r.height;
  // The full radius is the distance to the farthest corner, so the circle ends up covering the
  // node: 30×40 pressed at (0, 0) gives hypot(30, 40) = 50.
  double lleno = 0;
  for (auto [cx, cy] : {std::pair<double, double>{r.x, r.y}, {x1, r.y}, {r.x, y1}, {x1, y1}})
    lleno = std::max(lleno, std::hypot(cx - px, cy - py));
  float raw = s.raw(now);
  // The radius follows the eased progress, while the fade below follows the linear one.
  double radio = double(s.easing(raw)) * lleno;
  if (radio <= 0) return;
  float alfa = (1.0f - raw) * s.colour.a;
  if (alfa <= 0) return;
  auto clip = geometria::node_rrect({double(r.x), double(r.y), double(x1), double(y1)}, n.corner_radius,
                                    n.raros().corner_radii, 0);
  Affine id;
  scene.push_layer(tessuri_raster::BlendMode{}, 1.0f, id, clip, tessuri_raster::Fill::NonZero);
  Color c = s.colour;
  c.a = alfa;
  scene.fill(tessuri_raster::Fill::NonZero, id, c, std::nullopt, tessuri_raster::Circle{{px, py}, radio});
  scene.pop_layer();
}

}  // namespace

bool RippleRegistry::paint(tessuri_raster::Scene& scene, const montaje::Mounted& mounted,
                           const tessuri_layout::ComputedLayout& layout, Instante now) {
  std::erase_if(splashes, [&](const Splash& s) { return s.done(now); });
  if (splashes.empty()) return false;
  for (const Splash& s : splashes) {
    const montaje::MountedNode* n = nodo_del_splash(mounted, s.key);
    if (!n) continue;
    auto r = layout.get(n->layout_node);
    if (!r || r->width <= 0 || r->height <= 0) continue;
    pintar_splash(scene, s, *n, *r, now);
  }
  // True asks for more frames even if nothing was drawn: a splash without a node or box waits here
  // until its time is up.
  return true;
}

}  // namespace tessuri_compositor::render::ripple
