#include "cairo/paseo/paseo.hpp"

#include <cmath>

namespace tessuri_raster::cairo {

void Paseo::glifos(const GlyphRun& run, uint32_t tag) {
  Affine t = run.transform.to_affine();
  const auto& gl = e_.resources.glyphs;
  if (!valida(t) || !(run.font_size > 0.0f) || !std::isfinite(run.font_size)) return;
  Affine fm = Affine::scale(run.font_size);
  if (run.glyph_transform) fm = run.glyph_transform->to_affine() * fm;
  if (!valida(fm)) return;
  if (glifos_fuera_de_la_banda(run, t, fm)) return;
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

bool Paseo::glifos_fuera_de_la_banda(const GlyphRun& run, const Affine& t, const Affine& fm) const {
  if (!caja_) return false;
  const auto& gl = e_.resources.glyphs;
  double x_min = INFINITY, y_min = INFINITY, x_max = -INFINITY, y_max = -INFINITY;
  for (uint32_t i = run.glyphs_start; i < run.glyphs_end && i < gl.size(); ++i) {
    const double x = t.m[0] * gl[i].x + t.m[2] * gl[i].y + t.m[4];
    const double y = t.m[1] * gl[i].x + t.m[3] * gl[i].y + t.m[5];
    x_min = std::min(x_min, x), x_max = std::max(x_max, x);
    y_min = std::min(y_min, y), y_max = std::max(y_max, y);
  }
  // No glyphs, or not finite: leave it to the drawing.
  if (!(y_min <= y_max) || !(x_min <= x_max)) return false;
  double ancho = 0;
  if (const Stroke* k = std::get_if<Stroke>(&run.style)) ancho = std::abs(k->width) * std::max(1.0, k->miter_limit);
  const double em = estiramiento(t * fm);
  return caja_->pierde(x_min, y_min, x_max, y_max, (8.0 + ancho) * em + 1.0, (4.0 + ancho) * em + 1.0);
}

const cairo_font_options_t* Paseo::opciones(bool hint) {
  cairo_font_options_t*& o = opciones_[hint ? 1 : 0];
  if (!o) {
    o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, hint ? CAIRO_HINT_STYLE_SLIGHT : CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  }
  return o;
}

}  // namespace tessuri_raster::cairo
