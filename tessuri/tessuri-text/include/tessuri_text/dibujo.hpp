#pragma once
// Text into the vector scene: per line, per glyph run in the line's order,
// one glyph drawing (the run's font and size, non-zero fill, no hinting,
// variation coordinates or glyph transform), then the run's underline and
// strikethrough as filled rectangles, all under one transform with the
// same brush. Colour glyphs (emoji) keep their own colours; the brush
// colours outline glyphs.
//
//   draw_layout_xf(escena, layout, Color{0, 0, 0, 1}, Affine::translate(10, 20));
//   draw_layout_runs_xf(escena, rico, transform);   // each run its own brush
//
// Glyph positions: x = run offset + advances before it + its x offset,
// y = line baseline + its y offset, in layout coordinates (origin at the
// layout's top-left corner, y downwards). A decoration runs from
// (run offset, baseline − o) to (run offset + run advance, baseline − o +
// thickness), o and thickness from the run's font metrics, o upwards.
#include "tessuri_raster/escena.hpp"
#include "tessuri_raster/geometria.hpp"
#include "tessuri_raster/pincel.hpp"
#include "tessuri_text/layout.hpp"
#include "tessuri_text/rico.hpp"
#include "tessuri_text/typesetter.hpp"

namespace tessuri_text {

void draw_layout_brush_xf(tessuri_raster::Scene& scene, const Layout& layout,
                          const tessuri_raster::Brush& brush, const tessuri_raster::Affine& transform);
void draw_layout_xf(tessuri_raster::Scene& scene, const Layout& layout, tessuri_raster::Color color,
                    const tessuri_raster::Affine& transform);
void draw_layout(tessuri_raster::Scene& scene, const Layout& layout, tessuri_raster::Color color, double x,
                 double y);

void draw_layout_runs_xf(tessuri_raster::Scene& scene, const BrushedLayout& layout,
                         const tessuri_raster::Affine& transform);
void draw_layout_runs(tessuri_raster::Scene& scene, const BrushedLayout& layout, double x, double y);

// `layout_block`, drawn in the block's colour at the block's position.
void draw_block(tessuri_raster::Scene& scene, Typesetter& ts, const TextBlock& block);

}  // namespace tessuri_text
