/*
 * Blends and masks pixels on the CPU, reading and writing Cairo image memory directly. For a
 * blend, the clip is rasterised into a coverage map, then each covered pixel is unpacked to 0..1,
 * mixed and composed by mezclar, weighted by coverage and packed again. The luminance mask instead
 * builds an A8 image and lets Cairo apply it. Direct access depends on order: surfaces are flushed
 * before their bytes are read and marked dirty after they are written.
 */
#include "cairo/mezcla.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessuri_raster::cairo {
namespace {

struct Rgb {
  double r, g, b;
};

double lum(Rgb c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }
// Pulls out-of-range channels towards the luminance l, which stays the same because the weights of
// lum add up to 1. With l = 0.59, (1.29, 0.29, 0.29) has x = 1.29, so distances from l shrink by
// 0.41 / 0.70 and give about (1, 0.414, 0.414). For l within 0..1 neither divisor can be zero when
// its branch runs.
Rgb clip_color(Rgb c) {
  double l = lum(c), n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
  auto f = [&](double v) {
    if (n < 0) v = l + (v - l) * l / (l - n);
    if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
    return v;
  };
  return {f(c.r), f(c.g), f(c.b)};
}
Rgb set_lum(Rgb c, double l) {
  double d = l - lum(c);
  return clip_color({c.r + d, c.g + d, c.b + d});
}
double sat(Rgb c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }
Rgb set_sat(Rgb c, double s) {
  double* v[3] = {&c.r, &c.g, &c.b};
  std::sort(v, v + 3, [](double* a, double* b) { return *a < *b; });
  // The pointers lead into the local copy c, so sorting them ranks the channels without moving
  // them. The middle one is computed first because it needs the old extremes: (0.2, 0.6, 1.0) with
  // s = 0.4 becomes (0, 0.2, 0.4). A grey has no spread to divide by and becomes black.
  if (*v[2] > *v[0]) {
    *v[1] = (*v[1] - *v[0]) * s / (*v[2] - *v[0]);
    *v[2] = s;
  } else {
    *v[1] = *v[2] = 0;
  }
  *v[0] = 0;
  return c;
}

double separable(Mix m, double cb, double cs) {
  switch (m) {
    case Mix::Multiply: return cb * cs;
    case Mix::Screen: return cb + cs - cb * cs;
    // Overlay is hard light with the arguments swapped, so here the backdrop picks the branch.
    case Mix::Overlay: return separable(Mix::HardLight, cs, cb);
    case Mix::Darken: return std::min(cb, cs);
    case Mix::Lighten: return std::max(cb, cs);
    case Mix::ColorDodge:
      // The order of these tests matters: a black backdrop stays black even under a full source,
      // and the next test keeps 1 - cs from being zero.
      if (cb == 0) return 0;
      if (cs >= 1) return 1;
      return std::min(1.0, cb / (1 - cs));
    case Mix::ColorBurn:
      if (cb >= 1) return 1;
      if (cs <= 0) return 0;
      return 1 - std::min(1.0, (1 - cb) / cs);
    case Mix::HardLight:
      return cs <= 0.5 ? cb * 2 * cs : separable(Mix::Screen, cb, 2 * cs - 1);
    case Mix::SoftLight: {
      if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
      // Both curves give 0.5 at cb = 0.25, so there is no step where they meet.
      double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
      return cb + (2 * cs - 1) * (d - cb);
    }
    case Mix::Difference: return std::abs(cb - cs);
    case Mix::Exclusion: return cb + cs - 2 * cb * cs;
    default: return cs;
  }
}

Rgb mix(Mix m, Rgb cb, Rgb cs) {
  switch (m) {
    case Mix::Hue: return set_lum(set_sat(cs, sat(cb)), lum(cb));
    case Mix::Saturation: return set_lum(set_sat(cb, sat(cs)), lum(cb));
    case Mix::Color: return set_lum(cs, lum(cb));
    case Mix::Luminosity: return set_lum(cb, lum(cs));
    default:
      return {separable(m, cb.r, cs.r), separable(m, cb.g, cs.g), separable(m, cb.b, cs.b)};
  }
}

// Porter-Duff factors (Fa, Fb) of each operator.
void factores(Compose c, double as, double ab, double& fa, double& fb) {
  switch (c) {
    case Compose::Clear: fa = 0, fb = 0; break;
    case Compose::Copy: fa = 1, fb = 0; break;
    case Compose::Dest: fa = 0, fb = 1; break;
    case Compose::SrcOver: fa = 1, fb = 1 - as; break;
    case Compose::DestOver: fa = 1 - ab, fb = 1; break;
    case Compose::SrcIn: fa = ab, fb = 0; break;
    case Compose::DestIn: fa = 0, fb = as; break;
    case Compose::SrcOut: fa = 1 - ab, fb = 0; break;
    case Compose::DestOut: fa = 0, fb = 1 - as; break;
    case Compose::SrcAtop: fa = ab, fb = 1 - as; break;
    case Compose::DestAtop: fa = 1 - ab, fb = as; break;
    case Compose::Xor: fa = 1 - ab, fb = 1 - as; break;
    case Compose::Plus:
    case Compose::PlusLighter: fa = 1, fb = 1; break;
  }
}

Rgba leer(uint32_t w) {
  return {((w >> 16) & 0xff) / 255.0, ((w >> 8) & 0xff) / 255.0, (w & 0xff) / 255.0, (w >> 24) / 255.0};
}
uint32_t escribir(Rgba c) {
  auto q = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  uint32_t a = q(c.a);
  // Colour channels are capped at the rounded alpha, since a premultiplied pixel cannot hold more
  // colour than alpha.
  auto qc = [&](double v) { return std::min(q(v), a); };
  return a << 24 | qc(c.r) << 16 | qc(c.g) << 8 | qc(c.b);
}

}  // namespace

Rgba mezclar(Rgba s, Rgba b, BlendMode modo) {
  // Straight colours for the mix, then the source colour becomes
  // (1 − αb)·Cs + αb·B(Cb, Cs) before it is composed.
  Rgb cs = s.a > 0 ? Rgb{s.r / s.a, s.g / s.a, s.b / s.a} : Rgb{0, 0, 0};
  Rgb cb = b.a > 0 ? Rgb{b.r / b.a, b.g / b.a, b.b / b.a} : Rgb{0, 0, 0};
  if (modo.mix != Mix::Normal) {
    Rgb m = mix(modo.mix, cb, cs);
    cs = {(1 - b.a) * cs.r + b.a * m.r, (1 - b.a) * cs.g + b.a * m.g, (1 - b.a) * cs.b + b.a * m.b};
  }
  // These are the source-over factors, kept if factores matches no case.
  double fa = 1, fb = 1 - s.a;
  factores(modo.compose, s.a, b.a, fa, fb);
  // cs is straight and needs s.a, while b is already premultiplied. Half-opaque red multiplied
  // over opaque 0.5 grey with source-over has cs = (0.5, 0, 0) by now, giving (0.5, 0.25, 0.25)
  // with alpha 1.
  Rgba o{s.a * fa * cs.r + b.r * fb, s.a * fa * cs.g + b.g * fb, s.a * fa * cs.b + b.b * fb,
         s.a * fa + b.a * fb};
  if (modo.compose == Compose::Plus || modo.compose == Compose::PlusLighter) {
    o.r = std::min(o.r, 1.0), o.g = std::min(o.g, 1.0), o.b = std::min(o.b, 1.0), o.a = std::min(o.a, 1.0);
  }
  return o;
}

void componer_por_software(cairo_t* cr, cairo_surface_t* grupo, const cairo_path_t* clip,
                           cairo_fill_rule_t regla, BlendMode modo, float alpha) {
  cairo_surface_t* destino = cairo_get_group_target(cr);
  // The loops below treat pixels as 32-bit words, so for other formats the target is left
  // untouched.
  if (cairo_image_surface_get_format(grupo) != CAIRO_FORMAT_ARGB32 ||
      cairo_image_surface_get_format(destino) != CAIRO_FORMAT_ARGB32)
    return;
  cairo_surface_flush(grupo);
  cairo_surface_flush(destino);
  double gox, goy, dox, doy;
  cairo_surface_get_device_offset(grupo, &gox, &goy);
  cairo_surface_get_device_offset(destino, &dox, &doy);
  int gw = cairo_image_surface_get_width(grupo), gh = cairo_image_surface_get_height(grupo);
  int dw = cairo_image_surface_get_width(destino), dh = cairo_image_surface_get_height(destino);
  // The clip's coverage over the group's pixels.
  cairo_surface_t* cob = cairo_image_surface_create(CAIRO_FORMAT_A8, gw, gh);
  cairo_t* m = cairo_create(cob);
  // Adding a surface's device offset turns device coordinates into its pixels: with an offset of
  // -100, a clip edge at device x = 100 lands in column 0.
  cairo_translate(m, gox, goy);
  cairo_append_path(m, clip);
  cairo_set_fill_rule(m, regla);
  cairo_fill(m);
  cairo_destroy(m);
  cairo_surface_flush(cob);
  const uint8_t* g = cairo_image_surface_get_data(grupo);
  const uint8_t* c = cairo_image_surface_get_data(cob);
  uint8_t* d = cairo_image_surface_get_data(destino);
  int gs = cairo_image_surface_get_stride(grupo), cs = cairo_image_surface_get_stride(cob);
  int ds = cairo_image_surface_get_stride(destino);
  for (int j = 0; j < gh; ++j) {
    // Group row to device row to target row: with goy = -50 and doy = 0, row 0 goes to y = 50.
    // Rows outside the target are skipped.
    int y = int(std::lround(j - goy + doy));
    if (y < 0 || y >= dh) continue;
    for (int i = 0; i < gw; ++i) {
      int x = int(std::lround(i - gox + dox));
      if (x < 0 || x >= dw) continue;
      uint8_t cov = c[j * cs + i];
      if (cov == 0) continue;
      uint32_t sw, bw;
      std::memcpy(&sw, g + j * gs + i * 4, 4);
      std::memcpy(&bw, d + y * ds + x * 4, 4);
      Rgba s = leer(sw), b = leer(bw);
      s = {s.r * alpha, s.g * alpha, s.b * alpha, s.a * alpha};
      Rgba o = mezclar(s, b, modo);
      double k = cov / 255.0;
      // Coverage blends between the old pixel and the finished result instead of scaling the
      // source, so operators that erase also get soft edges: Clear at coverage 51 has k = 0.2 and
      // leaves 80% of the backdrop.
      o = {b.r + (o.r - b.r) * k, b.g + (o.g - b.g) * k, b.b + (o.b - b.b) * k, b.a + (o.a - b.a) * k};
      uint32_t ow = escribir(o);
      std::memcpy(d + y * ds + x * 4, &ow, 4);
    }
  }
  cairo_surface_mark_dirty(destino);
  cairo_surface_destroy(cob);
}

void enmascarar_por_luminancia(cairo_t* cr, cairo_surface_t* grupo, float alpha) {
  cairo_surface_flush(grupo);
  int w = cairo_image_surface_get_width(grupo), h = cairo_image_surface_get_height(grupo);
  double ox, oy;
  cairo_surface_get_device_offset(grupo, &ox, &oy);
  cairo_surface_t* mascara = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  const uint8_t* g = cairo_image_surface_get_data(grupo);
  uint8_t* m = cairo_image_surface_get_data(mascara);
  int gs = cairo_image_surface_get_stride(grupo), ms = cairo_image_surface_get_stride(mascara);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      uint32_t p;
      std::memcpy(&p, g + j * gs + i * 4, 4);
      // Premultiplied components: the luminance already carries the alpha.
      double l = 0.2126 * ((p >> 16) & 0xff) + 0.7152 * ((p >> 8) & 0xff) + 0.0722 * (p & 0xff);
      // Pure opaque green at alpha 1 gives 0.7152 × 255 = 182.4, stored as 182.
      m[j * ms + i] = uint8_t(std::lround(std::clamp(l * alpha, 0.0, 255.0)));
    }
  cairo_surface_mark_dirty(mascara);
  cairo_save(cr);
  // The mask is placed in device pixels, so the current transform must not apply; the negated
  // offsets put its first pixel where the group's lies.
  cairo_identity_matrix(cr);
  // DEST_IN keeps the target in proportion to the mask and is not bounded by it, so pixels inside
  // the clip but beyond the mask are cleared.
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_mask_surface(cr, mascara, -ox, -oy);
  cairo_restore(cr);
  cairo_surface_destroy(mascara);
}

}  // namespace tessuri_raster::cairo
