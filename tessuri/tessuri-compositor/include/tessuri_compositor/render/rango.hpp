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
#include <cstddef>

#include "tessuri_compositor/render/montaje.hpp"
#include "tessuri_layout/layout.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_text/typesetter.hpp"

namespace tessuri_compositor::render::rango {

using montaje::Mounted;

// Open clip layers under which a children clip or an image clip is still
// pushed.
inline constexpr size_t MAX_RECORTES = 3;

void paint_range(tessuri_raster::Scene& scene, const Mounted& mounted,
                 const tessuri_layout::ComputedLayout& layout, tessuri_text::Typesetter& ts, bool hover_set,
                 size_t hover, bool drop_set, size_t drop, size_t start, size_t end, Affine& transform,
                 bool paint_nested_over = false);

}  // namespace tessuri_compositor::render::rango
