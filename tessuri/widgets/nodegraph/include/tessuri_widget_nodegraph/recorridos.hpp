#pragma once
// Walks over a list of edges (each read as desde → hasta) and a layered
// layout by longest-path rank.
//
//   auto arriba = cono_ascendente(aristas, 7);    // sorted ids, 7 included
//   auto pos = layout_por_rango(ids, aristas, metricas, {48, 96, 40, false});
//
// Each call indexes the edges once, so a walk is linear in nodes and edges.
#include <cstdint>
#include <span>
#include <vector>

#include "tessuri_widget_nodegraph/tipos.hpp"

namespace tessuri_widget_nodegraph {

// Top-left corner of a node, graph units.
struct LayoutPos {
  uint32_t id = 0;
  float x = 0;
  float y = 0;
  bool operator==(const LayoutPos&) const = default;
};

struct LayoutParams {
  float margin = 0;
  float gap_x = 0;  // between node boxes, horizontally
  float gap_y = 0;  // and vertically
  bool vertical = false;  // layers run top to bottom
  bool operator==(const LayoutParams&) const = default;
};

// The nodes from which `start` can be reached, `start` included, ascending.
std::vector<uint32_t> cono_ascendente(std::span<const Edge> edges, uint32_t start);
// The nodes reachable from `start`, `start` included, ascending.
std::vector<uint32_t> cono_descendente(std::span<const Edge> edges, uint32_t start);

// One position per id, in the order of `ids`. Rank = longest path from a
// node without incoming edges (a later duplicate id takes the edges;
// parallel edges count twice; nodes on or fed by a cycle keep the ranks
// their processed predecessors gave them). Layers are `node_width` by
// header + row + 6; the longest layer starts at the margin, shorter ones
// are centred against it.
std::vector<LayoutPos> layout_por_rango(std::span<const uint32_t> ids, std::span<const Edge> edges,
                                        const NodegraphMetrics& metrics, const LayoutParams& params);

// The placement half of `layout_por_rango`, for nodes ranked already: one
// position per id, in the order of `ids`, `ranks` giving each one's layer.
// Layer r lies at margin + r × layer_step; the i-th node of a layer of c
// at margin + (longest − c) × node_step / 2 + i × node_step across it.
// `vertical`: layers run top to bottom.
std::vector<LayoutPos> colocar_en_capas(std::span<const uint32_t> ids, std::span<const uint32_t> ranks,
                                        float layer_step, float node_step, float margin, bool vertical = false);

}  // namespace tessuri_widget_nodegraph
