/*
 * Turns a pointer position into the callbacks, messages and node-relative coordinates that the
 * input handlers need. The lookups on a RenderCache first choose one tree through arbol_de_prueba,
 * run a compositor hit test on it, and then copy what they need out of the node found. The same
 * code also mounts and lays out a view in a separate tree, and that result can be hit-tested in
 * the same way. Node references point into the cache, so they must not be kept once it is
 * replaced; the returned records hold their own copies.
 */
#include "eventloop/hit_cache.hpp"

#include <fmt/format.h>

#include "panico/panico.hpp"
#include "tessuri_compositor/render/hit.hpp"
#include "tessuri_compositor/render/medicion.hpp"

namespace tessuri_ui::eventloop {

namespace hit = tessuri_compositor::render::hit;
using tessuri_compositor::render::montaje::Mounted;
using tessuri_compositor::render::montaje::MountedNode;

namespace input {

// Takes the tree and its layout directly, so the caller decides between overlay and main part. The
// rectangle stays empty when the layout has none for the node, and callers must check it before
// computing relative coordinates.
std::optional<ClickHit> lookup_click_hit(const Mounted& mounted, const tessuri_layout::ComputedLayout& layout,
                                         float x, float y) {
  auto i = hit::hit_test_click(mounted.nodes, layout, x, y);
  if (!i) return std::nullopt;
  const MountedNode& n = mounted.nodes[*i];
  ClickHit h;
  h.drag_payload = n.raros().drag_payload;
  h.on_click = n.on_click;
  h.draggable = n.raros().draggable;
  h.draggable_grab = n.raros().draggable_grab;
  h.draggable_fling = n.raros().draggable_fling;
  h.on_click_at = n.raros().on_click_at;
  h.rect = helpers::rect_de(n, layout);
  h.drag_data = n.raros().drag_data;
  return h;
}

}  // namespace input

namespace helpers {

// The choice is exclusive: a point that misses everything in the overlay is not tried against the
// main tree. The result holds references into the cache.
ArbolDePrueba arbol_de_prueba(const RenderCache& cache) {
  if (cache.overlay) return {cache.overlay->mounted, cache.overlay->layout};
  return {cache.mounted, cache.layout};
}

std::optional<tessuri_layout::Rect> rect_de(const MountedNode& nodo, const tessuri_layout::ComputedLayout& layout) {
  auto r = layout.get(nodo.layout_node);
  if (!r) return std::nullopt;
  return *r;
}

namespace {

// The node the hit test finds and its rectangle (zeros without one).
struct Encontrado {
  // Refers to a node inside the cache's tree, so it is valid only while that cache stays in place.
  const MountedNode& nodo;
  tessuri_layout::Rect rect;
};

// The hit test comes in as a parameter, so one body serves the different kinds of target. A node
// without a rectangle gets zeros, and its "relative" coordinates then equal the window's.
template <class Prueba>
std::optional<Encontrado> encontrar(const RenderCache& cache, float x, float y, Prueba prueba) {
  ArbolDePrueba a = arbol_de_prueba(cache);
  auto i = prueba(a.mounted.nodes, a.layout, x, y);
  if (!i) return std::nullopt;
  const MountedNode& n = a.mounted.nodes[*i];
  return Encontrado{n, rect_de(n, a.layout).value_or(tessuri_layout::Rect{})};
}

}  // namespace

std::optional<GestureHit> scale_hit_from_cache(const RenderCache& cache, float x, float y) {
  auto e = encontrar(cache, x, y, hit::hit_test_scale);
  if (!e) return std::nullopt;
  // Window to node coordinates: a touch at x = 130 on a node whose left edge is 100 gives 30.
  return GestureHit{e->nodo.raros().on_scale, x - e->rect.x, y - e->rect.y};
}

std::optional<GestureHit> rotate_hit_from_cache(const RenderCache& cache, float x, float y) {
  auto e = encontrar(cache, x, y, hit::hit_test_rotate);
  if (!e) return std::nullopt;
  return GestureHit{e->nodo.raros().on_rotate, x - e->rect.x, y - e->rect.y};
}

std::optional<DoubleTapHit> double_tap_hit_from_cache(const RenderCache& cache, float x, float y) {
  auto e = encontrar(cache, x, y, hit::hit_test_double_tap);
  if (!e) return std::nullopt;
  const MountedNode& n = e->nodo;
  AccionDePunto accion;
  // The callback that takes a point wins over the plain message when a node has both. With neither
  // there is no hit, so the action handed back is always filled.
  if (n.raros().on_double_tap_at) accion = n.raros().on_double_tap_at;
  else if (n.raros().on_double_tap) accion = *n.raros().on_double_tap;
  else return std::nullopt;
  return DoubleTapHit{std::move(accion), x - e->rect.x, y - e->rect.y, e->rect.width, e->rect.height,
                      n.raros().double_tap_holds_click};
}

std::optional<LongPressHit> long_press_hit_from_cache(const RenderCache& cache, float x, float y) {
  auto e = encontrar(cache, x, y, hit::hit_test_long_press);
  if (!e) return std::nullopt;
  const MountedNode& n = e->nodo;
  AccionDePunto accion;
  // Same precedence as for double taps: point callback first, then message, otherwise no hit.
  if (n.raros().on_long_press_at) accion = n.raros().on_long_press_at;
  else if (n.raros().on_long_press) accion = *n.raros().on_long_press;
  else return std::nullopt;
  return LongPressHit{std::move(accion), x - e->rect.x, y - e->rect.y, e->rect.width, e->rect.height};
}

std::optional<RippleHit> ripple_hit_from_cache(const RenderCache& cache, float x, float y) {
  auto e = encontrar(cache, x, y, hit::hit_test_ripple);
  // The duration is checked here because the press step dereferences it to start the ripple.
  if (!e || !e->nodo.raros().ripple || !e->nodo.raros().ripple->duration) return std::nullopt;
  return RippleHit{*e->nodo.raros().ripple, x - e->rect.x, y - e->rect.y};
}

std::optional<SelectableHit> selectable_hit_from_cache(const RenderCache& cache, float x, float y) {
  // Does not go through encontrar, which would replace a missing rectangle with zeros; here a node
  // without a rectangle must be rejected.
  ArbolDePrueba a = arbol_de_prueba(cache);
  auto i = hit::hit_test_selectable(a.mounted.nodes, a.layout, x, y);
  if (!i) return std::nullopt;
  const MountedNode& n = a.mounted.nodes[*i];
  auto r = rect_de(n, a.layout);
  if (!n.raros().selectable_key || !n.text || n.text->runs || n.text->spans || !r) return std::nullopt;
  return SelectableHit{*n.text, *n.raros().selectable_key, *r};
}

}  // namespace helpers

}  // namespace tessuri_ui::eventloop

namespace tessuri_ui::eventloop::helpers {

// g++ 12 reports freeing the error text's inline buffer when the
// std::expected<ComputedLayout, LayoutError> is destroyed, on a path where it
// holds the layout: a known false positive of that release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
OverlayCache montar_overlay(tessuri_compositor::AnyView vista, float width, float height,
                            tessuri_text::Typesetter& ts, std::string_view que) {
  // The layout tree is local and ends with the call; only the mounted nodes and the computed
  // layout are handed back.
  tessuri_layout::LayoutTree arbol;
  OverlayCache o;
  // Mounting comes first because the layout needs the root and the text measures it produces.
  o.mounted = tessuri_compositor::render::montaje::mount(arbol, std::move(vista));
  tessuri_compositor::render::medicion::MedidaTexto medir{ts, o.mounted.text_measures};
  auto capa = arbol.compute_with_measure_reciclando(o.mounted.root, width, height, medir, std::nullopt);
  if (!capa) panico::panic(fmt::format("{}: {}", que, capa.error().texto));
  o.layout = std::move(*capa);
  return o;
}
#pragma GCC diagnostic pop

}  // namespace tessuri_ui::eventloop::helpers
