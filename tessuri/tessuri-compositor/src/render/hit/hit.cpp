/*
 * Answers which node under a point reacts to a given gesture, and in which order keyboard focus
 * moves. The point queries all go through hit_test_pred and differ only in the predicate,
 * returning an index into the node list passed in, or the cursor or focus key read from that node.
 * focus_order builds the key list that next_focus then steps through.
 */
#include "tessuri_compositor/render/hit.hpp"

#include <algorithm>

namespace tessuri_compositor::render::hit {

// The condition is pasted into a lambda whose parameter is called n, so each use must refer to the
// node by that name. The lambda captures nothing, so a condition cannot use x, y or the layout.
#define TESSURI_HIT(nombre, condicion)                                                                 \
  std::optional<size_t> nombre(Nodos nodos, const ComputedLayout& layout, float x, float y) {        \
    return hit_test_pred(nodos, layout, x, y, [](const MountedNode& n) { return bool(condicion); }); \
  }

// Draggable nodes count as click targets even without a click handler.
TESSURI_HIT(hit_test_click, n.on_click || n.raros().on_click_at || n.raros().on_click_screen || n.raros().draggable ||
                                n.raros().draggable_grab || n.raros().draggable_fling)
TESSURI_HIT(hit_test_right_click,
            n.raros().on_right_click || n.raros().on_right_click_at || n.raros().on_right_click_screen)
TESSURI_HIT(hit_test_middle_click, n.raros().on_middle_click)
TESSURI_HIT(hit_test_double_tap, n.raros().on_double_tap || n.raros().on_double_tap_at)
TESSURI_HIT(hit_test_long_press, n.raros().on_long_press || n.raros().on_long_press_at)
TESSURI_HIT(hit_test_drop, n.raros().on_drop)
TESSURI_HIT(hit_test_hover, n.hover_fill)
TESSURI_HIT(hit_test_pointer_move, n.raros().on_pointer_move)
TESSURI_HIT(hit_test_scale, n.raros().on_scale)
TESSURI_HIT(hit_test_rotate, n.raros().on_rotate)
TESSURI_HIT(hit_test_ripple, n.raros().ripple && n.raros().ripple->duration)
TESSURI_HIT(hit_test_selectable, n.raros().selectable_key)

#undef TESSURI_HIT

uint8_t hit_test_cursor(Nodos nodos, const ComputedLayout& layout, float x, float y) {
  // Nodes without a cursor are passed over by the predicate, so they do not hide one that sets it.
  auto i = hit_test_pred(nodos, layout, x, y, [](const MountedNode& n) { return n.raros().cursor != CURSOR_NONE; });
  return i ? nodos[*i].raros().cursor : uint8_t{CURSOR_NONE};
}

std::optional<uint64_t> hit_test_focusable(Nodos nodos, const ComputedLayout& layout, float x, float y) {
  auto i = hit_test_pred(nodos, layout, x, y, [](const MountedNode& n) { return n.focus_key.has_value(); });
  if (!i) return std::nullopt;
  return nodos[*i].focus_key;
}

// Follows node list order and leaves out nodes that have no rectangle in this layout.
std::vector<uint64_t> focus_order(Nodos nodos, const ComputedLayout& layout) {
  std::vector<uint64_t> orden;
  for (const MountedNode& n : nodos)
    if (n.focus_key && layout.get(n.layout_node)) orden.push_back(*n.focus_key);
  return orden;
}

// Wraps at both ends: in {4, 7, 9}, forward from 9 gives 4 and backwards from 4 gives 9. With no
// current key, or one no longer in the list, it starts at the first key, or at the last when going
// backwards. Keys should be distinct, as the search stops at the first match.
std::optional<uint64_t> next_focus(std::span<const uint64_t> order, std::optional<uint64_t> current,
                                   bool backwards) {
  if (order.empty()) return std::nullopt;
  if (current) {
    auto it = std::find(order.begin(), order.end(), *current);
    if (it != order.end()) {
      size_t k = size_t(it - order.begin());
      if (backwards) return order[k == 0 ? order.size() - 1 : k - 1];
      return order[k + 1 == order.size() ? 0 : k + 1];
    }
  }
  return backwards ? order.back() : order.front();
}

}  // namespace tessuri_compositor::render::hit
