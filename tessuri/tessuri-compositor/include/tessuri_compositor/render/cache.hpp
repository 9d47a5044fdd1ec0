#pragma once
// The repaint cache: subtrees whose root carries a `boundary_key` are
// painted once into a fragment with the root's origin at (0, 0) and, while
// a hash of what they paint stays the same, only appended at their current
// place in later frames.
//
//   RepaintCache cache;                       // kept with the window state
//   paint_cached(escena, montado, layout, ts, hover.has_value(), hover.value_or(0),
//                false, 0, cache);            // once per frame
//
// Boundaries are taken only outside nodes that open a layer, a transform or
// a clip (a root that opens one is still taken). Hovered, drop-hovered and
// uncacheable boundaries are painted directly and their entries dropped.
// Over-layer subtrees never enter the main scene: they are painted in their
// own pass.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_hash/hash.hpp"
#include "tessuri_text/typesetter.hpp"

namespace tessuri_compositor::render::cache {

using montaje::Mounted;
using montaje::MountedNode;

struct CachedBoundary {
  tessuri_raster::Scene fragment;  // painted with the root's origin at (0, 0)
  uint64_t hash = 0;
};

class RepaintCache {
 public:
  // Empty, both counters 0.
  RepaintCache() = default;

  // Empties the painted set, keeping its storage.
  void begin_frame() { painted.clear(); }
  // Drops every entry not painted or reused this frame.
  void gc();
  // Drops every entry and empties the painted set; the counters stay.
  void clear();

  std::unordered_map<uint64_t, CachedBoundary, tessuri_hash::MapHash<uint64_t>> entries;
  std::unordered_set<uint64_t, tessuri_hash::MapHash<uint64_t>> painted;
  uint64_t hits = 0;    // boundaries reused since the cache was made
  uint64_t misses = 0;  // boundaries painted afresh
};

// Whether the node opens a layer, a transform or a clip.
bool abre_capa(const MountedNode& n);
// Whether no node of [start, end) paints through something the cache cannot
// keep (painters, masks, running animations).
bool cacheable(const Mounted& mounted, size_t start, size_t end);

// A fixed-seed hash (valid within one run) of everything the painting walk
// draws for [start, end) outside hover and drop state, positions relative to
// (ox, oy): a subtree that only moves keeps its hash, unless it holds an
// absolute gradient or a sticky node, whose pixels depend on (ox, oy) too.
uint64_t boundary_hash(const Mounted& mounted, const tessuri_layout::ComputedLayout& layout, size_t start,
                       size_t end, float ox, float oy);
// Red, green, blue, alpha as 32-bit patterns.
void hash_color(const Color& c, tessuri_hash::FixedHasher& h);

void paint_cached(tessuri_raster::Scene& scene, const Mounted& mounted,
                  const tessuri_layout::ComputedLayout& layout, tessuri_text::Typesetter& ts, bool hover_set,
                  size_t hover, bool drop_set, size_t drop, RepaintCache& cache);

}  // namespace tessuri_compositor::render::cache
