// Framing, wheel zoom and zoom about the centre, with the 32-bit results
// the application stores.
#include "tessuri_widget_nodegraph/viewport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tessuri_widget_nodegraph {
namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();

NodeSpec nodo(uint32_t id, float x, float y) {
  NodeSpec n;
  n.id = id;
  n.x = x;
  n.y = y;
  return n;
}

TEST(FitToView, OneNodeIsFramedAtTheMaximumZoom) {
  // Box 160 by 46; 0.9 × min(8, 17.39) = 7.2, clamped to 4.
  std::vector<NodeSpec> nodos{nodo(1, 48, 48)};
  PanZoom r = fit_to_view(nodos, NodegraphMetrics{}, 1280, 800);
  EXPECT_EQ(r.zoom, 4.0f);
  EXPECT_EQ(r.pan, (Vec2{128, 116}));
}

TEST(FitToView, WideGraphsZoomOutButNeverBelowTheMinimum) {
  struct Caso {
    const char* que;
    float ancho;  // graph units between the left and the right edge
    float zoom;
  };
  for (const Caso& c : std::vector<Caso>{{"2000 units", 2000, 0.9f * (1280.0f / 2000.0f)},
                                         {"10000 units", 10000, 0.25f}}) {
    std::vector<NodeSpec> nodos{nodo(1, 0, 0), nodo(2, c.ancho - 160, 0)};
    PanZoom r = fit_to_view(nodos, NodegraphMetrics{}, 1280, 800);
    EXPECT_EQ(r.zoom, c.zoom) << c.que;
    EXPECT_LE(r.zoom, 0.576f) << c.que;
    EXPECT_GE(r.zoom, 0.25f) << c.que;
    // The box's centre lands on the viewport's centre.
    EXPECT_FLOAT_EQ(r.pan.x + r.zoom * (c.ancho / 2), 640) << c.que;
  }
}

TEST(FitToView, OneVerticalLineUsesTheNodeWidth) {
  // bw = 160: the horizontal ratio 1280 / 160 = 8; bh = 1000 + 46.
  std::vector<NodeSpec> nodos{nodo(1, 50, 0), nodo(2, 50, 1000)};
  PanZoom r = fit_to_view(nodos, NodegraphMetrics{}, 1280, 800);
  EXPECT_EQ(r.zoom, 0.9f * std::fmin(8.0f, 800.0f / 1046.0f));
}

TEST(FitToView, DegenerateInputsGiveTheIdentity) {
  std::vector<NodeSpec> uno{nodo(1, 48, 48)};
  struct Caso {
    const char* que;
    std::vector<NodeSpec> nodos;
    float w, h;
  };
  for (const Caso& c : std::vector<Caso>{{"no nodes", {}, 1280, 800},
                                         {"zero width", uno, 0, 800},
                                         {"negative height", uno, 1280, -1},
                                         {"NaN width", uno, NaN, 800}}) {
    PanZoom r = fit_to_view(c.nodos, NodegraphMetrics{}, c.w, c.h);
    EXPECT_EQ(r, (PanZoom{{0, 0}, 1})) << c.que;
  }
}

TEST(FitToView, NaNPositionsAreLeftOutOfTheBox) {
  std::vector<NodeSpec> nodos{nodo(1, 48, 48), nodo(2, NaN, NaN), nodo(3, NaN, 48)};
  EXPECT_EQ(fit_to_view(nodos, NodegraphMetrics{}, 1280, 800), (PanZoom{{128, 116}, 4}));
  // With no usable position at all the zoom is still a number.
  std::vector<NodeSpec> todos{nodo(1, NaN, NaN)};
  PanZoom r = fit_to_view(todos, NodegraphMetrics{}, 1280, 800);
  EXPECT_FALSE(std::isnan(r.zoom));
  EXPECT_EQ(r.zoom, 4.0f);
}

TEST(ZoomStep, WheelDeltas) {
  struct Caso {
    const char* que;
    float zoom, delta, esperado;
  };
  for (const Caso& c : std::vector<Caso>{
           {"no delta", 1.5f, 0, 1.5f},
           {"one line out", 1, 1, 1.0f * std::exp(-0.1f)},
           {"one line in", 1, -1, 1.0f * std::exp(0.1f)},
           {"far out", 1, 1000, 0.25f},
           {"far in", 1, -1000, 4},
           {"NaN delta", 2, NaN, 0.25f},
           {"NaN zoom", NaN, 1, 0.25f},
           {"a zoom below the range is brought in", 0.01f, 0, 0.25f},
       })
    EXPECT_EQ(zoom_step(c.zoom, c.delta), c.esperado) << c.que;
}

TEST(ZoomAtCenter, KeepsTheViewportCentre) {
  EXPECT_EQ(zoom_at_center({0, 0}, 1, 2, 1280, 800), (PanZoom{{-640, -400}, 2}));
  EXPECT_EQ(zoom_at_center({37, -12}, 1.5f, 1.5f, 1280, 800), (PanZoom{{37, -12}, 1.5f}));
  // Requests outside the range are clamped, NaN included.
  EXPECT_EQ(zoom_at_center({0, 0}, 1, 9, 1280, 800).zoom, 4.0f);
  EXPECT_EQ(zoom_at_center({0, 0}, 1, NaN, 1280, 800).zoom, 0.25f);
  // A current zoom of 0 divides by the 32-bit epsilon, not by 0.
  PanZoom r = zoom_at_center({640, 400}, 0, 1, 1280, 800);
  EXPECT_EQ(r.pan, (Vec2{640, 400}));
  PanZoom s = zoom_at_center({641, 400}, 0, 1, 1280, 800);
  EXPECT_EQ(s.pan.x, 640.0f - 1.0f * ((640.0f - 641.0f) / 1.1920929e-7f));
}

}  // namespace
}  // namespace tessuri_widget_nodegraph
