#pragma once
// Size tweens: a view whose style fixes its width and height as lengths
// and whose size animation has a duration grows or shrinks to a new size
// instead of jumping. They act on the view tree before it is mounted, so
// the layout around the view follows every step.
//
//   SizeAnimRegistry tamanos;
//   bool moving = reconcile_size_anim(vista, tamanos, ahora);  // before the mount
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tessuri_compositor/render/claves.hpp"
#include "tessuri_compositor/render/tween.hpp"
#include "tessuri_compositor/view.hpp"
#include "tessuri_hash/hash.hpp"

namespace tessuri_compositor::render::anim {

using tween::Instante;

struct SizeAnimEntry {
  std::pair<float, float> from{};
  std::pair<float, float> to{};
  Easing easing = ease_out_cubic;
  Instante start{};
  Duracion duration{0};

  // from + (to − from) × eased progress, per axis.
  std::pair<float, float> value(Instante now) const;
  bool done(Instante now) const { return tween::terminado(start, duration, now); }
};

class SizeAnimRegistry {
 public:
  // True when the key has an entry still running.
  bool is_animating(uint64_t key, Instante now) const;
  void clear() { entries.clear(); }

  std::unordered_map<uint64_t, SizeAnimEntry, tessuri_hash::MapHash<uint64_t>> entries{};
  // A key belongs to the first view in preorder that carries it.
  claves::ClavesUnicas claves{"size_anim", "las demás toman su tamaño sin animar"};
};

// Writes the size of the moment into every size-animated view of the tree
// and forgets the keys no view carried; true while any tween runs. A later
// view with a key already met keeps its own size, with one notice while
// the repetition lasts.
bool reconcile_size_anim(AnyView& tree, SizeAnimRegistry& registry, Instante now);
// One view and its children; appends the keys seen.
bool reconcile_size_anim_inner(AnyView& view, SizeAnimRegistry& registry, Instante now,
                               std::vector<uint64_t>& seen);

}  // namespace tessuri_compositor::render::anim
