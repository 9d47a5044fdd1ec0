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
//
// A run of strokes can be kept instead and its rows drawn later, split
// among threads (a band's wires, helped by the bands that finished first):
//
//   Corrida run;
//   run.empezar(lamina);
//   t.empezar(1.6, run); t.mover(...); ...; t.terminar(r, g, b, a);  // each stroke
//   run.dibujar(y0, y1);             // rows [y0, y1), every stroke in order
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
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

// How much of a pixel's square lies on one side of a line, for one
// direction of the line's normal.
struct Perfil {
  double borde, llano, b, inv_a, inv_2ab;
  // The profile for the normal (nx, ny): the square's area projected onto
  // it is a trapezoid of half width (a + b) / 2, a ≥ b the components'
  // sizes, flat over the middle a − b.
  static Perfil de(double nx, double ny) {
    double a = std::abs(nx), b = std::abs(ny);
    if (a < b) std::swap(a, b);
    Perfil p;
    p.borde = (a + b) / 2, p.llano = (a - b) / 2, p.b = b;
    p.inv_a = 1 / a;
    p.inv_2ab = b > 0 ? 1 / (2 * a * b) : 0;  // unused when b is 0: no slopes
    return p;
  }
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

// One straight piece of a stroke's flattened centre line.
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

// Strokes kept in their order to be drawn into one lamina. Drawing reads
// them only, so disjoint rows can be drawn by several threads at once.
class Corrida {
 public:
  // Forgets the strokes kept; the next ones go into `lamina`.
  void empezar(const Lamina& lamina);
  // Room for so many pieces and strokes before the storage grows, its
  // pages faulted in now.
  void reservar(size_t piezas, size_t trazos);
  // Composites rows [y0, y1) of every stroke kept, in their order.
  void dibujar(int y0, int y1) const;
  size_t trazos() const { return trazos_.size(); }
  // The first and last rows of the lamina that stroke i can give any
  // coverage (the first after the last when none).
  std::pair<int, int> filas_del_trazo(size_t i) const;
  // Composites rows [y0, y1) of stroke i alone.
  void dibujar_trazo(size_t i, int y0, int y1) const;

 private:
  friend class TrazoFino;
  struct Trazo {
    size_t desde, hasta;     // its pieces in `tramos_`, by their tops
    double y_max;            // the pieces' lowest point
    double medio, alcance;   // half the width; how far a pixel centre gets coverage
    uint32_t color;          // premultiplied
  };
  Lamina lamina_;
  std::vector<Tramo> tramos_;
  // Beside each piece, the lowest point of it and those before it in its
  // stroke, packed apart so that a stroke's rows find their first piece
  // by a search over a few cache lines.
  std::vector<double> hasta_aqui_;
  std::vector<Trazo> trazos_;
};

class TrazoFino {
 public:
  // The widest stroke, in device pixels, drawn this way: the strip's
  // coverage is exact beside straight pieces of any width, but the caps'
  // only approximate, which shows on wide strokes, and those are few.
  static constexpr double ANCHO_MAXIMO = 4.0;
  // Cairo's default flattening tolerance, in device pixels.
  static constexpr double TOLERANCIA = 0.1;

  // Starts a stroke of `ancho` device pixels into `lamina`, drawn by
  // `pintar`; the points that follow are in device pixels.
  void empezar(double ancho, const Lamina& lamina);
  // Starts a stroke of `ancho` device pixels kept in `corrida` by `terminar`,
  // whose points are given from `origen`: its pieces are made from there
  // and moved to it at the end, so a stroke moved by a pan gives the same
  // pieces moved, and those can be kept.
  void empezar(double ancho, Corrida& corrida, Point origen = {});
  // One straight piece of the flattened centre line from `origen`, with
  // what does not change when the stroke moves.
  struct Pieza {
    Point a, b;
    double dx, dy, largo, ux, uy, pendiente, inv_uy;
    Perfil perfil;
    static Pieza de(Point a, Point b);
  };
  // A path's pieces kept whole, with the bounds of each run of POR_CAJA of
  // them: a lamina walks only the runs that reach it (a band's rows meet a
  // few of a long wire's pieces).
  struct Aplanada {
    static constexpr size_t POR_CAJA = 8;
    struct Caja {
      double x0, y0, x1, y1;
    };
    std::vector<Pieza> piezas;
    std::vector<Caja> cajas;
    // Makes the runs' bounds, once every piece is in.
    void acotar();
  };
  // Every piece of the stroke from here on, the whole curve flattened
  // (none left out for lying off the lamina), also goes into `en`.
  void registrar(Aplanada* en);
  // Pieces kept from an earlier flattening of the same path, in its order.
  void piezas(const Aplanada& guardada);
  void mover(Point p);
  void linea(Point p);
  void cubica(Point c1, Point c2, Point p);
  void cerrar();
  // Composites the stroke over the lamina in the straight (not
  // premultiplied) colour r, g, b, a, and forgets it.
  void pintar(float r, float g, float b, float a);
  // Keeps the stroke, in that colour, in the run it was started in.
  void terminar(float r, float g, float b, float a);

  // Whether the straight rows of thin strokes take the processor's AVX2
  // instructions (the default where it has them); the bytes are the same
  // either way. For tests, which compare the two.
  static void usar_avx2(bool si);
  static bool con_avx2();

 private:
  void tramo(Point a, Point b);
  // The piece placed at the origin, if it reaches the lamina.
  void colocar(const Pieza& p);
  void aplanar(Point a, Point b, Point c, Point d, int profundidad);

  Corrida propia_;                // what `pintar` draws
  Corrida* corrida_ = &propia_;  // where the stroke's pieces go
  size_t desde_ = 0;             // its first piece there
  double medio_ = 0;             // half the width
  double alcance_ = 0;           // how far from the centre line a pixel centre gets any coverage
  Point actual_{}, inicio_{};
  Point origen_{};                         // where the points are given from
  double x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0;  // the lamina's bounds from there
  Aplanada* registro_ = nullptr;
};

}  // namespace tessuri_raster::cairo
