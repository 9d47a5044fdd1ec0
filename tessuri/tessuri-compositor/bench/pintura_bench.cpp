// The painting walk and the click hit test over 10,000 nodes (rounded
// fills, borders, short texts), each against a bare loop doing the same
// work without the walk, in one run:
//   - paint_range against the same scene calls and typesetter layouts;
//   - hit_test_click against testing the same rectangles in order.
//
// Both bare loops read the nodes and the layout as the walk must: the
// ratios are the walk's own bookkeeping (stacks, caps, absent features).
// The machine may be shared: compare the "min" rows of
//   tessuri_compositor_bench_pintura_bench --benchmark_repetitions=15
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>

#include "tessuri_compositor/render/geometria.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_text/dibujo.hpp"

namespace {

using namespace tessuri_compositor;
using render::montaje::Mounted;
using render::montaje::MountedNode;

constexpr size_t NODOS = 10'000;
constexpr int COLUMNAS = 10;
const Color FONDO{0.9f, 0.9f, 0.95f, 1}, BORDE{0.2f, 0.2f, 0.3f, 1}, TINTA{0, 0, 0, 1};

tessuri_text::Typesetter& ts() {
  static tessuri_text::Typesetter t(tessuri_text::OpcionesFuentes{.sistema = false});
  return t;
}

struct Arbol {
  Mounted m;
  tessuri_layout::ComputedLayout layout;

  Arbol() {
    MountedNode raiz;
    raiz.layout_node = 1;
    raiz.subtree_end = NODOS + 1;
    m.nodes.push_back(std::move(raiz));
    layout.insertar(1, {0, 0, COLUMNAS * 110.0f, (NODOS / COLUMNAS) * 30.0f});
    for (size_t i = 0; i < NODOS; ++i) {
      MountedNode n;
      n.layout_node = 2 + i;
      n.subtree_end = m.nodes.size() + 1;
      n.fill = FONDO;
      n.corner_radius = 4;
      n.raro().border = Border{BORDE, 1};
      TextSpec t;
      t.text = fmt::format("nodo {}", i % 200);
      t.size = 12;
      t.alignment = 0;
      t.colour = TINTA;
      n.text = std::move(t);
      n.on_click = AnyMsg(int(i));
      tessuri_layout::Rect r{float(i % COLUMNAS) * 110, float(i / COLUMNAS) * 30, 100, 24};
      layout.insertar(n.layout_node, r);
      m.nodes.push_back(std::move(n));
    }
  }
};

double minimo(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

Arbol& arbol() {
  static Arbol a;
  return a;
}

void BM_PaintRange(benchmark::State& st) {
  Arbol& a = arbol();
  tessuri_raster::Scene s;
  for (auto _ : st) {
    s.reset();
    Affine xf;
    render::rango::paint_range(s, a.m, a.layout, ts(), false, 0, false, 0, 0, a.m.nodes.size(), xf);
    benchmark::DoNotOptimize(s.encoding().draw_tags.size());
  }
}
BENCHMARK(BM_PaintRange)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimo);

// The same scene calls and layouts with no walk around them: each node's
// rectangle from the layout and its fill, radius, border and text read
// straight from the node, as any painter of this list must.
void BM_PaintBare(benchmark::State& st) {
  Arbol& a = arbol();
  tessuri_raster::Scene s;
  for (auto _ : st) {
    s.reset();
    const Affine id;
    for (const MountedNode& n : a.m.nodes) {
      auto r = a.layout.get(n.layout_node);
      if (!r) continue;
      tessuri_raster::Rect caja{r->x, r->y, double(r->x) + r->width, double(r->y) + r->height};
      if (n.fill)
        s.fill(tessuri_raster::Fill::NonZero, id, *n.fill, std::nullopt,
               render::geometria::node_rrect(caja, n.corner_radius, std::nullopt, 0));
      if (n.raros().border) {
        tessuri_raster::Stroke trazo;
        trazo.width = n.raros().border->width;
        s.stroke(trazo, id, n.raros().border->color, std::nullopt,
                 render::geometria::node_rrect(caja, n.corner_radius, std::nullopt, n.raros().border->width * 0.5));
      }
      if (n.text) {
        const TextSpec& t = *n.text;
        auto l = ts().layout_clamped(t.text, t.size, r->width + 1, t.alignment, t.line_height, false, std::nullopt,
                                     t.weight, std::nullopt, false, false, false, 0, 0, false, "", "", 100);
        tessuri_text::draw_layout_xf(s, l, t.colour, Affine::translate(r->x, r->y));
      }
    }
    benchmark::DoNotOptimize(s.encoding().draw_tags.size());
  }
}
BENCHMARK(BM_PaintBare)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimo);

// Points spread over the grid, the same for both.
std::vector<std::pair<float, float>> puntos() {
  std::vector<std::pair<float, float>> p;
  for (int k = 0; k < 64; ++k) p.push_back({float(k * 97 % 1100), float(k * 4689 % 30000)});
  return p;
}

void BM_HitTestClick(benchmark::State& st) {
  Arbol& a = arbol();
  auto p = puntos();
  size_t k = 0;
  for (auto _ : st) {
    auto [x, y] = p[k++ % p.size()];
    benchmark::DoNotOptimize(render::hit::hit_test_click(a.m.nodes, a.layout, x, y));
  }
}
BENCHMARK(BM_HitTestClick)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", minimo);

void BM_HitBare(benchmark::State& st) {
  Arbol& a = arbol();
  auto p = puntos();
  size_t k = 0;
  for (auto _ : st) {
    auto [x, y] = p[k++ % p.size()];
    std::optional<size_t> mejor;
    for (size_t i = 0; i < a.m.nodes.size(); ++i) {
      auto r = a.layout.get(a.m.nodes[i].layout_node);
      if (!r) continue;
      if (r->x <= x && x < r->x + r->width && r->y <= y && y < r->y + r->height && a.m.nodes[i].on_click) mejor = i;
    }
    benchmark::DoNotOptimize(mejor);
  }
}
BENCHMARK(BM_HitBare)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", minimo);

}  // namespace

BENCHMARK_MAIN();
