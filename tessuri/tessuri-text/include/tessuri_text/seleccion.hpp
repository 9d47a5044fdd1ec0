#pragma once
// A selection over a layout: an anchor and a focus, byte offsets on
// grapheme boundaries. Points are in layout coordinates.
//
//   Selection s = Selection::from_point(layout, x0, y0);   // a caret
//   s = s.extend_to_point(layout, x1, y1);                 // anchor kept
//   auto [a, b] = s.text_range();
//   for (Rect r : s.geometry(layout)) ...                  // highlight
#include <cstddef>
#include <utility>
#include <vector>

#include "tessuri_text/layout.hpp"

namespace tessuri_text {

struct RectSeleccion {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const RectSeleccion&) const = default;
};

class Selection {
 public:
  Selection() = default;
  Selection(size_t anchor, size_t focus) : anchor_(anchor), focus_(focus) {}

  // A caret at the grapheme boundary nearest the point: the line under y
  // (the first or last line beyond them), the near edge of the cluster
  // under x (the line's ends beyond them; a hard break is never crossed).
  static Selection from_point(const Layout& layout, float x, float y);
  Selection extend_to_point(const Layout& layout, float x, float y) const;

  size_t anchor() const { return anchor_; }
  size_t focus() const { return focus_; }
  bool collapsed() const { return anchor_ == focus_; }
  // (smaller, larger) offset.
  std::pair<size_t, size_t> text_range() const;
  // One rectangle per line and visual stretch of selected clusters, from the
  // line's top to its bottom.
  std::vector<RectSeleccion> geometry(const Layout& layout) const;

  bool operator==(const Selection&) const = default;

 private:
  size_t anchor_ = 0;
  size_t focus_ = 0;
};

}  // namespace tessuri_text
