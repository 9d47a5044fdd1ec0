// The layout pipeline: code points, graphemes, bidi levels and scripts;
// a face per grapheme; items shaped with HarfBuzz; ICU line breaks; then
// the line steps of `lineas.hpp` (greedy lines, metrics, alignment and the
// flat layout).
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>

#include "motor/armado.hpp"
#include "motor/escritorio.hpp"
#include "motor/lineas.hpp"
#include "tessuri_text/motor.hpp"
#include "texto/espacio.hpp"
#include "texto/utf8.hpp"

namespace tessuri_text {

using fuentes::Cara;
using fuentes::Coleccion;
using motor::Escritorio;
using motor::Grafema;
using motor::Item;
using motor::Tramo;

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

// One text's pass through the analysis and shaping steps, which fill the
// scratch in the order `build` calls them.
struct Paso {
  Escritorio& e;                                    // the context's scratch, filled step by step
  Coleccion& col;                                   // the fonts faces are chosen from
  std::string_view t;                               // the text
  const std::vector<StyleBuilder::Segmento>& segs;  // its style segments, in byte order
  uint8_t nivel_base = 0;                           // the paragraph's bidi level (1: right to left)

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

}  // namespace

// The text's analysis and shaping, its lines, then each line aligned and
// emitted as glyph runs in visual order.
Layout LayoutContext::build(FontContext& fonts, const StyleBuilder& estilo, std::optional<float> max_width,
                            Alineacion alineacion) {
  Escritorio& e = *e_;
  std::string_view t = estilo.texto();
  auto segs = estilo.resolver();
  Paso paso{e, fonts.coleccion(), t, segs};
  paso.puntos();
  paso.grafemas();
  paso.niveles();
  paso.pilas();
  paso.clasificar();
  paso.items();
  paso.formar();
  paso.oportunidades();
  const std::vector<Tramo> tramos = motor::romper_lineas(e.gs, segs, max_width);
  // Only an empty text has a line before which there is no grapheme.
  const motor::Composicion composicion{
      .e = e,
      .segs = segs,
      .t = t,
      .col = paso.col,
      .rtl = bool(paso.nivel_base & 1),
      .cara_texto_vacio = e.gs.empty() ? paso.primera_de_pila(0) : nullptr,
  };

  Layout out;
  ArmadoLayout arm{out};
  auto& lines = arm.lines();
  const motor::Extension extension = motor::medir_lineas(composicion, tramos, lines);
  const float ancho_alinear = max_width ? *max_width : extension.ancho;
  arm.glyphs().reserve(e.glifos.size());
  arm.clusters().reserve(e.gs.size());
  std::vector<Tramo> visuales;
  for (size_t li = 0; li < lines.size(); ++li) {
    Line& l = lines[li];
    const Tramo& tr = tramos[li];
    const bool ultima = li + 1 == lines.size() || (tr.g1 > tr.g0 && e.gs[tr.g1 - 1].salto);
    motor::alinear_linea(e.gs, l, tr, ancho_alinear, alineacion, ultima);
    motor::orden_visual(e.gs, tr, visuales);
    motor::emitir_runs(composicion, l, visuales, arm);
  }
  arm.medidas(extension.ancho, extension.ancho_lleno, extension.alto, t.size());
  return out;
}

}  // namespace tessuri_text
