#pragma once
// Every connection, pin-to-pin wire and node-to-node edge alike, as one
// cubic curve: geometry computed once a frame in screen units, then one
// painted layer under the nodes that strokes them all.
//
//   auto cables = precompute_wires(nodos_pantalla, wires, escalados, paleta.wire, {}, {});
//   auto aristas = precompute_edges(nodos_pantalla, edges, escalados, paleta.wire, {}, {}, alturas, {});
//   View<Msg> capa(wires_layer(std::move(cables), ancho, 0));
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "tessuri_compositor/view.hpp"
#include "tessuri_raster/geometria.hpp"
#include "tessuri_widget_nodegraph/nodegraph.hpp"
#include "tessuri_widget_nodegraph/tipos.hpp"

namespace tessuri_widget_nodegraph {

// One connection ready to paint, relative to the canvas box.
struct WirePainted {
  Color colour{};
  Vec2 start{};
  Vec2 end{};
  float start_sign = 1;  // tangent direction at the start along the main axis
  float end_sign = -1;
  bool vertical = false;  // the main axis is vertical
  bool dashed = false;
  bool operator==(const WirePainted&) const = default;
};

// The four points of a record's curve, offset by `origin`: P0 the start,
// P3 the end, and the control points k = max(|Δ|, 40) / 2 out along the
// tangents.
struct Curva {
  tessuri_raster::Point p0, p1, p2, p3;
  bool operator==(const Curva&) const = default;
};
Curva curva_de(const WirePainted& w, tessuri_raster::Point origin = {});

// `nodes` in screen space, `metrics` already scaled by the zoom. One record
// per wire whose two nodes exist (the first node with each id).
std::vector<WirePainted> precompute_wires(std::span<const NodeSpec> nodes, std::span<const Wire> wires,
                                          const NodegraphMetrics& metrics, Color default_colour,
                                          const std::function<std::optional<Color>(const Wire&)>& colour,
                                          const std::function<bool(const Wire&)>& dash);

// One record per edge whose two nodes exist; `heights` are the nodes'
// screen heights (empty: computed from their pins). `indices`, when given,
// receives the description's edge index of every record, in record order.
std::vector<WirePainted> precompute_edges(std::span<const NodeSpec> nodes, std::span<const Edge> edges,
                                          const NodegraphMetrics& metrics, Color default_colour,
                                          const std::function<std::optional<Color>(const Edge&)>& colour,
                                          const std::function<bool(const Edge&)>& dash,
                                          std::span<const float> heights,
                                          const std::function<AnclasArista(size_t)>& anchor,
                                          std::vector<size_t>* indices = nullptr);

// A view over its whole parent (offsets 0 on every side) whose painter
// strokes the records at width `width`, with a flowing dash overlay when
// `flow_phase` > 0; no records, no painter. It carries no handler.
AnyView wires_layer(std::vector<WirePainted> wires, float width, float flow_phase);

// (p − origin) / size per axis, clamped to [0, 1]; 0.5 on an axis whose
// size is within 1.1920929e-7 of 0.
Vec2 ancla_normalizada(float x, float y, float w, float h, float px, float py);

}  // namespace tessuri_widget_nodegraph
