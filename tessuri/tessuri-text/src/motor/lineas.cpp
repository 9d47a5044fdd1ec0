// The line steps of a text's layout: greedy lines, their metrics, the
// alignment of each line, the visual order of its runs and the glyph runs
// and clusters it emits.
#include "motor/lineas.hpp"

#include <algorithm>
#include <cmath>

namespace tessuri_text::motor {

using fuentes::Cara;

namespace {

// The glyphs of item `it` whose clusters lie in the bytes [a, b): found by
// bisection when the item's clusters are in order, so that a paragraph of
// one item costs no more per line than the line holds. Callers still test
// each glyph's grapheme; an out-of-order item gives all its glyphs.
std::pair<uint32_t, uint32_t> glifos_del_tramo(const std::vector<GlifoForma>& glifos, const Item& it, uint32_t a,
                                               uint32_t b) {
  if (!it.monotono) return {it.glifo0, it.glifo1};
  auto i0 = glifos.begin() + it.glifo0, i1 = glifos.begin() + it.glifo1;
  bool rtl = it.glifo1 > it.glifo0 + 1 && glifos[it.glifo0].cluster > glifos[it.glifo1 - 1].cluster;
  auto antes = [&](uint32_t limite) {
    return std::partition_point(i0, i1, [&](const GlifoForma& g) {
      return rtl ? g.cluster >= limite : g.cluster < limite;
    });
  };
  // Left to right the run starts at its first byte; right to left at its last.
  auto desde = rtl ? antes(b) : antes(a), hasta = rtl ? antes(a) : antes(b);
  return {uint32_t(desde - glifos.begin()), uint32_t(hasta - glifos.begin())};
}

// The extent, widths and vertical metrics of the line of graphemes `tr`,
// whose top is at `y`.
Line medir_linea(const Composicion& comp, const Tramo& tr, float y) {
  const auto& gs = comp.e.gs;
  const auto& segs = comp.segs;
  Line l;
  l.rtl = comp.rtl;
  l.text_start = tr.g0 < gs.size() ? gs[tr.g0].start : comp.t.size();
  l.text_end = tr.g1 > tr.g0 ? gs[tr.g1 - 1].end : l.text_start;
  float total = 0, visible = 0;
  float asc = 0, desc = 0, alto = 0;
  auto metricas = [&](Cara* c, const TextStyle& st) {
    alto = std::max(alto, st.line_height * st.font_size);
    if (!c) return;
    float k = st.font_size / c->m.upem;
    asc = std::max(asc, c->m.ascent * k);
    desc = std::max(desc, c->m.descent * k);
  };
  for (uint32_t i = tr.g0; i < tr.g1; ++i) {
    total += gs[i].adv;
    if (!gs[i].espacio) visible = total;
    metricas(gs[i].cara, segs[gs[i].seg].estilo);
  }
  if (tr.g0 == tr.g1) {
    // An empty line takes the metrics of the style where it stands.
    size_t s = 0;
    while (s + 1 < segs.size() && segs[s].end <= l.text_start && segs[s].end < comp.t.size()) ++s;
    Cara* c = tr.g0 > 0 ? gs[tr.g0 - 1].cara : comp.cara_texto_vacio;
    if (!c)
      for (const auto& cara : comp.col.caras)
        if (cara->cargar()) {
          c = cara.get();
          break;
        }
    metricas(c, segs[s].estilo);
  }
  l.width = visible;
  l.full_width = total;
  l.ascent = std::round(asc);
  l.descent = std::round(desc);
  l.height = std::round(alto);
  l.top = y;
  l.baseline = y + std::round((l.height - (l.ascent + l.descent)) / 2 + l.ascent);
  return l;
}

}  // namespace

std::vector<Tramo> romper_lineas(const std::vector<Grafema>& gs, const std::vector<StyleBuilder::Segmento>& segs,
                                 std::optional<float> max) {
  std::vector<Tramo> lineas;
  const float tol = 1e-3f;
  uint32_t n = uint32_t(gs.size());
  uint32_t inicio = 0;
  float lleno = 0;
  uint32_t a = 0;
  while (a < n) {
    uint32_t b = a + 1;
    while (b < n && !gs[b].romper && !gs[b - 1].salto) ++b;
    float total = 0, visible = 0;
    for (uint32_t i = a; i < b; ++i) {
      total += gs[i].adv;
      if (!gs[i].espacio) visible = total;
    }
    if (max && a > inicio && lleno + visible > *max + tol) {
      lineas.push_back({inicio, a});
      inicio = a;
      lleno = 0;
    }
    if (max && a == inicio && visible > *max + tol && segs[gs[a].seg].estilo.wrap_anywhere) {
      for (uint32_t i = a; i < b; ++i) {
        if (i > inicio && !gs[i].espacio && lleno + gs[i].adv > *max + tol) {
          lineas.push_back({inicio, i});
          inicio = i;
          lleno = 0;
        }
        lleno += gs[i].adv;
      }
    } else {
      lleno += total;
    }
    if (gs[b - 1].salto) {
      lineas.push_back({inicio, b});
      inicio = b;
      lleno = 0;
    }
    a = b;
  }
  // The last line; after a final hard break (or for no text) an empty one.
  if (inicio < n || lineas.empty() || gs[n - 1].salto) lineas.push_back({inicio, n});
  return lineas;
}

Extension medir_lineas(const Composicion& comp, const std::vector<Tramo>& tramos, std::vector<Line>& lines) {
  Extension x;
  lines.reserve(tramos.size());
  for (const Tramo& tr : tramos) {
    Line l = medir_linea(comp, tr, x.alto);
    x.alto += l.height;
    x.ancho = std::max(x.ancho, l.width);
    x.ancho_lleno = std::max(x.ancho_lleno, l.full_width);
    lines.push_back(l);
  }
  return x;
}

void alinear_linea(std::vector<Grafema>& gs, Line& l, const Tramo& tr, float ancho, Alineacion al,
                   bool ultima) {
  for (uint32_t i = tr.g0; i < tr.g1; ++i) gs[i].extra = 0;
  const bool rtl = l.rtl;
  float libre = ancho - l.width;
  float x0 = 0;
  if (al == Alineacion::Justificado && (ultima || libre <= 0)) al = Alineacion::Inicio;
  if (libre < 0) al = Alineacion::Inicio;  // an overflowing line sits at its start edge
  switch (al) {
    case Alineacion::Inicio: x0 = rtl ? libre : 0; break;
    case Alineacion::Centro: x0 = libre / 2; break;
    case Alineacion::Fin: x0 = rtl ? 0 : libre; break;
    case Alineacion::Justificado: {
      uint32_t fin = tr.g1;
      while (fin > tr.g0 && gs[fin - 1].espacio) --fin;
      uint32_t huecos = 0;
      for (uint32_t i = tr.g0; i < fin; ++i) huecos += gs[i].hueco;
      if (huecos == 0) {
        x0 = rtl ? libre : 0;
        break;
      }
      for (uint32_t i = tr.g0; i < fin; ++i)
        if (gs[i].hueco) gs[i].extra = libre / float(huecos);
      break;
    }
  }
  // Trailing white space of a right-to-left line lies at its left.
  if (rtl) x0 -= l.full_width - l.width;
  l.offset = x0;
}

void orden_visual(const std::vector<Grafema>& gs, const Tramo& tr, std::vector<Tramo>& tramos) {
  tramos.clear();
  for (uint32_t i = tr.g0; i < tr.g1; ++i) {
    if (!tramos.empty() && gs[tramos.back().g0].item == gs[i].item) {
      tramos.back().g1 = i + 1;
    } else {
      tramos.push_back({i, i + 1});
    }
  }
  uint8_t maximo = 0, minimo_impar = 255;
  for (const Tramo& r : tramos) {
    uint8_t n = gs[r.g0].nivel;
    maximo = std::max(maximo, n);
    if (n & 1) minimo_impar = std::min(minimo_impar, n);
  }
  for (int nivel = maximo; nivel >= int(minimo_impar) && nivel > 0; --nivel) {
    for (size_t i = 0; i < tramos.size();) {
      if (gs[tramos[i].g0].nivel < nivel) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < tramos.size() && gs[tramos[j].g0].nivel >= nivel) ++j;
      std::reverse(tramos.begin() + long(i), tramos.begin() + long(j));
      i = j;
    }
  }
}

void emitir_runs(const Composicion& comp, Line& l, const std::vector<Tramo>& visuales, ArmadoLayout& arm) {
  const Escritorio& e = comp.e;
  const auto& gs = e.gs;
  auto& runs = arm.runs();
  auto& glyphs = arm.glyphs();
  auto& clusters = arm.clusters();
  l.run_start = uint32_t(runs.size());
  l.cluster_start = uint32_t(clusters.size());
  float x = l.offset;
  for (const Tramo& r : visuales) {
    const Grafema& g0 = gs[r.g0];
    const Item& it = e.items[g0.item];
    const TextStyle& st = comp.segs[g0.seg].estilo;
    GlyphRun run;
    Cara* c = g0.cara;
    if (c) {
      run.font = c->datos;
      run.font_index = c->indice;
      float k = st.font_size / c->m.upem;
      run.underline_metrics = {c->m.underline.offset * k, c->m.underline.size * k};
      run.strikethrough_metrics = {c->m.strikethrough.offset * k, c->m.strikethrough.size * k};
    }
    run.font_size = st.font_size;
    run.offset = x;
    run.text_start = g0.start;
    run.text_end = gs[r.g1 - 1].end;
    run.rtl = g0.nivel & 1;
    run.underline = st.underline;
    run.strikethrough = st.strikethrough;
    run.brush = st.brush;
    run.glyph_start = uint32_t(glyphs.size());
    auto [k0, k1] = glifos_del_tramo(e.glifos, it, g0.start, gs[r.g1 - 1].end);
    for (uint32_t k = k0; k < k1; ++k) {
      const GlifoForma& gf = e.glifos[k];
      if (gf.grafema == UINT32_MAX || gf.grafema < r.g0 || gf.grafema >= r.g1) continue;
      float extra = 0;
      // Justification goes after the cluster's last glyph.
      if (gs[gf.grafema].extra != 0 && (k + 1 == it.glifo1 || e.glifos[k + 1].cluster != gf.cluster))
        extra = gs[gf.grafema].extra;
      glyphs.push_back({gf.id, gf.adv + extra, gf.xo, gf.yo});
      run.advance += gf.adv + extra;
    }
    run.glyph_count = uint32_t(glyphs.size()) - run.glyph_start;
    float cx = x;
    auto poner = [&](uint32_t i) {
      float a = gs[i].adv + gs[i].extra;
      clusters.push_back({gs[i].start, gs[i].end, cx, a, run.rtl, gs[i].salto});
      cx += a;
    };
    if (run.rtl) {
      for (uint32_t i = r.g1; i-- > r.g0;) poner(i);
    } else {
      for (uint32_t i = r.g0; i < r.g1; ++i) poner(i);
    }
    x += run.advance;
    runs.push_back(std::move(run));
  }
  l.run_count = uint32_t(runs.size()) - l.run_start;
  l.cluster_count = uint32_t(clusters.size()) - l.cluster_start;
}

}  // namespace tessuri_text::motor
