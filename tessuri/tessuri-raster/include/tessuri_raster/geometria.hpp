#pragma once
// Geometry of the vector scene: points, affine transforms and the shapes
// that can be filled, stroked or used as clips. Everything is f64 here; the
// scene encoding narrows to f32 when a shape is encoded.
//
// Every shape writes itself as path elements (`path_elements`), so the scene
// takes any of them through `ShapeRef` without building a `BezPath` first.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tessuri_raster {

struct Point {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Point&) const = default;
};

// (a, b, c, d, e, f) maps (x, y) to (a·x + c·y + e, b·x + d·y + f). The
// product T * L applies L first.
struct Affine {
  std::array<double, 6> m{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

  static constexpr Affine identidad() { return {}; }
  static constexpr Affine translate(double x, double y) { return {{1, 0, 0, 1, x, y}}; }
  static constexpr Affine scale(double s) { return {{s, 0, 0, s, 0, 0}}; }
  static constexpr Affine scale_non_uniform(double sx, double sy) { return {{sx, 0, 0, sy, 0, 0}}; }
  // Angle in radians; positive turns +x towards +y.
  static Affine rotate(double angulo);

  Point operator*(Point p) const {
    return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
  }
  Affine operator*(const Affine& o) const {
    return {{m[0] * o.m[0] + m[2] * o.m[1], m[1] * o.m[0] + m[3] * o.m[1],
             m[0] * o.m[2] + m[2] * o.m[3], m[1] * o.m[2] + m[3] * o.m[3],
             m[0] * o.m[4] + m[2] * o.m[5] + m[4], m[1] * o.m[4] + m[3] * o.m[5] + m[5]}};
  }
  double determinante() const { return m[0] * m[3] - m[1] * m[2]; }
  bool operator==(const Affine&) const = default;
};

struct PathEl {
  enum class Kind : uint8_t { MoveTo, LineTo, QuadTo, CurveTo, ClosePath };
  Kind kind = Kind::MoveTo;
  // MoveTo/LineTo use p[0]; QuadTo p[0..1]; CurveTo p[0..2].
  std::array<Point, 3> p{};
  bool operator==(const PathEl&) const = default;
};

// x0, y0 the near corner, x1, y1 the far one.
struct Rect {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  void path_elements(std::vector<PathEl>& out) const;
  bool operator==(const Rect&) const = default;
};

// Radii in the order top-left, top-right, bottom-right, bottom-left.
struct RoundedRect {
  Rect rect;
  std::array<double, 4> radii{};
  void path_elements(std::vector<PathEl>& out) const;
  bool operator==(const RoundedRect&) const = default;
};

// Axis-aligned ellipse of centre and radii, rotated by `rotation` radians.
struct Ellipse {
  Point center;
  double rx = 0.0, ry = 0.0;
  double rotation = 0.0;
  void path_elements(std::vector<PathEl>& out) const;
  bool operator==(const Ellipse&) const = default;
};

struct Circle {
  Point center;
  double radius = 0.0;
  void path_elements(std::vector<PathEl>& out) const;
  bool operator==(const Circle&) const = default;
};

// A sequence of path elements: subpaths begin with MoveTo (a segment without
// one starts at the last point, or at the origin for the first).
class BezPath {
 public:
  BezPath() = default;
  explicit BezPath(std::vector<PathEl> elementos) : els_(std::move(elementos)) {}

  // SVG path data: every command (M L H V C S Q T A Z, absolute and
  // relative), arcs turned into cubics. A malformed text gives
  // "svg: {what} en la posición {byte offset}".
  static std::expected<BezPath, std::string> from_svg(std::string_view datos);

  void move_to(Point p) { els_.push_back({PathEl::Kind::MoveTo, {p}}); }
  void line_to(Point p) { els_.push_back({PathEl::Kind::LineTo, {p}}); }
  void quad_to(Point a, Point b) { els_.push_back({PathEl::Kind::QuadTo, {a, b}}); }
  void curve_to(Point a, Point b, Point c) { els_.push_back({PathEl::Kind::CurveTo, {a, b, c}}); }
  void close_path() { els_.push_back({PathEl::Kind::ClosePath, {}}); }

  const std::vector<PathEl>& elements() const { return els_; }
  bool empty() const { return els_.empty(); }
  void path_elements(std::vector<PathEl>& out) const { out.insert(out.end(), els_.begin(), els_.end()); }
  bool operator==(const BezPath&) const = default;

 private:
  std::vector<PathEl> els_;
};

// A borrowed shape of any of the kinds above (or any type with
// `path_elements(std::vector<PathEl>&) const`).
class ShapeRef {
 public:
  template <class S>
  ShapeRef(const S& s)  // NOLINT: implicit on purpose, every shape converts
      : obj_(&s), emitir_([](const void* o, std::vector<PathEl>& out) {
          static_cast<const S*>(o)->path_elements(out);
        }) {}
  void path_elements(std::vector<PathEl>& out) const { emitir_(obj_, out); }

 private:
  const void* obj_;
  void (*emitir_)(const void*, std::vector<PathEl>&);
};

// Quarter-ellipse arcs as cubics, appended to `out` (centre, radii, start
// angle, sweep angle; the sweep is split in parts of at most 90°). The arc's
// first point is not emitted: the caller is already there.
void arco_a_cubicas(Point centro, double rx, double ry, double rotacion, double inicio,
                    double barrido, std::vector<PathEl>& out);

}  // namespace tessuri_raster
