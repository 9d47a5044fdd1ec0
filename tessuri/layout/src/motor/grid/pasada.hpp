#pragma once
// One grid container's pass: the record of what stays fixed while its items
// are laid out, the placed items and the tracks the steps fill in, and the
// steps that live in files of their own (`dimensionar.hpp` holds the
// sizing of the tracks, `grid.cpp` the chain and the steps on one item).
#include <optional>
#include <vector>

#include "motor/motor.hpp"

namespace tessuri_layout::motor::grid {

// An in-flow child and its grid area.
struct Colocado {
  NodeId id;
  int col = 0, fila = 0;  // first track, from 0
  int span_col = 1, span_fila = 1;
  Lados<float> margen;
  Lados<bool> margen_auto;
  float ancho = 0;  // the width it takes in its area
};

// A placement on one axis: the first track when fixed, and the span.
struct EnEje {
  std::optional<int> ini;
  int span = 1;
};

// A track of one axis while it is sized.
struct Pista {
  Track t;
  float base = 0, limite = INF;  // base size and growth limit
  bool flex() const { return t.max.tipo == MaxTrack::Tipo::Fr; }
  bool min_auto = false, max_auto = false;  // its min (max) sizing function is content-based
};

// The items placed on the grid, and the grid's extent.
struct Colocacion {
  std::vector<Colocado> items;
  std::vector<NodeId> absolutos;  // absolutely placed children, placed at the end
  int previas_col = 0, previas_fila = 0;  // implicit tracks before the explicit grid
  int cols = 0, filas = 0;                // tracks of each axis, implicit ones included
};

// What stays fixed for the whole pass of one container.
struct Pasada {
  Motor& motor;              // the engine, for the items' own passes
  NodeId id;                 // the container
  const Estilo& estilo;      // the container's style
  const Entradas& entradas;  // what the container's parent asks of it
  Lados<float> marco;        // padding plus border of each side
  Size<float> marco_ejes;    // padding plus border along each axis
  Size<std::optional<float>> interior;  // the content box, where known
  Size<Disponible> disp;                // the space for the content box
  // The container's own min and max content-box sizes; none when it is
  // asked for its bare content.
  Size<std::optional<float>> min_c, max_c;
  float hueco_col = 0, hueco_fila = 0;  // the column and row gaps
  int cols_explicitas = 0, filas_explicitas = 0;  // tracks of the templates
  AlignItems justify_items = AlignItems::Stretch;
  AlignItems align_items = AlignItems::Stretch;

  // An item's size for the request; its percentages resolve against its
  // grid area, once it is known.
  Size<float> medir(const Colocado& it, Size<std::optional<float>> conocido, Size<Disponible> d,
                    Size<std::optional<float>> area) const {
    Entradas q;
    q.conocido = conocido;
    q.referencia = area;
    q.disponible = d;
    return motor.calcular(it.id, q);
  }
};

inline int inicio(const Colocado& it, bool columnas) { return columnas ? it.col : it.fila; }
inline int tramo(const Colocado& it, bool columnas) { return columnas ? it.span_col : it.span_fila; }

// The tracks' base sizes and the gaps between them.
inline float total(const std::vector<Pista>& v, float gap) {
  float t = gap * float(std::max<size_t>(v.size(), 1) - 1);
  for (const Pista& p : v) t += p.base;
  return v.empty() ? 0.0f : t;
}

Pasada preparar(Motor& m, NodeId id, const Entradas& e, Lados<float> pb);
// Hidden children are hidden; the others are placed: explicit lines, spans,
// then row-major auto-placement.
Colocacion colocar_items(const Pasada& p);
// The track list of an axis: the explicit tracks after `previas` implicit
// ones, implicit ones (the auto pattern) before and after.
std::vector<Pista> pistas(const std::vector<Track>& plantilla, const std::vector<Track>& autos, int previas,
                          int total, std::optional<float> interior);
// The tracks' starts from the content box's start once the free space
// `tam` is distributed (one more entry: the end of the last track).
std::vector<float> distribuir(std::vector<Pista>& v, float gap, float tam, std::optional<AlignContent> a);
void disponer_absolutos(const Pasada& p, const Colocacion& colocacion, const std::vector<Pista>& cols,
                        const std::vector<Pista>& filas, const std::vector<float>& pos_cols,
                        const std::vector<float>& pos_filas, Size<float> caja);

}  // namespace tessuri_layout::motor::grid
