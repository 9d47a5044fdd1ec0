/*
 * Replays the draw tags in order, sending each to a glyph run, a layer, a shadow or a paint. Kept
 * thin strokes are drawn before glyphs, layers and shadows so that painting order holds, and dd_
 * advances after every tag, glyph runs included.
 */
#include "cairo/paseo/paseo.hpp"

#include <cairo.h>

namespace tessuri_raster::cairo {

Paseo::~Paseo() {
  for (cairo_font_options_t* o : opciones_)
    if (o) cairo_font_options_destroy(o);
}

void Paseo::correr() {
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

const Patch* Paseo::patch() {
  const auto& ps = e_.resources.patches;
  // dd_ never goes back, so patches behind it can be passed for good and pc_ only moves forward.
  while (pc_ < ps.size() && (ps[pc_].kind == Patch::Kind::GlyphRun || ps[pc_].draw_data_offset < dd_))
    ++pc_;
  if (pc_ < ps.size() && ps[pc_].draw_data_offset == dd_) return &ps[pc_];
  return nullptr;
}

}  // namespace tessuri_raster::cairo
