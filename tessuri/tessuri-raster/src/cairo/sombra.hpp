#pragma once
// Blurred rounded rectangles: the coverage of a rounded rectangle convolved
// with a Gaussian. Along x it is closed form (differences of the normal
// distribution at the row's extent); along y the straight middle band is
// closed form too and only the corner bands are integrated numerically.
#include <cairo.h>

#include "tessuri_raster/geometria.hpp"
#include "tessuri_raster/pincel.hpp"

namespace tessuri_raster::cairo {

// Coverage in 0..1 at (x, y) of the rounded rectangle centred at the origin
// with half sides hw, hh and corner radius r (limited to the shorter half
// side), blurred with standard deviation sigma > 0.
double cobertura_sombra(double x, double y, double hw, double hh, double r, double sigma);

// Paints the blurred rounded rectangle (w × h, centred at the origin of
// `transform`) in `color` onto cr's current target, inside its clip.
void pintar_sombra(cairo_t* cr, const Affine& transform, double w, double h, double r, double sigma,
                   Color color);

}  // namespace tessuri_raster::cairo
