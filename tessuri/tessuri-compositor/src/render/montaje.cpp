#include "tessuri_compositor/render/montaje.hpp"

#include "panico/panico.hpp"

namespace tessuri_compositor::render::montaje {

namespace {

// Moves the rare part into the node; what the node keeps of the memo node,
// the layout builder and the intrinsic size is taken by the caller first.
void mover_raros(CamposRaros& d, ViewRare& r) {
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

TextMeasure medida_de(const TextSpec& t) {
  return TextMeasure{
      .text = t.text,
      .size = t.size,
      .alignment = t.alignment,
      .italic = t.italic,
      .family = t.family,
      .weight = t.weight,
      .line_height = t.line_height,
      .max_lines = t.max_lines,
      .ellipsis = t.ellipsis,
      .underline = t.underline,
      .strikethrough = t.strikethrough,
      .spans = t.spans,
      .letter_spacing = t.letter_spacing,
      .word_spacing = t.word_spacing,
      .no_wrap = t.no_wrap,
      .break_anywhere = t.break_anywhere,
      .font_features = t.font_features,
      .font_variations = t.font_variations,
      .font_width = t.font_width,
  };
}

}  // namespace

Mounted mount(tessuri_layout::LayoutTree& tree, AnyView view) {
  Mounted m;
  std::vector<NodeId> pila;
  m.root = mount_recursive(tree, std::move(view), m.nodes, m.text_measures, m.intrinsic_sizes, std::nullopt,
                           pila);
  return m;
}

NodeId mount_recursive(tessuri_layout::LayoutTree& tree, AnyView view, std::vector<MountedNode>& nodes,
                       TextMeasures& text_measures, IntrinsicSizes& intrinsic_sizes,
                       std::optional<std::span<const NodeId>> recycled, std::vector<NodeId>& child_stack) {
  // A memo host's own children are not mounted: its memoised subtree is
  // spliced in after layout.
  bool memo = view.rare && view.rare->memo.has_value();
  std::optional<IntrinsicSize> intrinseco;
  if (view.rare) intrinseco = view.rare->intrinsic_size;

  const size_t n = nodes.size();
  {
    MountedNode& nodo = nodes.emplace_back();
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
  view.rare.reset();

  const size_t m = child_stack.size();
  if (!memo) {
    for (AnyView& hijo : view.children)
      mount_recursive(tree, std::move(hijo), nodes, text_measures, intrinsic_sizes, recycled, child_stack);
  }
  view.children.clear();
  const bool hoja = child_stack.size() == m;

  NodeId id;
  if (recycled) {
    if (n >= recycled->size()) panico::panic("layout recycled: falta el nodo");
    id = (*recycled)[n];
    if (!tree.arbol().contiene(id)) panico::panic("layout recycled: nodo desconocido");
    // Restyles and marks dirty (with the ancestors) only on a difference.
    tree.arbol().fijar_estilo(id, std::move(view.style));
  } else if (hoja) {
    auto r = tree.leaf(std::move(view.style));
    if (!r) panico::panic("layout leaf");
    id = *r;
  } else {
    auto r = tree.node(std::move(view.style), std::span<const NodeId>(child_stack).subspan(m));
    if (!r) panico::panic("layout node");
    id = *r;
  }
  child_stack.resize(m);

  MountedNode& nodo = nodes[n];
  nodo.layout_node = id;
  nodo.subtree_end = nodes.size();

  if (hoja && intrinseco) intrinsic_sizes.insert_or_assign(id, *intrinseco);
  if (nodo.text && !nodo.text->runs) text_measures.insert_or_assign(id, medida_de(*nodo.text));

  child_stack.push_back(id);
  return id;
}

}  // namespace tessuri_compositor::render::montaje
