#include "cairo/sombra.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessuri_raster::cairo {
namespace {

double phi(double z) { return 0.5 * (1.0 + std::erf(z * 0.7071067811865476)); }

// Integral over t in [a, b] of g(y - t) · (Φ((x1(t) − x)/σ) − Φ((−x1(t) − x)/σ))
// where x1(t) is the corner band's half extent.
double banda_esquina(double x, double y, double a, double b, double hw, double hh, double r,
                     double sigma) {
  // Only where the Gaussian has weight.
  a = std::max(a, y - 5 * sigma);
  b = std::min(b, y + 5 * sigma);
  if (b <= a) return 0.0;
  static constexpr double nodo[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563,
                                     0.8611363115940526};
  static constexpr double peso[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461,
                                     0.3478548451374538};
  int paneles = std::clamp(int(std::ceil((b - a) / (0.5 * sigma))), 1, 64);
  double h = (b - a) / paneles, suma = 0.0;
  double inv = 1.0 / (sigma * 2.5066282746310002);
  for (int p = 0; p < paneles; ++p) {
    double c = a + h * (p + 0.5);
    for (int i = 0; i < 4; ++i) {
      double t = c + nodo[i] * h / 2;
      double dy = std::abs(t) - (hh - r);
      double x1 = hw - r + std::sqrt(std::max(0.0, r * r - dy * dy));
      double g = std::exp(-(y - t) * (y - t) / (2 * sigma * sigma)) * inv;
      suma += peso[i] * g * (phi((x1 - x) / sigma) - phi((-x1 - x) / sigma));
    }
  }
  return suma * h / 2;
}

}  // namespace

double cobertura_sombra(double x, double y, double hw, double hh, double r, double sigma) {
  r = std::clamp(r, 0.0, std::min(hw, hh));
  double recto = hh - r;
  double cx = phi((hw - x) / sigma) - phi((-hw - x) / sigma);
  double cy = phi((recto - y) / sigma) - phi((-recto - y) / sigma);
  double c = cx * cy;
  if (r > 0.0) {
    c += banda_esquina(x, y, recto, hh, hw, hh, r, sigma);
    c += banda_esquina(x, y, -hh, -recto, hw, hh, r, sigma);
  }
  return std::clamp(c, 0.0, 1.0);
}

void mascara_sombra_por_pixel(uint8_t* datos, int stride, int mw, int mh, int ix0, int iy0, const Affine& inv,
                              double hw, double hh, double r, double sigma) {
  for (int j = 0; j < mh; ++j) {
    for (int i = 0; i < mw; ++i) {
      Point p = inv * Point{ix0 + i + 0.5, iy0 + j + 0.5};
      double c = cobertura_sombra(p.x, p.y, hw, hh, r, sigma);
      datos[j * stride + i] = uint8_t(std::lround(c * 255.0));
    }
  }
}

// With the axes kept, x depends on the column alone and y on the row alone.
// The straight band is then cx(column) · cy(row). Each corner band is the
// integral over t of g(y − t) · F(x, t), F the closed-form extent along x of
// the band's row t; at fixed quadrature nodes t_k (the same panels of at most
// σ/2 as cobertura_sombra, over the whole band) F is a table per column, the
// Gaussian weights a list per row, and a pixel is the straight band plus one
// multiply-add per node. The band below the middle is the mirror of the one
// above: the same F at −t_k, so its weight joins the node's.
void mascara_sombra(uint8_t* datos, int stride, int mw, int mh, int ix0, int iy0, const Affine& inv, double hw,
                    double hh, double r, double sigma) {
  r = std::clamp(r, 0.0, std::min(hw, hh));
  const int paneles = r > 0.0 ? int(std::ceil(r / (0.5 * sigma))) : 0;
  if (inv.m[1] != 0.0 || inv.m[2] != 0.0 || paneles > 128 || mw <= 0 || mh <= 0) {
    mascara_sombra_por_pixel(datos, stride, mw, mh, ix0, iy0, inv, hw, hh, r, sigma);
    return;
  }
  static constexpr double nodo[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563,
                                     0.8611363115940526};
  static constexpr double peso[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461,
                                     0.3478548451374538};
  const double recto = hh - r;
  const size_t w = size_t(mw);
  std::vector<float> cx(w);
  std::vector<double> xs(w);
  for (size_t i = 0; i < w; ++i) {
    xs[i] = inv.m[0] * (ix0 + double(i) + 0.5) + inv.m[4];
    cx[i] = float(phi((hw - xs[i]) / sigma) - phi((-hw - xs[i]) / sigma));
  }
  const int k_nodos = 4 * paneles;
  const double h = paneles > 0 ? r / paneles : 0.0;
  const size_t nk = size_t(k_nodos);
  std::vector<double> t(nk), wk(nk);
  std::vector<float> f(nk * w);
  for (int k = 0; k < k_nodos; ++k) {
    t[k] = recto + h * (k / 4 + 0.5) + nodo[k % 4] * h / 2;
    wk[k] = peso[k % 4] * h / 2 / (sigma * 2.5066282746310002);
    const double dy = t[k] - recto;
    const double x1 = hw - r + std::sqrt(std::max(0.0, r * r - dy * dy));
    float* fila = &f[size_t(k) * w];
    for (size_t i = 0; i < w; ++i) fila[i] = float(phi((x1 - xs[i]) / sigma) - phi((-x1 - xs[i]) / sigma));
  }
  std::vector<float> acc(w);
  for (int j = 0; j < mh; ++j) {
    const double y = inv.m[3] * (iy0 + j + 0.5) + inv.m[5];
    const float cy = float(phi((recto - y) / sigma) - phi((-recto - y) / sigma));
    for (size_t i = 0; i < w; ++i) acc[i] = cx[i] * cy;
    for (int k = 0; k < k_nodos; ++k) {
      // Nodes more than 6σ away weigh below 1e-8 of the pixel.
      const double a = y - t[k], b = y + t[k];
      double g = 0.0;
      if (std::abs(a) < 6 * sigma) g += std::exp(-a * a / (2 * sigma * sigma));
      if (std::abs(b) < 6 * sigma) g += std::exp(-b * b / (2 * sigma * sigma));
      if (g == 0.0) continue;
      const float gk = float(g * wk[k]);
      const float* fila = &f[size_t(k) * w];
      for (size_t i = 0; i < w; ++i) acc[i] += gk * fila[i];
    }
    uint8_t* salida = datos + size_t(j) * size_t(stride);
    for (size_t i = 0; i < w; ++i) salida[i] = uint8_t(std::lround(std::clamp(acc[i], 0.0f, 1.0f) * 255.0f));
  }
}

void pintar_sombra(cairo_t* cr, const Affine& t, double w, double h, double r, double sigma,
                   Color color) {
  double hw = w / 2, hh = h / 2;
  if (!(sigma > 0.0)) {
    // No blur: the plain rounded rectangle.
    std::vector<PathEl> els;
    RoundedRect{{-hw, -hh, hw, hh}, {r, r, r, r}}.path_elements(els);
    cairo_save(cr);
    cairo_matrix_t m{t.m[0], t.m[1], t.m[2], t.m[3], t.m[4], t.m[5]};
    cairo_set_matrix(cr, &m);
    for (const PathEl& e : els) {
      if (e.kind == PathEl::Kind::MoveTo) cairo_move_to(cr, e.p[0].x, e.p[0].y);
      else if (e.kind == PathEl::Kind::LineTo) cairo_line_to(cr, e.p[0].x, e.p[0].y);
      else if (e.kind == PathEl::Kind::CurveTo)
        cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
      else cairo_close_path(cr);
    }
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_fill(cr);
    cairo_restore(cr);
    return;
  }
  double alcance = 3 * sigma;
  // Device box of the blurred extent, clipped to the clip's extents.
  double x0, y0, x1, y1;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  cairo_restore(cr);
  double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
  for (double sx : {-1.0, 1.0})
    for (double sy : {-1.0, 1.0}) {
      Point p = t * Point{sx * (hw + alcance), sy * (hh + alcance)};
      bx0 = std::min(bx0, p.x), by0 = std::min(by0, p.y);
      bx1 = std::max(bx1, p.x), by1 = std::max(by1, p.y);
    }
  int ix0 = int(std::floor(std::max(bx0, std::min(x0, x1))));
  int iy0 = int(std::floor(std::max(by0, std::min(y0, y1))));
  int ix1 = int(std::ceil(std::min(bx1, std::max(x0, x1))));
  int iy1 = int(std::ceil(std::min(by1, std::max(y0, y1))));
  if (ix1 <= ix0 || iy1 <= iy0) return;
  int mw = ix1 - ix0, mh = iy1 - iy0;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh);
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return;
  }
  // Each device pixel centre taken back into the rectangle's space; the
  // blur is in that space, so a scaled transform scales the blur too.
  double det = t.determinante();
  Affine inv{{t.m[3] / det, -t.m[1] / det, -t.m[2] / det, t.m[0] / det,
              (t.m[2] * t.m[5] - t.m[3] * t.m[4]) / det, (t.m[1] * t.m[4] - t.m[0] * t.m[5]) / det}};
  mascara_sombra(cairo_image_surface_get_data(mask), cairo_image_surface_get_stride(mask), mw, mh, ix0, iy0, inv,
                 hw, hh, r, sigma);
  cairo_surface_mark_dirty(mask);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
  cairo_mask_surface(cr, mask, ix0, iy0);
  cairo_restore(cr);
  cairo_surface_destroy(mask);
}

}  // namespace tessuri_raster::cairo
