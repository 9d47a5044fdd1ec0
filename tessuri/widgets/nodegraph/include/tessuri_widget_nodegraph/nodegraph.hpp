#pragma once
// The node-graph canvas: one `View` a frame from the graph, its pan and
// zoom, and the application's callbacks, which turn every interaction into
// an optional message. The widget keeps nothing between frames.
//
//   NodegraphSpec<Msg> descripcion;
//   descripcion.nodes = nodos;            // spans: the storage outlives the call
//   descripcion.edges = aristas;
//   descripcion.on_move = compartir<std::optional<Msg>(uint32_t, DragPhase, float, float)>(
//       [](uint32_t id, DragPhase, float dx, float dy) { return Msg::mover(id, dx, dy); });
//   descripcion.on_pan = ...;  descripcion.pan = modelo.pan;  descripcion.zoom = modelo.zoom;
//   View<Msg> lienzo = nodegraph_view_spec_ext(descripcion, NodegraphExtras<Msg>{});
//
// Lengths are drawn at z = max(zoom, 1.1920929e-7) times the metrics;
// positions use the zoom as given. Drag deltas of a node header reach
// `on_move` in graph units, pans in screen units.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "tessuri_compositor/view.hpp"
#include "tessuri_widget_nodegraph/tipos.hpp"

namespace tessuri_widget_nodegraph {

using tessuri_compositor::AnyMsg;
using tessuri_compositor::AnyView;
using tessuri_compositor::DragPhase;
using tessuri_compositor::View;

// A callback shared by the views' handlers, so a handler can outlive the
// frame that built it. Null: absent.
template <class Sig>
using Compartido = tessuri_compositor::Handler<Sig>;
template <class Sig, class F>
Compartido<Sig> compartir(F&& f) {
  return std::make_shared<const std::function<Sig>>(std::forward<F>(f));
}

// The widget's input, read once per frame. Optional callbacks are absent
// when empty or null; `on_move` and `on_connect` are always expected, and
// a missing one only means no message.
template <class Msg>
struct NodegraphSpec {
  std::optional<Msg> on_background_click{};  // a click on empty canvas
  std::span<const NodeSpec> nodes{};
  std::span<const Wire> wires{};
  std::span<const Edge> edges{};
  NodegraphPalette palette{};
  NodegraphMetrics metrics{};
  // (node id, phase, dx, dy in graph units): a header drag.
  Compartido<std::optional<Msg>(uint32_t, DragPhase, float, float)> on_move{};
  // (source node, source pin, target node, target pin): a pin dropped.
  Compartido<std::optional<Msg>(uint32_t, uint16_t, uint32_t, uint16_t)> on_connect{};
  // Node id → the header's right-click message.
  Compartido<std::optional<Msg>(uint32_t)> on_secondary{};
  std::function<std::optional<NodeTint>(uint32_t)> tint{};
  std::function<std::optional<Color>(const Wire&)> wire_colour{};
  std::function<bool(const Wire&)> wire_dash{};
  std::function<std::optional<Color>(const Edge&)> edge_colour{};
  std::function<bool(const Edge&)> edge_dash{};
  std::function<bool(uint32_t)> selected{};
  // Node id → the node's click message.
  Compartido<std::optional<Msg>(uint32_t)> on_select{};
  // (phase, dx, dy in screen units): the canvas dragged.
  Compartido<std::optional<Msg>(DragPhase, float, float)> on_pan{};
  // The wheel's vertical delta, in lines.
  Compartido<std::optional<Msg>(float)> on_zoom{};
  // (node id, zoom) → a view below the pin rows and its height in graph units.
  std::function<std::optional<std::pair<View<Msg>, float>>(uint32_t, float)> node_body{};
  Vec2 pan{};
  float zoom = 1;
  float flow_phase = 0;  // above 0: dashes flow along every wire
  // The canvas's own laid-out size, when the application knows it (a layout
  // builder gives it): only the nodes, wires and edge handles that meet the
  // canvas grown by `VISIBLE_MARGIN` are built in full, so a large graph
  // paints what is on screen; every other node is only its accessible box
  // (`caja_accesible`). What is drawn, hit, named and focused stays the
  // same.
  std::optional<Vec2> visible{};  // ignored while the compositor's culling is off
};

// Layout pixels around the visible canvas within which nodes and wires are
// still described: more than any pin, shadow or border reaches out of a box.
inline constexpr float VISIBLE_MARGIN = 64;

// An edge end being dragged, with the pointer in graph units.
struct ArrastreArista {
  size_t edge = 0;  // index in the description's edge list
  ExtremoArista end = ExtremoArista::Desde;
  Vec2 pointer{};
  bool operator==(const ArrastreArista&) const = default;
};

// Normalised anchors of one edge at its source and at its target node.
struct AnclasArista {
  std::optional<Vec2> desde{};
  std::optional<Vec2> hasta{};
  bool operator==(const AnclasArista&) const = default;
};

// Edge-end dragging; everything optional.
template <class Msg>
struct NodegraphExtras {
  // (edge index, end, phase, x, y in graph units).
  Compartido<std::optional<Msg>(size_t, ExtremoArista, DragPhase, float, float)> on_edge_drag{};
  std::function<AnclasArista(size_t)> edge_anchor{};
  // (edge index, end, node id, normalised anchor in that node).
  Compartido<std::optional<Msg>(size_t, ExtremoArista, uint32_t, Vec2)> on_edge_drop{};
  std::optional<ArrastreArista> active_drag{};
};

// The canvas for messages already boxed; `nodegraph_view_spec_ext` boxes
// the application's callbacks and calls it.
AnyView nodegraph_view_any(const NodegraphSpec<AnyMsg>& descripcion, const NodegraphExtras<AnyMsg>& extras);

namespace detalle {

template <class Msg, class... A>
Compartido<std::optional<AnyMsg>(A...)> encajar(const Compartido<std::optional<Msg>(A...)>& f) {
  if (!f) return nullptr;
  return compartir<std::optional<AnyMsg>(A...)>([f](A... a) -> std::optional<AnyMsg> {
    std::optional<Msg> m = (*f)(a...);
    if (!m) return std::nullopt;
    return AnyMsg(std::move(*m));
  });
}

template <class Msg>
NodegraphSpec<AnyMsg> encajar_descripcion(const NodegraphSpec<Msg>& s) {
  NodegraphSpec<AnyMsg> a;
  if (s.on_background_click) a.on_background_click = AnyMsg(*s.on_background_click);
  a.nodes = s.nodes;
  a.wires = s.wires;
  a.edges = s.edges;
  a.palette = s.palette;
  a.metrics = s.metrics;
  a.on_move = encajar<Msg>(s.on_move);
  a.on_connect = encajar<Msg>(s.on_connect);
  a.on_secondary = encajar<Msg>(s.on_secondary);
  a.tint = s.tint;
  a.wire_colour = s.wire_colour;
  a.wire_dash = s.wire_dash;
  a.edge_colour = s.edge_colour;
  a.edge_dash = s.edge_dash;
  a.selected = s.selected;
  a.on_select = encajar<Msg>(s.on_select);
  a.on_pan = encajar<Msg>(s.on_pan);
  a.on_zoom = encajar<Msg>(s.on_zoom);
  if (s.node_body)
    a.node_body = [f = s.node_body](uint32_t id, float zoom) -> std::optional<std::pair<View<AnyMsg>, float>> {
      auto r = f(id, zoom);
      if (!r) return std::nullopt;
      return std::pair<View<AnyMsg>, float>{View<AnyMsg>(std::move(r->first).into_any()), r->second};
    };
  a.pan = s.pan;
  a.zoom = s.zoom;
  a.flow_phase = s.flow_phase;
  a.visible = s.visible;
  return a;
}

template <class Msg>
NodegraphExtras<AnyMsg> encajar_extras(const NodegraphExtras<Msg>& e) {
  NodegraphExtras<AnyMsg> a;
  a.on_edge_drag = encajar<Msg>(e.on_edge_drag);
  a.edge_anchor = e.edge_anchor;
  a.on_edge_drop = encajar<Msg>(e.on_edge_drop);
  a.active_drag = e.active_drag;
  return a;
}

}  // namespace detalle

// The whole canvas: 100 % of its parent, the wires under the nodes, one
// box per node in node order, then the edge-end handles and the preview
// wire of an active edge-end drag.
template <class Msg>
View<Msg> nodegraph_view_spec_ext(const NodegraphSpec<Msg>& descripcion, const NodegraphExtras<Msg>& extras = {}) {
  if constexpr (std::is_same_v<Msg, AnyMsg>) {
    return View<Msg>(nodegraph_view_any(descripcion, extras));
  } else {
    return View<Msg>(nodegraph_view_any(detalle::encajar_descripcion(descripcion), detalle::encajar_extras(extras)));
  }
}

}  // namespace tessuri_widget_nodegraph
