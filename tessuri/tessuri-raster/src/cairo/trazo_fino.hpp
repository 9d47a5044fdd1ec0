#pragma once
// Thin solid strokes with round joins and caps, rasterised straight into an
// ARGB32 image instead of through Cairo.
//
// A large graph's wires are thousands of such curves, most of them crossing
// the whole window. Cairo spends about 35 ns on each curve in each row it
// crosses (stroking to a polygon, scan converting 15 sub-rows, compositing a
// span), strokes the whole curve again in every band of a banded replay, and
// slows down further when several threads stroke at once. Here a pixel's
// coverage is the area of its square within the strip across the nearest
// piece of the flattened centre line (exact beside a straight piece); past a
// piece's end the strip turns to face that end, which rounds joins and caps
// as Cairo does. What a pixel gets depends on the curve alone, never on the
// rows being drawn, so any split into bands gives the same bytes.
//
//   TrazoFino t;
//   t.empezar(1.6, lamina);          // width in device pixels
//   t.mover({10, 10});
//   t.cubica({60, 10}, {40, 90}, {90, 90});
//   t.pintar(0.4f, 0.5f, 0.9f, 1.0f); // straight RGBA, composited over
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "tessuri_raster/geometria.hpp"

namespace tessuri_raster::cairo {

// The pixels a stroke may write: rows of `stride` bytes of premultiplied
// native-endian ARGB32 words, whose first pixel is device pixel (x0, y0).
struct Lamina {
  uint8_t* datos = nullptr;
  int stride = 0;
  int x0 = 0, y0 = 0;
  int ancho = 0, alto = 0;
};

class TrazoFino {
 public:
  // The widest stroke, in device pixels, drawn this way: the strip's
  // coverage is exact beside straight pieces of any width, but the caps'
  // only approximate, which shows on wide strokes, and those are few.
  static constexpr double ANCHO_MAXIMO = 4.0;
  // Cairo's default flattening tolerance, in device pixels.
  static constexpr double TOLERANCIA = 0.1;

  // Starts a stroke of `ancho` device pixels into `lamina`; the points that
  // follow are in device pixels.
  void empezar(double ancho, const Lamina& lamina);
  void mover(Point p);
  void linea(Point p);
  void cubica(Point c1, Point c2, Point p);
  void cerrar();
  // Composites the stroke over the lamina in the straight (not
  // premultiplied) colour r, g, b, a, and forgets it.
  void pintar(float r, float g, float b, float a);

  // How much of a pixel's square lies on one side of a line, for one
  // direction of the line's normal.
  struct Perfil {
    double borde, llano, b, inv_a, inv_2ab;
    // How much of the square lies on the near side of a line at distance s
    // from its centre: the part of the trapezoid below s, its rising slope,
    // flat top and falling slope each taken up to s (no branches).
    double hasta(double s) const {
      auto entre = [](double v, double hasta) { return std::min(std::max(v, 0.0), hasta); };
      const double sube = entre(s + borde, b), llano_hasta = entre(s + llano, 2 * llano),
                   baja = b - entre(s - llano, b);
      return (sube * sube + b * b - baja * baja) * inv_2ab + llano_hasta * inv_a;
    }
    // How much of it lies within `medio` of a line at distance d.
    double franja(double d, double medio) const { return hasta(medio - d) - hasta(-medio - d); }
  };

 private:
  static Perfil perfil(double nx, double ny);

  struct Tramo {
    double ax, ay, dx, dy;  // start, and end − start
    double ux, uy, largo;   // unit direction (1, 0 when empty) and length
    double pendiente;       // dx / dy, 0 when horizontal
    double inv_uy;          // 1 / uy, 0 when horizontal
    double x_min, x_max, y_min, y_max;
    // The row centres whose pixels within reach all lie beside the piece,
    // none past its ends (empty when the reach spans it).
    double recto_desde, recto_hasta;
    Perfil perfil;  // across the piece
  };
  void tramo(Point a, Point b);
  void aplanar(Point a, Point b, Point c, Point d, int profundidad);
  void fila(int y, uint32_t color);
  int filas_rectas(const Tramo& t, int y, int ultima, double entra, double sale, uint32_t color);
  uint32_t cobertura(const Tramo& t, double px, double py, double along, double perp) const;
  std::pair<int, int> columnas(const Tramo& t, double yc) const;
  std::pair<int, int> columnas_entre(double a, double b) const;

  Lamina lamina_;
  double medio_ = 0;    // half the width
  double alcance_ = 0;  // how far from the centre line a pixel centre gets any coverage
  Point actual_{}, inicio_{};
  std::vector<Tramo> tramos_;
  std::vector<uint32_t> activos_;                  // pieces within the reach of the row
  std::vector<std::pair<int, int>> columnas_;      // each active piece's columns in the row
  std::vector<uint8_t> cobertura_;  // one row of the lamina
};

}  // namespace tessuri_raster::cairo
