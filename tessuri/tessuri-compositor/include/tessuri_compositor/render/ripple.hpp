#pragma once
// Press ripples: a circle of the node's ripple colour growing from the
// press point until it covers the node, fading as it grows, clipped to the
// node's rounded rectangle and drawn in layout coordinates (the node's own
// transform does not apply).
//
//   RippleRegistry r;
//   r.trigger(key, px - rect.x, py - rect.y, colour, duration, ahora);  // on a left press
//   bool moving = r.paint(escena, montado, layout, ahora);             // once per frame
#include <array>
#include <cstdint>
#include <vector>

#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/render/tween.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_raster/escena.hpp"

namespace tessuri_compositor::render::ripple {

using tween::Instante;

struct Splash {
  Instante start{};
  Duracion duration{0};
  Easing easing = ease_out_cubic;
  uint64_t key = 0;
  Color colour{};
  std::array<float, 2> point{};  // relative to the node's rectangle origin

  // Linear progress; 1 for a zero duration.
  float raw(Instante now) const { return tween::progreso_lineal(start, duration, now); }
  bool done(Instante now) const { return tween::terminado(start, duration, now); }
};

class RippleRegistry {
 public:
  // Appends a splash of the press at (x, y) relative to the node's origin.
  void trigger(uint64_t key, float x, float y, Color colour, Duracion duration, Instante now);
  // Drops finished splashes, then draws the others into `scene` in press
  // order (one clip layer each); false when none remains.
  bool paint(tessuri_raster::Scene& scene, const montaje::Mounted& mounted,
             const tessuri_layout::ComputedLayout& layout, Instante now);

  std::vector<Splash> splashes{};
};

}  // namespace tessuri_compositor::render::ripple
