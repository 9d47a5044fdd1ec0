#pragma once
// Hero flights: a node with a hero key whose laid-out rectangle changed
// since the last frame is drawn at its old rectangle and flies to the new
// one, through a transform written into the mounted node before painting
// (so the hit tests of the frame find it where it is drawn).
//
//   HeroRegistry heroes;
//   // after layout and the animation reconcile, before hit tests and paint:
//   bool flying = heroes.reconcile(montado, layout, ahora);  // redraw while true
#include <cstdint>
#include <unordered_map>

#include "tessuri_compositor/render/claves.hpp"
#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_compositor/render/tween.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_hash/hash.hpp"

namespace tessuri_compositor::render::hero {

using tessuri_layout::Rect;
using tween::Instante;

// One flight.
struct Tween {
  Rect from{};
  Easing easing = ease_out_cubic;
  Instante start{};
  Duracion duration{0};
};

// The node transform, applied about the centre of `current`, that shows a
// node laid out at `current` over `target`: a scale by the ratio of the
// sizes (divisors at least 1e-6) and the move between the centres.
Affine back_transform(const Rect& current, const Rect& target);

class HeroRegistry {
 public:
  // Starts, advances and ends the flights of the heroes of `mounted`,
  // writing each flying hero's transform (and clearing it in the frame its
  // flight ends); true while one is in flight. Keys not laid out this frame
  // forget their rectangle and flight. A key belongs to the first node in
  // preorder that carries it; later ones keep their own transform and never
  // fly, with one notice while the repetition lasts.
  bool reconcile(montaje::Mounted& mounted, const tessuri_layout::ComputedLayout& layout, Instante now);

  std::unordered_map<uint64_t, Rect, tessuri_hash::MapHash<uint64_t>> last_rects{};
  std::unordered_map<uint64_t, Tween, tessuri_hash::MapHash<uint64_t>> tweens{};

 private:
  std::vector<uint64_t> vistos_;  // recycled from frame to frame
  claves::ClavesUnicas claves_{"hero", "las demás no vuelan"};
};

}  // namespace tessuri_compositor::render::hero
