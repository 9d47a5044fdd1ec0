/*
 * Releases a window's state in a fixed order and sets a stale render cache aside for reuse. The
 * destructor empties the owning fields in declaration order, since implicit destruction would run
 * from the last field back. It is defined here because deleting the frame in progress needs the
 * full type.
 */
#include "estado_ventana.hpp"

#include "eventloop/redraw/cuadro_en_curso.hpp"

namespace tessuri_ui {

EstadoVentana::EstadoVentana() = default;

EstadoVentana::~EstadoVentana() {
  soltar_hasta_el_modelo();
  typesetter.reset();
  layout_tree.reset();
  layout_tree_aux.reset();
  render_cache.reset();
  previous_mount.reset();
  recycled_layout_map.reset();
  drag.reset();
  a11y_adapter.reset();
  long_press.reset();
  held_key.reset();
  retained_layout.reset();
  memo_registry.reset();
  anim_registry.reset();
  size_anim_registry.reset();
  hero_registry.reset();
  ripples.reset();
  repaint_cache.reset();
  boundary_detector.reset();
  cuadro_en_curso.reset();
}

void EstadoVentana::invalidar_render() {
  if (!render_cache) return;
  // A second call in a row returns above, so it keeps the mount and layout the first one set
  // aside.
  RenderCache c = std::move(*render_cache);
  render_cache.reset();
  previous_mount = std::move(c.mounted);
  recycled_layout_map = std::move(c.layout);
}

void EstadoVentana::soltar_hasta_el_modelo() {
  window.reset();
  gpu.reset();
  surface.reset();
  renderer.reset();
  scene.reset();
  overlay_compositor.reset();
  over_scratch.reset();
  prev_path_coords = {};
  blur_compositor.reset();
  color_filter_compositor.reset();
}

}  // namespace tessuri_ui
