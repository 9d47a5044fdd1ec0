#include "escena/discontinuo.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessuri_raster {
namespace {

using K = PathEl::Kind;

// One segment as a cubic-or-lower Bézier with its control points.
struct Seg {
  int grado = 1;  // 1 line, 2 quad, 3 cubic
  std::array<Point, 4> p{};

  Point en(double t) const {
    std::array<Point, 4> q = p;
    for (int n = grado; n > 0; --n)
      for (int i = 0; i < n; ++i)
        q[i] = {q[i].x + (q[i + 1].x - q[i].x) * t, q[i].y + (q[i + 1].y - q[i].y) * t};
    return q[0];
  }
  double rapidez(double t) const {
    // |B'(t)| by the derivative's own Bézier.
    std::array<Point, 3> d{};
    for (int i = 0; i < grado; ++i)
      d[i] = {grado * (p[i + 1].x - p[i].x), grado * (p[i + 1].y - p[i].y)};
    for (int n = grado - 1; n > 0; --n)
      for (int i = 0; i < n; ++i)
        d[i] = {d[i].x + (d[i + 1].x - d[i].x) * t, d[i].y + (d[i + 1].y - d[i].y) * t};
    return std::hypot(d[0].x, d[0].y);
  }
  // Arc length over [0, t] by 16-point Gauss-Legendre.
  double longitud(double t) const {
    if (grado == 1) return std::hypot(p[1].x - p[0].x, p[1].y - p[0].y) * t;
    static constexpr double x[8] = {0.0950125098376374, 0.2816035507792589, 0.4580167776572274,
                                    0.6178762444026438, 0.7554044083550030, 0.8656312023878318,
                                    0.9445750230732326, 0.9894009349916499};
    static constexpr double w[8] = {0.1894506104550685, 0.1826034150449236, 0.1691565193950025,
                                    0.1495959888165767, 0.1246289712555339, 0.0951585116824928,
                                    0.0622535239386479, 0.0271524594117541};
    double s = 0.0, h = t / 2;
    for (int i = 0; i < 8; ++i) s += w[i] * (rapidez(h * (1 + x[i])) + rapidez(h * (1 - x[i])));
    return s * h;
  }
  double t_de_longitud(double l, double total) const {
    if (total <= 0.0) return 0.0;
    if (grado == 1) return std::clamp(l / total, 0.0, 1.0);
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 40; ++i) {
      double m = (lo + hi) / 2;
      (longitud(m) < l ? lo : hi) = m;
    }
    return (lo + hi) / 2;
  }
  // The piece between t0 and t1, as path elements after its start point.
  PathEl tramo(double t0, double t1) const {
    // Blossoming by two de Casteljau splits.
    auto partir = [&](const std::array<Point, 4>& c, double t, bool derecha) {
      std::array<std::array<Point, 4>, 4> niv{};
      niv[0] = c;
      for (int n = 1; n <= grado; ++n)
        for (int i = 0; i + n <= grado; ++i)
          niv[n][i] = {niv[n - 1][i].x + (niv[n - 1][i + 1].x - niv[n - 1][i].x) * t,
                       niv[n - 1][i].y + (niv[n - 1][i + 1].y - niv[n - 1][i].y) * t};
      std::array<Point, 4> r{};
      for (int i = 0; i <= grado; ++i) r[i] = derecha ? niv[grado - i][i] : niv[i][0];
      return r;
    };
    std::array<Point, 4> c = partir(p, t0, true);
    double t = t0 >= 1.0 ? 0.0 : (t1 - t0) / (1.0 - t0);
    c = partir(c, t, false);
    PathEl e;
    e.kind = grado == 1 ? K::LineTo : grado == 2 ? K::QuadTo : K::CurveTo;
    for (int i = 0; i < grado; ++i) e.p[i] = c[i + 1];
    return e;
  }
};

class Cortador {
 public:
  Cortador(std::span<const double> patron, double offset, std::vector<PathEl>& out)
      : patron_(patron), out_(out) {
    for (double d : patron_) total_ += d;
    offset_ = std::fmod(offset, total_);
    if (offset_ < 0) offset_ += total_;
  }

  void empezar_subpath() {
    i_ = 0;
    resto_ = patron_[0];
    saltar(offset_);
  }

  // Dashes the whole of a segment of finite length.
  void segmento(const Seg& s) {
    double total = s.longitud(1.0), hecho = 0.0;
    double t_hecho = 0.0;
    while (true) {
      double queda = total - hecho;
      double paso = std::min(resto_, queda);
      double t_fin = paso >= queda ? 1.0 : s.t_de_longitud(hecho + paso, total);
      if (encendido()) {
        if (!dentro_) {
          out_.push_back({K::MoveTo, {s.en(t_hecho)}});
          dentro_ = true;
        }
        if (t_fin > t_hecho) out_.push_back(s.tramo(t_hecho, t_fin));
      }
      hecho += paso;
      t_hecho = t_fin;
      resto_ -= paso;
      if (resto_ <= 0.0) {
        siguiente();
        dentro_ = false;
      }
      if (hecho >= total) break;
    }
  }

  // Runs the pattern over `l` units without emitting anything; a dash in
  // course ends here.
  void saltar(double l) {
    dentro_ = false;
    avanzar(l);
  }

  // A segment whose dashes would come closer than a fraction of a pixel
  // apart, drawn as one stroke: it looks the same and costs one element
  // instead of one per dash.
  void solido(const Seg& s, double total) {
    if (!dentro_) out_.push_back({K::MoveTo, {s.p[0]}});
    out_.push_back(s.tramo(0.0, 1.0));
    avanzar(total);
    dentro_ = encendido();
  }

  double periodo() const { return total_; }

 private:
  // Whole periods are skipped at once, so the cost does not grow with `l`.
  void avanzar(double l) {
    if (!(l > 0.0) || !std::isfinite(l)) return;
    if (l < resto_) {
      resto_ -= l;
      return;
    }
    l -= resto_;
    siguiente();
    l = std::fmod(l, total_);
    // Less than one period is left: at most one pass over the pattern.
    for (size_t k = 0; k < patron_.size() && l >= resto_; ++k) {
      l -= resto_;
      siguiente();
    }
    resto_ = std::max(0.0, resto_ - l);
  }

  bool encendido() const { return i_ % 2 == 0; }
  void siguiente() {
    i_ = (i_ + 1) % patron_.size();
    resto_ = patron_[i_];
  }

  std::span<const double> patron_;
  std::vector<PathEl>& out_;
  double total_ = 0.0, offset_ = 0.0, resto_ = 0.0;
  size_t i_ = 0;
  bool dentro_ = false;
};

bool finito(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Feeds segments to the cutter, dashing only their parts inside the
// limits once mapped to scene coordinates.
class Recorte {
 public:
  Recorte(Cortador& c, const Affine& a, const Rect& r) : c_(c), a_(a), r_(r) {}

  void segmento(const Seg& s) {
    double total = s.longitud(1.0);
    if (!std::isfinite(total)) return c_.saltar(total);
    if (s.grado == 1) return linea(s, total);
    curva(s, total, 0);
  }

 private:
  // The part of a line inside the limits, by clipping its parameter.
  void linea(const Seg& s, double total) {
    Point a = a_ * s.p[0], b = a_ * s.p[1];
    double t0 = 0.0, t1 = 1.0;
    bool vacio = !finito(a) || !finito(b);
    auto borde = [&](double p, double q) {
      if (p == 0.0) {
        if (q < 0.0) vacio = true;
        return;
      }
      double r = q / p;
      if (p < 0.0) t0 = std::max(t0, r);
      else t1 = std::min(t1, r);
    };
    if (!vacio) {
      borde(a.x - b.x, a.x - r_.x0);
      borde(b.x - a.x, r_.x1 - a.x);
      borde(a.y - b.y, a.y - r_.y0);
      borde(b.y - a.y, r_.y1 - a.y);
    }
    if (vacio || !(t0 < t1)) return c_.saltar(total);
    if (t0 == 0.0 && t1 == 1.0) return cortar(s, total);
    c_.saltar(total * t0);
    Seg dentro;
    dentro.p[0] = s.en(t0);
    dentro.p[1] = s.en(t1);
    cortar(dentro, dentro.longitud(1.0));
    c_.saltar(total * (1.0 - t1));
  }

  // Curves by halving while their control box straddles the limits; a
  // curve meets a rectangle's edges a bounded number of times, so few
  // halves are made.
  void curva(const Seg& s, double total, int nivel) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = 0; i <= s.grado; ++i) {
      Point q = a_ * s.p[i];
      if (!finito(q)) return c_.saltar(total);
      x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
      x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
    if (x1 < r_.x0 || x0 > r_.x1 || y1 < r_.y0 || y0 > r_.y1) return c_.saltar(total);
    bool dentro = x0 >= r_.x0 && x1 <= r_.x1 && y0 >= r_.y0 && y1 <= r_.y1;
    if (dentro || nivel >= 24) return cortar(s, total);
    for (auto [t0, t1] : {std::pair{0.0, 0.5}, std::pair{0.5, 1.0}}) {
      Seg h;
      h.grado = s.grado;
      h.p[0] = s.en(t0);
      PathEl e = s.tramo(t0, t1);
      for (int i = 0; i < s.grado; ++i) h.p[i + 1] = e.p[i];
      curva(h, h.longitud(1.0), nivel + 1);
    }
  }

  // A piece inside the limits: dashed, unless its periods would average
  // under a quarter of a pixel once mapped (its control polygon bounds its
  // mapped length), which also bounds the dashes a piece can make.
  void cortar(const Seg& s, double total) {
    double mapeada = 0.0;
    for (int i = 0; i < s.grado; ++i) {
      Point a = a_ * s.p[i], b = a_ * s.p[i + 1];
      mapeada += std::hypot(b.x - a.x, b.y - a.y);
    }
    double periodos = total / c_.periodo();
    if (mapeada < 0.25 * periodos) return c_.solido(s, total);
    c_.segmento(s);
  }

  Cortador& c_;
  Affine a_;
  Rect r_;
};

// Whether every point of the subpath starting at `i` is finite (with
// `actual`, where it starts when it opens without a move); `fin` is set past
// its last element.
bool subpath_finito(const std::vector<PathEl>& els, size_t i, Point actual, size_t& fin) {
  bool ok = els[i].kind == K::MoveTo || finito(actual);
  for (fin = i; fin < els.size(); ++fin) {
    const PathEl& e = els[fin];
    if (e.kind == K::MoveTo && fin > i) break;
    int n = e.kind == K::ClosePath ? 0 : e.kind == K::QuadTo ? 2 : e.kind == K::CurveTo ? 3 : 1;
    for (int k = 0; k < n; ++k) ok = ok && finito(e.p[k]);
    if (e.kind == K::ClosePath) {
      ++fin;
      break;
    }
  }
  return ok;
}

}  // namespace

void discontinuar(const std::vector<PathEl>& entrada, std::span<const double> patron, double offset,
                  const Affine& a_escena, const Rect& limites, std::vector<PathEl>& out) {
  double total = 0.0;
  bool valido = !patron.empty();
  for (double d : patron) {
    if (!(d >= 0.0) || !std::isfinite(d)) valido = false;
    total += d;
  }
  if (!valido || !(total > 0.0) || !std::isfinite(total) || !std::isfinite(offset)) {
    out.insert(out.end(), entrada.begin(), entrada.end());
    return;
  }
  std::vector<double> doble;
  if (patron.size() % 2 == 1) {
    doble.assign(patron.begin(), patron.end());
    doble.insert(doble.end(), patron.begin(), patron.end());
    patron = doble;
  }
  Cortador c(patron, offset, out);
  Recorte recorte(c, a_escena, limites);
  Point actual{}, inicio{};
  bool empezado = false;
  auto asegurar = [&] {
    if (!empezado) {
      c.empezar_subpath();
      empezado = true;
    }
  };
  size_t fin_subpath = 0;
  for (size_t i = 0; i < entrada.size(); ++i) {
    if (i == fin_subpath && !subpath_finito(entrada, i, actual, fin_subpath)) {
      // A point that is not a number has no place on the path: the whole
      // subpath goes, as it would when drawn solid.
      i = fin_subpath - 1;
      actual = inicio = {NAN, NAN};
      empezado = false;
      continue;
    }
    const PathEl& e = entrada[i];
    Seg s;
    s.p[0] = actual;
    switch (e.kind) {
      case K::MoveTo:
        actual = inicio = e.p[0];
        empezado = false;
        continue;
      case K::ClosePath:
        if (empezado && actual != inicio) {
          s.grado = 1;
          s.p[1] = inicio;
          recorte.segmento(s);
        }
        actual = inicio;
        empezado = false;
        continue;
      case K::LineTo:
        s.grado = 1;
        s.p[1] = e.p[0];
        break;
      case K::QuadTo:
        s.grado = 2;
        s.p[1] = e.p[0];
        s.p[2] = e.p[1];
        break;
      case K::CurveTo:
        s.grado = 3;
        s.p[1] = e.p[0];
        s.p[2] = e.p[1];
        s.p[3] = e.p[2];
        break;
    }
    asegurar();
    recorte.segmento(s);
    actual = s.p[s.grado];
  }
}

}  // namespace tessuri_raster
