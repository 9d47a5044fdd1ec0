/*
 * Turns laid-out text into scene calls: for each glyph run of each line, one glyph draw and then a
 * filled rectangle for each decoration the run has. The public functions differ in where colour
 * and transform come from, and all of them end in the local `run`. Positions stay in layout
 * coordinates, with the pen starting at the run's offset on the line's baseline, so the transform
 * alone moves the text into place.
 */
#include "tessuri_text/dibujo.hpp"

namespace tessuri_text {

namespace {

namespace r = tessuri_raster;

// A run's glyphs as the scene takes them, positioned while they are read:
// the layout keeps no glyph list of its own for drawing.
class GlifosDeRun {
 public:
  // The glyphs are borrowed, so the layout must outlive this view. The end iterator's zero
  // coordinates are never read, because iterators compare by pointer alone.
  GlifosDeRun(std::span<const Glyph> gs, float x, float baseline)
      : inicio_{gs.data(), x, baseline}, fin_{gs.data() + gs.size(), 0, 0} {}

  class It {
   public:
    It(const Glyph* p, float x, float y) : p_(p), x_(x), y_(y) {}
    // A glyph's own offsets shift that glyph only; the pen moves by the advance. From x = 10 with
    // advances 5 and 6, the first two pens stand at 10 and 15.
    r::Glyph operator*() const { return {p_->id, x_ + p_->x_offset, y_ + p_->y_offset}; }
    It& operator++() {
      x_ += p_->advance;
      ++p_;
      return *this;
    }
    bool operator!=(const It& o) const { return p_ != o.p_; }

   private:
    const Glyph* p_;
    float x_, y_;
  };
  It begin() const { return inicio_; }
  It end() const { return fin_; }

 private:
  It inicio_, fin_;
};

void decoracion(r::Scene& scene, const GlyphRun& run, const Line& line, const Decoracion& d,
                const r::Brush& brush, const r::Affine& transform) {
  // A positive offset lies above the baseline while y grows downwards: baseline 20, offset -2 and
  // size 1 give a bar from y 22 to 23.
  double y0 = double(line.baseline) - double(d.offset);
  r::Rect rect{run.offset, y0, double(run.offset) + double(run.advance), y0 + double(d.size)};
  scene.fill(r::Fill::NonZero, transform, brush, std::nullopt, rect);
}

void run(r::Scene& scene, const Layout& layout, const Line& line, const GlyphRun& gr, const r::Brush& brush,
         const r::Affine& transform) {
  scene.draw_glyphs(gr.font)
      .font_index(gr.font_index)
      .font_size(gr.font_size)
      .brush(brush)
      .transform(transform)
      .draw(r::Fill::NonZero, GlifosDeRun(layout.glyphs(gr), gr.offset, line.baseline));
  if (gr.underline) decoracion(scene, gr, line, gr.underline_metrics, brush, transform);
  if (gr.strikethrough) decoracion(scene, gr, line, gr.strikethrough_metrics, brush, transform);
}

r::Color color_de(const RunBrush& b) { return {b.r, b.g, b.b, b.a}; }

}  // namespace

void draw_layout_brush_xf(r::Scene& scene, const Layout& layout, const r::Brush& brush,
                          const r::Affine& transform) {
  for (const Line& line : layout.lines())
    for (const GlyphRun& gr : layout.runs(line)) run(scene, layout, line, gr, brush, transform);
}

void draw_layout_xf(r::Scene& scene, const Layout& layout, r::Color color, const r::Affine& transform) {
  draw_layout_brush_xf(scene, layout, r::Brush(color), transform);
}

void draw_layout(r::Scene& scene, const Layout& layout, r::Color color, double x, double y) {
  draw_layout_xf(scene, layout, color, r::Affine::translate(x, y));
}

// The brush is looked up per run; an index outside the brush table falls back to entry 0.
void draw_layout_runs_xf(r::Scene& scene, const BrushedLayout& layout, const r::Affine& transform) {
  const Layout& l = layout.layout();
  for (const Line& line : l.lines())
    for (const GlyphRun& gr : l.runs(line))
      run(scene, l, line, gr, r::Brush(color_de(layout.brush(gr))), transform);
}

void draw_layout_runs(r::Scene& scene, const BrushedLayout& layout, double x, double y) {
  draw_layout_runs_xf(scene, layout, r::Affine::translate(x, y));
}

void draw_block(r::Scene& scene, Typesetter& ts, const TextBlock& block) {
  Layout l = layout_block(ts, block);
  r::Color c{block.color.r, block.color.g, block.color.b, block.color.a};
  draw_layout_brush_xf(scene, l, r::Brush(c), r::Affine::translate(block.x, block.y));
}

}  // namespace tessuri_text
