// Collecting the items into flex lines, and the container's main size that
// the lines then flex into.
#include "motor/flex/pasada.hpp"

namespace tessuri_layout::motor::flex {

std::vector<Linea> reunir_lineas(const Pasada& p, const std::vector<Item>& items,
                                 std::optional<float> ancho_ajustado) {
  const auto& ax = p.ax;
  std::vector<Linea> lineas;
  Disponible espacio_main = ancho_ajustado ? Disponible::definido(*ancho_ajustado) : ax.main(p.disp);
  // A column without a definite height grows to its items: it breaks its
  // lines at its max-height only, never at the space around it.
  if (!ax.fila && !ax.main(p.interior))
    espacio_main = ax.main(p.max_c)
                       ? Disponible::definido(clamp_css(*ax.main(p.max_c), ax.main(p.min_c), std::nullopt))
                       : Disponible::max_content();
  size_t ini = 0;
  while (ini < items.size() || (lineas.empty() && items.empty())) {
    if (items.empty()) {
      lineas.push_back({0, 0});
      break;
    }
    size_t fin = ini + 1;
    float usado = items[ini].hipotetico + p.margen_main(items[ini]);
    if (p.varias_lineas) {
      for (; fin < items.size(); ++fin) {
        float siguiente = items[fin].hipotetico + p.margen_main(items[fin]);
        if (espacio_main.tipo == Disponible::Tipo::MinContent) break;
        if (espacio_main.es_definido() && usado + p.gap_main + siguiente > espacio_main.valor + 1e-4f) break;
        usado += p.gap_main + siguiente;
      }
    } else {
      fin = items.size();
    }
    lineas.push_back({ini, fin});
    ini = fin;
  }
  return lineas;
}

// The container's main content size: its own when definite, else the
// fit-content width of a row, else its longest line.
float main_del_contenedor(const Pasada& p, const std::vector<Item>& items, const std::vector<Linea>& lineas,
                          std::optional<float> ancho_ajustado) {
  const auto& ax = p.ax;
  if (ax.main(p.interior)) return *ax.main(p.interior);
  if (ancho_ajustado) return *ancho_ajustado;
  float largo = 0;
  for (const Linea& l : lineas) {
    float u = 0;
    for (size_t i = l.ini; i < l.fin; ++i) u += items[i].hipotetico + p.margen_main(items[i]);
    if (l.fin > l.ini) u += p.gap_main * float(l.fin - l.ini - 1);
    largo = std::max(largo, u);
  }
  return clamp_css(largo, ax.main(p.min_c), ax.main(p.max_c));
}

}  // namespace tessuri_layout::motor::flex
