#pragma once
// Compositing that Cairo has no operator for: a mix mode other than normal
// combined with a Porter-Duff operator other than source-over, and the
// luminance mask. Both work on premultiplied ARGB32 pixels.
#include <cairo.h>

#include "tessuri_raster/pincel.hpp"

namespace tessuri_raster::cairo {

// One pixel: the source s (already scaled by the layer's alpha) mixed onto
// b and composed, all four components premultiplied in 0..1 (r, g, b, a).
struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};
Rgba mezclar(Rgba s, Rgba b, BlendMode modo);

// Composites `grupo` (a popped group surface with its device offset) onto
// cr's current target with `modo` and `alpha`, inside the device-space
// `clip` path under `regla`.
void componer_por_software(cairo_t* cr, cairo_surface_t* grupo, const cairo_path_t* clip,
                           cairo_fill_rule_t regla, BlendMode modo, float alpha);

// Multiplies cr's current target, inside its clip, by the luminance of
// `grupo` times `alpha`.
void enmascarar_por_luminancia(cairo_t* cr, cairo_surface_t* grupo, float alpha);

}  // namespace tessuri_raster::cairo
