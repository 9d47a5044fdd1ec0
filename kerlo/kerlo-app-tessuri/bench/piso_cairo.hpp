#pragma once
// The floor of a frame's wire strokes: bare Cairo (its C API, no scene
// replay) stroking the open solid-colour strokes of a painted scene, which
// in the viewer are the node-graph wires (a dashed wire comes as its dashes,
// already cut by the scene). The curves, widths, caps, joins, colours and
// transforms are read back from the scene's encoding, and the layers' clips
// are applied as the replay applies them, to their pixel boxes, so Cairo
// strokes exactly what the frame stroked, into a cleared ARGB32 target of
// the frame's size, on one thread.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <tuple>
#include <utility>

#include <cairo.h>

#include "tessuri_raster/codificacion.hpp"
#include "tessuri_raster/escena.hpp"

namespace bancos {

struct PisoCairo {
  size_t trazos = 0;    // open strokes stroked
  size_t segmentos = 0; // their segments
};

namespace detalle_piso {

inline float f32(uint32_t w) { return std::bit_cast<float>(w); }

inline cairo_line_cap_t cap(tessuri_raster::Cap c) {
  switch (c) {
    case tessuri_raster::Cap::Butt: return CAIRO_LINE_CAP_BUTT;
    case tessuri_raster::Cap::Square: return CAIRO_LINE_CAP_SQUARE;
    case tessuri_raster::Cap::Round: return CAIRO_LINE_CAP_ROUND;
  }
  return CAIRO_LINE_CAP_ROUND;
}

inline cairo_line_join_t join(tessuri_raster::Join j) {
  switch (j) {
    case tessuri_raster::Join::Bevel: return CAIRO_LINE_JOIN_BEVEL;
    case tessuri_raster::Join::Miter: return CAIRO_LINE_JOIN_MITER;
    case tessuri_raster::Join::Round: return CAIRO_LINE_JOIN_ROUND;
  }
  return CAIRO_LINE_JOIN_ROUND;
}

}  // namespace detalle_piso

// Strokes the scene's open colour strokes into `cr` (a cleared target).
inline PisoCairo trazar_cables(const tessuri_raster::Encoding& e, cairo_t* cr) {
  namespace pt = tessuri_raster::path_tag;
  namespace dt = tessuri_raster::draw_tag;
  using detalle_piso::f32;
  PisoCairo r;
  size_t p = 0, d = 0, ti = 0, si = 0, dd = 0, gr = 0;
  tessuri_raster::Transform xf;
  tessuri_raster::EncodedStyle estilo;
  const auto& runs = e.resources.glyph_runs;
  for (size_t k = 0; k < e.draw_tags.size(); ++k) {
    const uint32_t tag = e.draw_tags[k];
    if (gr < runs.size() && runs[gr].stream_offsets.draw_tags == k) {  // a glyph run reads no path
      ++gr;
      dd += dt::palabras(tag);
      continue;
    }
    // One path, into cr's current path under the transform it starts under.
    cairo_new_path(cr);
    bool empezado = false, inicio = true, cerrado = false;
    size_t segmentos = 0;
    double x = 0, y = 0;
    auto punto = [&] {
      const double px = f32(e.path_data[d]), py = f32(e.path_data[d + 1]);
      d += 2;
      return std::pair{px, py};
    };
    while (p < e.path_tags.size()) {
      const uint8_t t = e.path_tags[p++];
      if (t == pt::PATH) break;
      if (t == pt::TRANSFORM) {
        xf = e.transforms[ti++];
        continue;
      }
      if (t == pt::STYLE) {
        estilo = e.styles[si++];
        continue;
      }
      if (!empezado) {
        empezado = true;
        cairo_matrix_t m;
        cairo_matrix_init(&m, xf.matrix[0], xf.matrix[1], xf.matrix[2], xf.matrix[3], xf.translation[0],
                          xf.translation[1]);
        cairo_set_matrix(cr, &m);
      }
      if (inicio) {
        std::tie(x, y) = punto();
        cairo_move_to(cr, x, y);
        inicio = false;
      }
      const int n = t & pt::SEGMENT_MASK;
      if (n == 1) {
        auto [a, b] = punto();
        cairo_line_to(cr, a, b);
        x = a, y = b;
      } else if (n == 2) {
        auto [qx, qy] = punto();
        auto [a, b] = punto();
        cairo_curve_to(cr, x + 2.0 / 3 * (qx - x), y + 2.0 / 3 * (qy - y), a + 2.0 / 3 * (qx - a),
                       b + 2.0 / 3 * (qy - b), a, b);
        x = a, y = b;
      } else if (n == 3) {
        auto [ax, ay] = punto();
        auto [bx, by] = punto();
        auto [cx, cy] = punto();
        cairo_curve_to(cr, ax, ay, bx, by, cx, cy);
        x = cx, y = cy;
      }
      segmentos += n > 0;
      if (t & pt::SUBPATH_END) {
        if (t & pt::CLOSED) {
          cairo_close_path(cr);
          cerrado = true;
        }
        inicio = true;
      }
    }
    if (tag == dt::BEGIN_CLIP) {
      // As the replay clips a layer: to the clip's pixel-aligned device
      // box, the cheapest clip Cairo has (a shaped clip would mask every
      // stroke).
      double x0, y0, x1, y1;
      cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
      double dx0 = 1e300, dy0 = 1e300, dx1 = -1e300, dy1 = -1e300;
      for (double px : {x0, x1})
        for (double py : {y0, y1}) {
          double qx = px, qy = py;
          cairo_user_to_device(cr, &qx, &qy);
          dx0 = std::min(dx0, qx), dy0 = std::min(dy0, qy), dx1 = std::max(dx1, qx), dy1 = std::max(dy1, qy);
        }
      cairo_save(cr);
      cairo_new_path(cr);
      cairo_identity_matrix(cr);
      cairo_rectangle(cr, std::floor(dx0), std::floor(dy0), std::ceil(dx1) - std::floor(dx0),
                      std::ceil(dy1) - std::floor(dy0));
      cairo_clip(cr);
    } else if (tag == dt::END_CLIP) {
      cairo_restore(cr);
    } else if (tag == dt::COLOR && estilo.es_stroke() && !cerrado && segmentos > 0) {
      cairo_set_source_rgba(cr, f32(e.draw_data[dd]), f32(e.draw_data[dd + 1]), f32(e.draw_data[dd + 2]),
                            f32(e.draw_data[dd + 3]));
      cairo_set_line_width(cr, estilo.width());
      cairo_set_line_cap(cr, detalle_piso::cap(estilo.start_cap()));
      cairo_set_line_join(cr, detalle_piso::join(estilo.join()));
      cairo_set_miter_limit(cr, estilo.miter_limit());
      cairo_stroke(cr);
      ++r.trazos;
      r.segmentos += segmentos;
    }
    cairo_new_path(cr);
    dd += dt::palabras(tag);
  }
  return r;
}

// A w×h ARGB32 target kept from frame to frame, as the viewer keeps its
// own; one floor frame clears it and strokes the scene's wires into it.
class Piso {
 public:
  Piso(int w, int h) : s_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {}
  ~Piso() { cairo_surface_destroy(s_); }
  Piso(const Piso&) = delete;
  Piso& operator=(const Piso&) = delete;

  // `despues` draws more into the same frame, after the wires, in device
  // coordinates.
  PisoCairo cuadro(const tessuri_raster::Scene& escena, const std::function<void(cairo_t*)>& despues = {}) {
    cairo_t* cr = cairo_create(s_);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    const PisoCairo r = trazar_cables(escena.encoding(), cr);
    if (despues) {
      cairo_identity_matrix(cr);
      despues(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s_);
    return r;
  }

 private:
  cairo_surface_t* s_;
};

}  // namespace bancos
