#pragma once
// Paints a contiguous range of the mounted list into a vector scene, in one
// pass over the indices: each node opens the layers and transforms it
// needs, draws its shadows, fill, border, image, painter and text, and what
// it opened closes at the first index past its subtree.
//
//   Affine xf;  // identity, or the translation of an over-layer crop
//   paint_range(escena, montado, layout, ts, hover.has_value(), hover.value_or(0),
//               false, 0, 0, montado.nodes.size(), xf);
//
// Blend and opacity layers are pushed only below `max_capas()` open layers,
// children clips and image clips only below 3 open clips; masks always.
// `transform` is changed in place and not restored.
//
// An over-layer node past the range's first is left out with its subtree,
// unless `paint_nested_over` is set: the over-layer pass paints the layers
// nested in the one it paints in place, under their ancestors' transforms
// and clips.
//
// `paint_in_place` paints one node's subtree where the whole-list walk
// would put it (the over-layer pass uses it): under its ancestors' sticky
// shifts, transforms and children clips, the same geometry the hit tests
// walk through.
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_text/typesetter.hpp"

namespace tessuri_compositor::render::rango {

using montaje::Mounted;

// Open clip layers under which a children clip or an image clip is still
// pushed.
inline constexpr size_t MAX_RECORTES = 3;

// Culling. While a `VisibleClip` lives, `paint_range` on its thread leaves
// out what cannot meet `device` (the target's visible rectangle in the
// scene's coordinates): a node's shadows, fill, border and image when their
// bounds under the walk's transform miss it, and the subtree of a node
// whose rectangular children clip misses it. Text, painters, underlays,
// repaint-cache fragments, snapshots and the over-layer pass are painted
// whole: their output is kept or moved after painting, or their bounds are
// not known before they draw. The pixels are those of the unculled paint.
// A clip of none (the default) turns culling off, as `set_culling(false)`
// does for every thread.
class VisibleClip {
 public:
  explicit VisibleClip(std::optional<tessuri_raster::Rect> device);
  ~VisibleClip();
  VisibleClip(const VisibleClip&) = delete;
  VisibleClip& operator=(const VisibleClip&) = delete;

 private:
  std::optional<tessuri_raster::Rect> anterior_;
};
// For painters, which draw in the scene's coordinates: strokes `path`
// under `transform` unless its control points, grown by the stroke's reach,
// miss the visible clip; a path that meets it is stroked whole. Without a
// visible clip it always strokes. True when it stroked.
bool stroke_visible(tessuri_raster::Scene& scene, const tessuri_raster::Stroke& style, const Affine& transform,
                    const tessuri_raster::Brush& brush, std::optional<Affine> brush_transform,
                    const tessuri_raster::BezPath& path);

// The clip `paint_range` culls to on this thread now, if any.
std::optional<tessuri_raster::Rect> visible_clip();
void set_culling(bool on);
bool culling();

void paint_range(tessuri_raster::Scene& scene, const Mounted& mounted,
                 const tessuri_layout::ComputedLayout& layout, tessuri_text::Typesetter& ts, bool hover_set,
                 size_t hover, bool drop_set, size_t drop, size_t start, size_t end, Affine& transform,
                 bool paint_nested_over = false);

// What a node gets from its ancestors in the whole-list walk.
struct Ancestros {
  Affine xf;  // their sticky shifts and transforms, outermost first
  // The rectangle of the nearest clipping ancestor, which its sticky
  // descendants keep inside.
  std::optional<std::array<float, 4>> contenedor;
  // The ancestors whose children clip the walk pushes (at most
  // MAX_RECORTES), outermost first, each with the transform it is pushed
  // under.
  struct Recorte {
    size_t nodo;
    Affine xf;
  };
  std::vector<Recorte> recortes;
};
Ancestros ancestros_de(const Mounted& mounted, const tessuri_layout::ComputedLayout& layout, size_t i);

// The subtree of node `i` painted in place, under `transform` times what
// its ancestors give it; over layers nested in it are painted too.
void paint_in_place(tessuri_raster::Scene& scene, const Mounted& mounted,
                    const tessuri_layout::ComputedLayout& layout, tessuri_text::Typesetter& ts, bool hover_set,
                    size_t hover, bool drop_set, size_t drop, size_t i, const Affine& transform);

}  // namespace tessuri_compositor::render::rango
