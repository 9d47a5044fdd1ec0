// Placing the items: along the main axis in each line, then the lines
// along the cross axis, then each item in its line.
#include "motor/flex/pasada.hpp"

namespace tessuri_layout::motor::flex {

// Auto margins take the free space first, then justify-content
// distributes it.
void alinear_main(const Pasada& p, std::vector<Item>& items, const std::vector<Linea>& lineas,
                  float main_interior) {
  const auto& ax = p.ax;
  for (const Linea& l : lineas) {
    size_t n = l.fin - l.ini;
    if (n == 0) continue;
    float libre = main_interior - p.gap_main * float(n - 1);
    int autos = 0;
    for (size_t i = l.ini; i < l.fin; ++i) {
      libre -= items[i].objetivo + p.margen_main(items[i]);
      autos += ax.main_ini(items[i].margen_auto) + ax.main_fin(items[i].margen_auto);
    }
    float por_auto = 0;
    Reparto r{};
    if (autos > 0 && libre > 0) {
      por_auto = libre / float(autos);
    } else {
      r = repartir(p.justify, libre, n, p.inverso);
    }
    float pos = r.inicio;
    for (size_t i = l.ini; i < l.fin; ++i) {
      Item& it = items[i];
      float margen_ini = ax.main_ini(it.margen) + (ax.main_ini(it.margen_auto) ? por_auto : 0);
      float margen_fin = ax.main_fin(it.margen) + (ax.main_fin(it.margen_auto) ? por_auto : 0);
      // Flex-relative start is the physical end for the reverse directions.
      float antes = p.inverso ? margen_fin : margen_ini, despues = p.inverso ? margen_ini : margen_fin;
      pos += antes;
      it.pos_main = p.inverso ? main_interior - pos - it.objetivo : pos;
      pos += it.objetivo + despues + p.gap_main + r.entre;
    }
  }
}

void alinear_lineas(const Pasada& p, std::vector<Linea>& lineas, CrossLineas cross) {
  float libre = cross.interior - cross.suma;
  Reparto r = p.varias_lineas ? repartir(p.align_content, libre, lineas.size(), p.lineas_inversas) : Reparto{};
  float pos = r.inicio;
  for (Linea& l : lineas) {
    l.pos = p.lineas_inversas ? cross.interior - pos - l.cross : pos;
    pos += l.cross + p.gap_cross + r.entre;
  }
}

void alinear_cross(const Pasada& p, std::vector<Item>& items, const std::vector<Linea>& lineas) {
  const auto& ax = p.ax;
  for (const Linea& l : lineas)
    for (size_t i = l.ini; i < l.fin; ++i) {
      Item& it = items[i];
      float libre = l.cross - it.cross - p.margen_cross(it);
      bool auto_ini = ax.cross_ini(it.margen_auto), auto_fin = ax.cross_fin(it.margen_auto);
      // Positions are measured from the physical top (or left) of the line.
      float off;
      if ((auto_ini || auto_fin) && libre > 0) {
        off = ax.cross_ini(it.margen) + (auto_ini ? (auto_fin ? libre / 2 : libre) : 0);
      } else if (auto_ini || auto_fin) {
        // An item that overflows its line with an auto cross margin sits
        // at the line's start, whatever the alignment says.
        off = ax.cross_ini(it.margen);
      } else {
        float o = desplazamiento(it.align, libre, p.lineas_inversas);
        // In wrap-reverse the flex-relative cross start is the physical end.
        off = p.lineas_inversas ? libre - o + ax.cross_ini(it.margen) : o + ax.cross_ini(it.margen);
      }
      it.pos_cross = l.pos + off;
    }
}

}  // namespace tessuri_layout::motor::flex
