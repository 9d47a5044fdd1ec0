#pragma once
// The engine's inner pass: one call lays a node out (or only sizes it) for
// the inputs its parent gives, through the node's cache.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "tessuri_layout/motor/arbol.hpp"

namespace tessuri_layout::motor {

// What a parent asks of a child. Sizes are border-box; `referencia` is the
// parent's content box, against which the child's percentages resolve;
// `disponible` is the child's border-box space (the parent has already
// taken the child's margins off). `contenido` asks for the content size,
// ignoring the child's own size, min and max.
struct Entradas {
  Size<std::optional<float>> conocido;
  Size<std::optional<float>> referencia;
  Size<Disponible> disponible;
  bool contenido = false;
  // The known height is a layout result that percentages inside the node
  // cannot resolve against (a content-sized box).
  bool alto_indefinido = false;
  bool disponer = false;  // lay out the subtree, not only size it
};

inline constexpr float INF = std::numeric_limits<float>::infinity();

inline float clamp_css(float v, std::optional<float> min, std::optional<float> max) {
  // A max below the min loses: the min wins.
  if (max) v = std::min(v, *max);
  if (min) v = std::max(v, *min);
  return v;
}
inline std::optional<float> clamp_css(std::optional<float> v, std::optional<float> min,
                                      std::optional<float> max) {
  if (!v) return v;
  return clamp_css(*v, min, max);
}

inline Disponible menos(Disponible d, float v) {
  if (d.es_definido()) d.valor = std::max(0.0f, d.valor - v);
  return d;
}

// Padding and border of a style, each side resolved against the reference
// width (percentages of padding always refer to the width).
inline Lados<float> relleno_borde(const Estilo& s, std::optional<float> ancho_ref) {
  auto r = [&](Dimension p, Dimension b) {
    return std::max(0.0f, p.resolver_o_cero(ancho_ref)) + std::max(0.0f, b.resolver_o_cero(ancho_ref));
  };
  return {r(s.padding.left, s.border.left), r(s.padding.right, s.border.right),
          r(s.padding.top, s.border.top), r(s.padding.bottom, s.border.bottom)};
}

// The content box a flex or grid container lays its items in: its size
// where the parent knows it, the space for it otherwise, and its min and
// max sizes less padding and border (none while the content size is asked).
struct CajaDeContenido {
  Size<std::optional<float>> interior;
  Size<Disponible> disp;
  Size<std::optional<float>> min_c, max_c;
};

inline CajaDeContenido caja_de_contenido(const Estilo& s, const Entradas& e, Size<float> marco_ejes) {
  CajaDeContenido c;
  if (e.conocido.width) c.interior.width = std::max(0.0f, *e.conocido.width - marco_ejes.width);
  if (e.conocido.height) c.interior.height = std::max(0.0f, *e.conocido.height - marco_ejes.height);
  c.disp = {c.interior.width ? Disponible::definido(*c.interior.width) : menos(e.disponible.width, marco_ejes.width),
            c.interior.height ? Disponible::definido(*c.interior.height)
                              : menos(e.disponible.height, marco_ejes.height)};
  auto limite = [&](Dimension d, std::optional<float> referencia, float marco) -> std::optional<float> {
    if (e.contenido) return std::nullopt;
    auto v = d.resolver(referencia);
    if (v) return std::max(0.0f, *v - marco);
    return v;
  };
  c.min_c = {limite(s.min_size.width, e.referencia.width, marco_ejes.width),
             limite(s.min_size.height, e.referencia.height, marco_ejes.height)};
  c.max_c = {limite(s.max_size.width, e.referencia.width, marco_ejes.width),
             limite(s.max_size.height, e.referencia.height, marco_ejes.height)};
  return c;
}

// A gap in pixels: never negative, and a percentage that overflows to
// infinity is no gap.
inline float hueco(Dimension gap, std::optional<float> referencia) {
  float v = std::max(0.0f, gap.resolver_o_cero(referencia));
  return std::isfinite(v) ? v : 0.0f;
}

inline Size<float> suma(const Lados<float>& l) { return {l.left + l.right, l.top + l.bottom}; }

// A box from a container's border-box origin.
struct Bloque {
  Point<float> origen;
  Size<float> tam;
};

struct Motor {
  Arbol& arbol;
  const Medida* medir;  // none: leaves measure (0, 0)
  size_t profundidad = 0;  // calls of `calcular` now open, one per tree level

  Arbol::Nodo& nodo(NodeId id) { return arbol.nodos_[id]; }

  Size<float> calcular(NodeId id, const Entradas& e);
  void ocultar(NodeId id);
  void colocar(NodeId id, float x, float y) {
    nodo(id).sin_redondear.location = {x, y};
  }

  Size<float> hoja(NodeId id, const Entradas& e, Lados<float> pb);
  Size<float> flex(NodeId id, const Entradas& e, Lados<float> pb);
  Size<float> grid(NodeId id, const Entradas& e, Lados<float> pb);
  // An absolutely placed child of a container of border-box size `caja`
  // with borders `borde` and padding-plus-border `pb`: its insets and
  // percentages refer to the padding box, or to `area` when given (a grid
  // area). Without insets on an axis it sits in the content box at
  // `fraccion` of the free space (0 start, 0.5 centre, 1 end).
  void absoluto(NodeId id, Size<float> caja, Lados<float> borde, Lados<float> pb,
                Point<float> fraccion, std::optional<Bloque> area = std::nullopt);
};

// Offset of a box in a free space for an alignment, in start-relative
// terms; `inverso` swaps the flex-relative ends against the physical ones.
inline float desplazamiento(AlignItems a, float libre, bool inverso) {
  switch (a) {
    case AlignItems::Stretch:
    case AlignItems::FlexStart: return 0;
    case AlignItems::FlexEnd: return libre;
    case AlignItems::Start: return inverso ? libre : 0;
    case AlignItems::End: return inverso ? 0 : libre;
    case AlignItems::Center: return libre / 2;
  }
  return 0;
}

// Offset of the first box and the space between boxes for a distribution
// over `n` boxes.
struct Reparto {
  float inicio = 0;
  float entre = 0;
};
inline Reparto repartir(AlignContent a, float libre, size_t n, bool inverso) {
  switch (a) {
    case AlignContent::Stretch:
    case AlignContent::FlexStart: return {0, 0};
    case AlignContent::FlexEnd: return {libre, 0};
    case AlignContent::Start: return {inverso ? libre : 0, 0};
    case AlignContent::End: return {inverso ? 0 : libre, 0};
    case AlignContent::Center: return {libre / 2, 0};
    case AlignContent::SpaceBetween:
      if (libre <= 0 || n < 2) return {0, 0};
      return {0, libre / float(n - 1)};
    // These fall back to a safe start (not flex-start) when the boxes
    // overflow.
    case AlignContent::SpaceAround:
      if (libre <= 0 || n == 0) return {inverso ? libre : 0, 0};
      return {libre / float(n) / 2, libre / float(n)};
    case AlignContent::SpaceEvenly:
      if (libre <= 0 || n == 0) return {inverso ? libre : 0, 0};
      return {libre / float(n + 1), libre / float(n + 1)};
  }
  return {0, 0};
}

}  // namespace tessuri_layout::motor
