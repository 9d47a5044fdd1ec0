#include "cairo/trazo_fino.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessuri_raster::cairo {
namespace {

// Pixel indices from coordinates, clamped far inside int's range first (a
// curve may reach far off the lamina).
int abajo(double v) {
  v = std::clamp(v, -1e9, 1e9);
  const int i = int(v);
  return i - (v < i);
}
int arriba(double v) {
  v = std::clamp(v, -1e9, 1e9);
  const int i = int(v);
  return i + (v > i);
}

// a·b / 255, rounded, for bytes.
uint32_t mul(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

uint32_t byte(double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

}  // namespace

// The square's area projected onto the normal (nx, ny) is a trapezoid of
// half width (a + b) / 2, a ≥ b the components' sizes, flat over the
// middle a − b.
TrazoFino::Perfil TrazoFino::perfil(double nx, double ny) {
  double a = std::abs(nx), b = std::abs(ny);
  if (a < b) std::swap(a, b);
  Perfil p;
  p.borde = (a + b) / 2, p.llano = (a - b) / 2;
  p.inv_a = 1 / a;
  p.inv_2ab = b > 0 ? 1 / (2 * a * b) : 0;  // unused when b is 0: no slopes
  return p;
}

// The part of the trapezoid below s: how much of the square lies on the
// near side of a line at distance s from its centre.
double TrazoFino::Perfil::hasta(double s) const {
  if (s <= -borde) return 0.0;
  if (s >= borde) return 1.0;
  if (s < -llano) {
    const double t = s + borde;
    return t * t * inv_2ab;
  }
  if (s <= llano) return 0.5 + s * inv_a;
  const double t = borde - s;
  return 1.0 - t * t * inv_2ab;
}

// How much of the square lies within `medio` of a line at distance d from
// its centre.
double TrazoFino::Perfil::franja(double d, double medio) const { return hasta(medio - d) - hasta(-medio - d); }


void TrazoFino::empezar(double ancho, const Lamina& lamina) {
  lamina_ = lamina;
  medio_ = std::abs(ancho) / 2;
  // A pixel's square reaches √½ from its centre.
  alcance_ = medio_ + std::numbers::sqrt2 / 2 + 1e-9;
  tramos_.clear();
  if (cobertura_.size() < size_t(std::max(lamina.ancho, 0))) cobertura_.resize(size_t(lamina.ancho));
}

void TrazoFino::mover(Point p) { actual_ = inicio_ = p; }

void TrazoFino::linea(Point p) {
  tramo(actual_, p);
  actual_ = p;
}

void TrazoFino::cubica(Point c1, Point c2, Point p) {
  aplanar(actual_, c1, c2, p, 0);
  actual_ = p;
}

void TrazoFino::cerrar() {
  if (actual_ != inicio_) tramo(actual_, inicio_);
  actual_ = inicio_;
}

void TrazoFino::tramo(Point a, Point b) {
  Tramo t;
  t.x_min = std::min(a.x, b.x), t.x_max = std::max(a.x, b.x);
  t.y_min = std::min(a.y, b.y), t.y_max = std::max(a.y, b.y);
  if (t.x_max + alcance_ < lamina_.x0 || t.x_min - alcance_ > lamina_.x0 + lamina_.ancho ||
      t.y_max + alcance_ < lamina_.y0 || t.y_min - alcance_ > lamina_.y0 + lamina_.alto)
    return;
  t.ax = a.x, t.ay = a.y, t.dx = b.x - a.x, t.dy = b.y - a.y;
  t.largo = std::sqrt(t.dx * t.dx + t.dy * t.dy);
  t.ux = t.largo > 0 ? t.dx / t.largo : 1.0;
  t.uy = t.largo > 0 ? t.dy / t.largo : 0.0;
  t.pendiente = t.dy != 0 ? t.dx / t.dy : 0.0;
  t.perfil = perfil(t.uy, t.ux);
  tramos_.push_back(t);
}

// Midpoint subdivision until the control points lie within the tolerance of
// the chord. The tree of halves is the same whatever the lamina; a half whose
// control points, grown by the reach, miss the lamina is left out with all
// its pieces, which could give none of its pixels any coverage.
void TrazoFino::aplanar(Point a, Point b, Point c, Point d, int profundidad) {
  const double x0 = std::min({a.x, b.x, c.x, d.x}) - alcance_, x1 = std::max({a.x, b.x, c.x, d.x}) + alcance_;
  const double y0 = std::min({a.y, b.y, c.y, d.y}) - alcance_, y1 = std::max({a.y, b.y, c.y, d.y}) + alcance_;
  if (x1 < lamina_.x0 || x0 > lamina_.x0 + lamina_.ancho || y1 < lamina_.y0 || y0 > lamina_.y0 + lamina_.alto)
    return;
  // 16 × the squared distance bound of the control points from the chord.
  const double ux = 3 * b.x - 2 * a.x - d.x, uy = 3 * b.y - 2 * a.y - d.y;
  const double vx = 3 * c.x - a.x - 2 * d.x, vy = 3 * c.y - a.y - 2 * d.y;
  if (std::max(ux * ux, vx * vx) + std::max(uy * uy, vy * vy) <= 16 * TOLERANCIA * TOLERANCIA ||
      profundidad >= 16) {
    tramo(a, d);
    return;
  }
  auto medio = [](Point p, Point q) { return Point{(p.x + q.x) / 2, (p.y + q.y) / 2}; };
  const Point ab = medio(a, b), bc = medio(b, c), cd = medio(c, d);
  const Point abc = medio(ab, bc), bcd = medio(bc, cd), m = medio(abc, bcd);
  aplanar(a, ab, abc, m, profundidad + 1);
  aplanar(m, bcd, cd, d, profundidad + 1);
}

void TrazoFino::pintar(float r, float g, float b, float a) {
  if (tramos_.empty() || medio_ <= 0) {
    tramos_.clear();
    return;
  }
  const double alfa = std::clamp(double(a), 0.0, 1.0);
  const uint32_t sa = byte(alfa), sr = byte(r * alfa), sg = byte(g * alfa), sb = byte(b * alfa);
  auto por_arriba = [](const Tramo& p, const Tramo& q) { return p.y_min < q.y_min; };
  if (!std::is_sorted(tramos_.begin(), tramos_.end(), por_arriba))
    std::sort(tramos_.begin(), tramos_.end(), por_arriba);
  double y_max = -INFINITY;
  for (const Tramo& t : tramos_) y_max = std::max(y_max, t.y_max);
  // Rows whose centres (y + ½) lie within the reach of some piece.
  const int primera = std::max(lamina_.y0, arriba(tramos_.front().y_min - alcance_ - 0.5));
  const int ultima = std::min(lamina_.y0 + lamina_.alto - 1, abajo(y_max + alcance_ - 0.5));
  size_t siguiente = 0;
  activos_.clear();
  for (int y = primera; y <= ultima; ++y) {
    const double yc = y + 0.5;
    while (siguiente < tramos_.size() && tramos_[siguiente].y_min - alcance_ <= yc)
      activos_.push_back(uint32_t(siguiente++));
    std::erase_if(activos_, [&](uint32_t i) { return tramos_[i].y_max + alcance_ < yc; });
    if (activos_.empty()) {
      if (siguiente == tramos_.size()) break;
      y = std::max(y, arriba(tramos_[siguiente].y_min - alcance_ - 0.5) - 1);
      continue;
    }
    fila(y, sa, sr, sg, sb);
  }
  tramos_.clear();
}

// One row: the coverage of each pixel is the largest any active piece gives
// it (a piece and the next overlap at their joint), then it is composited.
void TrazoFino::fila(int y, uint32_t sa, uint32_t sr, uint32_t sg, uint32_t sb) {
  const double yc = y + 0.5, R = alcance_, h = medio_;
  const int x_fin = lamina_.x0 + lamina_.ancho - 1;
  const int x0 = lamina_.x0;
  uint8_t* cob = cobertura_.data();  // column c at c − x0
  int u0 = x_fin + 1, u1 = lamina_.x0 - 1;
  columnas_.clear();
  for (uint32_t k : activos_) {
    const Tramo& t = tramos_[k];
    // The columns whose centres can lie within the reach: the piece's x
    // over the rows within the reach of this row's centre, grown by it.
    double xa = t.x_min, xb = t.x_max;
    if (t.dy != 0) {
      const double xc = t.ax + (yc - t.ay) * t.pendiente, e = R * std::abs(t.pendiente);
      xa = std::max(xa, xc - e), xb = std::min(xb, xc + e);
    }
    const int c0 = std::max(lamina_.x0, arriba(xa - R - 0.5)), c1 = std::min(x_fin, abajo(xb + R - 0.5));
    columnas_.push_back({c0, c1});
    if (c0 <= c1) u0 = std::min(u0, c0), u1 = std::max(u1, c1);
  }
  if (u0 > u1) return;
  std::fill(cob + (u0 - x0), cob + (u1 - x0) + 1, uint8_t(0));
  for (size_t n = 0; n < activos_.size(); ++n) {
    const Tramo& t = tramos_[activos_[n]];
    const auto [c0, c1] = columnas_[n];
    const double py = yc - t.ay;
    double px = c0 + 0.5 - t.ax;
    double along = px * t.ux + py * t.uy, perp = px * t.uy - py * t.ux;
    for (int c = c0; c <= c1; ++c, px += 1, along += t.ux, perp += t.uy) {
      double v;
      if (along >= 0 && along <= t.largo) {
        // Beside the piece: the strip across it.
        v = t.perfil.franja(perp, h);
      } else {
        // Past an end: the strip across the line to that end, which meets
        // the strip beside the piece at its end and rounds the cap.
        const double ex = along < 0 ? px : px - t.dx, ey = along < 0 ? py : py - t.dy;
        const double r = std::sqrt(ex * ex + ey * ey);
        v = (r > 0 ? perfil(ex / r, ey / r) : perfil(1, 0)).franja(r, h);
      }
      if (v <= 0) continue;
      const uint8_t q = uint8_t(std::min(v, 1.0) * 255.0 + 0.5);
      if (q > cob[c - x0]) cob[c - x0] = q;
    }
  }
  auto* destino = reinterpret_cast<uint32_t*>(lamina_.datos + size_t(y - lamina_.y0) * size_t(lamina_.stride));
  for (int c = u0; c <= u1; ++c) {
    const uint32_t q = cob[c - x0];
    if (q == 0) continue;
    const uint32_t a = mul(sa, q), ia = 255 - a, d = destino[c - x0];
    destino[c - x0] = (a + mul(d >> 24, ia)) << 24 | (mul(sr, q) + mul((d >> 16) & 255, ia)) << 16 |
            (mul(sg, q) + mul((d >> 8) & 255, ia)) << 8 | (mul(sb, q) + mul(d & 255, ia));
  }
}

}  // namespace tessuri_raster::cairo
