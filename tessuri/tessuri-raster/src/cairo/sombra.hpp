#pragma once
// Blurred rounded rectangles: the coverage of a rounded rectangle convolved
// with a Gaussian. Along x it is closed form (differences of the normal
// distribution at the row's extent); along y the straight middle band is
// closed form too and only the corner bands are integrated numerically.
#include <cairo.h>

#include <cstdint>

#include "tessuri_raster/geometria.hpp"
#include "tessuri_raster/pincel.hpp"

namespace tessuri_raster::cairo {

// Coverage in 0..1 at (x, y) of the rounded rectangle centred at the origin
// with half sides hw, hh and corner radius r (limited to the shorter half
// side), blurred with standard deviation sigma > 0.
double cobertura_sombra(double x, double y, double hw, double hh, double r, double sigma);

// The A8 mask of mw × mh device pixels whose top left pixel is (ix0, iy0):
// each pixel centre taken back into the rectangle's space through `inv`,
// its coverage rounded to 8 bits. When `inv` keeps the axes (scale and
// translation only) the mask is built from per-column and per-row factors
// and a small table of the corner bands at fixed quadrature nodes; any
// other transform, or corners too long for that table, goes pixel by pixel.
void mascara_sombra(uint8_t* datos, int stride, int mw, int mh, int ix0, int iy0, const Affine& inv, double hw,
                    double hh, double r, double sigma);
// The same mask through cobertura_sombra at every pixel: the reference.
void mascara_sombra_por_pixel(uint8_t* datos, int stride, int mw, int mh, int ix0, int iy0, const Affine& inv,
                              double hw, double hh, double r, double sigma);

// Paints the blurred rounded rectangle (w × h, centred at the origin of
// `transform`) in `color` onto cr's current target, inside its clip.
void pintar_sombra(cairo_t* cr, const Affine& transform, double w, double h, double r, double sigma,
                   Color color);

}  // namespace tessuri_raster::cairo
