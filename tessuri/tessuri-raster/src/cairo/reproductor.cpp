#include "cairo/reproductor.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "cairo/lienzo.hpp"
#include "cairo/mezcla.hpp"
#include "cairo/sombra.hpp"
#include "cairo/tanda.hpp"
#include "cairo/trazo_fino.hpp"

namespace tessuri_raster::cairo {
namespace {

float f32(uint32_t w) { return std::bit_cast<float>(w); }

bool valida(const Affine& t) {
  for (double v : t.m)
    if (!std::isfinite(v)) return false;
  double det = t.determinante();
  return det != 0.0 && std::isfinite(det) && std::isfinite(1.0 / det);
}

cairo_matrix_t matriz(const Affine& t) { return {t.m[0], t.m[1], t.m[2], t.m[3], t.m[4], t.m[5]}; }

void poner_matriz(cairo_t* cr, const Affine& t) {
  cairo_matrix_t m = matriz(t);
  cairo_set_matrix(cr, &m);
}

cairo_extend_t extend_de(Extend e) {
  switch (e) {
    case Extend::Repeat: return CAIRO_EXTEND_REPEAT;
    case Extend::Reflect: return CAIRO_EXTEND_REFLECT;
    default: return CAIRO_EXTEND_PAD;
  }
}

cairo_line_join_t join_de(Join j) {
  switch (j) {
    case Join::Bevel: return CAIRO_LINE_JOIN_BEVEL;
    case Join::Miter: return CAIRO_LINE_JOIN_MITER;
    default: return CAIRO_LINE_JOIN_ROUND;
  }
}

cairo_line_cap_t cap_de(Cap c) {
  switch (c) {
    case Cap::Butt: return CAIRO_LINE_CAP_BUTT;
    case Cap::Square: return CAIRO_LINE_CAP_SQUARE;
    default: return CAIRO_LINE_CAP_ROUND;
  }
}

// Cairo's operator for a blend mode, or none when Cairo has no single one.
std::optional<cairo_operator_t> operador(BlendMode m) {
  if (m.mix == Mix::Normal) {
    switch (m.compose) {
      case Compose::Clear: return CAIRO_OPERATOR_CLEAR;
      case Compose::Copy: return CAIRO_OPERATOR_SOURCE;
      case Compose::Dest: return CAIRO_OPERATOR_DEST;
      case Compose::SrcOver: return CAIRO_OPERATOR_OVER;
      case Compose::DestOver: return CAIRO_OPERATOR_DEST_OVER;
      case Compose::SrcIn: return CAIRO_OPERATOR_IN;
      case Compose::DestIn: return CAIRO_OPERATOR_DEST_IN;
      case Compose::SrcOut: return CAIRO_OPERATOR_OUT;
      case Compose::DestOut: return CAIRO_OPERATOR_DEST_OUT;
      case Compose::SrcAtop: return CAIRO_OPERATOR_ATOP;
      case Compose::DestAtop: return CAIRO_OPERATOR_DEST_ATOP;
      case Compose::Xor: return CAIRO_OPERATOR_XOR;
      case Compose::Plus:
      case Compose::PlusLighter: return CAIRO_OPERATOR_ADD;
    }
  }
  if (m.compose != Compose::SrcOver) return std::nullopt;
  static constexpr cairo_operator_t mezclas[] = {
      CAIRO_OPERATOR_OVER,        CAIRO_OPERATOR_MULTIPLY,    CAIRO_OPERATOR_SCREEN,
      CAIRO_OPERATOR_OVERLAY,     CAIRO_OPERATOR_DARKEN,      CAIRO_OPERATOR_LIGHTEN,
      CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN,  CAIRO_OPERATOR_HARD_LIGHT,
      CAIRO_OPERATOR_SOFT_LIGHT,  CAIRO_OPERATOR_DIFFERENCE,  CAIRO_OPERATOR_EXCLUSION,
      CAIRO_OPERATOR_HSL_HUE,     CAIRO_OPERATOR_HSL_SATURATION, CAIRO_OPERATOR_HSL_COLOR,
      CAIRO_OPERATOR_HSL_LUMINOSITY};
  return mezclas[uint8_t(m.mix) % 16];
}

// Operators whose result where the source is transparent is the
// destination: a layer alpha may then be applied while painting.
bool acotado(cairo_operator_t op) {
  return op != CAIRO_OPERATOR_SOURCE && op != CAIRO_OPERATOR_IN && op != CAIRO_OPERATOR_OUT &&
         op != CAIRO_OPERATOR_DEST_IN && op != CAIRO_OPERATOR_DEST_ATOP && op != CAIRO_OPERATOR_CLEAR;
}

struct Extremo {
  Point p, tangente;  // tangent pointing along the path
};
struct Subpath {
  Extremo inicio, fin;
  bool cerrado = false;
  bool con_tangentes = false;
};

struct Capa {
  uint32_t blend = 0;
  float alpha = 1.0f;
  cairo_path_t* clip = nullptr;  // device space, for software compositing
  cairo_fill_rule_t regla = CAIRO_FILL_RULE_WINDING;
};

// The rows of the destination a band's replay covers, in device pixels.
struct Filas {
  double y0, y1;
  // Whether what lies within rows [y_min, y_max] widened by `alcance`
  // misses these rows (a non-finite reach misses nothing).
  bool pierde(double y_min, double y_max, double alcance) const {
    if (!std::isfinite(alcance)) return false;
    return y_max + alcance < y0 || y_min - alcance > y1;
  }
};

// Whether the transform only turns, mirrors, scales uniformly and moves, so
// a stroke's width is the same in every direction on the device.
bool semejanza(const Affine& t) {
  const double a = t.m[0], b = t.m[1], c = t.m[2], d = t.m[3];
  const double e = 1e-6 * std::max({std::abs(a), std::abs(b), std::abs(c), std::abs(d)});
  return (std::abs(a - d) <= e && std::abs(b + c) <= e) || (std::abs(a + d) <= e && std::abs(b - c) <= e);
}

// How much the transform can stretch a length at most: its Frobenius norm,
// never below its largest singular value.
double estiramiento(const Affine& t) {
  return std::sqrt(t.m[0] * t.m[0] + t.m[1] * t.m[1] + t.m[2] * t.m[2] + t.m[3] * t.m[3]);
}

class Paseo {
 public:
  Paseo(const Encoding& e, cairo_t* cr, Recursos& r, std::optional<Filas> filas = std::nullopt,
        tessuri_hal::Obreros* obreros = nullptr)
      : e_(e), cr_(cr), rec_(r), filas_(filas), obreros_(obreros) {}
  ~Paseo() {
    for (cairo_font_options_t* o : opciones_)
      if (o) cairo_font_options_destroy(o);
  }
  Paseo(const Paseo&) = delete;
  Paseo& operator=(const Paseo&) = delete;

  void correr() {
    const auto& runs = e_.resources.glyph_runs;
    for (size_t k = 0; k < e_.draw_tags.size(); ++k) {
      uint32_t tag = e_.draw_tags[k];
      if (gr_ < runs.size() && runs[gr_].stream_offsets.draw_tags == k) {
        dibujar_corrida();
        glifos(runs[gr_++], tag);
      } else {
        leer_path();
        switch (tag) {
          case draw_tag::BEGIN_CLIP: dibujar_corrida(), abrir_capa(); break;
          case draw_tag::END_CLIP: dibujar_corrida(), cerrar_capa(); break;
          case draw_tag::BLUR_RECT: dibujar_corrida(), sombra(); break;
          case draw_tag::NOP: cairo_new_path(cr_); break;
          default: pintar(tag); break;
        }
      }
      dd_ += draw_tag::palabras(tag);
    }
    dibujar_corrida();
    while (!capas_.empty()) cerrar_capa();
  }

 private:
  uint32_t w(size_t i) const { return i < e_.draw_data.size() ? e_.draw_data[i] : 0u; }
  float fw(size_t i) const { return f32(w(i)); }

  // The patch (ramp or image) of the draw data at dd_.
  const Patch* patch() {
    const auto& ps = e_.resources.patches;
    while (pc_ < ps.size() && (ps[pc_].kind == Patch::Kind::GlyphRun || ps[pc_].draw_data_offset < dd_))
      ++pc_;
    if (pc_ < ps.size() && ps[pc_].draw_data_offset == dd_) return &ps[pc_];
    return nullptr;
  }

  Point punto() {
    if (pd_ + 2 > e_.path_data.size()) {
      puntos_ok_ = false;  // a stream cut short: the draw object draws nothing
      return {};
    }
    Point p{f32(e_.path_data[pd_]), f32(e_.path_data[pd_ + 1])};
    pd_ += 2;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) puntos_ok_ = false;
    // The control points bound the curves, so their rows bound the path's.
    const double y = geometria_.m[1] * p.x + geometria_.m[3] * p.y + geometria_.m[5];
    y_min_ = std::min(y_min_, y), y_max_ = std::max(y_max_, y);
    return p;
  }

  // Reads one path up to its PATH tag into `elementos_` (quadratics as the
  // equal cubics), with its geometry transform, rows and subpaths' ends.
  // Cairo gets it only from `a_cairo`, once it is known to be drawn by Cairo
  // in these rows.
  void leer_path() {
    cairo_new_path(cr_);
    subpaths_.clear();
    elementos_.clear();
    y_min_ = INFINITY, y_max_ = -INFINITY;
    bool empezado = false, inicio_subpath = true;
    puntos_ok_ = true;
    Point actual{};
    Subpath sp;
    auto tangente = [](Point a, Point b) { return Point{b.x - a.x, b.y - a.y}; };
    while (pt_ < e_.path_tags.size()) {
      uint8_t tag = e_.path_tags[pt_++];
      if (tag == path_tag::PATH) break;
      if (tag == path_tag::TRANSFORM) {
        if (ti_ < e_.transforms.size()) actual_ = e_.transforms[ti_++].to_affine();
        continue;
      }
      if (tag == path_tag::STYLE) {
        if (si_ < e_.styles.size()) style_ = e_.styles[si_++];
        continue;
      }
      if (!empezado) {
        empezado = true;
        geometria_ = actual_;
        geo_ok_ = valida(geometria_);
      }
      if (inicio_subpath) {
        actual = punto();
        elementos_.push_back({PathEl::Kind::MoveTo, {actual}});
        sp = Subpath{};
        sp.inicio.p = actual;
        inicio_subpath = false;
      }
      Point a = actual, pts[3];
      int n = tag & path_tag::SEGMENT_MASK;
      for (int i = 0; i < n; ++i) pts[i] = punto();
      if (n == 2) {  // a quadratic as the equal cubic
        const Point q = pts[0], fin = pts[1];
        pts[0] = {a.x + 2.0 / 3 * (q.x - a.x), a.y + 2.0 / 3 * (q.y - a.y)};
        pts[1] = {fin.x + 2.0 / 3 * (q.x - fin.x), fin.y + 2.0 / 3 * (q.y - fin.y)};
        pts[2] = fin;
        n = 3;
      }
      if (n == 1) elementos_.push_back({PathEl::Kind::LineTo, {pts[0]}});
      else if (n == 3) elementos_.push_back({PathEl::Kind::CurveTo, {pts[0], pts[1], pts[2]}});
      // End tangents for caps drawn apart: the first control point that
      // differs from the segment's end.
      if (n > 0) {
        Point fin = pts[n - 1];
        if (!sp.con_tangentes) {
          for (int i = 0; i < n; ++i)
            if (pts[i] != a) {
              sp.inicio.tangente = tangente(a, pts[i]);
              sp.con_tangentes = true;
              break;
            }
        }
        for (int i = n - 1; i >= -1; --i) {
          Point q = i >= 0 ? pts[i] : a;
          if (q != fin) {
            sp.fin.tangente = tangente(q, fin);
            break;
          }
        }
        sp.fin.p = fin;
        actual = fin;
      }
      if (tag & path_tag::SUBPATH_END) {
        if (tag & path_tag::CLOSED) {
          elementos_.push_back({PathEl::Kind::ClosePath, {}});
          sp.cerrado = true;
        }
        subpaths_.push_back(sp);
        inicio_subpath = true;
      }
    }
    if (!empezado) {
      geometria_ = actual_;
      geo_ok_ = valida(geometria_);
    }
    pincel_ = actual_;
    valido_ = geo_ok_ && puntos_ok_ && valida(pincel_);
  }

  // The path just read as cr's current path, under its geometry transform,
  // which is left as cr's matrix.
  void a_cairo() {
    cairo_new_path(cr_);
    poner_matriz(cr_, geometria_);
    for (const PathEl& el : elementos_) {
      const auto& p = el.p;
      switch (el.kind) {
        case PathEl::Kind::MoveTo: cairo_move_to(cr_, p[0].x, p[0].y); break;
        case PathEl::Kind::LineTo: cairo_line_to(cr_, p[0].x, p[0].y); break;
        case PathEl::Kind::CurveTo: cairo_curve_to(cr_, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
        case PathEl::Kind::ClosePath: cairo_close_path(cr_); break;
        case PathEl::Kind::QuadTo: break;  // read as cubics
      }
    }
  }

  // Sets cr's source for the brush of draw tag `tag`. Returns the extra
  // alpha to paint with (an image's sampler alpha), or a negative value
  // when there is nothing to paint.
  double fuente(uint32_t tag, const Affine& pincel, const std::optional<Transform>& pincel_glifos) {
    Affine bt = pincel_glifos ? pincel_glifos->to_affine() : pincel;
    if (!valida(bt)) return -1;
    switch (tag) {
      case draw_tag::COLOR:
        cairo_set_source_rgba(cr_, fw(dd_), fw(dd_ + 1), fw(dd_ + 2), fw(dd_ + 3));
        return 1;
      case draw_tag::LINEAR:
      case draw_tag::RADIAL: {
        const Patch* p = patch();
        if (!p) return -1;
        cairo_pattern_t* pat =
            tag == draw_tag::LINEAR
                ? cairo_pattern_create_linear(fw(dd_ + 1), fw(dd_ + 2), fw(dd_ + 3), fw(dd_ + 4))
                : cairo_pattern_create_radial(fw(dd_ + 1), fw(dd_ + 2), fw(dd_ + 3), fw(dd_ + 4),
                                              fw(dd_ + 5), fw(dd_ + 6));
        for (uint32_t i = p->stops_start; i < p->stops_end && i < e_.resources.color_stops.size(); ++i) {
          const ColorStop& s = e_.resources.color_stops[i];
          cairo_pattern_add_color_stop_rgba(pat, s.offset, s.color.r, s.color.g, s.color.b, s.color.a);
        }
        cairo_pattern_set_extend(pat, extend_de(Extend(w(dd_) % 3)));
        poner_matriz(cr_, bt);
        cairo_set_source(cr_, pat);
        cairo_pattern_destroy(pat);
        return 1;
      }
      case draw_tag::SWEEP: return barrido(bt) ? 1 : -1;
      case draw_tag::IMAGE: {
        const Patch* p = patch();
        if (!p) return -1;
        cairo_surface_t* s = rec_.imagen(p->image);
        if (!s) return -1;
        uint32_t sampler = w(dd_);
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(s);
        uint32_t calidad = sampler & 0xff;
        cairo_pattern_set_filter(pat, calidad == 0   ? CAIRO_FILTER_NEAREST
                                      : calidad == 1 ? CAIRO_FILTER_BILINEAR
                                                     : CAIRO_FILTER_GOOD);
        // Cairo extends both axes alike; the x extend rules.
        cairo_pattern_set_extend(pat, extend_de(Extend(((sampler >> 8) & 0xff) % 3)));
        poner_matriz(cr_, bt);
        cairo_set_source(cr_, pat);
        cairo_pattern_destroy(pat);
        return std::clamp(double(fw(dd_ + 1)), 0.0, 1.0);
      }
    }
    return -1;
  }

  // A sweep gradient as an image over the device box the current path and
  // the clip share.
  bool barrido(const Affine& bt) {
    const Patch* p = patch();
    if (!p) return false;
    double x0, y0, x1, y1;
    cairo_save(cr_);
    if (style_.es_stroke()) {
      cairo_set_line_width(cr_, style_.width());
      cairo_stroke_extents(cr_, &x0, &y0, &x1, &y1);
    } else {
      cairo_fill_extents(cr_, &x0, &y0, &x1, &y1);
    }
    double cx0, cy0, cx1, cy1;
    cairo_identity_matrix(cr_);
    cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
    cairo_restore(cr_);
    double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
    for (double x : {x0, x1})
      for (double y : {y0, y1}) {
        Point q = geometria_ * Point{x, y};
        bx0 = std::min(bx0, q.x), by0 = std::min(by0, q.y);
        bx1 = std::max(bx1, q.x), by1 = std::max(by1, q.y);
      }
    int ix0 = int(std::floor(std::max(bx0, cx0))), iy0 = int(std::floor(std::max(by0, cy0)));
    int ix1 = int(std::ceil(std::min(bx1, cx1))), iy1 = int(std::ceil(std::min(by1, cy1)));
    if (ix1 <= ix0 || iy1 <= iy0) return false;
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ix1 - ix0, iy1 - iy0);
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(img);
      return false;
    }
    double det = bt.determinante();
    Affine inv{{bt.m[3] / det, -bt.m[1] / det, -bt.m[2] / det, bt.m[0] / det,
                (bt.m[2] * bt.m[5] - bt.m[3] * bt.m[4]) / det, (bt.m[1] * bt.m[4] - bt.m[0] * bt.m[5]) / det}};
    double cx = fw(dd_ + 1), cy = fw(dd_ + 2), a0 = fw(dd_ + 3), a1 = fw(dd_ + 4);
    Extend ext = Extend(w(dd_) % 3);
    std::span<const ColorStop> stops(e_.resources.color_stops.data() + p->stops_start,
                                     p->stops_end - p->stops_start);
    uint8_t* d = cairo_image_surface_get_data(img);
    int stride = cairo_image_surface_get_stride(img);
    for (int j = 0; j < iy1 - iy0; ++j) {
      auto* fila = reinterpret_cast<uint32_t*>(d + j * stride);
      for (int i = 0; i < ix1 - ix0; ++i) {
        Point q = inv * Point{ix0 + i + 0.5, iy0 + j + 0.5};
        double ang = std::atan2(q.y - cy, q.x - cx);
        if (ang < 0) ang += 2 * std::numbers::pi;
        double t = a1 != a0 ? (ang - a0) / (a1 - a0) : 0.0;
        fila[i] = color_de_rampa(stops, extender(t, ext));
      }
    }
    cairo_surface_mark_dirty(img);
    // Locked to device space; the caller sets the geometry's matrix again.
    cairo_identity_matrix(cr_);
    cairo_set_source_surface(cr_, img, ix0, iy0);
    cairo_surface_destroy(img);
    return true;
  }

  static double extender(double t, Extend e) {
    switch (e) {
      case Extend::Repeat: return t - std::floor(t);
      case Extend::Reflect: {
        double m = std::fmod(std::abs(t), 2.0);
        return m > 1.0 ? 2.0 - m : m;
      }
      default: return std::clamp(t, 0.0, 1.0);
    }
  }

  // Premultiplied colour of the ramp at t, interpolated between stops in
  // premultiplied space.
  static uint32_t color_de_rampa(std::span<const ColorStop> s, double t) {
    if (s.empty()) return 0;
    auto premult = [](const Color& c, double out[4]) {
      out[0] = c.r * c.a, out[1] = c.g * c.a, out[2] = c.b * c.a, out[3] = c.a;
    };
    double c[4];
    if (t <= s.front().offset) {
      premult(s.front().color, c);
    } else if (t >= s.back().offset) {
      premult(s.back().color, c);
    } else {
      size_t i = 1;
      while (i < s.size() && s[i].offset < t) ++i;
      double a[4], b[4];
      premult(s[i - 1].color, a);
      premult(s[i].color, b);
      double span = s[i].offset - s[i - 1].offset;
      double u = span > 0 ? (t - s[i - 1].offset) / span : 1.0;
      for (int k = 0; k < 4; ++k) c[k] = a[k] + (b[k] - a[k]) * u;
    }
    auto q = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return q(c[3]) << 24 | q(c[0]) << 16 | q(c[1]) << 8 | q(c[2]);
  }

  void aplicar_stroke(float ancho, Join join, float miter, Cap cap) {
    cairo_set_line_width(cr_, ancho);
    cairo_set_line_join(cr_, join_de(join));
    cairo_set_miter_limit(cr_, miter);
    cairo_set_line_cap(cr_, cap_de(cap));
  }

  // Whether the path just read paints nothing in this band's rows: its
  // rows, widened by how far a stroke reaches from its centre line (half
  // the width, stretched by the transform, times the miter limit or √2 for
  // caps) and a pixel of antialiasing, miss them. Every draw composites over what is there, so leaving it out
  // changes no pixel of the band; it saves Cairo's per-draw work for the
  // many draws that lie in other bands.
  bool fuera_de_las_filas() const {
    if (!filas_) return false;
    double alcance = 1.0;
    if (style_.es_stroke()) {
      double k = std::numbers::sqrt2;
      if (style_.join() == Join::Miter) k = std::max(k, double(style_.miter_limit()));
      alcance += std::abs(style_.width()) * 0.5 * k * estiramiento(geometria_);
    }
    return filas_->pierde(y_min_, y_max_, alcance);
  }

  void pintar(uint32_t tag) {
    if (!valido_) return;
    if (fuera_de_las_filas()) {
      cairo_new_path(cr_);
      return;
    }
    if (tag == draw_tag::COLOR && es_fino() && guardar_fino()) return;
    dibujar_corrida();
    a_cairo();
    if (tag == draw_tag::COLOR && (!style_.es_stroke() || style_.start_cap() == style_.end_cap())) {
      pintar_color();
      return;
    }
    cairo_path_t* path = nullptr;
    cairo_save(cr_);
    // The source is locked to the brush's space; setting it must not lose
    // the path, which Cairo keeps outside the saved state.
    double alpha = fuente(tag, pincel_, std::nullopt);
    if (alpha < 0) {
      cairo_restore(cr_);
      cairo_new_path(cr_);
      return;
    }
    poner_matriz(cr_, geometria_);
    bool con_alpha = alpha < 1.0;
    if (con_alpha) {
      path = cairo_copy_path(cr_);
      cairo_push_group(cr_);
      cairo_append_path(cr_, path);
    }
    if (!style_.es_stroke()) {
      cairo_set_fill_rule(cr_, style_.fill() == Fill::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      cairo_fill(cr_);
    } else if (style_.start_cap() == style_.end_cap()) {
      aplicar_stroke(style_.width(), style_.join(), style_.miter_limit(), style_.start_cap());
      cairo_stroke(cr_);
    } else {
      stroke_con_caps();
    }
    if (con_alpha) {
      cairo_pop_group_to_source(cr_);
      cairo_paint_with_alpha(cr_, alpha);
      cairo_path_destroy(path);
    }
    cairo_restore(cr_);
  }

  // A solid colour filled or stroked, the most common draw by far (every
  // wire, box and border), without a saved state around it: the matrix is
  // the path's already, and every draw sets the source, fill rule and
  // stroke parameters it uses, so nothing of this one reaches the next.
  void pintar_color() {
    cairo_set_source_rgba(cr_, fw(dd_), fw(dd_ + 1), fw(dd_ + 2), fw(dd_ + 3));
    if (!style_.es_stroke()) {
      cairo_set_fill_rule(cr_, style_.fill() == Fill::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      cairo_fill(cr_);
    } else {
      aplicar_stroke(style_.width(), style_.join(), style_.miter_limit(), style_.start_cap());
      cairo_stroke(cr_);
    }
  }

  // A solid stroke with round joins and caps, under a transform that keeps
  // its width the same every way, no wider than TrazoFino draws: every wire.
  bool es_fino() const {
    if (!style_.es_stroke() || style_.join() != Join::Round || style_.start_cap() != Cap::Round ||
        style_.end_cap() != Cap::Round || !semejanza(geometria_))
      return false;
    const double ancho = ancho_en_el_dispositivo();
    return ancho > 0 && ancho <= TrazoFino::ANCHO_MAXIMO;
  }
  double ancho_en_el_dispositivo() const {
    return std::abs(double(style_.width())) * std::sqrt(std::abs(geometria_.determinante()));
  }

  // The thin stroke just read, kept for TrazoFino to draw into the image
  // Cairo draws into now (the band's, or an open layer's group, whose bounds
  // are the layer's pixel-aligned clip) with the thin strokes that follow
  // it. False, with nothing kept, for anything but an ARGB32 image at
  // whole-pixel offsets: Cairo draws it then.
  bool guardar_fino() {
    cairo_surface_t* s = cairo_get_group_target(cr_);
    if (s != corrida_en_) {
      dibujar_corrida();
      double ox = 0, oy = 0, sx = 1, sy = 1;
      cairo_surface_get_device_offset(s, &ox, &oy);
      cairo_surface_get_device_scale(s, &sx, &sy);
      if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
          cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32 || ox != std::floor(ox) ||
          oy != std::floor(oy) || sx != 1 || sy != 1 || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
        return false;
      cairo_surface_flush(s);
      if (!cairo_image_surface_get_data(s)) return false;
      tanda_.empezar(Lamina{cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s), -int(ox), -int(oy),
                            cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)});
      corrida_en_ = s;
    }
    tanda_.guardar(ancho_en_el_dispositivo(), elementos_, geometria_, fw(dd_), fw(dd_ + 1), fw(dd_ + 2),
                   fw(dd_ + 3));
    return true;
  }

  // Draws the thin strokes kept, before anything else touches their image;
  // a band shares the work out among the threads whose bands are done.
  void dibujar_corrida() {
    if (!corrida_en_) return;
    tanda_.dibujar(obreros_);
    cairo_surface_mark_dirty(corrida_en_);
    corrida_en_ = nullptr;
  }

  // Different start and end caps: the stroke with butt caps and each open
  // subpath's two caps, united in an alpha mask that the brush paints
  // through (so overlaps are not painted twice).
  void stroke_con_caps() {
    cairo_pattern_t* fuente_pincel = cairo_get_source(cr_);
    cairo_pattern_reference(fuente_pincel);
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_push_group_with_content(cr_, CAIRO_CONTENT_ALPHA);
    cairo_new_path(cr_);
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
    cairo_set_source_rgba(cr_, 0, 0, 0, 1);
    float ancho = style_.width();
    aplicar_stroke(ancho, style_.join(), style_.miter_limit(), Cap::Butt);
    cairo_stroke(cr_);
    double r = ancho / 2.0;
    auto cap = [&](const Extremo& e, Cap c, double sentido) {
      double l = std::hypot(e.tangente.x, e.tangente.y);
      if (c == Cap::Butt || l == 0) return;
      double ux = e.tangente.x / l * sentido, uy = e.tangente.y / l * sentido;
      if (c == Cap::Round) {
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, e.p.x, e.p.y, r, 0, 2 * std::numbers::pi);
      } else {
        double nx = -uy * r, ny = ux * r;
        cairo_move_to(cr_, e.p.x + nx, e.p.y + ny);
        cairo_line_to(cr_, e.p.x + nx + ux * r, e.p.y + ny + uy * r);
        cairo_line_to(cr_, e.p.x - nx + ux * r, e.p.y - ny + uy * r);
        cairo_line_to(cr_, e.p.x - nx, e.p.y - ny);
        cairo_close_path(cr_);
      }
      cairo_fill(cr_);
    };
    for (const Subpath& s : subpaths_) {
      if (s.cerrado || !s.con_tangentes) continue;
      cap(s.inicio, style_.start_cap(), -1.0);
      cap(s.fin, style_.end_cap(), 1.0);
    }
    cairo_pattern_t* mascara = cairo_pop_group(cr_);
    cairo_set_source(cr_, fuente_pincel);
    cairo_mask(cr_, mascara);
    cairo_pattern_destroy(mascara);
    cairo_pattern_destroy(fuente_pincel);
  }

  void sombra() {
    if (!valido_) return;
    cairo_new_path(cr_);
    pintar_sombra(cr_, geometria_, fw(dd_ + 4), fw(dd_ + 5), fw(dd_ + 6), fw(dd_ + 7),
                  Color{fw(dd_), fw(dd_ + 1), fw(dd_ + 2), fw(dd_ + 3)});
  }

  // The group is clipped only to the clip's pixel-aligned bounding box
  // (exact, so nothing is covered twice); the clip itself, with its
  // antialiased edge, applies once, when the group is composited.
  void abrir_capa() {
    Capa c;
    c.blend = w(dd_);
    c.alpha = std::clamp(fw(dd_ + 1), 0.0f, 1.0f);
    if (!std::isfinite(fw(dd_ + 1))) c.alpha = 0.0f;
    c.regla = style_.fill() == Fill::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
    if (valido_) a_cairo();
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    // A clip that cannot be placed hides the layer.
    if (!valido_) cairo_new_path(cr_);
    c.clip = cairo_copy_path(cr_);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (valido_) cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, std::floor(x0), std::floor(y0), std::ceil(x1) - std::floor(x0),
                    std::ceil(y1) - std::floor(y0));
    cairo_clip(cr_);
    cairo_push_group(cr_);
    capas_.push_back(c);
  }

  void cerrar_capa() {
    cairo_new_path(cr_);
    if (capas_.empty()) return;
    Capa c = capas_.back();
    capas_.pop_back();
    cairo_identity_matrix(cr_);
    BlendMode modo{Mix((c.blend >> 8) & 0xff), Compose(c.blend & 0xff)};
    if (uint8_t(modo.mix) > uint8_t(Mix::Luminosity)) modo.mix = Mix::Normal;
    if (uint8_t(modo.compose) > uint8_t(Compose::PlusLighter)) modo.compose = Compose::SrcOver;
    bool luminancia = c.blend == LUMINANCE_MASK;
    std::optional<cairo_operator_t> op = operador(modo);
    if (!luminancia && op && !acotado(*op) && c.alpha < 1.0f) {
      // Unbounded operators: the alpha scales the layer itself first.
      cairo_set_operator(cr_, CAIRO_OPERATOR_DEST_IN);
      cairo_set_source_rgba(cr_, 0, 0, 0, c.alpha);
      cairo_paint(cr_);
    }
    cairo_pattern_t* g = cairo_pop_group(cr_);
    cairo_surface_t* s = nullptr;
    cairo_pattern_get_surface(g, &s);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_append_path(cr_, c.clip);
    cairo_set_fill_rule(cr_, c.regla);
    cairo_clip(cr_);
    if (luminancia) {
      if (s) enmascarar_por_luminancia(cr_, s, c.alpha);
    } else if (!op) {
      if (s) componer_por_software(cr_, s, c.clip, c.regla, modo, c.alpha);
    } else {
      cairo_set_operator(cr_, *op);
      cairo_set_source(cr_, g);
      if (acotado(*op)) cairo_paint_with_alpha(cr_, c.alpha);
      else cairo_paint(cr_);
    }
    cairo_pattern_destroy(g);
    cairo_path_destroy(c.clip);
    cairo_restore(cr_);
  }

  void glifos(const GlyphRun& run, uint32_t tag) {
    Affine t = run.transform.to_affine();
    const auto& gl = e_.resources.glyphs;
    if (!valida(t) || !(run.font_size > 0.0f) || !std::isfinite(run.font_size)) return;
    Affine fm = Affine::scale(run.font_size);
    if (run.glyph_transform) fm = run.glyph_transform->to_affine() * fm;
    if (!valida(fm)) return;
    if (glifos_fuera_de_las_filas(run, t, fm)) return;
    const auto& nc = e_.resources.normalized_coords;
    std::span<const int16_t> coords;
    if (run.normalized_coords_end <= nc.size() && run.normalized_coords_start <= run.normalized_coords_end)
      coords = {nc.data() + run.normalized_coords_start, run.normalized_coords_end - run.normalized_coords_start};
    cairo_font_face_t* cara = rec_.fuente(run.font, run.font_index, coords);
    if (!cara) return;
    glifos_.clear();
    for (uint32_t i = run.glyphs_start; i < run.glyphs_end && i < gl.size(); ++i) {
      if (!std::isfinite(gl[i].x) || !std::isfinite(gl[i].y)) continue;
      glifos_.push_back({gl[i].id, gl[i].x, gl[i].y});
    }
    // Font and transform are set, and the scaled font resolved, outside the
    // run's save: Cairo keeps that scaled font while face, font matrix,
    // options and transform stay the same, so the next run in the same font
    // under the same transform does not look it up again (every other draw
    // sets its own transform anyway).
    cairo_set_font_face(cr_, cara);
    cairo_matrix_t m = matriz(fm);
    cairo_set_font_matrix(cr_, &m);
    cairo_set_font_options(cr_, opciones(run.hint));
    poner_matriz(cr_, t);
    cairo_get_scaled_font(cr_);
    cairo_save(cr_);
    cairo_new_path(cr_);
    double alpha = fuente(tag, t, run.brush_transform);
    if (alpha < 0) {
      cairo_restore(cr_);
      return;
    }
    poner_matriz(cr_, t);  // a brush transform may have replaced it
    bool con_alpha = alpha < 1.0;
    if (con_alpha) cairo_push_group(cr_);
    if (const Stroke* k = std::get_if<Stroke>(&run.style)) {
      cairo_glyph_path(cr_, glifos_.data(), int(glifos_.size()));
      aplicar_stroke(float(k->width), k->join, float(k->miter_limit), k->start_cap);
      if (!k->dash_pattern.empty())
        cairo_set_dash(cr_, k->dash_pattern.data(), int(k->dash_pattern.size()), k->dash_offset);
      cairo_stroke(cr_);
    } else {
      cairo_show_glyphs(cr_, glifos_.data(), int(glifos_.size()));
    }
    if (con_alpha) {
      cairo_pop_group_to_source(cr_);
      cairo_paint_with_alpha(cr_, alpha);
    }
    cairo_restore(cr_);
  }

  // Whether a glyph run paints nothing in this band's rows: the rows of
  // its glyph origins, widened by four em (no outline reaches that far from
  // its origin) and any stroke, stretched by the transform, miss them.
  bool glifos_fuera_de_las_filas(const GlyphRun& run, const Affine& t, const Affine& fm) const {
    if (!filas_) return false;
    const auto& gl = e_.resources.glyphs;
    double y_min = INFINITY, y_max = -INFINITY;
    for (uint32_t i = run.glyphs_start; i < run.glyphs_end && i < gl.size(); ++i) {
      const double y = t.m[1] * gl[i].x + t.m[3] * gl[i].y + t.m[5];
      y_min = std::min(y_min, y), y_max = std::max(y_max, y);
    }
    if (!(y_min <= y_max)) return false;  // no glyphs, or not finite: leave it to the drawing
    double ancho = 0;
    if (const Stroke* k = std::get_if<Stroke>(&run.style)) ancho = std::abs(k->width) * std::max(1.0, k->miter_limit);
    return filas_->pierde(y_min, y_max, (4.0 + ancho) * estiramiento(t * fm) + 1.0);
  }

  // Grey antialiasing, no hinted metrics; outlines hinted slightly or not.
  // Made once per replay.
  const cairo_font_options_t* opciones(bool hint) {
    cairo_font_options_t*& o = opciones_[hint ? 1 : 0];
    if (!o) {
      o = cairo_font_options_create();
      cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
      cairo_font_options_set_hint_style(o, hint ? CAIRO_HINT_STYLE_SLIGHT : CAIRO_HINT_STYLE_NONE);
      cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    }
    return o;
  }

  const Encoding& e_;
  cairo_t* cr_;
  Recursos& rec_;
  std::optional<Filas> filas_;  // a band's rows; none for the whole target
  double y_min_ = 0, y_max_ = 0;  // rows of the path just read, in device pixels
  std::array<cairo_font_options_t*, 2> opciones_{};
  size_t pt_ = 0, pd_ = 0, dd_ = 0, pc_ = 0, gr_ = 0, ti_ = 0, si_ = 0;
  Affine actual_{};  // the transform stream's current transform
  EncodedStyle style_{};
  Affine geometria_{}, pincel_{};
  bool geo_ok_ = true, puntos_ok_ = true, valido_ = true;
  std::vector<PathEl> elementos_;  // the path just read, in its own space
  tessuri_hal::Obreros* obreros_;  // the band threads, to share out work; none for the one-thread replay
  Tanda& tanda_ = tanda_del_hilo();        // thin strokes kept, not yet drawn
  cairo_surface_t* corrida_en_ = nullptr;  // the image they go into, while some are kept
  std::vector<Subpath> subpaths_;
  std::vector<Capa> capas_;
  std::vector<cairo_glyph_t> glifos_;
};

}  // namespace

std::expected<void, std::string> Reproductor::reproducir(const Encoding& enc, cairo_surface_t* destino,
                                                        std::optional<Color> fondo) {
  cairo_t* cr = cairo_create(destino);
  if (fondo) pintar_fondo(cr, *fondo);
  recursos_.empezar_reproduccion();
  Paseo(enc, cr, recursos_).correr();
  recursos_.terminar_reproduccion();
  cairo_status_t st = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(destino);
  if (st != CAIRO_STATUS_SUCCESS) return std::unexpected(std::string(cairo_status_to_string(st)));
  return {};
}

namespace {

// One band: rows [y0, y1) of the destination's buffer as an image of their
// own, shifted so that the scene's device coordinates still land on the same
// pixels. Whole-pixel shifts keep every coverage the same as the full replay.
cairo_status_t reproducir_banda(const Encoding& enc, cairo_surface_t* destino, int y0, int y1,
                                Recursos& rec, tessuri_hal::Obreros& obreros, std::optional<Color> fondo) {
  uint8_t* datos = cairo_image_surface_get_data(destino);
  int stride = cairo_image_surface_get_stride(destino);
  cairo_surface_t* vista = cairo_image_surface_create_for_data(
      datos + size_t(y0) * size_t(stride), CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(destino),
      y1 - y0, stride);
  cairo_surface_set_device_offset(vista, 0, -y0);
  cairo_t* cr = cairo_create(vista);
  if (fondo) pintar_fondo(cr, *fondo);
  Paseo(enc, cr, rec, Filas{double(y0), double(y1)}, &obreros).correr();
  cairo_status_t st = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(vista);
  cairo_surface_destroy(vista);
  return st;
}

}  // namespace

void Reproductor::preparar_bandas(uint32_t bandas) {
  if (bandas > 1) obreros_.correr(bandas, [](uint32_t) { tanda_del_hilo(); });
}

std::expected<void, std::string> Reproductor::reproducir_en_bandas(const Encoding& enc,
                                                                   cairo_surface_t* destino,
                                                                   uint32_t bandas, std::optional<Color> fondo) {
  int alto = cairo_image_surface_get_height(destino);
  uint32_t n = std::clamp<uint32_t>(bandas, 1, uint32_t(std::max(alto, 1)));
  if (n == 1) return reproducir(enc, destino, fondo);
  cairo_surface_flush(destino);
  std::vector<cairo_status_t> estados(n, CAIRO_STATUS_SUCCESS);
  auto fila = [&](uint32_t k) { return int(int64_t(alto) * k / n); };
  recursos_.empezar_reproduccion();
  obreros_.correr(n, [&](uint32_t k) {
    estados[k] = reproducir_banda(enc, destino, fila(k), fila(k + 1), recursos_, obreros_, fondo);
  });
  recursos_.terminar_reproduccion();
  cairo_surface_mark_dirty(destino);
  for (cairo_status_t st : estados)
    if (st != CAIRO_STATUS_SUCCESS) return std::unexpected(std::string(cairo_status_to_string(st)));
  return {};
}

}  // namespace tessuri_raster::cairo
