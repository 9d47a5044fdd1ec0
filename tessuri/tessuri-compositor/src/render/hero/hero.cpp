/*
 * Animates keyed nodes from their previous laid-out rectangle to the current one. Each reconcile
 * compares the fresh layout with the rectangle remembered per key, starts a flight on a
 * difference, and writes a transform that fades from the old placement to the default one. It
 * returns whether a flight is still under way. It needs the layout of the same mounted nodes,
 * since rectangles are looked up by their layout ids.
 */
#include "tessuri_compositor/render/hero.hpp"

#include <algorithm>

namespace tessuri_compositor::render::hero {

Affine back_transform(const Rect& current, const Rect& target) {
  double sx = double(target.width) / std::max(double(current.width), 1e-6);
  double sy = double(target.height) / std::max(double(current.height), 1e-6);
  // The shift joins centres, not corners, so it fits a scale taken about the centre. From a
  // current box at x 0, width 100, to a target at x 200, width 50, the scale is 0.5 and the shift
  // 225 - 50 = 175.
  float ccx = current.x + current.width * 0.5f;
  float ccy = current.y + current.height * 0.5f;
  float tcx = target.x + target.width * 0.5f;
  float tcy = target.y + target.height * 0.5f;
  return {{sx, 0, 0, sy, double(tcx) - double(ccx), double(tcy) - double(ccy)}};
}

namespace {

// t of a flight: a zero duration still shows the old rectangle at elapsed 0.
float progreso(const Tween& tw, Instante now) {
  float el = tween::segundos(tween::transcurrido(tw.start, now));
  float dur = tween::segundos(tw.duration);
  return std::min(el / std::max(dur, 1e-6f), 1.0f);
}

// Blends coefficient by coefficient: e 0 gives b, e 1 the default Affine.
Affine mezcla(const Affine& b, float e) {
  Affine id;
  Affine out;
  for (size_t i = 0; i < 6; ++i) out.m[i] = b.m[i] + (id.m[i] - b.m[i]) * double(e);
  return out;
}

}  // namespace

bool HeroRegistry::reconcile(montaje::Mounted& mounted, const tessuri_layout::ComputedLayout& layout,
                             Instante now) {
  vistos_.clear();
  bool flying = false;
  claves_.empezar();
  for (auto& n : mounted.nodes) {
    if (!n.raros().hero || !n.raros().hero->duration) continue;
    // Two nodes under one key would each restart the other's flight.
    if (!claves_.primera(n.raros().hero->key)) continue;
    auto r = layout.get(n.layout_node);
    if (!r) continue;
    uint64_t key = n.raros().hero->key;
    vistos_.push_back(key);
    // One lookup for the last rectangle, read and replaced in place: most
    // heroes stand still.
    auto [ultimo, nuevo] = last_rects.try_emplace(key, *r);
    if (!nuevo && ultimo->second != *r) {
      // A flight already under way is replaced, and the new one is found again just below with t
      // 0, so this same frame still shows the old rectangle.
      tweens.insert_or_assign(key, Tween{ultimo->second, n.raros().hero->easing, now, *n.raros().hero->duration});
      ultimo->second = *r;
    }
    if (tweens.empty()) continue;
    if (auto it = tweens.find(key); it != tweens.end()) {
      float t = progreso(it->second, now);
      if (t >= 1.0f) {
        // The transform has to be cleared when the flight ends, or the node would keep the last
        // blended one.
        n.raro().transform.reset();
        tweens.erase(it);
      } else {
        float e = it->second.easing(t);
        n.raro().transform = mezcla(back_transform(*r, it->second.from), e);
        flying = true;
      }
    }
  }
  claves_.terminar();
  // Each seen key is in last_rects and is listed once, so equal sizes mean equal sets and the sort
  // can be skipped. Otherwise keys that were not laid out this time lose both their rectangle and
  // their flight.
  if (vistos_.size() != last_rects.size()) {
    std::sort(vistos_.begin(), vistos_.end());
    auto no_visto = [&](const auto& kv) { return !std::binary_search(vistos_.begin(), vistos_.end(), kv.first); };
    std::erase_if(last_rects, no_visto);
    std::erase_if(tweens, no_visto);
  }
  return flying;
}

}  // namespace tessuri_compositor::render::hero
