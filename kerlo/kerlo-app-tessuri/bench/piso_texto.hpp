#pragma once
// The floor of a findings-panel frame: the pan floor's bare Cairo
// (piso_cairo.hpp) stroking the canvas's wires, then filling the panel's box
// and drawing, with Cairo's toy text interface, the lines the frame shows,
// each at its laid-out place and size, cut to the list's box. What the
// frame's wires and lines cost at the least, with no view, layout or scene
// of its own.
//
//   piso.cuadro(escena, [&](cairo_t* cr) { dibujar_lineas(cr, panel, lista, lineas); });
#include <string>
#include <vector>

#include <cairo.h>

namespace bancos {

struct LineaPiso {
  std::string texto;
  double x = 0, y = 0;  // the line box's top-left corner, window pixels
  double tamano = 10;
};

struct CajaPiso {
  double x = 0, y = 0, ancho = 0, alto = 0;
};

inline void dibujar_lineas(cairo_t* cr, const CajaPiso& panel, const CajaPiso& lista,
                           const std::vector<LineaPiso>& lineas) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0x12 / 255.0, 0x16 / 255.0, 0x1e / 255.0);
  cairo_rectangle(cr, panel.x, panel.y, panel.ancho, panel.alto);
  cairo_fill(cr);
  cairo_rectangle(cr, lista.x, lista.y, lista.ancho, lista.alto);
  cairo_clip(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_source_rgb(cr, 0x8c / 255.0, 0x98 / 255.0, 0xaa / 255.0);
  for (const LineaPiso& l : lineas) {
    cairo_set_font_size(cr, l.tamano);
    cairo_move_to(cr, l.x, l.y + l.tamano);  // the baseline, near enough
    cairo_show_text(cr, l.texto.c_str());
  }
  cairo_restore(cr);
}

}  // namespace bancos
