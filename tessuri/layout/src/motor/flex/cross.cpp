// Sizes along the cross axis: each item's hypothetical cross size at its
// used main size, the lines' cross sizes (stretched lines included), then
// each item's used cross size in its line.
#include "motor/flex/pasada.hpp"

namespace tessuri_layout::motor::flex {

void cross_hipoteticos(const Pasada& p, std::vector<Item>& items) {
  const auto& ax = p.ax;
  for (Item& it : items) {
    // A cross size known beforehand, from the style or from a single line's definite container,
    // spares the item a layout pass.
    if (auto c = p.cross_conocido(it)) {
      it.cross_hipotetico = *c;
      continue;
    }
    Entradas q;
    // The main size is passed as known because the cross size depends on it, as when text wraps at
    // the used width.
    ax.main(q.conocido) = it.objetivo;
    q.referencia = p.ref;
    ax.main(q.disponible) = Disponible::definido(it.objetivo);
    ax.cross(q.disponible) = menos(ax.cross(p.disp), p.margen_cross(it));
    q.alto_indefinido = p.alto_indefinido(it);
    it.cross_hipotetico = ax.cross(p.motor.calcular(it.id, q));
  }
}

CrossLineas cross_de_lineas(const Pasada& p, const std::vector<Item>& items, std::vector<Linea>& lineas) {
  const auto& ax = p.ax;
  for (Linea& l : lineas) {
    if (!p.varias_lineas && ax.cross(p.interior)) {
      l.cross = *ax.cross(p.interior);
      continue;
    }
    float m = 0;
    for (size_t i = l.ini; i < l.fin; ++i)
      m = std::max(m, items[i].cross_hipotetico + p.margen_cross(items[i]));
    l.cross = m;
    // A single line is held to the container's min and max here, so its items later stretch to the
    // clamped size.
    if (!p.varias_lineas) l.cross = clamp_css(l.cross, ax.cross(p.min_c), ax.cross(p.max_c));
  }
  // The subtraction cannot wrap below zero: `reunir_lineas` yields one empty line even for a
  // container without items.
  float suma_lineas = p.gap_cross * float(lineas.size() - 1);
  for (const Linea& l : lineas) suma_lineas += l.cross;
  float cross_interior = ax.cross(p.interior) ? *ax.cross(p.interior)
                                              : clamp_css(suma_lineas, ax.cross(p.min_c), ax.cross(p.max_c));
  // Stretched lines share the free cross space.
  if (p.varias_lineas && p.align_content == AlignContent::Stretch && cross_interior > suma_lineas) {
    // Lines of 30 and 50 with a gap of 10 total 90; in an interior of 150 each gains 30, giving 60
    // and 80.
    float extra = (cross_interior - suma_lineas) / float(lineas.size());
    for (Linea& l : lineas) l.cross += extra;
    // The sum now equals the interior, which leaves `alinear_lineas` no free space to hand out
    // again.
    suma_lineas = cross_interior;
  }
  return {cross_interior, suma_lineas};
}

void cross_usados(const Pasada& p, std::vector<Item>& items, const std::vector<Linea>& lineas) {
  const auto& ax = p.ax;
  for (const Linea& l : lineas)
    for (size_t i = l.ini; i < l.fin; ++i) {
      Item& it = items[i];
      it.cross = it.cross_hipotetico;
      // Must run after the lines are stretched, since it reads their final cross size. In a line
      // of 60, an item with margins of 10 and a max of 40 gets 40, not 50.
      if (p.estira(it))
        it.cross =
            std::max(clamp_css(l.cross - p.margen_cross(it), ax.cross(it.min), ax.cross(it.max)), it.pb_cross);
    }
}

}  // namespace tessuri_layout::motor::flex
