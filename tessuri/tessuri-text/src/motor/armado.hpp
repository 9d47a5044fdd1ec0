#pragma once
// Write access to a `Layout` for the engine that fills it.
#include "tessuri_text/layout.hpp"

namespace tessuri_text {

struct ArmadoLayout {
  Layout& l;
  std::vector<Line>& lines() { return l.lines_; }
  std::vector<GlyphRun>& runs() { return l.runs_; }
  std::vector<Glyph>& glyphs() { return l.glyphs_; }
  std::vector<Cluster>& clusters() { return l.clusters_; }
  void medidas(float width, float full_width, float height, size_t longitud) {
    l.width_ = width;
    l.full_width_ = full_width;
    l.height_ = height;
    l.longitud_ = longitud;
  }
};

}  // namespace tessuri_text
