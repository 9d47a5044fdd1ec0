// The items of a flex container and their sizes along the main axis before
// any flexing: flex base sizes, hypothetical main sizes, and the width a row
// container without a definite width asks of its items.
#include "motor/flex/pasada.hpp"

namespace tessuri_layout::motor::flex {

std::vector<Item> reunir_items(const Pasada& p, std::vector<NodeId>& absolutos) {
  Motor& m = p.motor;
  const auto& ax = p.ax;
  std::vector<Item> items;
  items.reserve(m.nodo(p.id).hijos.size());
  for (NodeId h : m.nodo(p.id).hijos) {
    const Estilo& c = m.nodo(h).estilo;
    if (c.display == Display::None) {
      if (p.entradas.disponer) m.ocultar(h);
      continue;
    }
    if (c.position == Position::Absolute) {
      absolutos.push_back(h);
      continue;
    }
    Item it{};
    it.id = h;
    auto mg = [&](Dimension d, bool& a) {
      a = d.es_auto();
      return d.resolver_o_cero(p.interior.width);
    };
    it.margen = {mg(c.margin.left, it.margen_auto.left), mg(c.margin.right, it.margen_auto.right),
                 mg(c.margin.top, it.margen_auto.top), mg(c.margin.bottom, it.margen_auto.bottom)};
    it.tam = {c.size.width.resolver(p.ref.width), c.size.height.resolver(p.ref.height)};
    it.min = {c.min_size.width.resolver(p.ref.width), c.min_size.height.resolver(p.ref.height)};
    it.max = {c.max_size.width.resolver(p.ref.width), c.max_size.height.resolver(p.ref.height)};
    Size<float> marco_item = suma(relleno_borde(c, p.interior.width));
    it.pb_main = ax.main(marco_item);
    it.pb_cross = ax.cross(marco_item);
    it.align = c.align_self.value_or(p.align_items);
    it.cross_auto = ax.cross(c.size).es_auto();
    it.grow = c.flex_grow;
    it.shrink = c.flex_shrink;
    items.push_back(it);
  }
  return items;
}

void determinar_bases(const Pasada& p, std::vector<Item>& items) {
  const auto& ax = p.ax;
  for (Item& it : items) {
    const Estilo& c = p.motor.nodo(it.id).estilo;
    std::optional<float> basis = c.flex_basis.resolver(ax.main(p.ref));
    if (!basis) basis = ax.main(it.tam);
    it.base_definida = basis.has_value();
    // A content basis is the max-content size along a row, and the height the
    // content takes at its width along a column.
    it.base = basis ? std::max(*basis, it.pb_main)
                    : p.medir_main(it, ax.fila ? Disponible::max_content() : ax.main(p.disp));
    it.max_main = ax.main(it.max);
    if (auto mn = ax.main(it.min)) {
      it.min_main = *mn;
    } else {
      // The automatic minimum: the content's min-content size, capped by the
      // specified size and by the max. Along a column the min-content height
      // is the height at the item's width, the same request as the basis.
      float contenido = p.medir_main(it, ax.fila ? Disponible::min_content() : ax.main(p.disp));
      if (it.max_main) contenido = std::min(contenido, *it.max_main);
      if (auto t = ax.main(it.tam)) contenido = std::min(contenido, clamp_css(*t, std::nullopt, it.max_main));
      it.min_main = contenido;
    }
    it.min_main = std::max(it.min_main, it.pb_main);
    it.hipotetico = std::max(clamp_css(it.base, it.min_main, it.max_main), it.pb_main);
  }
}

// A row container without a definite width is as wide as its items ask,
// by their min-content or max-content sizes (or their own widths) held to
// their flex base sizes where they cannot flex: the fit-content width in a
// definite space. The lines then break at that width.
std::optional<float> ancho_ajustado(const Pasada& p, const std::vector<Item>& items) {
  const auto& ax = p.ax;
  if (!ax.fila || ax.main(p.interior)) return std::nullopt;
  const Disponible d = ax.main(p.disp);
  float suma_min = 0, max_min = 0, suma_max = 0;
  for (const Item& it : items) {
    // An item that cannot grow asks no more than its base size, one that
    // cannot shrink no less.
    auto aporte = [&](Disponible q) {
      float c = ax.main(it.tam) ? *ax.main(it.tam) : p.medir_main(it, q);
      if (it.grow == 0) c = std::min(c, it.base);
      if (it.shrink == 0) c = std::max(c, it.base);
      return std::max(clamp_css(c, it.min_main, it.max_main), it.pb_main) + p.margen_main(it);
    };
    if (d.tipo != Disponible::Tipo::MaxContent) {
      float c = aporte(Disponible::min_content());
      suma_min += c;
      max_min = std::max(max_min, c);
    }
    if (d.tipo != Disponible::Tipo::MinContent) suma_max += aporte(Disponible::max_content());
  }
  const float huecos = items.empty() ? 0 : p.gap_main * float(items.size() - 1);
  const float minimo = p.varias_lineas ? max_min : suma_min + huecos;
  const float maximo = suma_max + huecos;
  float w = d.tipo == Disponible::Tipo::MinContent   ? minimo
            : d.tipo == Disponible::Tipo::MaxContent ? maximo
                                                     : std::min(maximo, std::max(minimo, d.valor));
  return clamp_css(w, ax.main(p.min_c), ax.main(p.max_c));
}

}  // namespace tessuri_layout::motor::flex
