// Grid layout: placement of the items (explicit lines, spans, row-major
// auto-placement), sizing of the column then the row tracks, content
// distribution, then the alignment of each item in its area.
#include <utility>
#include <vector>

#include "motor/motor.hpp"

namespace tessuri_layout::motor {

namespace {

struct Colocado {
  NodeId id;
  int col = 0, fila = 0;  // first track, from 0
  int span_col = 1, span_fila = 1;
  Lados<float> margen;
  Lados<bool> margen_auto;
  float ancho = 0, alto = 0, x = 0, y = 0;
};

// A placement on one axis: the first track when fixed, and the span.
struct EnEje {
  std::optional<int> ini;
  int span = 1;
};

EnEje resolver_eje(GridPlacement p, int explicitas) {
  auto numero = [&](int16_t n) { return n > 0 ? n - 1 : explicitas + 1 + n; };  // line index from 0
  const GridLine a = p.start, b = p.end;
  bool la = a.tipo == GridLine::Tipo::Line && a.valor != 0;
  bool lb = b.tipo == GridLine::Tipo::Line && b.valor != 0;
  auto sp = [](GridLine g) { return g.tipo == GridLine::Tipo::Span ? std::max<int>(1, g.valor) : 1; };
  if (la && lb) {
    int x = numero(a.valor), y = numero(b.valor);
    if (y < x) std::swap(x, y);
    return {x, std::max(1, y - x)};
  }
  if (la) return {numero(a.valor), sp(b)};
  if (lb) {
    int s = sp(a);
    return {numero(b.valor) - s, s};
  }
  return {std::nullopt, std::max(sp(a), sp(b))};
}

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

class Ocupacion {
 public:
  explicit Ocupacion(int cols) : cols_(cols) {}
  bool libre(int f, int c, int sf, int sc) const {
    if (c + sc > cols_) return false;
    for (int i = f; i < f + sf; ++i) {
      if (i >= int(celdas_.size()) / std::max(cols_, 1)) break;
      for (int j = c; j < c + sc; ++j)
        if (celdas_[size_t(i * cols_ + j)]) return false;
    }
    return true;
  }
  void ocupar(int f, int c, int sf, int sc) {
    size_t filas = f + sf;
    if (celdas_.size() < filas * cols_) celdas_.resize(filas * cols_, false);
    for (int i = f; i < f + sf; ++i)
      for (int j = c; j < c + sc; ++j) celdas_[size_t(i * cols_ + j)] = true;
  }
  int cols() const { return cols_; }
  void ensanchar(int cols) {
    if (cols <= cols_) return;
    int filas = int(celdas_.size()) / std::max(cols_, 1);
    std::vector<bool> n(size_t(filas * cols), false);
    for (int i = 0; i < filas; ++i)
      for (int j = 0; j < cols_; ++j) n[size_t(i * cols + j)] = celdas_[size_t(i * cols_ + j)];
    celdas_ = std::move(n);
    cols_ = cols;
  }

 private:
  int cols_;
  std::vector<bool> celdas_;
};

struct Pista {
  Track t;
  float base = 0, limite = INF;
  bool flex() const { return t.max.tipo == MaxTrack::Tipo::Fr; }
  bool min_auto = false, max_auto = false;
};

// The track list of an axis: the explicit tracks at `desde`, implicit ones
// (the auto pattern) before and after.
std::vector<Pista> pistas(const std::vector<Track>& plantilla, const std::vector<Track>& autos,
                          int desde, int total, std::optional<float> interior) {
  std::vector<Pista> v(static_cast<size_t>(total));
  const int n = int(plantilla.size());
  const int na = int(autos.size());
  for (int i = 0; i < total; ++i) {
    int j = i - desde;
    Track t{};
    if (j >= 0 && j < n) t = plantilla[size_t(j)];
    else if (na > 0) t = j >= n ? autos[size_t((j - n) % na)] : autos[size_t(na - 1 - ((-j - 1) % na))];
    Pista& p = v[size_t(i)];
    p.t = t;
    switch (t.min.tipo) {
      case MinTrack::Tipo::Length: p.base = t.min.valor; break;
      case MinTrack::Tipo::Percent:
        if (interior) p.base = t.min.valor * *interior;
        else p.min_auto = true;
        break;
      case MinTrack::Tipo::Auto: p.min_auto = true; break;
    }
    switch (t.max.tipo) {
      case MaxTrack::Tipo::Length: p.limite = t.max.valor; break;
      case MaxTrack::Tipo::Percent:
        if (interior) p.limite = t.max.valor * *interior;
        else p.max_auto = true;
        break;
      case MaxTrack::Tipo::Auto: p.max_auto = true; break;
      case MaxTrack::Tipo::Fr: break;
    }
    if (p.limite < p.base) p.limite = p.base;
  }
  return v;
}

// Grows the base sizes of the tracks `idx` by `extra` in equal shares, each
// up to its growth limit; what is left past every limit goes to those with
// an automatic maximum, or to all of them when none has one.
void crecer_bases(std::vector<Pista>& v, const std::vector<int>& idx, float extra) {
  if (idx.empty() || extra <= 0) return;
  std::vector<int> abiertas;
  for (int i : idx)
    if (v[size_t(i)].limite > v[size_t(i)].base) abiertas.push_back(i);
  while (!abiertas.empty() && extra > 1e-5f) {
    float parte = extra / float(abiertas.size());
    std::vector<int> siguen;
    for (int i : abiertas) {
      Pista& p = v[size_t(i)];
      float d = std::min(parte, p.limite - p.base);
      p.base += d;
      extra -= d;
      if (p.limite > p.base) siguen.push_back(i);
    }
    abiertas = std::move(siguen);
  }
  if (extra > 1e-5f) {
    std::vector<int> resto;
    for (int i : idx)
      if (v[size_t(i)].max_auto) resto.push_back(i);
    if (resto.empty()) resto = idx;
    for (int i : resto) v[size_t(i)].base += extra / float(resto.size());
  }
  for (int i : idx)
    if (v[size_t(i)].limite < v[size_t(i)].base) v[size_t(i)].limite = v[size_t(i)].base;
}

// Grows the growth limits of the tracks `idx` by `extra` in equal shares:
// only those still without a limit when there are any, as the others
// already hold their own items' contributions.
void crecer_limites(std::vector<Pista>& v, const std::vector<int>& idx, float extra) {
  if (idx.empty() || extra <= 0) return;
  std::vector<int> libres;
  for (int i : idx)
    if (v[size_t(i)].limite == INF) libres.push_back(i);
  const std::vector<int>& a = libres.empty() ? idx : libres;
  for (int i : a) {
    Pista& p = v[size_t(i)];
    p.limite = (p.limite == INF ? p.base : p.limite) + extra / float(a.size());
  }
}

// Grows the tracks of `idx` by `extra` in equal shares.
void repartir_igual(std::vector<Pista>& v, const std::vector<int>& idx, float extra, bool base) {
  if (idx.empty() || extra <= 0) return;
  float parte = extra / float(idx.size());
  for (int i : idx) {
    Pista& p = v[size_t(i)];
    if (base) {
      p.base += parte;
      if (p.limite < p.base) p.limite = p.base;
    } else {
      p.limite = (p.limite == INF ? p.base : p.limite) + parte;
    }
  }
}

// Where line `k` lies from the content box's start, as the start or the end
// of an area: the gap beside a line belongs to neither.
float linea_en(const std::vector<float>& pos, const std::vector<Pista>& v, int k, bool inicio) {
  const size_t n = v.size();
  if (inicio) return size_t(k) < n ? pos[size_t(k)] : pos[n - 1] + v[n - 1].base;
  return k > 0 ? pos[size_t(k - 1)] + v[size_t(k - 1)].base : pos[0];
}

}  // namespace

Size<float> Motor::grid(NodeId id, const Entradas& e, Lados<float> pb) {
  const Estilo& s = nodo(id).estilo;
  const Size<float> pbs = suma(pb);
  Size<std::optional<float>> interior;
  if (e.conocido.width) interior.width = std::max(0.0f, *e.conocido.width - pbs.width);
  if (e.conocido.height) interior.height = std::max(0.0f, *e.conocido.height - pbs.height);
  Size<Disponible> disp{interior.width ? Disponible::definido(*interior.width)
                                       : menos(e.disponible.width, pbs.width),
                        interior.height ? Disponible::definido(*interior.height)
                                        : menos(e.disponible.height, pbs.height)};
  auto limites = [&](Dimension d, std::optional<float> ref, float pbv) -> std::optional<float> {
    if (e.contenido) return std::nullopt;
    auto v = d.resolver(ref);
    if (v) return std::max(0.0f, *v - pbv);
    return v;
  };
  Size<std::optional<float>> min_c{limites(s.min_size.width, e.referencia.width, pbs.width),
                                   limites(s.min_size.height, e.referencia.height, pbs.height)};
  Size<std::optional<float>> max_c{limites(s.max_size.width, e.referencia.width, pbs.width),
                                   limites(s.max_size.height, e.referencia.height, pbs.height)};
  const float gap_c = hueco(s.gap.width, interior.width);
  const float gap_f = hueco(s.gap.height, e.alto_indefinido ? std::nullopt : interior.height);

  // Placement.
  const int ncol_exp = int(s.grid_template_columns.size());
  const int nfil_exp = int(s.grid_template_rows.size());
  std::vector<Colocado> items;
  std::vector<EnEje> ejes_c, ejes_f;
  std::vector<NodeId> absolutos;
  for (NodeId h : nodo(id).hijos) {
    const Estilo& c = nodo(h).estilo;
    if (c.display == Display::None) {
      if (e.disponer) ocultar(h);
      continue;
    }
    if (c.position == Position::Absolute) {
      absolutos.push_back(h);
      continue;
    }
    Colocado it{};
    it.id = h;
    it.margen_auto = {c.margin.left.es_auto(), c.margin.right.es_auto(), c.margin.top.es_auto(),
                      c.margin.bottom.es_auto()};
    items.push_back(it);
    ejes_c.push_back(resolver_eje(c.grid_column, ncol_exp));
    ejes_f.push_back(resolver_eje(c.grid_row, nfil_exp));
  }
  // Lines before the explicit grid add implicit tracks at the start.
  int off_c = 0, off_f = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (ejes_c[i].ini) off_c = std::max(off_c, -*ejes_c[i].ini);
    if (ejes_f[i].ini) off_f = std::max(off_f, -*ejes_f[i].ini);
  }
  int ncol = off_c + ncol_exp;
  for (size_t i = 0; i < items.size(); ++i) {
    if (ejes_c[i].ini) ncol = std::max(ncol, off_c + *ejes_c[i].ini + ejes_c[i].span);
    else ncol = std::max(ncol, ejes_c[i].span);
  }
  Ocupacion oc(ncol);
  std::vector<bool> puesto(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i)
    if (ejes_c[i].ini && ejes_f[i].ini) {
      items[i].col = off_c + *ejes_c[i].ini;
      items[i].fila = off_f + *ejes_f[i].ini;
      puesto[i] = true;
    }
  for (size_t i = 0; i < items.size(); ++i)
    if (puesto[i]) {
      items[i].span_col = ejes_c[i].span;
      items[i].span_fila = ejes_f[i].span;
      oc.ocupar(items[i].fila, items[i].col, items[i].span_fila, items[i].span_col);
    }
  // Items locked to a row take the first free columns past the earlier ones
  // of that step in the same row.
  std::vector<int> cursor_fila;
  for (size_t i = 0; i < items.size(); ++i) {
    if (puesto[i] || !ejes_f[i].ini) continue;
    Colocado& it = items[i];
    it.fila = off_f + *ejes_f[i].ini;
    it.span_fila = ejes_f[i].span;
    it.span_col = ejes_c[i].span;
    if (cursor_fila.size() <= size_t(it.fila)) cursor_fila.resize(size_t(it.fila) + 1, 0);
    int c = cursor_fila[size_t(it.fila)];
    while (!oc.libre(it.fila, c, it.span_fila, it.span_col)) {
      ++c;
      if (c + it.span_col > oc.cols()) oc.ensanchar(c + it.span_col);
    }
    it.col = c;
    cursor_fila[size_t(it.fila)] = c + it.span_col;
    oc.ocupar(it.fila, it.col, it.span_fila, it.span_col);
    puesto[i] = true;
  }
  ncol = oc.cols();
  int cf = 0, cc = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (puesto[i]) continue;
    Colocado& it = items[i];
    it.span_fila = ejes_f[i].span;
    it.span_col = ejes_c[i].span;
    if (ejes_c[i].ini) {
      int col = off_c + *ejes_c[i].ini;
      if (col < cc) ++cf;
      cc = col;
      while (!oc.libre(cf, cc, it.span_fila, it.span_col)) ++cf;
    } else {
      for (;;) {
        if (cc + it.span_col > ncol) {
          ++cf;
          cc = 0;
        }
        if (oc.libre(cf, cc, it.span_fila, it.span_col)) break;
        ++cc;
      }
    }
    it.col = cc;
    it.fila = cf;
    oc.ocupar(cf, cc, it.span_fila, it.span_col);
    cc += it.span_col;
  }
  int nfil = off_f + nfil_exp;
  for (const Colocado& it : items) nfil = std::max(nfil, it.fila + it.span_fila);

  // An item's percentages resolve against its grid area, once it is known.
  auto medir = [&](const Colocado& it, Size<std::optional<float>> conocido, Size<Disponible> d,
                   Size<std::optional<float>> area) {
    Entradas q;
    q.conocido = conocido;
    q.referencia = area;
    q.disponible = d;
    return calcular(it.id, q);
  };

  // Sizes the tracks of one axis from the items' contributions.
  auto dimensionar = [&](std::vector<Pista>& v, bool columnas, float gap,
                         std::optional<float> interior_eje, Disponible disp_eje,
                         auto&& contribucion) {
    auto ini = [&](const Colocado& it) { return columnas ? it.col : it.fila; };
    auto span_de = [&](const Colocado& it) { return columnas ? it.span_col : it.span_fila; };
    auto cruza_flex = [&](const Colocado& it) {
      for (int k = ini(it); k < ini(it) + span_de(it); ++k)
        if (v[size_t(k)].flex()) return true;
      return false;
    };
    int max_span = 1;
    for (const Colocado& it : items) max_span = std::max(max_span, span_de(it));
    for (int sp = 1; sp <= max_span; ++sp) {
      for (const Colocado& it : items) {
        if (span_de(it) != sp) continue;
        const bool flex = cruza_flex(it);
        Size<float> c = contribucion(it);  // width: min-content, height: max-content
        float huecos = gap * float(sp - 1);
        if (sp == 1) {
          Pista& p = v[size_t(ini(it))];
          if (p.min_auto) p.base = std::max(p.base, c.width);
          if (p.limite < p.base) p.limite = p.base;
          if (p.max_auto && !flex) p.limite = std::max(p.limite == INF ? 0 : p.limite, c.height);
          if (p.limite < p.base) p.limite = p.base;
          continue;
        }
        std::vector<int> min_i, max_i;
        float suma_base = huecos;
        for (int k = ini(it); k < ini(it) + sp; ++k) {
          const Pista& p = v[size_t(k)];
          suma_base += p.base;
          if (p.min_auto && (!flex || p.flex())) min_i.push_back(k);
          if (p.max_auto && !flex) max_i.push_back(k);
        }
        // Across several tracks, one of them flexible, an item's automatic
        // minimum is zero: it asks nothing of the base sizes.
        const Estilo& ce = nodo(it.id).estilo;
        const bool min_auto = (columnas ? ce.min_size.width : ce.min_size.height).es_auto();
        if (!(flex && min_auto)) crecer_bases(v, min_i, c.width - suma_base);
        if (flex) continue;
        // The growth limits count the base sizes just grown.
        float suma_lim = huecos;
        for (int k = ini(it); k < ini(it) + sp; ++k) {
          const Pista& p = v[size_t(k)];
          suma_lim += p.limite == INF ? p.base : p.limite;
        }
        crecer_limites(v, max_i, c.height - suma_lim);
      }
    }
    for (Pista& p : v)
      if (p.limite == INF) p.limite = p.base;

    float usado = gap * float(std::max<size_t>(v.size(), 1) - 1);
    for (const Pista& p : v) usado += p.base;
    std::optional<float> espacio = interior_eje ? interior_eje : disp_eje.definido_o_nada();
    float libre = espacio ? *espacio - usado : (disp_eje.tipo == Disponible::Tipo::MaxContent ? INF : 0);
    // Maximise the tracks up to their limits, in equal shares.
    if (libre > 0) {
      std::vector<int> abiertas;
      for (size_t k = 0; k < v.size(); ++k)
        if (!v[k].flex() && v[k].limite > v[k].base) abiertas.push_back(int(k));
      while (!abiertas.empty() && libre > 1e-5f) {
        float parte = libre / float(abiertas.size());
        std::vector<int> siguen;
        for (int k : abiertas) {
          Pista& p = v[size_t(k)];
          float d = std::min(parte, p.limite - p.base);
          p.base += d;
          libre -= d;
          if (p.limite > p.base) siguen.push_back(k);
        }
        abiertas = std::move(siguen);
      }
    }
    // Flexible tracks.
    bool hay_flex = false;
    for (const Pista& p : v) hay_flex |= p.flex();
    if (hay_flex) {
      float fr = 0;
      if (espacio) {
        std::vector<bool> inflexible(v.size(), false);
        for (;;) {
          float resto = *espacio - gap * float(v.size() - 1), factores = 0;
          for (size_t k = 0; k < v.size(); ++k) {
            if (v[k].flex() && !inflexible[k]) factores += v[k].t.max.valor;
            else resto -= v[k].base;
          }
          fr = factores > 0 ? std::max(0.0f, resto) / std::max(factores, 1.0f) : 0;
          bool cambio = false;
          for (size_t k = 0; k < v.size(); ++k)
            if (v[k].flex() && !inflexible[k] && v[k].base > fr * v[k].t.max.valor) {
              inflexible[k] = true;
              cambio = true;
            }
          if (!cambio) break;
        }
      } else if (disp_eje.tipo != Disponible::Tipo::MinContent) {
        // Under a min-content constraint flexible tracks keep their bases.
        for (const Pista& p : v)
          if (p.flex()) fr = std::max(fr, p.t.max.valor > 1 ? p.base / p.t.max.valor : p.base);
        for (const Colocado& it : items) {
          if (!cruza_flex(it)) continue;
          float fijo = gap * float(span_de(it) - 1), factores = 0;
          for (int k = ini(it); k < ini(it) + span_de(it); ++k) {
            if (v[size_t(k)].flex()) factores += v[size_t(k)].t.max.valor;
            else fijo += v[size_t(k)].base;
          }
          fr = std::max(fr, (contribucion(it).height - fijo) / std::max(factores, 1.0f));
        }
      }
      for (Pista& p : v)
        if (p.flex()) p.base = std::max(p.base, fr * p.t.max.valor);
    }
  };

  // Percentage margins refer to the width of the item's area: none while
  // the columns are being sized.
  auto margenes = [&](Colocado& it, std::optional<float> ancho) {
    const Lados<Dimension>& m = nodo(it.id).estilo.margin;
    it.margen = {m.left.resolver_o_cero(ancho), m.right.resolver_o_cero(ancho),
                 m.top.resolver_o_cero(ancho), m.bottom.resolver_o_cero(ancho)};
  };
  for (Colocado& it : items) margenes(it, std::nullopt);

  // Columns first, from the items' widths.
  std::vector<Pista> cols = pistas(s.grid_template_columns, s.grid_auto_columns, off_c, ncol, interior.width);
  auto contrib_ancho = [&](const Colocado& it) {
    float m = it.margen.left + it.margen.right;
    Size<float> mn = medir(it, {}, {Disponible::min_content(), Disponible::max_content()}, {});
    Size<float> mx = medir(it, {}, {Disponible::max_content(), Disponible::max_content()}, {});
    // The smallest width the item takes: its min-width when it has one and
    // no definite width, else its min-content size.
    const Estilo& c = nodo(it.id).estilo;
    float minimo = mn.width;
    if (c.size.width.tipo != Dimension::Tipo::Length && !c.min_size.width.es_auto()) {
      Lados<float> pbh = relleno_borde(c, std::nullopt);
      minimo = std::max(c.min_size.width.resolver_o_cero(std::nullopt), pbh.left + pbh.right);
    }
    return Size<float>{minimo + m, mx.width + m};
  };
  auto total = [](const std::vector<Pista>& v, float gap) {
    float t = gap * float(std::max<size_t>(v.size(), 1) - 1);
    for (const Pista& p : v) t += p.base;
    return v.empty() ? 0.0f : t;
  };
  // Without a definite width in a definite space the grid takes its
  // fit-content width, from its min-content and max-content widths, and its
  // columns are sized in that width.
  std::optional<float> ancho_cols = interior.width;
  if (!ancho_cols && disp.width.es_definido()) {
    auto ancho_con = [&](Disponible d) {
      std::vector<Pista> v = cols;
      dimensionar(v, true, gap_c, std::nullopt, d, contrib_ancho);
      return total(v, gap_c);
    };
    float maximo = ancho_con(Disponible::max_content());
    float minimo = ancho_con(Disponible::min_content());
    ancho_cols = clamp_css(std::min(maximo, std::max(minimo, disp.width.valor)), min_c.width,
                           max_c.width);
  }
  dimensionar(cols, true, gap_c, ancho_cols, disp.width, contrib_ancho);
  const AlignItems justify_items = s.justify_items.value_or(AlignItems::Stretch);
  const AlignItems align_items = s.align_items.value_or(AlignItems::Stretch);
  auto ancho_area = [&](const Colocado& it) {
    float w = gap_c * float(it.span_col - 1);
    for (int k = it.col; k < it.col + it.span_col; ++k) w += cols[size_t(k)].base;
    return w;
  };
  // The width an item takes in its area.
  auto ancho_item = [&](const Colocado& it) {
    const Estilo& c = nodo(it.id).estilo;
    const float aw = ancho_area(it);
    float area = std::max(0.0f, aw - it.margen.left - it.margen.right);
    AlignItems j = c.justify_self.value_or(justify_items);
    if (j == AlignItems::Stretch && c.size.width.es_auto() && !it.margen_auto.left &&
        !it.margen_auto.right) {
      Lados<float> pbh = relleno_borde(c, aw);
      return std::max(clamp_css(area, c.min_size.width.resolver(aw), c.max_size.width.resolver(aw)),
                      pbh.left + pbh.right);
    }
    return medir(it, {}, {Disponible::definido(area), Disponible::max_content()}, {aw, std::nullopt})
        .width;
  };
  for (Colocado& it : items) {
    margenes(it, ancho_area(it));
    it.ancho = ancho_item(it);
  }

  std::vector<Pista> fils = pistas(s.grid_template_rows, s.grid_auto_rows, off_f, nfil, interior.height);
  auto contrib_alto = [&](const Colocado& it) {
    float m = it.margen.top + it.margen.bottom;
    Size<float> r = medir(it, {it.ancho, std::nullopt},
                          {Disponible::definido(it.ancho), Disponible::max_content()},
                          {ancho_area(it), std::nullopt});
    return Size<float>{r.height + m, r.height + m};
  };
  // Rows of a grid without a definite height size to their content: the
  // space around it does not stretch them.
  dimensionar(fils, false, gap_f, interior.height,
              interior.height ? disp.height : Disponible::max_content(), contrib_alto);

  // The container's size, then the distribution of the free space.
  float ancho_int = ancho_cols ? *ancho_cols : clamp_css(total(cols, gap_c), min_c.width, max_c.width);
  float alto_int = interior.height ? *interior.height : clamp_css(total(fils, gap_f), min_c.height, max_c.height);

  auto distribuir = [&](std::vector<Pista>& v, float gap, float tam, std::optional<AlignContent> a) {
    std::vector<float> pos(v.size() + 1, 0);
    float libre = tam - total(v, gap);
    AlignContent al = a.value_or(AlignContent::Stretch);
    if (al == AlignContent::Stretch && libre > 0) {
      std::vector<int> autos;
      for (size_t k = 0; k < v.size(); ++k)
        if (v[k].t.max.tipo == MaxTrack::Tipo::Auto) autos.push_back(int(k));
      repartir_igual(v, autos, libre, true);
      if (!autos.empty()) libre = 0;
    }
    Reparto r = repartir(al, libre, v.size(), false);
    float p = r.inicio;
    for (size_t k = 0; k < v.size(); ++k) {
      pos[k] = p;
      p += v[k].base + gap + r.entre;
    }
    pos[v.size()] = p;
    return pos;
  };
  std::vector<float> xs = distribuir(cols, gap_c, ancho_int, s.justify_content);
  std::vector<float> ys = distribuir(fils, gap_f, alto_int, s.align_content);

  Size<float> r{e.conocido.width.value_or(ancho_int + pbs.width),
                e.conocido.height.value_or(alto_int + pbs.height)};
  if (!e.disponer) return r;

  for (Colocado& it : items) {
    const Estilo& c = nodo(it.id).estilo;
    margenes(it, ancho_area(it));  // stretched tracks may have widened the area
    it.ancho = ancho_item(it);
    float aw = ancho_area(it);
    float ah = gap_f * float(it.span_fila - 1);
    for (int k = it.fila; k < it.fila + it.span_fila; ++k) ah += fils[size_t(k)].base;
    AlignItems a = c.align_self.value_or(align_items);
    float alto;
    // A stretched height is definite for the item's content; a content
    // height is not.
    const bool estirado = a == AlignItems::Stretch && c.size.height.es_auto() &&
                          !it.margen_auto.top && !it.margen_auto.bottom;
    if (estirado) {
      Lados<float> pbh = relleno_borde(c, aw);
      alto = std::max(clamp_css(ah - it.margen.top - it.margen.bottom, c.min_size.height.resolver(ah),
                                c.max_size.height.resolver(ah)),
                      pbh.top + pbh.bottom);
    } else {
      alto = medir(it, {it.ancho, std::nullopt},
                   {Disponible::definido(it.ancho), Disponible::definido(ah)}, {aw, ah}).height;
    }
    auto colocar_eje = [](float area, float tam, float mi, float mf, bool ai, bool af, AlignItems al) {
      float libre = area - tam - mi - mf;
      if ((ai || af) && libre > 0) return mi + (ai ? (af ? libre / 2 : libre) : 0);
      return mi + desplazamiento(al, libre, false);
    };
    AlignItems j = c.justify_self.value_or(justify_items);
    float x = xs[size_t(it.col)] + colocar_eje(aw, it.ancho, it.margen.left, it.margen.right,
                                                it.margen_auto.left, it.margen_auto.right, j);
    float y = ys[size_t(it.fila)] + colocar_eje(ah, alto, it.margen.top, it.margen.bottom,
                                                 it.margen_auto.top, it.margen_auto.bottom, a);
    Entradas q;
    q.conocido = {it.ancho, alto};
    q.referencia = {aw, ah};
    q.alto_indefinido = !estirado;
    q.disponible = {Disponible::definido(it.ancho), Disponible::definido(alto)};
    q.disponer = true;
    calcular(it.id, q);
    colocar(it.id, pb.left + x, pb.top + y);
  }
  if (!absolutos.empty()) {
    Lados<float> borde{s.border.left.resolver_o_cero(e.referencia.width),
                       s.border.right.resolver_o_cero(e.referencia.width),
                       s.border.top.resolver_o_cero(e.referencia.width),
                       s.border.bottom.resolver_o_cero(e.referencia.width)};
    // The grid area of an absolute child's lines is its containing block.
    auto area = [&](GridPlacement g, int explicitas, int antes, const std::vector<Pista>& v,
                    const std::vector<float>& pos, float pb_ini, float borde_ini, float borde_fin) {
      Extremos x = lineas_absoluto(g, explicitas, antes, int(v.size()));
      float a = x.ini ? pb_ini + linea_en(pos, v, *x.ini, true) : borde_ini;
      float z = x.fin ? pb_ini + linea_en(pos, v, *x.fin, false) : borde_fin;
      return std::pair{a, std::max(0.0f, z - a)};
    };
    for (NodeId h : absolutos) {
      const Estilo& c = nodo(h).estilo;
      auto [x, ancho] = area(c.grid_column, ncol_exp, off_c, cols, xs, pb.left, borde.left,
                             r.width - borde.right);
      auto [y, alto] = area(c.grid_row, nfil_exp, off_f, fils, ys, pb.top, borde.top,
                            r.height - borde.bottom);
      // Without insets an absolute child of a grid sits at the start of the
      // padding box, not of the content box.
      absoluto(h, r, borde, borde, {0, 0}, Bloque{{x, y}, {ancho, alto}});
    }
  }
  return r;
}

}  // namespace tessuri_layout::motor
