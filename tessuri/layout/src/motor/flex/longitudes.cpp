// Resolving the flexible lengths of one line: the items grow or shrink
// into the line's free space, frozen one by one as their min and max clamp
// them.
#include "motor/flex/pasada.hpp"

namespace tessuri_layout::motor::flex {

void resolver_longitudes_flexibles(const Pasada& p, std::vector<Item>& items, const Linea& l,
                                   float main_interior) {
  // Without this return, the unsigned count minus one would wrap around on an empty line.
  if (l.fin == l.ini) return;
  float usado = p.gap_main * float(l.fin - l.ini - 1);
  for (size_t i = l.ini; i < l.fin; ++i) usado += items[i].hipotetico + p.margen_main(items[i]);
  // Growing or shrinking is decided once, from the hypothetical sizes, and holds for all rounds.
  const bool crece = usado < main_interior;
  for (size_t i = l.ini; i < l.fin; ++i) {
    Item& it = items[i];
    it.objetivo = it.hipotetico;
    float f = crece ? it.grow : it.shrink;
    // These items keep their hypothetical size: they have no factor in this direction, or their
    // clamp already moved them against it, as when a max cut the base of an item that would grow.
    it.congelado = f == 0 || (crece && it.base > it.hipotetico) || (!crece && it.base < it.hipotetico);
  }
  // Unfrozen items count at their base, not at the last round's target, so every round shares out
  // the space afresh.
  auto libre = [&] {
    float u = p.gap_main * float(l.fin - l.ini - 1);
    for (size_t i = l.ini; i < l.fin; ++i) {
      const Item& it = items[i];
      u += p.margen_main(it) + (it.congelado ? it.objetivo : it.base);
    }
    return main_interior - u;
  };
  const float libre_inicial = libre();
  // Each round freezes at least one item, so the items bound the rounds;
  // the bound also holds when NaN violations would freeze none.
  for (size_t ronda = 0; ronda < l.fin - l.ini; ++ronda) {
    bool alguno = false;
    float suma_f = 0;
    for (size_t i = l.ini; i < l.fin; ++i)
      if (!items[i].congelado) {
        alguno = true;
        suma_f += crece ? items[i].grow : items[i].shrink;
      }
    if (!alguno) break;
    float resto = libre();
    // Factors that sum to less than 1 take only that fraction of the initial space: a lone item
    // with grow 0.5 and 100 free gains 50. The smaller magnitude wins, so the items never take
    // more than what remains.
    if (suma_f < 1) {
      float v = libre_inicial * suma_f;
      if (std::abs(v) < std::abs(resto)) resto = v;
    }
    if (resto != 0 && suma_f > 0) {
      if (crece) {
        for (size_t i = l.ini; i < l.fin; ++i)
          if (!items[i].congelado) items[i].objetivo = items[i].base + resto * items[i].grow / suma_f;
      } else {
        float suma_esc = 0;
        // Shrinking is weighted by the base without padding and border. With equal factors, no
        // padding and bases of 300 and 100, a shortfall of 100 takes 75 and 25.
        for (size_t i = l.ini; i < l.fin; ++i)
          if (!items[i].congelado)
            suma_esc += items[i].shrink * std::max(0.0f, items[i].base - items[i].pb_main);
        for (size_t i = l.ini; i < l.fin; ++i) {
          Item& it = items[i];
          if (it.congelado) continue;
          float esc = it.shrink * std::max(0.0f, it.base - it.pb_main);
          it.objetivo = suma_esc > 0 ? it.base + resto * esc / suma_esc : it.base;
        }
      }
    } else {
      for (size_t i = l.ini; i < l.fin; ++i)
        if (!items[i].congelado) items[i].objetivo = items[i].base;
    }
    float total = 0;
    for (size_t i = l.ini; i < l.fin; ++i) {
      Item& it = items[i];
      if (it.congelado) continue;
      float fijo = std::max(clamp_css(it.objetivo, it.min_main, it.max_main), it.pb_main);
      it.violacion = fijo - it.objetivo;
      it.objetivo = fijo;
      total += it.violacion;
    }
    for (size_t i = l.ini; i < l.fin; ++i) {
      Item& it = items[i];
      if (it.congelado) continue;
      // Only the side that dominates the clamping is frozen; a total of zero freezes all and ends
      // the loop. Two items with base 0 and grow 1 in 300 both aim at 150; a max of 100 on the
      // first gives a total of -50 and freezes it, and the next round gives the second 200.
      if (total == 0 || (total > 0 && it.violacion > 0) || (total < 0 && it.violacion < 0)) it.congelado = true;
    }
  }
}

}  // namespace tessuri_layout::motor::flex
