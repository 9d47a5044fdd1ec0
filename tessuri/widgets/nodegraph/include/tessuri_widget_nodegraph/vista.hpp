#pragma once
// The builders of one node box and one pin row, for a node already mapped
// to screen space. `nodegraph_view_any` calls them; they are public for
// applications that lay out boxes of their own.
#include <cstdint>
#include <optional>
#include <utility>

#include "tessuri_widget_nodegraph/nodegraph.hpp"

namespace tessuri_widget_nodegraph {

// Lengths are drawn at max(zoom, EPSILON).
inline float escala_de(float zoom) { return std::max(zoom, EPSILON); }
// Every length times z, the flags unchanged.
NodegraphMetrics metricas_escaladas(const NodegraphMetrics& m, float z);

// The accessible box of `node` (screen space) alone, `height` high: its
// place, role, name, checked state, click message and focus key, nothing
// painted and nothing inside. A node off the canvas is only this, so that
// assistive technology and Tab still reach it.
AnyView caja_accesible(const NodegraphSpec<AnyMsg>& descripcion, const NodeSpec& node,
                       const NodegraphMetrics& scaled, float height);
// The same, made into `caja`, a view at its defaults.
void poner_caja_accesible(AnyView& caja, const NodegraphSpec<AnyMsg>& descripcion, const NodeSpec& node,
                          const NodegraphMetrics& scaled, float height);

// The box of `node` (screen space) at `height` screen units: the
// accessible box with the header, the pin rows and what paints them, the
// callbacks asked once each; `cuerpo` is the extra body view and its
// screen height when the body callback gave one.
AnyView node_view(const NodegraphSpec<AnyMsg>& descripcion, const NodeSpec& node, const NodegraphMetrics& scaled,
                  float z, float height, std::optional<std::pair<AnyView, float>> cuerpo);

// Pin row `index` of `node`: an input (a drop target) or an output (a
// drag source).
AnyView pin_view(const NodegraphSpec<AnyMsg>& descripcion, const NodeSpec& node, const NodegraphMetrics& scaled,
                 uint16_t index, bool input);

}  // namespace tessuri_widget_nodegraph
