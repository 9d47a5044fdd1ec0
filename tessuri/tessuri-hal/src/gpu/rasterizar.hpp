#pragma once
// Triangle coverage: which pixels of a clip rectangle a triangle covers, as
// runs of one row, with its inter-stage variables interpolated linearly in
// screen space. A pixel is covered when its centre lies inside the triangle;
// a centre exactly on an edge counts only for top and left edges (vertices
// snapped to 1/256 pixel first), so triangles that share an edge never both
// cover, nor both miss, a pixel on it.
#include <cstdint>
#include <functional>

#include "tessuri_hal/gpu/canalizacion.hpp"
#include "tessuri_hal/gpu/programa.hpp"

namespace tessuri_hal::gpu::detalle {

struct Rect {
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) × [y0, y1) in pixels
};

struct Viewport {
  double x = 0, y = 0, w = 0, h = 0;
};

// Called per run: row y, columns [x, x + n), variables at the centre of
// (x, y) and their step per pixel.
using AlCubrir = void (*)(void* ctx, uint32_t y, uint32_t x, uint32_t n, const float* valores,
                          const float* paso);

// Triangles with a vertex at w <= 0, or placed more than 2^21 pixels away,
// are dropped (there is no clipping against the near plane).
void rasterizar_triangulo(const SalidaVertice& a, const SalidaVertice& b, const SalidaVertice& c,
                          uint32_t variables, const Viewport& vp, const Rect& clip, const PrimitiveState& prim,
                          AlCubrir al_cubrir, void* ctx);

}  // namespace tessuri_hal::gpu::detalle
