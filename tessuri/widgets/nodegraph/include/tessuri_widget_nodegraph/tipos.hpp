#pragma once
// The node graph's own records: nodes, pin-to-pin wires, node-to-node
// edges, the metrics and colours it draws with, and the 64-bit payloads of
// pin drags.
//
// Nodes live in graph units; the canvas shows a graph point p at
// pan + zoom × p, in layout pixels relative to the canvas box.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessuri_compositor/pintura.hpp"

namespace tessuri_widget_nodegraph {

using Color = tessuri_compositor::Color;

// The 32-bit float epsilon: the floor of the zoom that lengths are drawn
// at, and the smallest extent the geometry divides by.
inline constexpr float EPSILON = 1.1920929e-7f;

// A pair of 32-bit floats: a pan, a point, a normalised anchor.
struct Vec2 {
  float x = 0;
  float y = 0;
  bool operator==(const Vec2&) const = default;
};

struct NodeSpec {
  std::string titulo{};
  std::vector<std::string> entradas{};  // input pin labels, in pin order
  std::vector<std::string> salidas{};   // output pin labels
  uint32_t id = 0;
  float x = 0;  // top-left corner, graph units
  float y = 0;
  bool operator==(const NodeSpec&) const = default;
};

// A directed link from node `desde` to node `hasta`.
struct Edge {
  uint32_t desde = 0;
  uint32_t hasta = 0;
  bool operator==(const Edge&) const = default;
};

// From output pin `from_pin` of node `from_node` to input pin `to_pin` of
// node `to_node`.
struct Wire {
  uint32_t from_node = 0;
  uint32_t to_node = 0;
  uint16_t from_pin = 0;
  uint16_t to_pin = 0;
  bool operator==(const Wire&) const = default;
};

// Lengths in graph units; the widget draws them times the zoom. The
// defaults are the viewer's values.
struct NodegraphMetrics {
  double corner_radius = 4.0;
  float node_width = 160;
  float header_height = 22;
  float row_height = 18;
  float pin_radius = 5;
  float pin_label_size = 10;
  float title_size = 11;
  float wire_width = 1.6f;
  float shadow_blur = 0;          // 0 or less: no drop shadow
  bool reverse_back_wires = false;  // a wire whose source lies right of its target leaves from the left
  bool vertical_edges = false;      // edges run from the bottom of one node to the top of the other
  bool edge_handles = false;        // node bodies take drops, edges get draggable end handles

  // Header, one row per pin of the longer list (at least one), and 6 more
  // in the metrics' own units.
  float node_height(size_t inputs, size_t outputs) const {
    return header_height + row_height * float(std::max<size_t>({inputs, outputs, 1})) + 6.0f;
  }
  bool operator==(const NodegraphMetrics&) const = default;
};

// Ten colours; a default-constructed palette holds the default ones.
struct NodegraphPalette {
  Color canvas_bg = Color::from_rgba8(0x0e, 0x10, 0x16);
  Color node_bg = Color::from_rgba8(0x16, 0x1a, 0x24);
  Color header_bg = Color::from_rgba8(0x12, 0x16, 0x1e);
  Color title_fg = Color::from_rgba8(0xd6, 0xde, 0xe8);
  Color pin_label_fg = Color::from_rgba8(0x8c, 0x98, 0xaa);
  Color pin_in = Color::from_rgba8(0x6e, 0x8c, 0xdc);
  Color pin_out = Color::from_rgba8(0x6e, 0x8c, 0xdc);   // also edge-end handles
  Color drop_hover = Color::from_rgba8(0x3a, 0x4e, 0x80);  // also the edge-end preview wire
  Color wire = Color::from_rgba8(0x6e, 0x8c, 0xdc);      // also a selected node's border
  Color border_color = Color::from_rgba8(0x2e, 0x36, 0x46);  // not drawn by the widget

  static NodegraphPalette predeterminada() { return {}; }
  bool operator==(const NodegraphPalette&) const = default;
};

// Each colour present replaces the palette's for that part of one node.
struct NodeTint {
  std::optional<Color> body{};
  std::optional<Color> header{};
  std::optional<Color> title{};
  bool operator==(const NodeTint&) const = default;
};

// Which end of an edge.
enum class ExtremoArista : uint8_t { Desde = 0, Hasta = 1 };

// Pin drags carry the source node id in the high 32 bits and the pin index
// in the low 16; a payload with its top bit set is something else, and the
// nodes' connection zones ignore it.
inline uint64_t carga_pin(uint32_t nodo, uint16_t pin) { return uint64_t(nodo) << 32 | pin; }
inline uint32_t nodo_de_carga(uint64_t carga) { return uint32_t(carga >> 32); }
inline uint16_t pin_de_carga(uint64_t carga) { return uint16_t(carga & 0xffff); }
inline bool carga_ajena(uint64_t carga) { return (carga >> 63) != 0; }

}  // namespace tessuri_widget_nodegraph
