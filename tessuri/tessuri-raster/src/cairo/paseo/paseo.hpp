#pragma once
// One replay of an encoded scene with Cairo, draw tag by draw tag: the
// driver (`correr`) and its stages, each in a file of its own:
//   lectura.cpp   reading a path from the streams, and handing it to Cairo
//   pinceles.cpp  brushes: colours, gradients, images
//   pintura.cpp   fills and strokes drawn by Cairo, and blurred rectangles
//   finos.cpp     thin strokes, kept for TrazoFino to draw in runs
//   capas.cpp     layers: clip, alpha and blend as Cairo groups
//   glifos.cpp    glyph runs
// A band of a banded replay walks the whole scene with its own Paseo,
// leaving out what cannot reach its rows.
#include <cairo.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cairo/curvas.hpp"
#include "cairo/recursos.hpp"
#include "cairo/tanda.hpp"
#include "escena/cursor.hpp"
#include "tessuri_hal/obreros.hpp"
#include "tessuri_raster/codificacion.hpp"
#include "tessuri_raster/pincel.hpp"

namespace tessuri_raster::cairo {

inline float f32(uint32_t w) { return std::bit_cast<float>(w); }

inline bool valida(const Affine& t) {
  for (double v : t.m)
    if (!std::isfinite(v)) return false;
  double det = t.determinante();
  return det != 0.0 && std::isfinite(det) && std::isfinite(1.0 / det);
}

inline cairo_matrix_t matriz(const Affine& t) { return {t.m[0], t.m[1], t.m[2], t.m[3], t.m[4], t.m[5]}; }

inline void poner_matriz(cairo_t* cr, const Affine& t) {
  cairo_matrix_t m = matriz(t);
  cairo_set_matrix(cr, &m);
}

// How much the transform can stretch a length at most: its Frobenius norm,
// never below its largest singular value.
inline double estiramiento(const Affine& t) {
  return std::sqrt(t.m[0] * t.m[0] + t.m[1] * t.m[1] + t.m[2] * t.m[2] + t.m[3] * t.m[3]);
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

// The pixels of the destination a band's replay covers, in device pixels:
// columns [x0, x1) of rows [y0, y1). A zone of the target (what changed
// since the last frame) is often narrow: a draw beside it is left out as
// one above or below it is.
struct CajaBanda {
  double x0, y0, x1, y1;
  // Whether what lies within [x_min, x_max] × [y_min, y_max] widened by
  // `alcance_x` sideways and `alcance_y` up and down misses this box (a
  // non-finite reach misses nothing).
  bool pierde(double x_min, double y_min, double x_max, double y_max, double alcance_x, double alcance_y) const {
    if (!std::isfinite(alcance_x) || !std::isfinite(alcance_y)) return false;
    return y_max + alcance_y < y0 || y_min - alcance_y > y1 || x_max + alcance_x < x0 || x_min - alcance_x > x1;
  }
};

class Paseo {
 public:
  Paseo(const Encoding& e, cairo_t* cr, Recursos& r, Curvas::Banda* curvas, std::optional<CajaBanda> caja = std::nullopt,
        tessuri_hal::Obreros* obreros = nullptr)
      : e_(e), cr_(cr), rec_(r), caja_(caja), obreros_(obreros), curvas_(curvas) {}
  ~Paseo();
  Paseo(const Paseo&) = delete;
  Paseo& operator=(const Paseo&) = delete;

  // Draws the whole scene, then closes the layers left open.
  void correr();

 private:
  uint32_t w(size_t i) const { return i < e_.draw_data.size() ? e_.draw_data[i] : 0u; }
  float fw(size_t i) const { return f32(w(i)); }

  // The patch (ramp or image) of the draw data at dd_.
  const Patch* patch();

  // Reading paths (lectura.cpp).
  Point punto();

  // Reads one path up to its PATH tag into `elementos_` (quadratics as the
  // equal cubics), with its geometry transform, rows and subpaths' ends.
  // Cairo gets it only from `a_cairo`, once it is known to be drawn by Cairo
  // in these rows.
  void leer_path();

  // The path just read as cr's current path, under its geometry transform,
  // which is left as cr's matrix.
  void a_cairo();

  // Brushes (pinceles.cpp).
  // Sets cr's source for the brush of draw tag `tag`. Returns the extra
  // alpha to paint with (an image's sampler alpha), or a negative value
  // when there is nothing to paint.
  double fuente(uint32_t tag, const Affine& pincel, const std::optional<Transform>& pincel_glifos);

  // A sweep gradient as an image over the device box the current path and
  // the clip share.
  bool barrido(const Affine& bt);

  static double extender(double t, Extend e);

  // Premultiplied colour of the ramp at t, interpolated between stops in
  // premultiplied space.
  static uint32_t color_de_rampa(std::span<const ColorStop> s, double t);

  // Fills and strokes drawn by Cairo (pintura.cpp).
  void aplicar_stroke(float ancho, Join join, float miter, Cap cap);

  // Whether the path just read paints nothing in this band's box: its
  // bounds, widened by how far a stroke reaches from its centre line (half
  // the width, stretched by the transform, times the miter limit or √2 for
  // caps) and a pixel of antialiasing, miss it. Every draw composites over
  // what is there, so leaving it out changes no pixel of the band; it saves
  // Cairo's per-draw work for the many draws that lie in other bands or
  // beside the zone being drawn.
  bool fuera_de_la_banda() const;

  void pintar(uint32_t tag);

  // A solid colour filled or stroked, the most common draw by far (every
  // wire, box and border), without a saved state around it: the matrix is
  // the path's already, and every draw sets the source, fill rule and
  // stroke parameters it uses, so nothing of this one reaches the next.
  void pintar_color();

  // Different start and end caps: the stroke with butt caps and each open
  // subpath's two caps, united in an alpha mask that the brush paints
  // through (so overlaps are not painted twice).
  void stroke_con_caps();

  void sombra();

  // Thin strokes (finos.cpp).
  // A solid stroke with round joins and caps, under a transform that keeps
  // its width the same every way, no wider than TrazoFino draws: every wire.
  bool es_fino() const;

  double ancho_en_el_dispositivo() const;

  // The thin stroke just read, kept for TrazoFino to draw into the image
  // Cairo draws into now (the band's, or an open layer's group, whose bounds
  // are the layer's pixel-aligned clip) with the thin strokes that follow
  // it. False, with nothing kept, for anything but an ARGB32 image at
  // whole-pixel offsets: Cairo draws it then.
  bool guardar_fino();

  // Draws the thin strokes kept, before anything else touches their image;
  // a band shares the work out among the threads whose bands are done.
  void dibujar_corrida();

  // Layers (capas.cpp).
  // The group is clipped only to the clip's pixel-aligned bounding box
  // (exact, so nothing is covered twice); the clip itself, with its
  // antialiased edge, applies once, when the group is composited.
  void abrir_capa();

  void cerrar_capa();

  // Glyph runs (glifos.cpp).
  void glifos(const GlyphRun& run, uint32_t tag);

  // Whether a glyph run paints nothing in this band's box: the bounds of
  // its glyph origins, widened by any stroke and by four em up and down (no
  // outline reaches that far from its origin) or eight sideways (where a
  // wide ligature may spread), stretched by the transform, miss it.
  bool glifos_fuera_de_la_banda(const GlyphRun& run, const Affine& t, const Affine& fm) const;

  // Grey antialiasing, no hinted metrics; outlines hinted slightly or not.
  // Made once per replay.
  const cairo_font_options_t* opciones(bool hint);

  const Encoding& e_;
  cairo_t* cr_;
  Recursos& rec_;
  std::optional<CajaBanda> caja_;  // a band's box; none for the whole target
  // Bounds of the path just read, in device pixels.
  double x_min_ = 0, y_min_ = 0, x_max_ = 0, y_max_ = 0;
  std::array<cairo_font_options_t*, 2> opciones_{};
  CursorDeTrazado cursor_;  // the path tags, and the transform and style they stepped to
  size_t pd_ = 0, dd_ = 0, pc_ = 0, gr_ = 0;
  Affine geometria_{}, pincel_{};
  bool geo_ok_ = true, puntos_ok_ = true, valido_ = true;
  std::vector<PathEl> elementos_;  // the path just read, in its own space
  tessuri_hal::Obreros* obreros_;  // the band threads, to share out work; none for the one-thread replay
  Tanda& tanda_ = tanda_del_hilo();        // thin strokes kept, not yet drawn
  cairo_surface_t* corrida_en_ = nullptr;  // the image they go into, while some are kept
  Curvas::Banda* curvas_;                  // the thin strokes' kept curves, as this band meets them
  std::vector<Subpath> subpaths_;
  std::vector<Capa> capas_;
  std::vector<cairo_glyph_t> glifos_;
};

}  // namespace tessuri_raster::cairo
