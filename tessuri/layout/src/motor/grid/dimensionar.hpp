#pragma once
// Sizing the tracks of one axis from the items' contributions: intrinsic
// track sizes span by span, tracks maximised up to their limits, then the
// flexible tracks. `contribucion` gives an item's (min, max) contribution
// to the axis: its min-content and max-content widths for the columns, its
// height at its width twice for the rows.
#include <vector>

#include "motor/grid/pasada.hpp"

namespace tessuri_layout::motor::grid {

// Grows the base sizes of the tracks `idx` by `extra` in equal shares, each
// up to its growth limit; what is left past every limit goes to those with
// an automatic maximum, or to all of them when none has one.
void crecer_bases(std::vector<Pista>& v, const std::vector<int>& idx, float extra);
// Grows the growth limits of the tracks `idx` by `extra` in equal shares:
// only those still without a limit when there are any, as the others
// already hold their own items' contributions.
void crecer_limites(std::vector<Pista>& v, const std::vector<int>& idx, float extra);
// Grows the tracks of `idx` by `extra` in equal shares: their base sizes,
// or their growth limits.
void repartir_igual(std::vector<Pista>& v, const std::vector<int>& idx, float extra, bool base);
// Maximise the tracks up to their limits, in equal shares of the free space.
void maximizar_pistas(std::vector<Pista>& v, float gap, std::optional<float> espacio, Disponible disp_eje);
// The size of one flexible fraction that fills `espacio`, flexible tracks
// whose base is larger than their share kept as they are.
float fraccion_en_espacio(const std::vector<Pista>& v, float gap, float espacio);

inline bool cruza_flex(const std::vector<Pista>& v, const Colocado& it, bool columnas) {
  for (int k = inicio(it, columnas); k < inicio(it, columnas) + tramo(it, columnas); ++k)
    if (v[size_t(k)].flex()) return true;
  return false;
}

// Intrinsic track sizes: the items by span, the shortest first.
template <class Contribucion>
void tamanos_intrinsecos(const Pasada& p, const std::vector<Colocado>& items, std::vector<Pista>& v,
                         bool columnas, float gap, Contribucion&& contribucion) {
  int max_span = 1;
  for (const Colocado& it : items) max_span = std::max(max_span, tramo(it, columnas));
  for (int sp = 1; sp <= max_span; ++sp) {
    for (const Colocado& it : items) {
      if (tramo(it, columnas) != sp) continue;
      const int ini = inicio(it, columnas);
      const bool flex = cruza_flex(v, it, columnas);
      Size<float> c = contribucion(it);  // width: min, height: max
      float huecos = gap * float(sp - 1);
      if (sp == 1) {
        Pista& t = v[size_t(ini)];
        if (t.min_auto) t.base = std::max(t.base, c.width);
        if (t.limite < t.base) t.limite = t.base;
        if (t.max_auto && !flex) t.limite = std::max(t.limite == INF ? 0 : t.limite, c.height);
        if (t.limite < t.base) t.limite = t.base;
        continue;
      }
      std::vector<int> min_i, max_i;
      float suma_base = huecos;
      for (int k = ini; k < ini + sp; ++k) {
        const Pista& t = v[size_t(k)];
        suma_base += t.base;
        if (t.min_auto && (!flex || t.flex())) min_i.push_back(k);
        if (t.max_auto && !flex) max_i.push_back(k);
      }
      // Across several tracks, one of them flexible, an item's automatic
      // minimum is zero: it asks nothing of the base sizes.
      const Estilo& ce = p.motor.nodo(it.id).estilo;
      const bool min_auto = (columnas ? ce.min_size.width : ce.min_size.height).es_auto();
      if (!(flex && min_auto)) crecer_bases(v, min_i, c.width - suma_base);
      if (flex) continue;
      // The growth limits count the base sizes just grown.
      float suma_lim = huecos;
      for (int k = ini; k < ini + sp; ++k) {
        const Pista& t = v[size_t(k)];
        suma_lim += t.limite == INF ? t.base : t.limite;
      }
      crecer_limites(v, max_i, c.height - suma_lim);
    }
  }
  for (Pista& t : v)
    if (t.limite == INF) t.limite = t.base;
}

// Flexible tracks: one fraction that fills the space when it is definite,
// else the largest any flexible track or item spanning one asks for.
template <class Contribucion>
void expandir_flexibles(const std::vector<Colocado>& items, std::vector<Pista>& v, bool columnas, float gap,
                        std::optional<float> espacio, Disponible disp_eje, Contribucion&& contribucion) {
  bool hay_flex = false;
  for (const Pista& t : v) hay_flex |= t.flex();
  if (!hay_flex) return;
  float fr = 0;
  if (espacio) {
    fr = fraccion_en_espacio(v, gap, *espacio);
  } else if (disp_eje.tipo != Disponible::Tipo::MinContent) {
    // Under a min-content constraint flexible tracks keep their bases.
    for (const Pista& t : v)
      if (t.flex()) fr = std::max(fr, t.t.max.valor > 1 ? t.base / t.t.max.valor : t.base);
    for (const Colocado& it : items) {
      if (!cruza_flex(v, it, columnas)) continue;
      const int ini = inicio(it, columnas), sp = tramo(it, columnas);
      float fijo = gap * float(sp - 1), factores = 0;
      for (int k = ini; k < ini + sp; ++k) {
        if (v[size_t(k)].flex()) factores += v[size_t(k)].t.max.valor;
        else fijo += v[size_t(k)].base;
      }
      fr = std::max(fr, (contribucion(it).height - fijo) / std::max(factores, 1.0f));
    }
  }
  for (Pista& t : v)
    if (t.flex()) t.base = std::max(t.base, fr * t.t.max.valor);
}

// The whole sizing of one axis, in the space `interior_eje` when definite,
// else in `disp_eje`.
template <class Contribucion>
void dimensionar(const Pasada& p, const std::vector<Colocado>& items, std::vector<Pista>& v, bool columnas,
                 float gap, std::optional<float> interior_eje, Disponible disp_eje,
                 Contribucion&& contribucion) {
  tamanos_intrinsecos(p, items, v, columnas, gap, contribucion);
  const std::optional<float> espacio = interior_eje ? interior_eje : disp_eje.definido_o_nada();
  maximizar_pistas(v, gap, espacio, disp_eje);
  expandir_flexibles(items, v, columnas, gap, espacio, disp_eje, contribucion);
}

}  // namespace tessuri_layout::motor::grid
