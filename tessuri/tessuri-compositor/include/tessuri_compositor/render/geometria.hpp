#pragma once
// Node geometry shared by painting and hit tests: the rounded rectangle of
// a node, the elliptical clip of its children and the shift of a sticky
// node.
//
//   RoundedRect r = node_rrect({0, 0, 100, 40}, 30, std::nullopt, 0);  // radii 20
//   Ellipse e = elipse_de_recorte(clip, caja);
#include <array>
#include <optional>
#include <utility>

#include "tessuri_compositor/view.hpp"
#include "tessuri_raster/geometria.hpp"

namespace tessuri_compositor::render::geometria {

using tessuri_raster::Ellipse;
using tessuri_raster::Rect;
using tessuri_raster::RoundedRect;

// The rectangle moved in by `inset` on every side (never inverted: an inset
// past half the size gives a degenerate rectangle), its radii (the four
// corner radii when given, else the uniform one) less the inset, at least 0
// and at most half the shorter side.
RoundedRect node_rrect(const Rect& r, double radius, const std::optional<std::array<double, 4>>& radii,
                       double inset);

// One radius of an elliptical clip: the five terms (pixels, % of bw, % of bh,
// % of the normalised diagonal, keyword code) for the centre (cx, cy)
// relative to a bw × bh box; `eje_x` says which radius it is. Codes: 0 the
// sum of the terms, 1 the closest side, 2 the farthest, 3 the closest on its
// own axis, any other the farthest on its own axis; a code that is not a
// number reads 0.
double radio_elipse(const std::array<float, 5>& r, bool eje_x, double cx, double cy, double bw, double bh);

// The clip ellipse of a reference box (x, y, width, height).
Ellipse elipse_de_recorte(const ClipEllipse& e, const std::array<double, 4>& caja);

// The shift (dx, dy) that keeps a sticky node (x, y, w, h) inside its
// nearest clipping container (x, y, width, height); without one, inside
// the quadrant from (0, 0). Top wins over bottom and left over right.
std::pair<float, float> desplazamiento_sticky(const Sticky& s, const std::optional<std::array<float, 4>>& contenedor,
                                              float x, float y, float w, float h);

}  // namespace tessuri_compositor::render::geometria
