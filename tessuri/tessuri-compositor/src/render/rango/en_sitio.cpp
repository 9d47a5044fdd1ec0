// A subtree painted where the whole-list walk puts it: its ancestors'
// geometry is gathered first, then the walk runs from the subtree's root.
#include <algorithm>

#include "render/rango/partes.hpp"
#include "tessuri_compositor/render/geometria.hpp"
#include "tessuri_compositor/render/pintado.hpp"
#include "tessuri_compositor/render/rango.hpp"

namespace tessuri_compositor::render::rango {

// Repeats the walk's sticky, container and transform steps for the ancestors alone, in the same
// order; the two must agree or the subtree lands elsewhere. The result leaves out any starting
// transform.
Ancestros ancestros_de(const Mounted& mounted, const tessuri_layout::ComputedLayout& layout, size_t i) {
  Ancestros a;
  const auto& nodos = mounted.nodes;
  const size_t fin = std::min(i, nodos.size());
  // Down the tree: a node whose subtree holds `i` is an ancestor, any other
  // is stepped over with its subtree.
  for (size_t k = 0; k < fin;) {
    const MountedNode& n = nodos[k];
    if (n.subtree_end <= i) {
      // With i = 7, a node ending at 5 sends k straight to 5. The k + 1 keeps the loop advancing
      // whatever the stored end is.
      k = std::max(k + 1, n.subtree_end);
      continue;
    }
    ++k;
    auto r = layout.get(n.layout_node);
    if (!r) continue;
    const float x = r->x, y = r->y, w = r->width, h = r->height;
    // Resolved before this node may become the container, so it sticks to an outer one and not to
    // itself.
    if (n.raros().sticky) {
      auto [dx, dy] = geometria::desplazamiento_sticky(*n.raros().sticky, a.contenedor, x, y, w, h);
      if (dx != 0 || dy != 0) a.xf = a.xf * Affine::translate(dx, dy);
    }
    if (n.clip_children) a.contenedor = std::array<float, 4>{x, y, w, h};
    if (auto t = pintado::resolve_node_transform(n.raros().transform, n.raros().translate_fraction,
                                                 n.raros().transform_origin, {x, y, w, h}))
      a.xf = a.xf * *t;
    // The transform is stored per clip because deeper ancestors go on changing `a.xf`. `k` has
    // already advanced, hence k - 1.
    if (n.clip_children && a.recortes.size() < MAX_RECORTES) a.recortes.push_back({k - 1, a.xf});
  }
  return a;
}

void paint_in_place(Scene& scene, const Mounted& mounted, const tessuri_layout::ComputedLayout& layout,
                    tessuri_text::Typesetter& ts, bool hover_set, size_t hover, bool drop_set, size_t drop,
                    size_t i, const Affine& transform) {
  if (i >= mounted.nodes.size()) return;
  const Ancestros a = ancestros_de(mounted, layout, i);
  size_t abiertos = 0;
  // Outermost first, as the walk would nest them. A clip that pushes nothing is not counted, so
  // the pops at the end match the pushes.
  for (const Ancestros::Recorte& c : a.recortes) {
    const MountedNode& n = mounted.nodes[c.nodo];
    auto r = layout.get(n.layout_node);
    const Affine xf = transform * c.xf;
    if (r && empujar_recorte(Contexto{scene, n, r->x, r->y, r->width, r->height, xf})) ++abiertos;
  }
  // A named copy, since the walk changes the transform it is given.
  Affine xf = transform * a.xf;
  // The open clips count towards the walk's limit, and with no visible rectangle nothing is
  // culled.
  pintar_rango(scene, mounted, layout, ts, hover_set, hover, drop_set, drop, i, mounted.nodes[i].subtree_end, xf,
               true, Inicio{a.contenedor, abiertos, std::nullopt});
  for (size_t k = 0; k < abiertos; ++k) scene.pop_layer();
}

}  // namespace tessuri_compositor::render::rango
