// The upstream and downstream walks and the layered layout, on small graphs
// whose ranks and positions are worked out by hand.
#include "tessuri_widget_nodegraph/recorridos.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tessuri_widget_nodegraph {
namespace {

// Margin 48, gaps 96 and 40; nodes 160 by 22 + 18 + 6 = 46: a layer step
// of 256 and an in-layer step of 86 (horizontal).
const LayoutParams PARAMS{48, 96, 40, false};

std::vector<LayoutPos> layout(std::vector<uint32_t> ids, std::vector<Edge> edges, LayoutParams p = PARAMS) {
  return layout_por_rango(ids, edges, NodegraphMetrics{}, p);
}

TEST(LayoutPorRango, Tables) {
  struct Caso {
    const char* que;
    std::vector<uint32_t> ids;
    std::vector<Edge> edges;
    LayoutParams params;
    std::vector<LayoutPos> esperado;
  };
  const std::vector<Caso> casos{
      {"no nodes", {}, {{1, 2}}, PARAMS, {}},
      {"a chain", {1, 2, 3}, {{1, 2}, {2, 3}}, PARAMS, {{1, 48, 48}, {2, 304, 48}, {3, 560, 48}}},
      {"a diamond: b and c share layer 1, a and d are centred against it",
       {1, 2, 3, 4},
       {{1, 2}, {1, 3}, {2, 4}, {3, 4}},
       PARAMS,
       {{1, 48, 91}, {2, 304, 48}, {3, 304, 134}, {4, 560, 91}}},
      {"a two-node cycle with no entry keeps rank 0", {1, 2}, {{1, 2}, {2, 1}}, PARAMS, {{1, 48, 48}, {2, 48, 134}}},
      {"nodes on and fed by a cycle keep their partial ranks",
       // r → a, a ⇄ b, b → c: a gets 1 from r and is never dequeued; b, c stay
       // 0. Layer 0 holds three nodes, so a lone a sits one step down.
       {10, 11, 12, 13},
       {{10, 11}, {11, 12}, {12, 11}, {12, 13}},
       PARAMS,
       {{10, 48, 48}, {11, 304, 134}, {12, 48, 134}, {13, 48, 220}}},
      {"the later duplicate id takes the edges",
       {1, 2, 1},
       {{1, 2}},
       PARAMS,
       {{1, 48, 48}, {2, 304, 91}, {1, 48, 134}}},
      {"parallel edges count twice, so b is still dequeued",
       {1, 2, 3},
       {{1, 2}, {1, 2}, {2, 3}},
       PARAMS,
       {{1, 48, 48}, {2, 304, 48}, {3, 560, 48}}},
      {"edges to ids not in the list are ignored",
       {1, 2},
       {{1, 99}, {99, 2}, {1, 2}},
       PARAMS,
       {{1, 48, 48}, {2, 304, 48}}},
      {"vertical: layers run down, the layer step is the node height plus gap_y",
       {1, 2, 3, 4},
       {{1, 2}, {2, 3}, {1, 4}},
       LayoutParams{48, 96, 40, true},
       // Layer 1 holds 2 and 4: in-layer step 160 + 96.
       {{1, 176, 48}, {2, 48, 134}, {3, 176, 220}, {4, 304, 134}}},
  };
  for (const Caso& c : casos) EXPECT_EQ(layout(c.ids, c.edges, c.params), c.esperado) << c.que;
}

TEST(LayoutPorRango, LargeIdsGiveTheSameLayoutAsSmallOnes) {
  // Ids far apart take the hashed numbering; the result must not change.
  const uint32_t base = 4'000'000'000u;
  std::vector<uint32_t> pequenos{1, 2, 3, 4, 2};
  std::vector<Edge> aristas{{1, 2}, {1, 3}, {2, 4}, {3, 4}, {4, 1}};
  std::vector<uint32_t> grandes;
  for (uint32_t i : pequenos) grandes.push_back(i == 1 ? 0 : base + i);
  std::vector<Edge> aristas_grandes;
  for (Edge e : aristas) aristas_grandes.push_back({e.desde == 1 ? 0 : base + e.desde, e.hasta == 1 ? 0 : base + e.hasta});
  auto a = layout(pequenos, aristas);
  auto b = layout(grandes, aristas_grandes);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(b[i].id, grandes[i]);
    EXPECT_EQ(b[i].x, a[i].x) << i;
    EXPECT_EQ(b[i].y, a[i].y) << i;
  }
}

TEST(Conos, Tables) {
  struct Caso {
    const char* que;
    std::vector<Edge> edges;
    uint32_t start;
    std::vector<uint32_t> arriba, abajo;
  };
  const uint32_t G = 3'000'000'000u;
  const std::vector<Caso> casos{
      {"a cycle a → b → a", {{1, 2}, {2, 1}}, 1, {1, 2}, {1, 2}},
      {"a node no edge points to", {{5, 6}, {6, 7}}, 5, {5}, {5, 6, 7}},
      {"an id in no edge", {{5, 6}}, 42, {42}, {42}},
      {"no edges", {}, 3, {3}, {3}},
      {"a diamond from its bottom and its top",
       {{4, 2}, {4, 3}, {2, 1}, {3, 1}, {9, 8}},
       1,
       {1, 2, 3, 4},
       {1}},
      {"sorted by id, not by the walk's order", {{7, 3}, {3, 9}, {9, 1}, {7, 5}}, 7, {7}, {1, 3, 5, 7, 9}},
      {"large ids", {{G + 5, 2}, {2, G}, {G, G + 5}, {8, 2}}, 2, {2, 8, G, G + 5}, {2, G, G + 5}},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(cono_ascendente(c.edges, c.start), c.arriba) << c.que;
    EXPECT_EQ(cono_descendente(c.edges, c.start), c.abajo) << c.que;
  }
}

}  // namespace
}  // namespace tessuri_widget_nodegraph
