#pragma once
// One flex container's pass: the record of what stays fixed while its items
// are laid out, the items and lines the steps fill in, and the steps, in the
// order `Motor::flex` runs them.
#include <optional>
#include <vector>

#include "motor/motor.hpp"

namespace tessuri_layout::motor::flex {

// The main and cross axes of a container, in physical terms.
struct Eje {
  bool fila;  // the main axis is horizontal (row, row-reverse)
  template <class T>
  T& main(Size<T>& s) const { return fila ? s.width : s.height; }
  template <class T>
  T& cross(Size<T>& s) const { return fila ? s.height : s.width; }
  template <class T>
  const T& main(const Size<T>& s) const { return fila ? s.width : s.height; }
  template <class T>
  const T& cross(const Size<T>& s) const { return fila ? s.height : s.width; }
  template <class T>
  Size<T> size(T main, T cross) const { return fila ? Size<T>{main, cross} : Size<T>{cross, main}; }
  template <class T>
  const T& main_ini(const Lados<T>& l) const { return fila ? l.left : l.top; }
  template <class T>
  const T& main_fin(const Lados<T>& l) const { return fila ? l.right : l.bottom; }
  template <class T>
  const T& cross_ini(const Lados<T>& l) const { return fila ? l.top : l.left; }
  template <class T>
  const T& cross_fin(const Lados<T>& l) const { return fila ? l.bottom : l.right; }
};

// An in-flow child, with what the steps learn of it.
struct Item {
  NodeId id;
  Lados<float> margen;
  Lados<bool> margen_auto;
  Size<std::optional<float>> tam, min, max;  // the style's sizes, resolved where they can be
  float pb_main = 0, pb_cross = 0;           // its padding plus border along each axis
  AlignItems align = AlignItems::Stretch;    // align-self, or the container's align-items
  float base = 0;        // flex base size
  float hipotetico = 0;  // hypothetical main size: the base held to min and max
  float objetivo = 0;    // target main size while flexing, then the used main size
  float min_main = 0;    // used min main size (the automatic minimum when none is set)
  std::optional<float> max_main;
  bool congelado = false;  // frozen in the flexing loop
  float violacion = 0;     // how far the last clamp moved the target
  float cross_hipotetico = 0, cross = 0;  // hypothetical, then used cross size
  float pos_main = 0, pos_cross = 0;      // position in the content box
  float grow = 0, shrink = 1;
  bool base_definida = false;  // the basis (or the main size) is definite
  bool cross_auto = true;  // the style's cross size is auto (a percentage that fails is not)
};

// A flex line: the items [ini, fin).
struct Linea {
  size_t ini, fin;
  float cross = 0;  // the line's cross size
  float pos = 0;    // its cross position in the content box
};

// What stays fixed for the whole pass of one container.
struct Pasada {
  Motor& motor;              // the engine, for the items' own passes
  NodeId id;                 // the container
  const Estilo& estilo;      // the container's style
  const Entradas& entradas;  // what the container's parent asks of it
  Lados<float> marco;        // padding plus border of each side
  Size<float> marco_ejes;    // padding plus border along each axis
  Eje ax;
  bool inverso;          // row-reverse or column-reverse: the main start is the physical end
  bool varias_lineas;    // the items wrap onto several lines
  bool lineas_inversas;  // wrap-reverse: the cross start is the physical end
  Size<std::optional<float>> interior;  // the content box, where known
  Size<Disponible> disp;                // the space for the content box
  Size<std::optional<float>> ref;       // what the items' percentages resolve against
  // The container's own min and max content-box sizes; none when it is
  // asked for its bare content.
  Size<std::optional<float>> min_c, max_c;
  float gap_main = 0, gap_cross = 0;
  AlignItems align_items = AlignItems::Stretch;
  AlignContent align_content = AlignContent::Stretch;
  AlignContent justify = AlignContent::FlexStart;

  float margen_main(const Item& it) const { return ax.main_ini(it.margen) + ax.main_fin(it.margen); }
  float margen_cross(const Item& it) const { return ax.cross_ini(it.margen) + ax.cross_fin(it.margen); }
  // The item's cross size comes from its line.
  bool estira(const Item& it) const {
    return it.align == AlignItems::Stretch && it.cross_auto && !ax.cross_ini(it.margen_auto) &&
           !ax.cross_fin(it.margen_auto);
  }
  // Whether an item's height, once laid out, is definite for the
  // percentages inside it: a stretched height is, and a flexed one when the
  // container's height or the item's basis is definite.
  bool alto_indefinido(const Item& it) const {
    return ax.fila ? !estira(it) : !(ref.height || it.base_definida);
  }
  // The cross size an item is measured with before its line is known.
  std::optional<float> cross_conocido(const Item& it) const {
    if (auto v = ax.cross(it.tam))
      return std::max(clamp_css(*v, ax.cross(it.min), ax.cross(it.max)), it.pb_cross);
    if (!varias_lineas && estira(it) && ax.cross(interior))
      return std::max(clamp_css(*ax.cross(interior) - margen_cross(it), ax.cross(it.min), ax.cross(it.max)),
                      it.pb_cross);
    return std::nullopt;
  }
  // The item's main content size in the main space `dm`.
  float medir_main(const Item& it, Disponible dm) const {
    Entradas q;
    ax.cross(q.conocido) = cross_conocido(it);
    q.referencia = ref;
    ax.main(q.disponible) = menos(dm, margen_main(it));
    ax.cross(q.disponible) = menos(ax.cross(disp), margen_cross(it));
    q.contenido = true;
    return ax.main(motor.calcular(it.id, q));
  }
};

// The cross sizes of the lines together.
struct CrossLineas {
  float interior;  // the container's cross content size
  float suma;      // the lines' cross sizes and the gaps between them
};

Pasada preparar(Motor& m, NodeId id, const Entradas& e, Lados<float> pb);
// The in-flow items in order; absolutely placed children go to `absolutos`,
// hidden ones are hidden.
std::vector<Item> reunir_items(const Pasada& p, std::vector<NodeId>& absolutos);
void determinar_bases(const Pasada& p, std::vector<Item>& items);
std::optional<float> ancho_ajustado(const Pasada& p, const std::vector<Item>& items);
std::vector<Linea> reunir_lineas(const Pasada& p, const std::vector<Item>& items,
                                 std::optional<float> ancho_ajustado);
float main_del_contenedor(const Pasada& p, const std::vector<Item>& items, const std::vector<Linea>& lineas,
                          std::optional<float> ancho_ajustado);
void resolver_longitudes_flexibles(const Pasada& p, std::vector<Item>& items, const Linea& l,
                                   float main_interior);
void cross_hipoteticos(const Pasada& p, std::vector<Item>& items);
CrossLineas cross_de_lineas(const Pasada& p, const std::vector<Item>& items, std::vector<Linea>& lineas);
void cross_usados(const Pasada& p, std::vector<Item>& items, const std::vector<Linea>& lineas);
void alinear_main(const Pasada& p, std::vector<Item>& items, const std::vector<Linea>& lineas,
                  float main_interior);
void alinear_lineas(const Pasada& p, std::vector<Linea>& lineas, CrossLineas cross);
void alinear_cross(const Pasada& p, std::vector<Item>& items, const std::vector<Linea>& lineas);
void disponer_items(const Pasada& p, const std::vector<Item>& items);
void disponer_absolutos(const Pasada& p, const std::vector<NodeId>& absolutos, Size<float> caja);

}  // namespace tessuri_layout::motor::flex
