/*
 * Sets Cairo's source from the current draw data. fuente handles solid colours, linear and radial
 * gradients and images with Cairo patterns, and hands sweeps to barrido, which computes an image
 * pixel by pixel through extender and color_de_rampa. Gradients and images leave cr under a
 * different matrix, so the caller has to set the geometry's again before adding or stroking a
 * path.
 */
#include "cairo/paseo/paseo.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessuri_raster::cairo {
namespace {

cairo_extend_t extend_de(Extend e) {
  switch (e) {
    case Extend::Repeat: return CAIRO_EXTEND_REPEAT;
    case Extend::Reflect: return CAIRO_EXTEND_REFLECT;
    default: return CAIRO_EXTEND_PAD;
  }
}

}  // namespace

double Paseo::fuente(uint32_t tag, const Affine& pincel, const std::optional<Transform>& pincel_glifos) {
  Affine bt = pincel_glifos ? pincel_glifos->to_affine() : pincel;
  // Cairo puts the context into a lasting error state when given a singular matrix, and barrido
  // divides by this determinant.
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
      // Cairo fixes a pattern to the matrix in force when it becomes the source, so the brush
      // transform has to be set first.
      poner_matriz(cr_, bt);
      cairo_set_source(cr_, pat);
      // The context holds its own reference; this releases only the local one.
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
      // The low byte is the quality and the next one the x extend: 0x0102 means quality 2, so
      // GOOD, and extend value 1.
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

bool Paseo::barrido(const Affine& bt) {
  const Patch* p = patch();
  if (!p) return false;
  double x0, y0, x1, y1;
  cairo_save(cr_);
  if (cursor_.style.es_stroke()) {
    cairo_set_line_width(cr_, cursor_.style.width());
    // These extents come back in user space, so cr has to be under geometria_ here; the corners
    // are mapped to the device below.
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
      // All four corners are mapped, since a rotation can make any of them the extreme one.
      Point q = geometria_ * Point{x, y};
      bx0 = std::min(bx0, q.x), by0 = std::min(by0, q.y);
      bx1 = std::max(bx1, q.x), by1 = std::max(by1, q.y);
    }
  // The overlap is rounded outwards: a path from 10.2 to 30.7 under a clip from 0 to 25 gives
  // columns 10 to 25. An empty overlap means nothing to paint.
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
      // Samples at the pixel's centre, taken back from the device into the brush's space.
      Point q = inv * Point{ix0 + i + 0.5, iy0 + j + 0.5};
      double ang = std::atan2(q.y - cy, q.x - cx);
      // atan2 gives -π to π, and negative angles are moved up a full turn: -π/2 becomes 3π/2,
      // which is t = 0.75 for a sweep from 0 to 2π.
      if (ang < 0) ang += 2 * std::numbers::pi;
      // Equal start and end angles would divide by zero, so the whole sweep takes t = 0.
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

// Brings t into 0 to 1. For t = 1.25, Repeat gives 0.25, Reflect 0.75 and pad 1; for -0.25 they
// give 0.75, 0.25 and 0.
double Paseo::extender(double t, Extend e) {
  switch (e) {
    case Extend::Repeat: return t - std::floor(t);
    case Extend::Reflect: {
      double m = std::fmod(std::abs(t), 2.0);
      return m > 1.0 ? 2.0 - m : m;
    }
    default: return std::clamp(t, 0.0, 1.0);
  }
}

uint32_t Paseo::color_de_rampa(std::span<const ColorStop> s, double t) {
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
    // Finds the first stop at or past t; the end cases above ensure there is one. Stops at 0, 0.5
    // and 1 with t = 0.6 give i = 2 and u = 0.2.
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
  // Packs premultiplied ARGB32, alpha in the top byte. Halfway from opaque red to fully
  // transparent gives 0x80800000.
  return q(c[3]) << 24 | q(c[0]) << 16 | q(c[1]) << 8 | q(c[2]);
}

}  // namespace tessuri_raster::cairo
