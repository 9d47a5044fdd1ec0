// The layout pipeline: code points, graphemes, bidi levels and scripts;
// a face per grapheme; items shaped with HarfBuzz; greedy lines at ICU
// line breaks; metrics, alignment and the flat layout.
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>

#include "motor/armado.hpp"
#include "motor/escritorio.hpp"
#include "tessuri_text/motor.hpp"
#include "texto/espacio.hpp"
#include "texto/utf8.hpp"

namespace tessuri_text {

using fuentes::Cara;
using fuentes::Coleccion;
using motor::Escritorio;
using motor::GlifoForma;
using motor::Grafema;
using motor::Item;

Alineacion alineacion_de(uint8_t codigo) {
  return codigo <= 3 ? Alineacion(codigo) : Alineacion::Inicio;
}

namespace motor {

Escritorio::Escritorio() {
  UErrorCode e = U_ZERO_ERROR;
  lineas = ubrk_open(UBRK_LINE, "", nullptr, 0, &e);
  e = U_ZERO_ERROR;
  grafemas = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &e);
  bidi = ubidi_open();
  buf = hb_buffer_create();
}

Escritorio::~Escritorio() {
  if (lineas) ubrk_close(lineas);
  if (grafemas) ubrk_close(grafemas);
  if (bidi) ubidi_close(bidi);
  hb_buffer_destroy(buf);
}

}  // namespace motor

LayoutContext::LayoutContext() : e_(std::make_unique<Escritorio>()) {}
LayoutContext::~LayoutContext() = default;
LayoutContext::LayoutContext(LayoutContext&&) noexcept = default;
LayoutContext& LayoutContext::operator=(LayoutContext&&) noexcept = default;

namespace {

bool es_salto(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Characters a face need not have: controls, joiners, selectors.
bool ignorable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
  if (c < 0x80) return false;
  return u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

UScriptCode script_de(char32_t c) {
  if (c < 0x80) {
    bool letra = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return letra ? USCRIPT_LATIN : USCRIPT_COMMON;
  }
  UErrorCode e = U_ZERO_ERROR;
  return uscript_getScript(UChar32(c), &e);
}

bool puede_rtl(char32_t c) {
  if (c < 0x590) return false;
  switch (u_charDirection(UChar32(c))) {
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_RIGHT_TO_LEFT_ISOLATE:
      return true;
    default:
      return false;
  }
}

struct Paso {
  Escritorio& e;
  Coleccion& col;
  std::string_view t;
  const std::vector<StyleBuilder::Segmento>& segs;
  uint8_t nivel_base = 0;

  void puntos() {
    e.puntos.clear();
    // About one code point, grapheme and glyph per byte at most: room reserved
    // once, so a long text is not copied at every growth (pages never
    // written are never touched).
    e.puntos.reserve(t.size());
    e.gs.reserve(t.size());
    e.glifos.reserve(t.size());
    for (size_t i = 0; i < t.size();) {
      auto [c, n] = uint8_t(t[i]) < 0x80 ? std::pair<char32_t, size_t>{char32_t(t[i]), 1}
                                         : texto::decodificar(t, i);
      e.puntos.push_back({uint32_t(i), c});
      i += n;
    }
  }

  // Below U+0300 (where the combining marks start) every character is a
  // grapheme of its own but for CR LF: no cluster pass is needed.
  bool sin_marcas() const {
    for (const auto& p : e.puntos)
      if (p.c >= 0x300) return false;
    return true;
  }

  void grafemas() {
    e.gs.clear();
    auto nuevo = [&](uint32_t a, uint32_t b, uint32_t punto) {
      Grafema g{};
      g.start = a;
      g.end = b;
      g.punto = punto;
      e.gs.push_back(g);
    };
    const auto& ps = e.puntos;
    if (sin_marcas()) {
      for (uint32_t i = 0; i < ps.size(); ++i) {
        uint32_t fin = i + 1 < ps.size() ? ps[i + 1].byte : uint32_t(t.size());
        if (ps[i].c == '\r' && i + 1 < ps.size() && ps[i + 1].c == '\n') {
          nuevo(ps[i].byte, ps[i].byte + 2, i);
          ++i;
          continue;
        }
        nuevo(ps[i].byte, fin, i);
      }
      return;
    }
    UErrorCode err = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, t.data(), int64_t(t.size()), &err);
    ubrk_setUText(e.grafemas, &ut, &err);
    uint32_t punto = 0, inicio = 0;
    for (int32_t b = ubrk_next(e.grafemas); b != UBRK_DONE && punto < ps.size(); b = ubrk_next(e.grafemas)) {
      // Boundaries inside an invalid sequence are not character starts.
      uint32_t p = punto;
      while (p < ps.size() && ps[p].byte < uint32_t(b)) ++p;
      if (p < ps.size() && ps[p].byte != uint32_t(b)) continue;
      nuevo(inicio, uint32_t(b), punto);
      inicio = uint32_t(b);
      punto = p;
    }
    if (inicio < t.size()) nuevo(inicio, uint32_t(t.size()), punto);
    utext_close(&ut);
  }

  void niveles() {
    e.niveles.assign(e.puntos.size(), 0);
    nivel_base = 0;
    bool rtl = false;
    for (const auto& p : e.puntos) rtl |= puede_rtl(p.c);
    if (!rtl) return;
    e.u16.clear();
    e.u16_a_punto.clear();
    for (uint32_t i = 0; i < e.puntos.size(); ++i) {
      char32_t c = e.puntos[i].c;
      if (c >= 0x10000) {
        e.u16.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
        e.u16.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        e.u16_a_punto.push_back(i);
      } else {
        e.u16.push_back(char16_t(c));
      }
      e.u16_a_punto.push_back(i);
    }
    UErrorCode err = U_ZERO_ERROR;
    ubidi_setPara(e.bidi, reinterpret_cast<const UChar*>(e.u16.data()), int32_t(e.u16.size()),
                  UBIDI_DEFAULT_LTR, nullptr, &err);
    if (U_FAILURE(err)) return;
    const UBiDiLevel* lv = ubidi_getLevels(e.bidi, &err);
    if (U_FAILURE(err)) return;
    for (size_t k = 0; k < e.u16.size(); ++k) e.niveles[e.u16_a_punto[k]] = lv[k];
    nivel_base = ubidi_getParaLevel(e.bidi) & 1;
  }

  // Each segment's family list, generic families expanded; faces are chosen
  // (and files read) only for the families a grapheme gets to.
  void pilas() {
    e.pilas.resize(segs.size());
    for (size_t s = 0; s < segs.size(); ++s) {
      auto& pila = e.pilas[s];
      pila.familias.clear();
      auto anadir = [&](FamilyId f) {
        if (std::find(pila.familias.begin(), pila.familias.end(), f) == pila.familias.end())
          pila.familias.push_back(f);
      };
      for (const NombreFamilia& n : segs[s].estilo.family.familias) {
        if (n.generica) {
          for (FamilyId f : col.genericas[size_t(*n.generica)]) anadir(f);
        } else if (auto f = col.buscar(n.nombre)) {
          anadir(*f);
        }
      }
      pila.caras.assign(pila.familias.size(), nullptr);
      pila.hechas.assign(pila.familias.size(), 0);
    }
  }

  // The face of the i-th family of segment s; nullptr when it has none
  // that can be read.
  Cara* cara_de_pila(uint32_t s, size_t i) {
    auto& pila = e.pilas[s];
    if (!pila.hechas[i]) {
      const TextStyle& st = segs[s].estilo;
      Cara* c = col.elegir(pila.familias[i], st.weight, st.italic, st.width);
      pila.caras[i] = c && c->cargar() ? c : nullptr;
      pila.hechas[i] = 1;
    }
    return pila.caras[i];
  }

  Cara* primera_de_pila(uint32_t s) {
    for (size_t i = 0; i < e.pilas[s].familias.size(); ++i)
      if (Cara* c = cara_de_pila(s, i)) return c;
    return nullptr;
  }

  bool cubre(Cara* c, const Grafema& g) const {
    for (uint32_t p = g.punto; p < e.puntos.size() && e.puntos[p].byte < g.end; ++p) {
      char32_t ch = e.puntos[p].c;
      if (!c->cubre(ch) && !ignorable(ch)) return false;
    }
    return true;
  }

  Cara* de_familias(const std::vector<FamilyId>& fams, const TextStyle& st, const Grafema& g) const {
    for (FamilyId f : fams) {
      Cara* c = col.elegir(f, st.weight, st.italic, st.width);
      if (c && cubre(c, g) && c->cargar()) return c;
    }
    return nullptr;
  }

  Cara* cara_para(const Grafema& g) {
    const TextStyle& st = segs[g.seg].estilo;
    for (size_t i = 0; i < e.pilas[g.seg].familias.size(); ++i) {
      Cara* c = cara_de_pila(g.seg, i);
      if (c && cubre(c, g)) return c;
    }
    auto lista = [&](std::string_view clave) -> Cara* {
      auto it = col.respaldos.find(clave);
      return it == col.respaldos.end() ? nullptr : de_familias(it->second, st, g);
    };
    if (Cara* c = lista(uscript_getShortName(g.script))) return c;
    if (g.comun)
      if (Cara* c = lista("Zyyy")) return c;
    if (Cara* c = de_familias(col.genericas[size_t(Generica::SansSerif)], st, g)) return c;
    char32_t primero = e.puntos[g.punto].c;
    if (auto f = col.respaldo_de_sistema(primero)) {
      Cara* c = col.elegir(*f, st.weight, st.italic, st.width);
      if (c && c->cargar()) return c;
    }
    if (!col.sistema) {
      for (FamilyId f = 0; f < col.familias.size(); ++f) {
        Cara* c = col.elegir(f, st.weight, st.italic, st.width);
        if (c && cubre(c, g) && c->cargar()) return c;
      }
    }
    if (Cara* c = primera_de_pila(g.seg)) return c;
    for (const auto& c : col.caras)
      if (c->cargar()) return c.get();
    return nullptr;
  }

  void clasificar() {
    auto& ps = e.puntos;
    // Scripts: Inherited and Common take the script before them, leading
    // ones the first real script.
    UScriptCode previo = USCRIPT_COMMON;
    uint32_t seg = 0;
    for (Grafema& g : e.gs) {
      char32_t c = ps[g.punto].c;
      UScriptCode s = script_de(c);
      g.comun = s == USCRIPT_COMMON || s == USCRIPT_INHERITED;
      if (g.comun) s = previo;
      g.script = s;
      previo = s;
      while (seg + 1 < segs.size() && segs[seg].end <= g.start) ++seg;
      g.seg = seg;
      g.nivel = e.niveles[g.punto];
      g.salto = es_salto(c);
      g.espacio = texto::es_espacio(c);
      g.hueco = c == 0x20 || c == 0xA0;
    }
    UScriptCode siguiente = USCRIPT_COMMON;
    for (auto it = e.gs.rbegin(); it != e.gs.rend(); ++it) {
      if (it->script == USCRIPT_COMMON) it->script = siguiente;
      else siguiente = it->script;
    }
    if (siguiente == USCRIPT_COMMON) siguiente = USCRIPT_LATIN;
    for (Grafema& g : e.gs)
      if (g.script == USCRIPT_COMMON) g.script = siguiente;
    const Grafema* previo_g = nullptr;
    for (Grafema& g : e.gs) {
      // A hard break or a space keeps the face before it in the same style,
      // so it does not split a run.
      if ((g.salto || g.hueco) && previo_g && previo_g->seg == g.seg && previo_g->cara &&
          cubre(previo_g->cara, g)) {
        g.cara = previo_g->cara;
      } else {
        g.cara = cara_para(g);
      }
      previo_g = &g;
    }
  }

  void items() {
    e.items.clear();
    for (uint32_t i = 0; i < e.gs.size(); ++i) {
      Grafema& g = e.gs[i];
      if (!e.items.empty()) {
        const Grafema& p = e.gs[i - 1];
        if (p.seg == g.seg && p.nivel == g.nivel && p.script == g.script && p.cara == g.cara) {
          e.items.back().end = g.end;
          e.items.back().g1 = i + 1;
          g.item = uint32_t(e.items.size() - 1);
          continue;
        }
      }
      g.item = uint32_t(e.items.size());
      e.items.push_back({g.start, g.end, i, i + 1, 0, 0});
    }
  }

  void formar() {
    e.glifos.clear();
    for (Item& it : e.items) {
      it.glifo0 = uint32_t(e.glifos.size());
      const Grafema& g0 = e.gs[it.g0];
      Cara* cara = g0.cara;
      const TextStyle& st = segs[g0.seg].estilo;
      if (!cara) {
        it.glifo1 = it.glifo0;
        continue;
      }
      hb_buffer_t* b = e.buf;
      hb_buffer_clear_contents(b);
      hb_buffer_add_utf8(b, t.data(), int(t.size()), it.start, int(it.end - it.start));
      hb_buffer_set_direction(b, (g0.nivel & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      const char* corto = uscript_getShortName(g0.script);
      hb_buffer_set_script(b, hb_script_from_string(corto, -1));
      hb_buffer_set_language(b, hb_language_get_default());
      hb_font_t* font = cara->font;
      hb_font_t* sub = nullptr;
      if (!st.variations.empty()) {
        sub = hb_font_create_sub_font(cara->font);
        hb_font_set_variations(sub, st.variations.data(), unsigned(st.variations.size()));
        font = sub;
      }
      hb_shape(font, b, st.features.data(), unsigned(st.features.size()));
      if (sub) hb_font_destroy(sub);
      unsigned n = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &n);
      float escala = st.font_size / cara->m.upem;
      for (unsigned k = 0; k < n; ++k) {
        e.glifos.push_back({info[k].codepoint, float(pos[k].x_advance) * escala,
                            float(pos[k].x_offset) * escala, -float(pos[k].y_offset) * escala,
                            info[k].cluster, 0});
      }
      it.glifo1 = uint32_t(e.glifos.size());
      bool rtl = g0.nivel & 1;
      for (uint32_t k = it.glifo0 + 1; k < it.glifo1 && it.monotono; ++k) {
        uint32_t a = e.glifos[k - 1].cluster, b = e.glifos[k].cluster;
        it.monotono = rtl ? a >= b : a <= b;
      }
      avances(it, st);
    }
  }

  // Grapheme advances from the glyphs; a glyph cluster over several
  // graphemes (a ligature) shares its advance equally among them.
  void avances(Item& it, const TextStyle& st) {
    auto grafema_de = [&](uint32_t byte) {
      auto p = std::upper_bound(e.gs.begin() + it.g0, e.gs.begin() + it.g1, byte,
                                [](uint32_t b, const Grafema& g) { return b < g.start; });
      return uint32_t(p - e.gs.begin() - 1);
    };
    for (uint32_t i = it.g0; i < it.g1; ++i) e.gs[i].adv = 0;
    bool rtl = e.gs[it.g0].nivel & 1;
    for (uint32_t k = it.glifo0; k < it.glifo1;) {
      uint32_t cl = e.glifos[k].cluster;
      uint32_t fin = k;
      float suma = 0;
      while (fin < it.glifo1 && e.glifos[fin].cluster == cl) suma += e.glifos[fin++].adv;
      uint32_t ga = grafema_de(cl);
      // The cluster runs to the next cluster value in logical order: the
      // glyph after it left to right, the glyph before it right to left.
      uint32_t limite = it.end;
      if (!rtl && fin < it.glifo1) limite = e.glifos[fin].cluster;
      if (rtl && k > it.glifo0) limite = e.glifos[k - 1].cluster;
      uint32_t gb = ga + 1;
      while (gb < it.g1 && e.gs[gb].start < limite) ++gb;
      float extra = 0;
      for (uint32_t g = ga; g < gb; ++g) {
        float x = st.letter_spacing + (e.gs[g].hueco ? st.word_spacing : 0.0f);
        if (e.gs[g].salto) x = 0;
        e.gs[g].adv += suma / float(gb - ga) + x;
        extra += x;
      }
      bool salto = e.gs[ga].salto;
      for (uint32_t j = k; j < fin; ++j) {
        e.glifos[j].grafema = salto ? UINT32_MAX : ga;
        if (salto) e.gs[ga].adv = 0;
      }
      e.glifos[fin - 1].adv += salto ? 0 : extra;
      k = fin;
    }
  }

  void oportunidades() {
    UErrorCode err = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, t.data(), int64_t(t.size()), &err);
    ubrk_setUText(e.lineas, &ut, &err);
    size_t g = 0;
    for (int32_t b = ubrk_next(e.lineas); b != UBRK_DONE; b = ubrk_next(e.lineas)) {
      while (g < e.gs.size() && e.gs[g].start < uint32_t(b)) ++g;
      if (g < e.gs.size() && e.gs[g].start == uint32_t(b)) e.gs[g].romper = 1;
    }
    utext_close(&ut);
  }
};

struct Tramo {
  uint32_t g0, g1;
};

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

// Greedy lines: a segment between two break opportunities goes to the next
// line when it does not fit after what the line holds (trailing white space
// hangs); under overflow-wrap anywhere a segment wider than an empty line
// is cut between graphemes; a hard break always ends its line.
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

}  // namespace

Layout LayoutContext::build(FontContext& fonts, const StyleBuilder& estilo, std::optional<float> max_width,
                            Alineacion alineacion) {
  Escritorio& e = *e_;
  Coleccion& col = fonts.coleccion();
  std::string_view t = estilo.texto();
  auto segs = estilo.resolver();
  Paso paso{e, col, t, segs};
  paso.puntos();
  paso.grafemas();
  paso.niveles();
  paso.pilas();
  paso.clasificar();
  paso.items();
  paso.formar();
  paso.oportunidades();
  auto tramos = romper_lineas(e.gs, segs, max_width);
  auto& gs = e.gs;

  Layout out;
  ArmadoLayout arm{out};
  auto& lines = arm.lines();
  lines.reserve(tramos.size());

  // Widths and metrics first: the alignment width may be the widest line.
  float ancho = 0, ancho_lleno = 0, y = 0;
  bool rtl = paso.nivel_base & 1;
  for (const Tramo& tr : tramos) {
    Line l;
    l.rtl = rtl;
    l.run_start = l.run_count = l.cluster_start = l.cluster_count = 0;
    l.text_start = tr.g0 < gs.size() ? gs[tr.g0].start : t.size();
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
      while (s + 1 < segs.size() && segs[s].end <= l.text_start && segs[s].end < t.size()) ++s;
      Cara* c = tr.g0 > 0 ? gs[tr.g0 - 1].cara : paso.primera_de_pila(uint32_t(s));
      if (!c)
        for (const auto& k : col.caras)
          if (k->cargar()) {
            c = k.get();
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
    y += l.height;
    ancho = std::max(ancho, visible);
    ancho_lleno = std::max(ancho_lleno, total);
    lines.push_back(l);
  }
  float w_alinear = max_width ? *max_width : ancho;

  auto& runs = arm.runs();
  auto& glyphs = arm.glyphs();
  auto& clusters = arm.clusters();
  glyphs.reserve(e.glifos.size());
  clusters.reserve(gs.size());
  std::vector<Tramo> logicos;
  for (size_t li = 0; li < lines.size(); ++li) {
    Line& l = lines[li];
    const Tramo& tr = tramos[li];
    for (uint32_t i = tr.g0; i < tr.g1; ++i) gs[i].extra = 0;
    float libre = w_alinear - l.width;
    float x0 = 0;
    bool ultima = li + 1 == lines.size() || (tr.g1 > tr.g0 && gs[tr.g1 - 1].salto);
    Alineacion al = alineacion;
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

    // Runs: graphemes of one item, then the bidi reordering of runs.
    logicos.clear();
    for (uint32_t i = tr.g0; i < tr.g1; ++i) {
      if (!logicos.empty() && gs[logicos.back().g0].item == gs[i].item) {
        logicos.back().g1 = i + 1;
      } else {
        logicos.push_back({i, i + 1});
      }
    }
    uint8_t maximo = 0, minimo_impar = 255;
    for (const Tramo& r : logicos) {
      uint8_t n = gs[r.g0].nivel;
      maximo = std::max(maximo, n);
      if (n & 1) minimo_impar = std::min(minimo_impar, n);
    }
    for (int nivel = maximo; nivel >= int(minimo_impar) && nivel > 0; --nivel) {
      for (size_t i = 0; i < logicos.size();) {
        if (gs[logicos[i].g0].nivel < nivel) {
          ++i;
          continue;
        }
        size_t j = i;
        while (j < logicos.size() && gs[logicos[j].g0].nivel >= nivel) ++j;
        std::reverse(logicos.begin() + long(i), logicos.begin() + long(j));
        i = j;
      }
    }

    l.run_start = uint32_t(runs.size());
    l.cluster_start = uint32_t(clusters.size());
    float x = x0;
    for (const Tramo& r : logicos) {
      const Grafema& g0 = gs[r.g0];
      const Item& it = e.items[g0.item];
      const TextStyle& st = segs[g0.seg].estilo;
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
  arm.medidas(ancho, ancho_lleno, y, t.size());
  return out;
}

}  // namespace tessuri_text
