/*
 * Turns wires and edges, which name their nodes by id, into painted cubic curves. Both precompute
 * functions index the nodes once, drop a connection when either end has no node, and fix for the
 * rest the two end points and the sign in which the curve leaves each end. Those points stay in
 * the nodes' own coordinates; the painter set up by wires_layer keeps the list and passes the
 * canvas origin to curva_de at paint time.
 */
#include "tessuri_widget_nodegraph/wires.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "tessuri_compositor/render/rango.hpp"
#include "tessuri_raster/escena.hpp"
#include "tessuri_raster/estilo.hpp"

namespace tessuri_widget_nodegraph {

namespace {

// The first node with each id, found once for all the wires of a frame.
class Indice {
 public:
  explicit Indice(std::span<const NodeSpec> nodes) {
    mapa_.reserve(nodes.size());
    // try_emplace leaves an existing entry alone, so with ids 5, 7, 5 a search for 5 gives index
    // 0. The index is kept because precompute_edges also looks heights up by it.
    for (size_t i = 0; i < nodes.size(); ++i) mapa_.try_emplace(nodes[i].id, i);
  }
  std::optional<size_t> buscar(uint32_t id) const {
    auto it = mapa_.find(id);
    if (it == mapa_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::unordered_map<uint32_t, size_t> mapa_;
};

float altura(const NodeSpec& n, size_t i, const NodegraphMetrics& m, std::span<const float> heights) {
  // The span may be shorter than the node list, or empty: nodes past its end get a height worked
  // out from their pin counts.
  if (i < heights.size()) return heights[i];
  return m.node_height(n.entradas.size(), n.salidas.size());
}

// Where the line from `c` towards `otro` leaves the rectangle of half sizes
// (w2, h2) centred on `c`; the middle of its right side when the two
// centres coincide.
Vec2 salida(Vec2 c, Vec2 otro, float w2, float h2, float derecha) {
  float dx = otro.x - c.x, dy = otro.y - c.y;
  if (std::abs(dx) < EPSILON && std::abs(dy) < EPSILON) return {derecha, c.y};
  const float inf = std::numeric_limits<float>::infinity();
  // An axis without movement never reaches its side; infinity makes the minimum below pick the
  // other axis.
  float tx = std::abs(dx) > EPSILON ? w2 / std::abs(dx) : inf;
  float ty = std::abs(dy) > EPSILON ? h2 / std::abs(dy) : inf;
  // The side reached first wins. With half sizes (80, 40) and an offset of (400, 100), tx is 0.2
  // and ty 0.4, so the line leaves through the right side at (+80, +20).
  float t = std::min(tx, ty);
  return {c.x + dx * t, c.y + dy * t};
}

// The ends' places on one axis (y when `en_y`) for a wire from a box at s0 of
// extent s_lado to one at t0 of extent t_lado: the source's far side to the
// target's near side, or, going back, the source's near side to the target's
// far side. The signs point out of each box.
void lados(WirePainted& p, bool en_y, float s0, float s_lado, float t0, float t_lado, bool atras) {
  // Only the chosen axis is written; the caller sets the other coordinate.
  float& inicio = en_y ? p.start.y : p.start.x;
  float& fin = en_y ? p.end.y : p.end.x;
  if (atras) {
    inicio = s0;
    fin = t0 + t_lado;
    p.start_sign = -1;
    p.end_sign = 1;
  } else {
    inicio = s0 + s_lado;
    fin = t0;
    p.start_sign = 1;
    p.end_sign = -1;
  }
}

}  // namespace

Curva curva_de(const WirePainted& w, tessuri_raster::Point o) {
  tessuri_raster::Point p0{double(w.start.x) + o.x, double(w.start.y) + o.y};
  tessuri_raster::Point p3{double(w.end.x) + o.x, double(w.end.y) + o.y};
  if (w.vertical) {
    float k = std::max(std::abs(w.end.y - w.start.y), 40.0f) * 0.5f;
    return {p0, {p0.x, p0.y + double(w.start_sign * k)}, {p3.x, p3.y + double(w.end_sign * k)}, p3};
  }
  // Each inner control point lies half the distance between the ends outwards from its own end,
  // and at least 20 so that close ends still bend: ends 240 apart give 120, ends 10 apart give 20.
  float k = std::max(std::abs(w.end.x - w.start.x), 40.0f) * 0.5f;
  return {p0, {p0.x + double(w.start_sign * k), p0.y}, {p3.x + double(w.end_sign * k), p3.y}, p3};
}

std::vector<WirePainted> precompute_wires(std::span<const NodeSpec> nodes, std::span<const Wire> wires,
                                          const NodegraphMetrics& m, Color default_colour,
                                          const std::function<std::optional<Color>(const Wire&)>& colour,
                                          const std::function<bool(const Wire&)>& dash) {
  std::vector<WirePainted> fuera;
  if (wires.empty()) return fuera;
  Indice indice(nodes);
  const float W = m.node_width, H = m.header_height, R = m.row_height;
  fuera.reserve(wires.size());
  for (const Wire& w : wires) {
    auto si = indice.buscar(w.from_node), ti = indice.buscar(w.to_node);
    // Skipped wires leave no gap, so positions in the result need not match those in `wires`.
    if (!si || !ti) continue;
    const NodeSpec& s = nodes[*si];
    const NodeSpec& t = nodes[*ti];
    WirePainted p;
    lados(p, false, s.x, W, t.x, W, m.reverse_back_wires && s.x + W / 2 > t.x + W / 2);
    // The middle of the pin's row, counted from 0 below the header and a margin of 3: with a
    // header of 20 and rows of 16, pin 2 is at 20 + 3 + 40 = 63 below the node's top.
    p.start.y = s.y + H + 3.0f + (float(w.from_pin) + 0.5f) * R;
    p.end.y = t.y + H + 3.0f + (float(w.to_pin) + 0.5f) * R;
    std::optional<Color> c = colour ? colour(w) : std::nullopt;
    p.colour = c.value_or(default_colour);
    p.dashed = dash ? dash(w) : false;
    fuera.push_back(p);
  }
  return fuera;
}

std::vector<WirePainted> precompute_edges(std::span<const NodeSpec> nodes, std::span<const Edge> edges,
                                          const NodegraphMetrics& m, Color default_colour,
                                          const std::function<std::optional<Color>(const Edge&)>& colour,
                                          const std::function<bool(const Edge&)>& dash,
                                          std::span<const float> heights,
                                          const std::function<AnclasArista(size_t)>& anchor,
                                          std::vector<size_t>* indices) {
  std::vector<WirePainted> fuera;
  if (edges.empty()) return fuera;
  Indice indice(nodes);
  const float W = m.node_width;
  fuera.reserve(edges.size());
  // New entries go after whatever the caller's vector already holds; it is not cleared.
  if (indices) indices->reserve(indices->size() + edges.size());
  for (size_t k = 0; k < edges.size(); ++k) {
    const Edge& e = edges[k];
    auto si = indice.buscar(e.desde), ti = indice.buscar(e.hasta);
    if (!si || !ti) continue;
    const NodeSpec& s = nodes[*si];
    const NodeSpec& t = nodes[*ti];
    const float hs = altura(s, *si, m, heights), ht = altura(t, *ti, m, heights);
    WirePainted p;
    std::optional<Color> c = colour ? colour(e) : std::nullopt;
    p.colour = c.value_or(default_colour);
    p.dashed = dash ? dash(e) : false;
    // The callback gets the position in `edges`, not the one in the result.
    AnclasArista anclas = anchor ? anchor(k) : AnclasArista{};

    if (m.edge_handles) {
      Vec2 cs{s.x + W / 2, s.y + hs / 2}, ct{t.x + W / 2, t.y + ht / 2};
      // An anchor is a fraction of the box, so (1, 0.5) is the middle of the right side. Without
      // one, the end lies where the line between the two centres crosses the border.
      p.start = anclas.desde ? Vec2{s.x + W * anclas.desde->x, s.y + hs * anclas.desde->y}
                             : salida(cs, ct, W / 2, hs / 2, s.x + W);
      p.end = anclas.hasta ? Vec2{t.x + W * anclas.hasta->x, t.y + ht * anclas.hasta->y}
                           : salida(ct, cs, W / 2, ht / 2, t.x + W);
      // Ends within half a unit of the left or right side point out of that side. Elsewhere, as on
      // the top or bottom, the sign points towards the other end.
      if (p.start.x <= s.x + 0.5f) p.start_sign = -1;
      else if (p.start.x >= s.x + W - 0.5f) p.start_sign = 1;
      else p.start_sign = p.end.x < p.start.x ? -1 : 1;
      if (p.end.x <= t.x + 0.5f) p.end_sign = -1;
      else if (p.end.x >= t.x + W - 0.5f) p.end_sign = 1;
      else p.end_sign = p.start.x < p.end.x ? -1 : 1;
    } else if (m.vertical_edges) {
      p.vertical = true;
      p.start.x = s.x + W / 2;
      p.end.x = t.x + W / 2;
      lados(p, true, s.y, hs, t.y, ht, t.y + ht / 2 < s.y + hs / 2);
    } else {
      p.start.y = s.y + hs / 2;
      p.end.y = t.y + ht / 2;
      // Equal centres count as forward. Unlike wires, edges going back swap sides whatever
      // reverse_back_wires says.
      lados(p, false, s.x, W, t.x, W, !(s.x + W / 2 <= t.x + W / 2));
    }
    fuera.push_back(p);
    // Keeps one entry per painted edge: if the second of three edges is dropped, 0 and 2 are
    // appended.
    if (indices) indices->push_back(k);
  }
  return fuera;
}

AnyView wires_layer(std::vector<WirePainted> wires, float width, float flow_phase) {
  using namespace tessuri_layout::motor;
  AnyView v;
  v.style.position = Position::Absolute;
  v.style.inset = {length(0), length(0), length(0), length(0)};
  v.style.size = {percent(1), percent(1)};
  if (wires.empty()) return v;
  v.painter = std::make_shared<const std::function<void(tessuri_raster::Scene&, tessuri_text::Typesetter&,
                                                        tessuri_compositor::PaintRect)>>(
      [cables = std::move(wires), width, flow_phase](tessuri_raster::Scene& escena, tessuri_text::Typesetter&,
                                                      tessuri_compositor::PaintRect r) {
        using tessuri_raster::Cap;
        using tessuri_raster::Join;
        const double w = width;
        tessuri_raster::Stroke solido{w, Join::Round, 4.0, Cap::Round, Cap::Round, {}, 0.0};
        tessuri_raster::Stroke discontinuo = solido;
        // Round caps lengthen each dash by w in total, so the gap must exceed w to stay visible:
        // at w = 2 it is 4.4, of which 2.4 remains open.
        const double g = std::max(2.2 * w, 4.0);
        discontinuo.dash_pattern = {g, g};
        std::optional<tessuri_raster::Stroke> flujo;
        if (flow_phase > 0) {
          const double e = std::max(3.0 * w, 5.0);
          // The offset is a fraction of one dash plus gap, 3.4 e, so a phase of 1 puts the dashes
          // where 0 would. At w = 2, e is 6 and the period 20.4.
          flujo = tessuri_raster::Stroke{0.9 * w, Join::Round, 4.0, Cap::Round, Cap::Round, {e, 2.4 * e},
                                         -double(flow_phase) * (e + 2.4 * e)};
        }
        auto visible = [](tessuri_raster::Scene& e, const tessuri_raster::Stroke& st, const tessuri_raster::Affine& xf,
                          Color colour, const tessuri_raster::BezPath& path) {
          return tessuri_compositor::render::rango::stroke_visible(e, st, xf, colour, std::nullopt, path);
        };
        const tessuri_raster::Point o{r.x, r.y};
        const tessuri_raster::Affine id;
        for (const WirePainted& c : cables) {
          Curva k = curva_de(c, o);
          tessuri_raster::BezPath path;
          path.move_to(k.p0);
          path.curve_to(k.p1, k.p2, k.p3);
          // Most wires of a large graph lie off the canvas: those whose
          // curve misses the visible clip are left out of the scene.
          if (!visible(escena, c.dashed ? discontinuo : solido, id, c.colour, path)) continue;
          if (flujo) {
            // Halfway to white, so a channel of 0.2 becomes 0.6. The alpha is fixed, whatever the
            // wire's own, and the dashes go over the stroke already drawn.
            Color claro{(c.colour.r + 1) / 2, (c.colour.g + 1) / 2, (c.colour.b + 1) / 2, 0.5f};
            visible(escena, *flujo, id, claro, path);
          }
        }
      });
  return v;
}

// The inverse of the anchor placement in precompute_edges: for a box at x 100 of width 160, a
// point at 180 gives 0.5, and one at 300 gives 1.25, clamped to 1.
Vec2 ancla_normalizada(float x, float y, float w, float h, float px, float py) {
  auto eje = [](float p, float origen, float lado) {
    // A side of no length would divide by zero; its middle is taken instead.
    float v = std::abs(lado) > EPSILON ? (p - origen) / lado : 0.5f;
    return std::clamp(v, 0.0f, 1.0f);
  };
  return {eje(px, x, w), eje(py, y, h)};
}

}  // namespace tessuri_widget_nodegraph
