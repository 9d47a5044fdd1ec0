/*
 * Stateless pan and zoom arithmetic: callers keep the result, and each pan is derived from the
 * already clamped zoom so the two agree.
 */
#include "tessuri_widget_nodegraph/viewport.hpp"

#include <cmath>
#include <limits>

namespace tessuri_widget_nodegraph {

namespace {

// fmin/fmax pass over NaN: a NaN bound never wins.
float acotar(float z) { return std::fmin(std::fmax(z, ZOOM_MIN), ZOOM_MAX); }

}  // namespace

PanZoom fit_to_view(std::span<const NodeSpec> nodes, const NodegraphMetrics& metrics, float width, float height) {
  // Negated tests also catch a NaN side, which `width <= 0` would let through.
  if (nodes.empty() || !(width > 0) || !(height > 0)) return {{0, 0}, 1};
  const float inf = std::numeric_limits<float>::infinity();
  float min_x = inf, min_y = inf, max_x = -inf, max_y = -inf;
  for (const NodeSpec& n : nodes) {
    float h = metrics.node_height(n.entradas.size(), n.salidas.size());
    min_x = std::fmin(min_x, n.x);
    min_y = std::fmin(min_y, n.y);
    max_x = std::fmax(max_x, n.x + metrics.node_width);
    max_y = std::fmax(max_y, n.y + h);
  }
  float bw = max_x - min_x;
  float bh = max_y - min_y;
  // The tighter axis decides: a 1000 × 200 box in 800 × 600 gives 0.9 × min(0.8, 3) = 0.72.
  float zoom = acotar(0.9f * std::fmin(width / std::fmax(bw, 1.0f), height / std::fmax(bh, 1.0f)));
  Vec2 pan{width * 0.5f - zoom * ((min_x + max_x) * 0.5f), height * 0.5f - zoom * ((min_y + max_y) * 0.5f)};
  return {pan, zoom};
}

float zoom_step(float zoom, float delta) {
  float factor = std::exp(-0.1f * delta);
  // A NaN product comes out as ZOOM_MIN.
  return acotar(zoom * factor);
}

PanZoom zoom_at_center(Vec2 pan, float zoom, float requested, float width, float height) {
  float z = acotar(requested);
  float cx = width * 0.5f, cy = height * 0.5f;
  float actual = std::fmax(zoom, EPSILON);
  // Width 800, pan 0, zoom 1 puts graph x 400 at the centre; zoom 2 then needs pan 400 − 2 × 400 =
  // −400.
  return {{cx - z * ((cx - pan.x) / actual), cy - z * ((cy - pan.y) / actual)}, z};
}

}  // namespace tessuri_widget_nodegraph
