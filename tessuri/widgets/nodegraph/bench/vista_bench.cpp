// Building the canvas view for 200 nodes (two inputs and one output each)
// and 600 edges, as the viewer does every frame it rebuilds: the description in,
// the View out and dropped. Goal: at most 0.1 × the 8.3 ms frame budget.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tessuri_widget_nodegraph/nodegraph.hpp"

namespace {

using namespace tessuri_widget_nodegraph;
using Msg = int;

void BM_nodegraph_view_spec_ext(benchmark::State& st) {
  std::vector<NodeSpec> nodos;
  // A grid of 20 columns by 10 rows: node 45 falls in column 5, row 2, at (1000, 180).
  for (uint32_t i = 0; i < 200; ++i)
    nodos.push_back({"simbolo_" + std::to_string(i), {"a", "b"}, {"salida"}, i, float(i % 20) * 200,
                     float(i / 20) * 90});
  std::vector<Edge> aristas;
  // Both ends repeat every 200 steps, so the 600 edges are 200 distinct pairs, three times each;
  // edge 0 and edge 200 both join 0 to 3.
  for (uint32_t i = 0; i < 600; ++i) aristas.push_back({i % 200, (i * 7 + 3) % 200});
  NodegraphSpec<Msg> descripcion;
  // Holds only spans over nodos and aristas, which must stay alive and unresized through the loop.
  descripcion.on_background_click = 0;
  // Zero is a message here, not an absent one: the optional is filled.
  descripcion.nodes = nodos;
  descripcion.edges = aristas;
  descripcion.on_move = compartir<std::optional<Msg>(uint32_t, DragPhase, float, float)>(
      [](uint32_t, DragPhase, float, float) { return Msg(1); });
  descripcion.on_connect = compartir<std::optional<Msg>(uint32_t, uint16_t, uint32_t, uint16_t)>(
      [](uint32_t, uint16_t, uint32_t, uint16_t) { return Msg(2); });
  descripcion.on_select = compartir<std::optional<Msg>(uint32_t)>([](uint32_t id) { return Msg(int(id)); });
  descripcion.selected = [](uint32_t id) { return id == 7; };
  descripcion.tint = [](uint32_t id) -> std::optional<NodeTint> {
    // Nodes 0, 3, 6 and so on get a tint, so both outcomes of the callback are exercised.
    if (id % 3) return std::nullopt;
    return NodeTint{std::nullopt, Color{1, 0, 0, 1}, Color{0, 0, 0, 1}};
  };
  descripcion.edge_colour = [](const Edge& e) -> std::optional<Color> {
    if (e.desde % 2) return std::nullopt;
    return Color{0.5f, 0.5f, 0.5f, 1};
  };
  descripcion.on_pan = compartir<std::optional<Msg>(DragPhase, float, float)>(
      [](DragPhase, float, float) { return Msg(3); });
  descripcion.on_zoom = compartir<std::optional<Msg>(float)>([](float) { return Msg(4); });
  descripcion.zoom = 0.8f;
  descripcion.pan = {40, 30};
  // Msg is int, so each pass also boxes the callbacks into AnyMsg. `visible` stays unset, so no
  // node is reduced to its accessible box.
  for (auto _ : st) {
    View<Msg> v = nodegraph_view_spec_ext(descripcion);
    benchmark::DoNotOptimize(&v);
  }
}
BENCHMARK(BM_nodegraph_view_spec_ext)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
