#pragma once
// The field moves of the mount, shared with its benchmark's baseline.
#include "tessuri_compositor/render/montaje.hpp"

namespace tessuri_compositor::render::montaje {

// Moves the rare part into the node; what the node keeps of the memo node,
// the layout builder and the intrinsic size is taken by the caller first.
inline void mover_raros(CamposRaros& d, ViewRare& r) {
  d.corner_radii = r.corner_radii;
  d.shadow = r.shadow;
  d.gradient = std::move(r.gradient);
  d.border = r.border;
  d.image = std::move(r.image);
  d.mask_image = std::move(r.mask_image);
  d.mask_placement = std::move(r.mask_placement);
  d.masks = std::move(r.masks);
  d.gpu_painter = std::move(r.gpu_painter);
  d.over_painter = std::move(r.over_painter);
  d.on_click_at = std::move(r.on_click_at);
  d.on_click_screen = std::move(r.on_click_screen);
  d.on_right_click = std::move(r.on_right_click);
  d.on_right_click_at = std::move(r.on_right_click_at);
  d.on_right_click_screen = std::move(r.on_right_click_screen);
  d.on_middle_click = std::move(r.on_middle_click);
  d.draggable = std::move(r.draggable);
  d.draggable_grab = std::move(r.draggable_grab);
  d.draggable_fling = std::move(r.draggable_fling);
  d.drag_payload = r.drag_payload;
  d.drop_hover_fill = r.drop_hover_fill;
  d.drag_data = std::move(r.drag_data);
  d.on_drop = std::move(r.on_drop);
  d.on_drag_hold = std::move(r.on_drag_hold);
  d.clip_inset = r.clip_inset;
  d.clip_ellipse = r.clip_ellipse;
  d.clip_polygon = std::move(r.clip_polygon);
  d.clip_polygon_fill_rule = r.clip_polygon_fill_rule;
  d.clip_path = std::move(r.clip_path);
  d.clip_path_fill_rule = r.clip_path_fill_rule;
  d.clip_box = r.clip_box;
  d.backdrop_blur = r.backdrop_blur;
  d.sticky = r.sticky;
  d.on_hover_enter = std::move(r.on_hover_enter);
  d.on_hover_leave = std::move(r.on_hover_leave);
  d.on_pointer_move = std::move(r.on_pointer_move);
  d.on_scroll = std::move(r.on_scroll);
  d.on_scroll_rest = std::move(r.on_scroll_rest);
  d.on_scale = std::move(r.on_scale);
  d.on_rotate = std::move(r.on_rotate);
  d.on_double_tap = std::move(r.on_double_tap);
  d.on_double_tap_at = std::move(r.on_double_tap_at);
  d.on_long_press = std::move(r.on_long_press);
  d.on_long_press_at = std::move(r.on_long_press_at);
  d.focus_key = r.focus_key;
  d.selectable_key = r.selectable_key;
  d.anim = r.anim;
  d.size_anim = r.size_anim;
  d.hero = r.hero;
  d.measure_key = r.measure_key;
  d.transform = r.transform;
  d.translate_fraction = r.translate_fraction;
  d.transform_origin = r.transform_origin;
  d.title = std::move(r.title);
  d.gradient_absolute = r.gradient_absolute;
  d.ripple = r.ripple;
  d.has_layout_builder = r.layout_builder != nullptr;
  d.filters = std::move(r.filters);
  d.blend = r.blend;
  d.boundary_key = r.boundary_key;
  if (r.memo) d.memo_key = r.memo->key;
  d.accessibility = std::move(r.accessibility);
  d.on_accessibility_scroll = std::move(r.on_accessibility_scroll);
  d.image_fit = r.image_fit;
  d.cursor = r.cursor;
  d.double_tap_holds_click = r.double_tap_holds_click;
}

// Every field the node takes from the view (not the style, the children,
// the memo's builder or the intrinsic size).
inline void mover_campos(MountedNode& nodo, AnyView& view) {
  if (view.rare) mover_raros(nodo, *view.rare);
  nodo.text = std::move(view.text);
  nodo.opacity = view.opacity;
  nodo.on_click = std::move(view.on_click);
  nodo.semantics = std::move(view.semantics);
  nodo.corner_radius = view.corner_radius;
  nodo.painter = std::move(view.painter);
  nodo.fill = view.fill;
  nodo.hover_fill = view.hover_fill;
  nodo.over_layer = view.over_layer;
  nodo.clip_children = view.clip_children;
}

}  // namespace tessuri_compositor::render::montaje
