// paint_cached over 50 boundaries of 40 nodes (rounded fills, borders,
// short texts) in one run:
//   - cold: the cache emptied before every frame (every boundary a miss);
//   - warm: every boundary a hit;
//   - floor: appending the 50 stored fragments alone;
//   - second floor: the same appends after looking up the rectangle of
//     every node (what a warm frame cannot skip: a node that moved inside
//     its boundary must miss).
// Goals: warm ≤ 0.2 × cold and ≤ 3 × the floor. The ratios, from medians of
// CPU time, are printed after the table:
//   taskset -c 5 tessuri_compositor_bench_cache_bench --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "medianas.hpp"

#include "tessuri_compositor/render/cache.hpp"

namespace {

using namespace tessuri_compositor;
using render::cache::RepaintCache;
using render::montaje::Mounted;
using render::montaje::MountedNode;

// The tree holds 1 + 50 × 40 = 2001 nodes: the root at index 0, then one contiguous run of 40 per
// boundary, so boundary b starts at index 1 + 40b.
constexpr size_t FRONTERAS = 50;
constexpr size_t POR_FRONTERA = 40;

tessuri_text::Typesetter& ts() {
  static tessuri_text::Typesetter t(tessuri_text::OpcionesFuentes{.sistema = false});
  return t;
}

struct Arbol {
  Mounted m;
  tessuri_layout::ComputedLayout layout;

  Arbol() {
    auto nodo = [&](float x, float y, float w, float h) -> MountedNode& {
      MountedNode n;
      // Both values are taken before the push, when size() is still the new node's index: the
      // layout id is index + 1, and subtree_end, an exclusive bound, starts as that of a leaf.
      n.layout_node = m.nodes.size() + 1;
      n.subtree_end = m.nodes.size() + 1;
      layout.insertar(n.layout_node, {x, y, w, h});
      m.nodes.push_back(std::move(n));
      // The reference lasts only until the next call, since push_back may move the nodes.
      return m.nodes.back();
    };
    nodo(0, 0, 1200, 800).subtree_end = 1 + FRONTERAS * POR_FRONTERA;
    for (size_t b = 0; b < FRONTERAS; ++b) {
      // Ten columns and five rows: b = 23 lands at x = 360, y = 320. The last box ends at 1195 ×
      // 795, inside the root.
      float bx = float(b % 10) * 120, by = float(b / 10) * 160;
      MountedNode& raiz = nodo(bx, by, 115, 155);
      // Keys 100 to 149 must stay distinct, because the append benchmarks fetch each fragment by
      // its key.
      raiz.raro().boundary_key = 100 + b;
      raiz.fill = Color{0.9f, 0.9f, 0.95f, 1};
      // Set before the inner loop, which grows the list and may invalidate raiz. For b = 0 the
      // size is 2 here, giving 41, the index of the next boundary.
      raiz.subtree_end = m.nodes.size() + POR_FRONTERA - 1;
      for (size_t i = 1; i < POR_FRONTERA; ++i) {
        // Rows are 3.5 high at a 3.8 pitch; the last, i = 39, ends 153.7 below by, within the 155
        // of its boundary.
        MountedNode& n = nodo(bx + 2, by + 2 + float(i) * 3.8f, 110, 3.5f);
        n.fill = Color{0.8f, 0.85f, 0.9f, 1};
        n.corner_radius = 1;
        n.raro().border = Border{Color{0.2f, 0.2f, 0.3f, 1}, 1};
        // Holds for i = 4, 8, … 36, so nine texts per boundary.
        if (i % 4 == 0) {
          TextSpec t;
          t.text = fmt::format("fila {}", i);
          t.size = 3;
          t.alignment = 0;
          n.text = std::move(t);
        }
      }
    }
  }
};

// Built on the first call and shared by the benchmarks, which call it before their timed loops.
Arbol& arbol() {
  static Arbol a;
  return a;
}

void BM_frio(benchmark::State& st) {
  Arbol& a = arbol();
  RepaintCache c;
  tessuri_raster::Scene s;
  for (auto _ : st) {
    s.reset();
    // Clearing runs inside the timed loop, so its cost counts towards the cold frame.
    c.clear();
    render::cache::paint_cached(s, a.m, a.layout, ts(), false, 0, false, 0, c);
    benchmark::DoNotOptimize(s.encoding().draw_tags.data());
  }
}
BENCHMARK(BM_frio)->Unit(benchmark::kMicrosecond);

void BM_caliente(benchmark::State& st) {
  Arbol& a = arbol();
  RepaintCache c;
  tessuri_raster::Scene s;
  // Fills the cache outside the timed loop, so the first timed frame already finds its entries.
  render::cache::paint_cached(s, a.m, a.layout, ts(), false, 0, false, 0, c);
  for (auto _ : st) {
    s.reset();
    render::cache::paint_cached(s, a.m, a.layout, ts(), false, 0, false, 0, c);
    benchmark::DoNotOptimize(s.encoding().draw_tags.data());
  }
  // The + 1 counts the priming paint: 50 hits in each of 1000 iterations would give 50000 / 1001,
  // about 49.95.
  st.counters["aciertos_por_cuadro"] = double(c.hits) / double(st.iterations() + 1);
}
BENCHMARK(BM_caliente)->Unit(benchmark::kMicrosecond);

void BM_solo_anexar(benchmark::State& st) {
  Arbol& a = arbol();
  RepaintCache c;
  tessuri_raster::Scene s;
  render::cache::paint_cached(s, a.m, a.layout, ts(), false, 0, false, 0, c);
  // These pointers refer into the cache's entries, so c must stay alive and unchanged while the
  // loop runs.
  std::vector<std::pair<const tessuri_raster::Scene*, Affine>> trozos;
  for (size_t b = 0; b < FRONTERAS; ++b) {
    const MountedNode& raiz = a.m.nodes[1 + b * POR_FRONTERA];
    auto r = *a.layout.get(raiz.layout_node);
    trozos.push_back({&c.entries.at(*raiz.raros().boundary_key).fragment, Affine::translate(r.x, r.y)});
  }
  for (auto _ : st) {
    s.reset();
    for (auto& [f, xf] : trozos) s.append(*f, xf);
    benchmark::DoNotOptimize(s.encoding().draw_tags.data());
  }
}
BENCHMARK(BM_solo_anexar)->Unit(benchmark::kMicrosecond);

void BM_rects_y_anexar(benchmark::State& st) {
  Arbol& a = arbol();
  RepaintCache c;
  tessuri_raster::Scene s;
  render::cache::paint_cached(s, a.m, a.layout, ts(), false, 0, false, 0, c);
  std::vector<std::pair<const tessuri_raster::Scene*, Affine>> trozos;
  for (size_t b = 0; b < FRONTERAS; ++b) {
    const MountedNode& raiz = a.m.nodes[1 + b * POR_FRONTERA];
    auto r = *a.layout.get(raiz.layout_node);
    trozos.push_back({&c.entries.at(*raiz.raros().boundary_key).fragment, Affine::translate(r.x, r.y)});
  }
  for (auto _ : st) {
    s.reset();
    float suma = 0;
    // Starts at 1 to skip the root, which belongs to no boundary.
    for (size_t i = 1; i < a.m.nodes.size(); ++i)
      if (auto r = a.layout.get(a.m.nodes[i].layout_node)) suma += r->x + r->y + r->width + r->height;
    // Using the sum keeps the compiler from dropping the lookups.
    benchmark::DoNotOptimize(suma);
    for (auto& [f, xf] : trozos) s.append(*f, xf);
    benchmark::DoNotOptimize(s.encoding().draw_tags.data());
  }
}
BENCHMARK(BM_rects_y_anexar)->Unit(benchmark::kMicrosecond);

}  // namespace

// Replaces the stock main because the ratios need the reporter's collected results, so they come
// after the run. The names passed must match the registered benchmarks.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  banco::Medianas r;
  benchmark::RunSpecifiedBenchmarks(&r);
  r.razon("warm / cold", "BM_caliente", "BM_frio", "<= 0.2 x");
  r.razon("warm / appending the stored fragments", "BM_caliente", "BM_solo_anexar", "<= 3 x");
  r.razon("warm / looking up every rectangle and appending", "BM_caliente", "BM_rects_y_anexar", "<= 2 x");
  r.razon("looking up every rectangle and appending / appending", "BM_rects_y_anexar", "BM_solo_anexar",
          "none: the floor's own cost");
  benchmark::Shutdown();
}
