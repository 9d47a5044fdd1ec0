#include "tessuri_text/seleccion.hpp"

#include <algorithm>

namespace tessuri_text {

namespace {

const Line* linea_en(const Layout& l, float y) {
  auto lines = l.lines();
  if (lines.empty()) return nullptr;
  for (const Line& ln : lines)
    if (y < ln.top + ln.height) return &ln;
  return &lines.back();
}

size_t posicion(const Layout& layout, float x, float y) {
  const Line* ln = linea_en(layout, y);
  if (!ln) return 0;
  // The hard break closing a line is never a caret target. Looked up in
  // place: a pointer move asks on every event.
  auto cs = layout.clusters(*ln);
  const Cluster* primero = nullptr;
  const Cluster* ultimo = nullptr;
  for (const Cluster& c : cs)
    if (!c.hard_break) {
      primero = &c;
      break;
    }
  if (!primero) return ln->text_start;
  for (auto it = cs.rbegin(); it != cs.rend(); ++it)
    if (!it->hard_break) {
      ultimo = &*it;
      break;
    }
  auto inicio = [](const Cluster& c) { return c.rtl ? c.end : c.start; };  // at its left edge
  auto fin = [](const Cluster& c) { return c.rtl ? c.start : c.end; };     // at its right edge
  if (x < primero->x) return inicio(*primero);
  // Clusters sit in visual order, each starting where the previous one
  // ends, so their right edges do not decrease: the first cluster whose
  // right edge lies past x is found by halving. A hard break inside the
  // line (closing a right-to-left run) is stepped over.
  const Cluster* fin_cs = ultimo + 1;
  const Cluster* c = std::partition_point(primero, fin_cs, [x](const Cluster& k) { return !(x < k.x + k.advance); });
  while (c != fin_cs && c->hard_break) ++c;
  if (c == fin_cs) return fin(*ultimo);
  return x < c->x + c->advance / 2 ? inicio(*c) : fin(*c);
}

}  // namespace

Selection Selection::from_point(const Layout& layout, float x, float y) {
  size_t p = posicion(layout, x, y);
  return Selection(p, p);
}

Selection Selection::extend_to_point(const Layout& layout, float x, float y) const {
  return Selection(anchor_, posicion(layout, x, y));
}

std::pair<size_t, size_t> Selection::text_range() const {
  return {std::min(anchor_, focus_), std::max(anchor_, focus_)};
}

std::vector<RectSeleccion> Selection::geometry(const Layout& layout) const {
  std::vector<RectSeleccion> rects;
  auto [a, b] = text_range();
  if (a == b) return rects;
  for (const Line& ln : layout.lines()) {
    bool abierto = false;
    for (const Cluster& c : layout.clusters(ln)) {
      bool dentro = !c.hard_break && c.start >= a && c.end <= b;
      if (!dentro) {
        abierto = false;
        continue;
      }
      if (abierto) {
        rects.back().x1 = c.x + c.advance;
      } else {
        rects.push_back({c.x, ln.top, c.x + c.advance, ln.top + ln.height});
        abierto = true;
      }
    }
  }
  return rects;
}

}  // namespace tessuri_text
