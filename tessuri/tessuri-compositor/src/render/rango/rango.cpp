// The range walk: one pass, with a layer stack, a transform stack and a
// stack of clipping containers for sticky nodes, all closed by subtree end.
#include "tessuri_compositor/render/rango.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <vector>

#include "render/rango/partes.hpp"
#include "tessuri_compositor/render/geometria.hpp"
#include "tessuri_compositor/render/medicion.hpp"
#include "tessuri_compositor/render/pintado.hpp"

namespace tessuri_compositor::render::rango {

namespace {

using tessuri_raster::BlendMode;
using tessuri_raster::Rect;

struct Capa {
  size_t fin;
  // The masked node whose masks apply when the layer closes, with the
  // transform they were pushed under.
  const MountedNode* mascara = nullptr;
  Rect rect_mascara{};
  Affine xf_mascara{};
  bool recorte = false;
};

struct Guardado {
  size_t fin;
  Affine xf;
};

struct Contenedor {
  size_t fin;
  std::array<float, 4> rect;
};

// Scratch fragments for painters drawn under a starting transform; one per
// nesting level, in case a painter paints a range itself.
struct Borradores {
  std::vector<std::unique_ptr<Scene>> escenas;
  size_t en_uso = 0;
};
thread_local Borradores BORRADORES;

struct Walk {
  Scene& scene;
  std::vector<Capa> capas;
  size_t recortes = 0;
  std::vector<Guardado> transformes;
  std::vector<Contenedor> contenedores;

  void cerrar_capa() {
    Capa c = capas.back();
    capas.pop_back();
    if (c.mascara)
      pintado::paint_mask_close(scene, *c.mascara->raros().mask_image, c.mascara->raros().masks, c.rect_mascara,
                                c.xf_mascara, c.mascara->raros().mask_placement);
    scene.pop_layer();
    if (c.recorte && recortes > 0) --recortes;
  }
};

std::optional<Color> color_de_estado(const MountedNode& n, size_t j, bool hover_set, size_t hover, bool drop_set,
                                     size_t drop) {
  if (drop_set && drop == j) {
    if (n.raros().drop_hover_fill) return n.raros().drop_hover_fill;
    return n.hover_fill ? n.hover_fill : n.fill;
  }
  if (hover_set && hover == j) return n.hover_fill ? n.hover_fill : n.fill;
  return std::nullopt;
}

void pintar_painter(Scene& scene, const MountedNode& n, tessuri_text::Typesetter& ts, PaintRect r,
                    const Affine& inicial) {
  if (inicial == Affine{}) {
    // The painter draws in the scene's coordinates: it may cull to the
    // visible clip (`stroke_visible`, or a range it paints itself).
    (*n.painter)(scene, ts, r);
    return;
  }
  // Painters draw in layout coordinates; under a starting transform (an
  // over-layer crop, a ghost) their output must move with the range.
  VisibleClip entero(std::nullopt);
  auto& b = BORRADORES;
  if (b.en_uso == b.escenas.size()) b.escenas.push_back(std::make_unique<Scene>());
  Scene& borrador = *b.escenas[b.en_uso++];
  borrador.reset();
  (*n.painter)(borrador, ts, r);
  scene.append(borrador, inicial);
  --b.en_uso;
}

// The fields the walk reads spread over the node and, for the nodes that
// have them, its rare part: fetch them a few nodes ahead so that the walk
// does not wait on memory at every field test.
inline void precargar(const MountedNode& n) {
  for (const void* p : {(const void*)&n.over_layer, (const void*)&n.layout_node, (const void*)&n.clip_children,
                        (const void*)&n.opacity, (const void*)&n.fill, (const void*)&n.hover_fill,
                        (const void*)&n.painter, (const void*)&n.text, (const void*)&n.underlay,
                        (const void*)&n.subtree_end})
    __builtin_prefetch(p);
  if (const CamposRaros* r = n.rare.puntero())
    for (const void* p : {(const void*)&r->sticky, (const void*)&r->transform, (const void*)&r->translate_fraction,
                          (const void*)&r->blend, (const void*)&r->mask_image, (const void*)&r->shadow,
                          (const void*)&r->filters, (const void*)&r->corner_radii, (const void*)&r->gradient,
                          (const void*)&r->border, (const void*)&r->image, (const void*)&r->drop_hover_fill})
      __builtin_prefetch(p);
}
constexpr size_t ADELANTO = 2;

// The node's shadows, fill and border lie inside its box grown by its
// shadows' reach (and a pixel for antialiasing).
bool propio_fuera(const MountedNode& n, const Rect& caja, const Affine& xf, const Rect& visible) {
  auto a = alcance_de_sombras(n);
  if (!a) return false;
  const double m = *a + 1;
  return fuera(Rect{caja.x0 - m, caja.y0 - m, caja.x1 + m, caja.y1 + m}, xf, visible);
}

// The children clip is the box or a part of it (an ellipse, polygon or path
// may reach past it).
bool recorte_dentro_de_la_caja(const MountedNode& n) {
  return !n.raros().clip_path && !n.raros().clip_polygon && !n.raros().clip_ellipse;
}

}  // namespace

void pintar_rango(Scene& scene, const Mounted& mounted, const tessuri_layout::ComputedLayout& layout,
                  tessuri_text::Typesetter& ts, bool hover_set, size_t hover, bool drop_set, size_t drop,
                  size_t start, size_t end, Affine& transform, bool paint_nested_over, const Inicio& inicio) {
  const size_t cap = medicion::max_capas();
  Sondeo sondeo{.activa = medicion::sonda_capas_activa()};
  const Affine inicial = transform;
  Walk walk{scene, {}, inicio.recortes, {}, {}};
  size_t saltar = 0;
  const auto& nodos = mounted.nodes;
  // The layer probe counts every image, so it sees the whole paint.
  const std::optional<Rect> visible = sondeo.activa ? std::nullopt : inicio.visible;
  // An end past the list is a caller's fault; it must not read past it.
  const size_t fin = std::min(end, nodos.size());

  for (size_t j = start; j < fin; ++j) {
    if (j + ADELANTO < fin) precargar(nodos[j + ADELANTO]);
    if (j < saltar) continue;
    while (!walk.capas.empty() && j >= walk.capas.back().fin) walk.cerrar_capa();
    while (!walk.transformes.empty() && j >= walk.transformes.back().fin) {
      transform = walk.transformes.back().xf;
      walk.transformes.pop_back();
    }
    while (!walk.contenedores.empty() && j >= walk.contenedores.back().fin) walk.contenedores.pop_back();

    const MountedNode& n = nodos[j];
    if (j != start && n.over_layer && !paint_nested_over) {
      saltar = n.subtree_end;
      continue;
    }
    auto r = layout.get(n.layout_node);
    if (!r) continue;
    const float x = r->x, y = r->y, w = r->width, h = r->height;
    if (n.underlay) scene.append(*n.underlay, transform);

    if (n.raros().sticky) {
      auto c = walk.contenedores.empty() ? inicio.contenedor : walk.contenedores.back().rect;
      auto [dx, dy] = geometria::desplazamiento_sticky(*n.raros().sticky, c, x, y, w, h);
      if (dx != 0 || dy != 0) {
        walk.transformes.push_back({n.subtree_end, transform});
        transform = transform * Affine::translate(dx, dy);
      }
    }
    if (n.clip_children) walk.contenedores.push_back({n.subtree_end, {x, y, w, h}});
    if (auto t = pintado::resolve_node_transform(n.raros().transform, n.raros().translate_fraction,
                                                 n.raros().transform_origin, {x, y, w, h})) {
      walk.transformes.push_back({n.subtree_end, transform});
      transform = transform * *t;
    }

    const Rect caja{x, y, double(x) + w, double(y) + h};
    if (n.raros().blend && walk.capas.size() < cap) {
      scene.push_layer(*n.raros().blend, 1.0f, transform, caja);
      walk.capas.push_back({n.subtree_end});
    }
    if (n.opacity && walk.capas.size() < cap) {
      scene.push_layer(BlendMode{}, std::clamp(*n.opacity, 0.0f, 1.0f), transform, caja);
      walk.capas.push_back({n.subtree_end});
    }
    if (n.raros().mask_image) {
      scene.push_layer(BlendMode{}, 1.0f, transform, caja);
      walk.capas.push_back({n.subtree_end, &n, caja, transform});
    }

    Contexto c{scene, n, x, y, w, h, transform};
    if (!visible || !propio_fuera(n, caja, transform, *visible)) {
      pintar_sombras(c);
      pintar_relleno(c, color_de_estado(n, j, hover_set, hover, drop_set, drop));
      pintar_borde(c);
    }
    pintar_imagen(c, walk.capas.size(), walk.recortes, sondeo);
    if (n.painter) pintar_painter(scene, n, ts, PaintRect{x, y, w, h}, inicial);
    if (n.text) pintar_texto(c, ts);

    // Children under a rectangular clip inside a box that misses the
    // visible clip cannot show: step over them, layers closing as usual.
    if (visible && n.clip_children && walk.recortes < MAX_RECORTES && recorte_dentro_de_la_caja(n) &&
        fuera(caja, transform, *visible)) {
      saltar = n.subtree_end;
      continue;
    }
    if (n.clip_children && walk.recortes < MAX_RECORTES && empujar_recorte(c)) {
      walk.capas.push_back({n.subtree_end, nullptr, {}, {}, true});
      ++walk.recortes;
    }
    if (sondeo.activa) sondeo.profundidad = std::max(sondeo.profundidad, walk.capas.size());
  }

  if (sondeo.activa)
    medicion::reportar_capas(sondeo.profundidad, sondeo.imagenes, sondeo.nodos_con_imagen,
                             end >= start ? end - start : 0);
  while (!walk.capas.empty()) walk.cerrar_capa();
}

void paint_range(Scene& scene, const Mounted& mounted, const tessuri_layout::ComputedLayout& layout,
                 tessuri_text::Typesetter& ts, bool hover_set, size_t hover, bool drop_set, size_t drop,
                 size_t start, size_t end, Affine& transform, bool paint_nested_over) {
  Inicio inicio;
  // The over-layer pass moves what it paints; it is painted whole.
  if (!paint_nested_over) inicio.visible = visible_clip();
  pintar_rango(scene, mounted, layout, ts, hover_set, hover, drop_set, drop, start, end, transform,
               paint_nested_over, inicio);
}

}  // namespace tessuri_compositor::render::rango
