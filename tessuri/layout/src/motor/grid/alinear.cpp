// Content distribution of the tracks, and the areas of absolutely placed
// children.
#include <utility>

#include "motor/grid/dimensionar.hpp"

namespace tessuri_layout::motor::grid {

std::vector<float> distribuir(std::vector<Pista>& v, float gap, float tam, std::optional<AlignContent> a) {
  std::vector<float> pos(v.size() + 1, 0);
  float libre = tam - total(v, gap);
  AlignContent al = a.value_or(AlignContent::Stretch);
  // Stretch grows the auto tracks.
  if (al == AlignContent::Stretch && libre > 0) {
    std::vector<int> autos;
    for (size_t k = 0; k < v.size(); ++k)
      if (v[k].t.max.tipo == MaxTrack::Tipo::Auto) autos.push_back(int(k));
    repartir_igual(v, autos, libre, true);
    if (!autos.empty()) libre = 0;
  }
  Reparto r = repartir(al, libre, v.size(), false);
  float x = r.inicio;
  for (size_t k = 0; k < v.size(); ++k) {
    pos[k] = x;
    x += v[k].base + gap + r.entre;
  }
  pos[v.size()] = x;
  return pos;
}

namespace {

// The lines of an absolute child on one axis, as indices into the lines of
// a grid of `pistas` tracks (`antes` of them before the explicit grid).
// None is the padding edge: an auto line, a line the grid does not have, and
// a span with no line to count from, since absolute children add no tracks.
struct Extremos {
  std::optional<int> ini, fin;
};
Extremos lineas_absoluto(GridPlacement p, int explicitas, int antes, int pistas) {
  auto numero = [&](GridLine g) -> std::optional<int> {
    if (g.tipo != GridLine::Tipo::Line || g.valor == 0) return std::nullopt;
    int k = antes + (g.valor > 0 ? g.valor - 1 : explicitas + 1 + g.valor);
    if (pistas == 0 || k < 0 || k > pistas) return std::nullopt;
    return k;
  };
  auto tramo = [](GridLine g) { return g.tipo == GridLine::Tipo::Span ? std::max<int>(1, g.valor) : 0; };
  Extremos x{numero(p.start), numero(p.end)};
  if (x.ini && x.fin) {
    if (*x.fin < *x.ini) std::swap(x.ini, x.fin);
    if (*x.fin == *x.ini) x.fin.reset();
  } else if (x.ini && tramo(p.end) > 0) {
    if (int k = *x.ini + tramo(p.end); k <= pistas) x.fin = k;
  } else if (x.fin && tramo(p.start) > 0) {
    if (int k = *x.fin - tramo(p.start); k >= 0) x.ini = k;
  }
  return x;
}

// Where line `k` lies from the content box's start, as the start or the end
// of an area: the gap beside a line belongs to neither.
float linea_en(const std::vector<float>& pos, const std::vector<Pista>& v, int k, bool inicio) {
  const size_t n = v.size();
  if (inicio) return size_t(k) < n ? pos[size_t(k)] : pos[n - 1] + v[n - 1].base;
  return k > 0 ? pos[size_t(k - 1)] + v[size_t(k - 1)].base : pos[0];
}

// The start and length on one axis of the grid area of an absolute child's
// lines, from the container's border-box origin.
std::pair<float, float> area_absoluta(GridPlacement g, int explicitas, int antes, const std::vector<Pista>& v,
                                      const std::vector<float>& pos, float marco_ini, float borde_ini,
                                      float borde_fin) {
  Extremos x = lineas_absoluto(g, explicitas, antes, int(v.size()));
  float a = x.ini ? marco_ini + linea_en(pos, v, *x.ini, true) : borde_ini;
  float z = x.fin ? marco_ini + linea_en(pos, v, *x.fin, false) : borde_fin;
  return std::pair{a, std::max(0.0f, z - a)};
}

}  // namespace

// The grid area of an absolute child's lines is its containing block.
void disponer_absolutos(const Pasada& p, const Colocacion& colocacion, const std::vector<Pista>& cols,
                        const std::vector<Pista>& filas, const std::vector<float>& pos_cols,
                        const std::vector<float>& pos_filas, Size<float> caja) {
  if (colocacion.absolutos.empty()) return;
  const Estilo& s = p.estilo;
  const auto& ref_w = p.entradas.referencia.width;
  Lados<float> borde{s.border.left.resolver_o_cero(ref_w), s.border.right.resolver_o_cero(ref_w),
                     s.border.top.resolver_o_cero(ref_w), s.border.bottom.resolver_o_cero(ref_w)};
  for (NodeId h : colocacion.absolutos) {
    const Estilo& c = p.motor.nodo(h).estilo;
    auto [x, ancho] = area_absoluta(c.grid_column, p.cols_explicitas, colocacion.previas_col, cols, pos_cols,
                                    p.marco.left, borde.left, caja.width - borde.right);
    auto [y, alto] = area_absoluta(c.grid_row, p.filas_explicitas, colocacion.previas_fila, filas, pos_filas,
                                   p.marco.top, borde.top, caja.height - borde.bottom);
    // Without insets an absolute child of a grid sits at the start of the
    // padding box, not of the content box.
    p.motor.absoluto(h, caja, borde, borde, {0, 0}, Bloque{{x, y}, {ancho, alto}});
  }
}

}  // namespace tessuri_layout::motor::grid
