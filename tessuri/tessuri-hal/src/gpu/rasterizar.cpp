/*
 * Turns a triangle into horizontal runs of covered pixels using integer edge functions. Vertices
 * are projected and snapped to fixed point, culled by winding, then put in one orientation so that
 * all three edges are positive inside. Each row solves the edges for its first and last column and
 * hands the run to the callback, with the variables taken from plane gradients.
 */
#include "gpu/rasterizar.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tessuri_hal::gpu::detalle {

namespace {

constexpr int64_t SUB = 256;  // sub-pixel steps per pixel
// Snapped coordinates stay within 2^29, so products of two differences stay within 2^60 and the
// area fits int64_t.
constexpr double GUARDA = 2097152.0;  // 2^21 pixels

// C++ division truncates toward zero, which would shift negative coordinates: -5 / 2 is -2, while
// the floor is -3.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b, r = a % b;
  if (r != 0 && ((r < 0) != (b < 0))) --q;
  return q;
}
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

struct Borde {
  int64_t A = 0, B = 0, C = 0;  // E(p) = A px + B py + C, fixed point
  int64_t umbral = 1;           // E >= umbral covers: 0 on top-left edges
};

// E is zero along the line from a to b, and positive inside once the triangle's area is positive.
Borde borde(int64_t xa, int64_t ya, int64_t xb, int64_t yb) {
  const int64_t dx = xb - xa, dy = yb - ya;
  Borde e;
  e.A = -dy;
  e.B = dx;
  e.C = dy * xa - dx * ya;
  // Interior on the positive side, y down: a top edge runs right, a left edge up.
  e.umbral = ((dy == 0 && dx > 0) || dy < 0) ? 0 : 1;
  return e;
}

}  // namespace

// nv must not exceed MAX_VARIABLES, the size of the arrays below, and clip must not be negative,
// since rows and columns are passed on as unsigned.
void rasterizar_triangulo(const SalidaVertice& va, const SalidaVertice& vb, const SalidaVertice& vc,
                          uint32_t nv, const Viewport& vp, const Rect& clip, const PrimitiveState& prim,
                          AlCubrir al_cubrir, void* ctx) {
  std::array<const SalidaVertice*, 3> v{&va, &vb, &vc};
  std::array<int64_t, 3> X{}, Y{};
  for (int i = 0; i < 3; ++i) {
    const auto& p = v[i]->position;
    // Written as a negation so that NaN is dropped too; the guard test below does the same.
    if (!(p[3] > 0.0f)) return;
    const double nx = p[0] / p[3], ny = p[1] / p[3];
    const double px = vp.x + (nx + 1.0) * 0.5 * vp.w;
    const double py = vp.y + (1.0 - ny) * 0.5 * vp.h;
    if (!(std::fabs(px) < GUARDA && std::fabs(py) < GUARDA)) return;
    X[i] = std::llround(px * SUB);
    Y[i] = std::llround(py * SUB);
  }
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return;
  // With y down, a counter-clockwise triangle (in clip space) has negative area.
  const bool frontal = prim.front_face == FrontFace::Ccw ? area < 0 : area > 0;
  if ((prim.cull_mode == Face::Front && frontal) || (prim.cull_mode == Face::Back && !frontal)) return;
  // Swapping reverses the winding, so it must come after the culling decision. The variables move
  // with their positions.
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }
  // Edge i lies opposite vertex i, so E_i / area is that vertex's weight; the gradients below rely
  // on this order.
  const std::array<Borde, 3> e{borde(X[1], Y[1], X[2], Y[2]), borde(X[2], Y[2], X[0], Y[0]),
                               borde(X[0], Y[0], X[1], Y[1])};

  // Variable k = v0[k] + ga[k] (px - X0) + gb[k] (py - Y0), in fixed-point units.
  std::array<double, MAX_VARIABLES> ga{}, gb{};
  for (uint32_t k = 0; k < nv; ++k) {
    double sa = 0, sb = 0;
    for (int i = 0; i < 3; ++i) {
      sa += static_cast<double>(e[i].A) * v[i]->variables[k];
      sb += static_cast<double>(e[i].B) * v[i]->variables[k];
    }
    ga[k] = sa / static_cast<double>(area);
    gb[k] = sb / static_cast<double>(area);
  }
  std::array<float, MAX_VARIABLES> valores{}, paso{};
  // ga is per sub-pixel unit, while the callback steps by whole pixels.
  for (uint32_t k = 0; k < nv; ++k) paso[k] = static_cast<float>(ga[k] * SUB);

  const int64_t ymin = std::min({Y[0], Y[1], Y[2]}), ymax = std::max({Y[0], Y[1], Y[2]});
  // The first row whose centre is not above the triangle: ymin = 300 gives ceil(172 / 256) = 1,
  // with its centre at 384.
  const int64_t fila_ini = std::max(clip.y0, ceil_div(ymin - SUB / 2, SUB));
  const int64_t fila_fin = std::min(clip.y1 - 1, floor_div(ymax - SUB / 2, SUB));
  for (int64_t y = fila_ini; y <= fila_fin; ++y) {
    const int64_t pyc = y * SUB + SUB / 2;
    int64_t xl = clip.x0, xr = clip.x1 - 1;
    for (const auto& b : e) {
      const int64_t K = b.B * pyc + b.C;
      if (b.A > 0) {
        // Solves A px + K >= umbral for the leftmost centre. A = 2, K = -601, umbral = 1 gives px
        // >= 301, hence column 1.
        xl = std::max(xl, ceil_div(ceil_div(b.umbral - K, b.A) - SUB / 2, SUB));
      } else if (b.A < 0) {
        // Dividing by a negative A turns the inequality round, so this edge bounds the run on the
        // right.
        xr = std::min(xr, floor_div(floor_div(b.umbral - K, b.A) - SUB / 2, SUB));
      } else if (K < b.umbral) {
        // A horizontal edge accepts or rejects the whole row; later edges can only narrow the run,
        // so it stays empty.
        xr = xl - 1;
      }
    }
    if (xl > xr) continue;
    const double dxp = static_cast<double>(xl * SUB + SUB / 2 - X[0]);
    const double dyp = static_cast<double>(pyc - Y[0]);
    // Evaluated afresh from vertex 0 on each row, so rounding does not build up down the triangle.
    for (uint32_t k = 0; k < nv; ++k)
      valores[k] = static_cast<float>(v[0]->variables[k] + ga[k] * dxp + gb[k] * dyp);
    al_cubrir(ctx, static_cast<uint32_t>(y), static_cast<uint32_t>(xl), static_cast<uint32_t>(xr - xl + 1),
              valores.data(), paso.data());
  }
}

}  // namespace tessuri_hal::gpu::detalle
