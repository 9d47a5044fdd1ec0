// A node's own content: shadows, fill, border and image.
#include <algorithm>
#include <cmath>

#include "render/rango/partes.hpp"
#include "tessuri_compositor/render/geometria.hpp"
#include "tessuri_compositor/render/rango.hpp"

namespace tessuri_compositor::render::rango {

using tessuri_raster::BlendMode;
using tessuri_raster::Fill;
using tessuri_raster::Rect;

namespace {

// The far edges are summed in double, so that a small width is not rounded away beside a large x.
Rect caja(const Contexto& c) { return Rect{c.x, c.y, double(c.x) + c.w, double(c.y) + c.h}; }

tessuri_raster::RoundedRect rrect(const Contexto& c, double inset) {
  return geometria::node_rrect(caja(c), c.n.corner_radius, c.n.raros().corner_radii, inset);
}

void sombra(const Contexto& c, Color color, double blur, double ox, double oy, double spread) {
  // Written as negated comparisons so that a NaN alpha or size returns here too.
  if (!(color.a > 0) || !(c.w > 0) || !(c.h > 0)) return;
  // The offset moves both edges and the spread pushes them apart: x = 10, w = 100, ox = 4 and
  // spread 2 give 12 to 116.
  Rect r{c.x + ox - spread, c.y + oy - spread, c.x + c.w + ox + spread, c.y + c.h + oy + spread};
  // The corners grow with the spread; a negative spread shrinks them, but not below square.
  c.scene.draw_blurred_rounded_rect(c.xf, r, color, std::max(0.0, spread + c.n.corner_radius), blur);
}

}  // namespace

// The largest reach of any one shadow, taken alike on all four sides: blur 5, offsets 3 and -8 and
// spread 2 give 20 + 2 + 8 = 30.
std::optional<double> alcance_de_sombras(const MountedNode& n) {
  double a = 0;
  auto sumar = [&](double blur, double ox, double oy, double spread) {
    // A Gaussian is below half a byte's step past four deviations.
    a = std::max(a, 4 * std::abs(blur) + std::abs(spread) + std::max(std::abs(ox), std::abs(oy)));
  };
  if (const auto& s = n.raros().shadow) sumar(s->blur, s->offset_x, s->offset_y, s->spread);
  for (const FilterOp& f : n.raros().filters)
    if (auto* d = std::get_if<FilterOp::DropShadow>(&f.op)) sumar(d->blur, d->offset_x, d->offset_y, d->spread);
  if (!std::isfinite(a)) return std::nullopt;
  return a;
}

void pintar_sombras(const Contexto& c) {
  if (const auto& s = c.n.raros().shadow) sombra(c, s->color, s->blur, s->offset_x, s->offset_y, s->spread);
  // Walking backwards leaves the first filter's shadow on top of the later ones.
  for (auto it = c.n.raros().filters.rbegin(); it != c.n.raros().filters.rend(); ++it)
    if (auto* d = std::get_if<FilterOp::DropShadow>(&it->op))
      sombra(c, d->color, d->blur, d->offset_x, d->offset_y, d->spread);
}

// One paint is used at most: the state colour hides the gradient, and the gradient hides the plain
// fill.
void pintar_relleno(const Contexto& c, const std::optional<Color>& color) {
  const MountedNode& n = c.n;
  if (!color && !n.raros().gradient && !n.fill) return;
  auto r = rrect(c, 0);
  if (color) {
    c.scene.fill(Fill::NonZero, c.xf, *color, std::nullopt, r);
  } else if (n.raros().gradient) {
    // The scene places the brush under the shape's transform already: the
    // brush transform is relative to it. A relative gradient runs from 0 to
    // 1 across the node; an absolute one is in layout coordinates.
    std::optional<Affine> pincel;
    // With x = 10 and w = 200, gradient position 0.5 lands at 110; the scale has to apply before
    // the move.
    if (!n.raros().gradient_absolute) pincel = Affine::translate(c.x, c.y) * Affine::scale_non_uniform(c.w, c.h);
    c.scene.fill(Fill::NonZero, c.xf, *n.raros().gradient, pincel, r);
  } else {
    c.scene.fill(Fill::NonZero, c.xf, *n.fill, std::nullopt, r);
  }
}

void pintar_borde(const Contexto& c) {
  const auto& b = c.n.raros().border;
  if (!b || !(b->width > 0) || !(c.h > 0) || !(c.w > 0) || !(b->color.a > 0)) return;
  tessuri_raster::Stroke trazo;
  trazo.width = b->width;
  trazo.join = tessuri_raster::Join::Round;
  trazo.start_cap = trazo.end_cap = tessuri_raster::Cap::Round;
  trazo.miter_limit = 4.0;
  // A stroke straddles its path, so the path goes in by half the width: a border of 4 is centred
  // at 2 and covers 0 to 4, inside the box.
  c.scene.stroke(trazo, c.xf, b->color, std::nullopt, rrect(c, b->width * 0.5));
}

void pintar_imagen(const Contexto& c, size_t capas_abiertas, size_t recortes_abiertos, Sondeo& sondeo) {
  const auto& im = c.n.raros().image;
  if (!im) return;
  // Counted before the size test: an image that is empty or has no room counts here but not in
  // `imagenes`.
  if (sondeo.activa) ++sondeo.nodos_con_imagen;
  if (im->width == 0 || im->height == 0 || !(c.w > 0) || !(c.h > 0)) return;
  double iw = im->width, ih = im->height, w = c.w, h = c.h;
  double sx = w / iw, sy = h / ih;
  double ex, ey, ox, oy;
  switch (c.n.raros().image_fit.value_or(0)) {
    case 2:
      ex = sx, ey = sy, ox = c.x, oy = c.y;
      break;
    case 3:
      ex = ey = 1;
      ox = c.x + (w - iw) * 0.5, oy = c.y + (h - ih) * 0.5;
      break;
    default: {  // 0 contain, 1 cover
      // A 200 by 100 image in a 100 by 100 box has sx = 0.5 and sy = 1. Contain takes 0.5 and
      // leaves 25 above and below; cover takes 1 and starts 50 left of the box.
      double s = c.n.raros().image_fit == uint8_t{1} ? std::max(sx, sy) : std::min(sx, sy);
      if (std::isnan(s)) s = sx;
      ex = ey = s;
      ox = c.x + (w - s * iw) * 0.5, oy = c.y + (h - s * ih) * 0.5;
    }
  }
  // At the clip limit the image is still drawn, only without its clip, so a covering image may
  // then spill past the box.
  bool recortar = recortes_abiertos < MAX_RECORTES;
  if (sondeo.activa) {
    // The extra one is the image's own clip layer, which the walk's stack does not hold.
    sondeo.profundidad = std::max(sondeo.profundidad, recortar ? capas_abiertas + 1 : capas_abiertas);
    ++sondeo.imagenes;
  }
  // Read from the right: image pixels are scaled, moved to their corner in layout coordinates,
  // then carried by the node's transform.
  Affine t = c.xf * Affine::translate(ox, oy) * Affine::scale_non_uniform(ex, ey);
  if (!recortar) {
    c.scene.draw_image(*im, t);
    return;
  }
  c.scene.push_layer(BlendMode{}, 1.0f, c.xf, rrect(c, 0));
  c.scene.draw_image(*im, t);
  c.scene.pop_layer();
}

}  // namespace tessuri_compositor::render::rango
