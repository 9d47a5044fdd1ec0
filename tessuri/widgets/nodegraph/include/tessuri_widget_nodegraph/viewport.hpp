#pragma once
// The canvas transform the application keeps: framing a set of nodes, a
// wheel delta turned into a zoom, and a zoom change about the viewport's
// centre. All in 32-bit floats; zooms stay within [0.25, 4], and minima
// and maxima skip NaN, so no input gives a NaN zoom.
#include <span>

#include "tessuri_widget_nodegraph/tipos.hpp"

namespace tessuri_widget_nodegraph {

inline constexpr float ZOOM_MIN = 0.25f;
inline constexpr float ZOOM_MAX = 4.0f;

struct PanZoom {
  Vec2 pan{};
  float zoom = 1;
  bool operator==(const PanZoom&) const = default;
};

// The nodes' bounding box (each node `node_width` by `node_height` of its
// pins) at 0.9 of the viewport, its centre on the viewport's. No nodes, or
// a viewport side not above 0: pan (0, 0), zoom 1.
PanZoom fit_to_view(std::span<const NodeSpec> nodes, const NodegraphMetrics& metrics, float width, float height);

// z × e^(−0.1 d), clamped: a positive delta zooms out.
float zoom_step(float zoom, float delta);

// The requested zoom, clamped, with the pan moved so that the viewport's
// centre shows the same graph point as before.
PanZoom zoom_at_center(Vec2 pan, float zoom, float requested, float width, float height);

}  // namespace tessuri_widget_nodegraph
