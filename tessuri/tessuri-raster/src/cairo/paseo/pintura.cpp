/*
 * Paints the current path with the current brush onto cr_. pintar drops what is invalid or outside
 * the band, offers thin colour strokes to guardar_fino, and otherwise calls dibujar_corrida and
 * a_cairo before painting. Plain colours end in pintar_color unless a stroke has two different
 * caps, which needs stroke_con_caps; other brushes take their source from fuente. Shadows bypass
 * the path and go to pintar_sombra.
 */
#include "cairo/paseo/paseo.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cairo/sombra.hpp"

namespace tessuri_raster::cairo {
namespace {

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

}  // namespace

// Cairo reads the width in user space when cairo_stroke runs, so the object's matrix has to be in
// place by then.
void Paseo::aplicar_stroke(float ancho, Join join, float miter, Cap cap) {
  cairo_set_line_width(cr_, ancho);
  cairo_set_line_join(cr_, join_de(join));
  cairo_set_miter_limit(cr_, miter);
  cairo_set_line_cap(cr_, cap_de(cap));
}

// The reach is a margin of 1 plus half the width, scaled by the transform's stretch and by how far
// a corner can stick out: √2 for a square cap, the limit for a miter. Width 4, stretch 1 and miter
// limit 10 give 1 + 4 · 0.5 · 10 = 21. Without caja_ nothing is rejected.
bool Paseo::fuera_de_la_banda() const {
  if (!caja_) return false;
  double alcance = 1.0;
  if (cursor_.style.es_stroke()) {
    double k = std::numbers::sqrt2;
    if (cursor_.style.join() == Join::Miter) k = std::max(k, double(cursor_.style.miter_limit()));
    alcance += std::abs(cursor_.style.width()) * 0.5 * k * estiramiento(geometria_);
  }
  return caja_->pierde(x_min_, y_min_, x_max_, y_max_, alcance, alcance);
}

void Paseo::pintar(uint32_t tag) {
  if (!valido_) return;
  if (fuera_de_la_banda()) {
    cairo_new_path(cr_);
    return;
  }
  if (tag == draw_tag::COLOR && es_fino() && guardar_fino()) return;
  dibujar_corrida();
  a_cairo();
  if (tag == draw_tag::COLOR && (!cursor_.style.es_stroke() || cursor_.style.start_cap() == cursor_.style.end_cap())) {
    pintar_color();
    return;
  }
  cairo_path_t* path = nullptr;
  cairo_save(cr_);
  // The source is locked to the brush's space; setting it must not lose
  // the path, which Cairo keeps outside the saved state.
  double alpha = fuente(tag, pincel_, std::nullopt);
  // A negative alpha means there is nothing to paint. cairo_restore does not touch the path, so it
  // is cleared separately or the next object would extend it.
  if (alpha < 0) {
    cairo_restore(cr_);
    cairo_new_path(cr_);
    return;
  }
  // Set after the source, so the brush stays where it was locked while the pen takes the object's
  // transform.
  poner_matriz(cr_, geometria_);
  bool con_alpha = alpha < 1.0;
  if (con_alpha) {
    path = cairo_copy_path(cr_);
    cairo_push_group(cr_);
    cairo_append_path(cr_, path);
  }
  if (!cursor_.style.es_stroke()) {
    cairo_set_fill_rule(cr_, cursor_.style.fill() == Fill::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_);
  } else if (cursor_.style.start_cap() == cursor_.style.end_cap()) {
    aplicar_stroke(cursor_.style.width(), cursor_.style.join(), cursor_.style.miter_limit(), cursor_.style.start_cap());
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

void Paseo::pintar_color() {
  cairo_set_source_rgba(cr_, fw(dd_), fw(dd_ + 1), fw(dd_ + 2), fw(dd_ + 3));
  if (!cursor_.style.es_stroke()) {
    cairo_set_fill_rule(cr_, cursor_.style.fill() == Fill::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_);
  } else {
    aplicar_stroke(cursor_.style.width(), cursor_.style.join(), cursor_.style.miter_limit(), cursor_.style.start_cap());
    cairo_stroke(cr_);
  }
}

// A Cairo stroke has one cap style for both ends, so the body is stroked with butt caps and each
// cap is filled as a shape of its own. All of it is opaque in an alpha-only group, then the brush
// goes through that mask once: overlaps between cap and body do not blend twice.
void Paseo::stroke_con_caps() {
  cairo_pattern_t* fuente_pincel = cairo_get_source(cr_);
  cairo_pattern_reference(fuente_pincel);
  cairo_path_t* path = cairo_copy_path(cr_);
  cairo_push_group_with_content(cr_, CAIRO_CONTENT_ALPHA);
  cairo_new_path(cr_);
  cairo_append_path(cr_, path);
  cairo_path_destroy(path);
  cairo_set_source_rgba(cr_, 0, 0, 0, 1);
  float ancho = cursor_.style.width();
  aplicar_stroke(ancho, cursor_.style.join(), cursor_.style.miter_limit(), Cap::Butt);
  cairo_stroke(cr_);
  double r = ancho / 2.0;
  // `sentido` turns the tangent outwards: −1 at the start, 1 at the end. A zero tangent gives no
  // direction, hence no cap. A square cap at (10, 0) with tangent (1, 0) and r = 2 fills x from 10
  // to 12 and y from −2 to 2.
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
    cap(s.inicio, cursor_.style.start_cap(), -1.0);
    cap(s.fin, cursor_.style.end_cap(), 1.0);
  }
  cairo_pattern_t* mascara = cairo_pop_group(cr_);
  cairo_set_source(cr_, fuente_pincel);
  cairo_mask(cr_, mascara);
  cairo_pattern_destroy(mascara);
  cairo_pattern_destroy(fuente_pincel);
}

void Paseo::sombra() {
  if (!valido_) return;
  // With no blur pintar_sombra adds its outline to the current path, so leftovers would be filled
  // too.
  cairo_new_path(cr_);
  pintar_sombra(cr_, geometria_, fw(dd_ + 4), fw(dd_ + 5), fw(dd_ + 6), fw(dd_ + 7),
                Color{fw(dd_), fw(dd_ + 1), fw(dd_ + 2), fw(dd_ + 3)});
}

}  // namespace tessuri_raster::cairo
