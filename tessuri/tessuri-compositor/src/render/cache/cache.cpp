#include "render/cache/partes.hpp"

#include <algorithm>
#include <vector>

#include "tessuri_compositor/render/rango.hpp"

namespace tessuri_compositor::render::cache {

namespace {

struct Frontera {
  size_t start, end;
  uint64_t key;
};
// Recycled between frames: the walk runs every frame.
thread_local std::vector<Frontera> FRONTERAS;

struct Pintor {
  tessuri_raster::Scene& scene;
  const Mounted& m;
  const tessuri_layout::ComputedLayout& layout;
  tessuri_text::Typesetter& ts;
  bool hover_set;
  size_t hover;
  bool drop_set;
  size_t drop;

  void rango(tessuri_raster::Scene& s, size_t a, size_t b, Affine xf) const {
    rango::paint_range(s, m, layout, ts, hover_set, hover, drop_set, drop, a, b, xf);
  }
  // A stretch of the main scene outside boundaries. The range walk paints
  // its first node even when it opens an over layer (the over-layer pass
  // relies on that), so over layers at the start are stepped over here.
  void hueco(size_t a, size_t b) const {
    while (a < b && m.nodes[a].over_layer) a = m.nodes[a].subtree_end;
    if (a < b) rango(scene, a, b, Affine{});
  }
  bool dentro(size_t a, size_t b) const {
    return (hover_set && hover >= a && hover < b) || (drop_set && drop >= a && drop < b);
  }
};

}  // namespace

void RepaintCache::gc() {
  std::erase_if(entries, [&](const auto& e) { return !painted.contains(e.first); });
}

void RepaintCache::clear() {
  entries.clear();
  painted.clear();
}

bool abre_capa(const MountedNode& n) {
  return n.clip_children || n.opacity || n.raros().blend || n.raros().transform || n.raros().translate_fraction ||
         n.raros().mask_image || n.raros().sticky || n.over_layer || n.raros().clip_inset || n.raros().clip_ellipse ||
         n.raros().clip_polygon || n.raros().clip_path || n.raros().clip_box;
}

void paint_cached(tessuri_raster::Scene& scene, const Mounted& mounted,
                  const tessuri_layout::ComputedLayout& layout, tessuri_text::Typesetter& ts, bool hover_set,
                  size_t hover, bool drop_set, size_t drop, RepaintCache& cache) {
  cache.begin_frame();
  const auto& nodos = mounted.nodes;
  const size_t total = nodos.size();
  const Pintor p{scene, mounted, layout, ts, hover_set, hover, drop_set, drop};

  auto& fronteras = FRONTERAS;
  fronteras.clear();
  for (size_t i = 0; i < total;) {
    const MountedNode& n = nodos[i];
    // An over-layer root is painted by the over-layer pass, never here.
    const bool frontera = n.raros().boundary_key && !n.over_layer;
    if (frontera) fronteras.push_back({i, n.subtree_end, *n.raros().boundary_key});
    // Nothing inside a boundary (it is painted whole) or inside a node
    // that opens a layer, a transform or a clip is taken: step over both.
    i = frontera || abre_capa(n) ? std::max(n.subtree_end, i + 1) : i + 1;
  }

  if (fronteras.empty()) {
    cache.gc();
    p.hueco(0, total);
    return;
  }

  size_t cursor = 0;
  for (const Frontera& f : fronteras) {
    if (f.start < cursor) continue;
    if (cursor < f.start) p.hueco(cursor, f.start);
    float ox = 0, oy = 0;
    if (auto r = layout.get(nodos[f.start].layout_node)) ox = r->x, oy = r->y;
    std::optional<uint64_t> hash;
    if (!p.dentro(f.start, f.end)) hash = hash_si_cacheable(mounted, layout, f.start, f.end, ox, oy);
    if (!hash) {
      p.rango(scene, f.start, f.end, Affine{});
    } else {
      const uint64_t h = *hash;
      auto it = cache.entries.find(f.key);
      if (it != cache.entries.end() && it->second.hash == h) {
        ++cache.hits;
      } else {
        ++cache.misses;
        if (it == cache.entries.end()) it = cache.entries.try_emplace(f.key).first;
        // The old fragment's storage serves the new one.
        it->second.fragment.reset();
        it->second.hash = h;
        // A kept fragment is drawn again after the view moves: it holds
        // all of its content, whatever is visible now.
        rango::VisibleClip entero(std::nullopt);
        p.rango(it->second.fragment, f.start, f.end, Affine::translate(-double(ox), -double(oy)));
      }
      cache.painted.insert(f.key);
      scene.append(it->second.fragment, Affine::translate(ox, oy));
    }
    cursor = f.end;
  }
  if (cursor < total) p.hueco(cursor, total);
  cache.gc();
}

}  // namespace tessuri_compositor::render::cache
