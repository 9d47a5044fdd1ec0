// SVG path data into a BezPath.
#include <cctype>
#include <cmath>
#include <fmt/format.h>
#include <numbers>

#include "tessuri_raster/geometria.hpp"

namespace tessuri_raster {
namespace {

// A cursor over text it does not own, which must outlive it. Reading past the end through mirar
// gives '\0', which is neither digit, sign nor flag, so the scanning loops stop there by
// themselves.
class Lector {
 public:
  explicit Lector(std::string_view t) : t_(t) {}

  void saltar_separadores(bool coma) {
    while (i_ < t_.size()) {
      char c = t_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        ++i_;
      } else if (coma && c == ',') {
        // One comma at most per call: in "1,,2" the second comma stays and the next number fails.
        coma = false;
        ++i_;
      } else {
        break;
      }
    }
  }
  bool fin() {
    // Commas are not skipped here, so one left after the last number counts as remaining input and
    // ends in an error.
    saltar_separadores(false);
    return i_ >= t_.size();
  }
  size_t pos() const { return i_; }
  char mirar() const { return i_ < t_.size() ? t_[i_] : '\0'; }
  void avanzar() { ++i_; }

  // True when a number may start here (after white space and one comma).
  bool hay_numero() {
    saltar_separadores(true);
    char c = mirar();
    return c == '+' || c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c));
  }

  std::expected<double, std::string> numero() {
    saltar_separadores(true);
    size_t inicio = i_;
    if (mirar() == '+' || mirar() == '-') ++i_;
    size_t digitos = 0;
    while (std::isdigit(static_cast<unsigned char>(mirar()))) ++i_, ++digitos;
    if (mirar() == '.') {
      ++i_;
      while (std::isdigit(static_cast<unsigned char>(mirar()))) ++i_, ++digitos;
    }
    // Digits on both sides of the point count together: ".5" and "5." pass, "." alone fails. A
    // second point ends the number, so "1.5.5" reads as 1.5 and then .5.
    if (digitos == 0) return error("se esperaba un número", inicio);
    if (mirar() == 'e' || mirar() == 'E') {
      size_t antes = i_;
      ++i_;
      if (mirar() == '+' || mirar() == '-') ++i_;
      size_t exp = 0;
      while (std::isdigit(static_cast<unsigned char>(mirar()))) ++i_, ++exp;
      if (exp == 0) i_ = antes;  // "1e" is the number 1 followed by junk
    }
    // strtod needs a terminated string, which a string_view does not promise, hence the copy. A
    // value such as 1e999 becomes infinite and is rejected below.
    std::string s(t_.substr(inicio, i_ - inicio));
    double v = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(v)) return error("número fuera de rango", inicio);
    return v;
  }

  std::expected<bool, std::string> bandera() {
    saltar_separadores(true);
    char c = mirar();
    if (c != '0' && c != '1') return error("se esperaba una bandera 0 o 1", i_);
    // Takes a single character, so packed flags work: "0110" gives the flags 0 and 1 and leaves 10
    // for the next number.
    ++i_;
    return c == '1';
  }

  static std::unexpected<std::string> error(std::string_view que, size_t pos) {
    return std::unexpected(fmt::format("svg: {} en la posición {}", que, pos));
  }

 private:
  std::string_view t_;
  size_t i_ = 0;
};

// Endpoint arc parameterisation to centre form, then cubics.
void arco(BezPath& p, Point desde, double rx, double ry, double grados, bool grande, bool barrido_pos,
          Point hasta) {
  if (desde == hasta) return;
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (rx == 0.0 || ry == 0.0) {
    p.line_to(hasta);
    return;
  }
  double phi = grados * std::numbers::pi / 180.0;
  double c = std::cos(phi), s = std::sin(phi);
  double dx = (desde.x - hasta.x) / 2, dy = (desde.y - hasta.y) / 2;
  // Half the chord, turned by -phi into the ellipse's own axes, where the centre is solved for.
  double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
  double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // Radii too small to span the chord grow by the same factor until they just do: radii of 5 over
  // a chord of 20 give lambda 4, so both double to 10.
  if (lambda > 1.0) {
    double r = std::sqrt(lambda);
    rx *= r;
    ry *= r;
  }
  double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // At the limit rounding can push the quotient slightly below zero; the max keeps the square root
  // from giving NaN.
  double coef = den == 0.0 ? 0.0 : std::sqrt(std::max(0.0, num / den));
  // Two centres fit the same chord and radii; the two flags pick one through the sign of the root.
  if (grande == barrido_pos) coef = -coef;
  double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
  Point centro{c * cxp - s * cyp + (desde.x + hasta.x) / 2, s * cxp + c * cyp + (desde.y + hasta.y) / 2};
  auto angulo = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
  double vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
  double theta = angulo(1, 0, ux, uy);
  double delta = angulo(ux, uy, vx, vy);
  // atan2 returns the turn within -π to π. A full turn is added or removed when its sign disagrees
  // with the flag: -π/2 with a positive sweep becomes 3π/2.
  if (!barrido_pos && delta > 0) delta -= 2 * std::numbers::pi;
  if (barrido_pos && delta < 0) delta += 2 * std::numbers::pi;
  std::vector<PathEl> els;
  arco_a_cubicas(centro, rx, ry, phi, theta, delta, els);
  if (!els.empty()) els.back().p[2] = hasta;  // land exactly on the end point
  for (auto& e : els) p.curve_to(e.p[0], e.p[1], e.p[2]);
}

}  // namespace

// Reads one command, or one repetition of it, per round. The first error drops the path built so
// far; blank input gives an empty path.
std::expected<BezPath, std::string> BezPath::from_svg(std::string_view datos) {
  Lector l(datos);
  BezPath p;
  Point actual{}, inicio{}, ultimo_control{};
  char previo = 0;  // the last command, upper case, to reflect S and T controls
  char cmd = 0;
  while (!l.fin()) {
    char c = l.mirar();
    bool es_letra = std::isalpha(static_cast<unsigned char>(c));
    if (es_letra) {
      if (std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) == std::string_view::npos)
        return Lector::error(fmt::format("comando desconocido '{}'", c), l.pos());
      cmd = c;
      l.avanzar();
    } else if (cmd == 0 || cmd == 'Z' || cmd == 'z') {
      return Lector::error("se esperaba un comando", l.pos());
    } else if (!l.hay_numero()) {
      return Lector::error("se esperaba un número", l.pos());
    }
    if (p.empty() && cmd != 'M' && cmd != 'm')
      return Lector::error("el trazado debe empezar con M o m", l.pos() - 1);
    bool rel = std::islower(static_cast<unsigned char>(cmd));
    char up = char(std::toupper(static_cast<unsigned char>(cmd)));
    auto punto = [&]() -> std::expected<Point, std::string> {
      auto x = l.numero();
      if (!x) return std::unexpected(x.error());
      auto y = l.numero();
      if (!y) return std::unexpected(y.error());
      Point q{*x, *y};
      // Relative pairs are measured from the point where the command began: actual moves only once
      // all its arguments are read, so the controls and end of a "c" share one origin.
      if (rel) q = {q.x + actual.x, q.y + actual.y};
      return q;
    };
// Expands to several statements that return from from_svg on failure, so each case using it needs
// its own braces.
#define TOMAR(var, expr) \
  auto var##_r = (expr); \
  if (!var##_r) return std::unexpected(var##_r.error()); \
  auto var = *var##_r;
    switch (up) {
      case 'M': {
        TOMAR(q, punto());
        p.move_to(q);
        actual = inicio = q;
        // "m 1 1 2 2" moves to (1, 1) and then draws a line to (3, 3).
        cmd = rel ? 'l' : 'L';  // further pairs are line-tos
        previo = 'M';
        continue;
      }
      case 'Z':
        p.close_path();
        // The next command starts from the subpath's first point, which matters for relative ones.
        actual = inicio;
        previo = 'Z';
        continue;
      case 'L': {
        TOMAR(q, punto());
        p.line_to(q);
        actual = q;
        break;
      }
      case 'H': {
        TOMAR(x, l.numero());
        actual = {rel ? actual.x + x : x, actual.y};
        p.line_to(actual);
        break;
      }
      case 'V': {
        TOMAR(y, l.numero());
        actual = {actual.x, rel ? actual.y + y : y};
        p.line_to(actual);
        break;
      }
      case 'C': {
        TOMAR(a, punto());
        TOMAR(b, punto());
        TOMAR(q, punto());
        p.curve_to(a, b, q);
        ultimo_control = b;
        actual = q;
        break;
      }
      case 'S': {
        // The control mirrors the previous cubic's second one about the current point: (8, 6)
        // about (10, 10) gives (12, 14). After any other command it is the current point itself.
        Point a = (previo == 'C' || previo == 'S')
                      ? Point{2 * actual.x - ultimo_control.x, 2 * actual.y - ultimo_control.y}
                      : actual;
        TOMAR(b, punto());
        TOMAR(q, punto());
        p.curve_to(a, b, q);
        ultimo_control = b;
        actual = q;
        break;
      }
      case 'Q': {
        TOMAR(a, punto());
        TOMAR(q, punto());
        p.quad_to(a, q);
        ultimo_control = a;
        actual = q;
        break;
      }
      case 'T': {
        Point a = (previo == 'Q' || previo == 'T')
                      ? Point{2 * actual.x - ultimo_control.x, 2 * actual.y - ultimo_control.y}
                      : actual;
        TOMAR(q, punto());
        p.quad_to(a, q);
        // The mirrored control is kept, so a run of T commands reflects each one from the last.
        ultimo_control = a;
        actual = q;
        break;
      }
      case 'A': {
        TOMAR(rx, l.numero());
        TOMAR(ry, l.numero());
        TOMAR(giro, l.numero());
        TOMAR(grande, l.bandera());
        TOMAR(positivo, l.bandera());
        TOMAR(q, punto());
        arco(p, actual, rx, ry, giro, grande, positivo, q);
        actual = q;
        break;
      }
    }
#undef TOMAR
    previo = up;
  }
  return p;
}

}  // namespace tessuri_raster
