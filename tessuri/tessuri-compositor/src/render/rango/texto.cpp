// A node's text: rich spans, coloured runs or a plain (cached) layout.
#include <algorithm>

#include "render/rango/partes.hpp"
#include "tessuri_text/dibujo.hpp"

namespace tessuri_compositor::render::rango {

void pintar_texto(const Contexto& c, tessuri_text::Typesetter& ts) {
  const TextSpec& t = *c.n.text;
  std::optional<std::string_view> familia;
  if (t.family) familia = *t.family;
  tessuri_text::RunBrush pincel{t.colour.r, t.colour.g, t.colour.b, t.colour.a};
  // One more than the node's width, so that a text measured to exactly
  // that width is painted on the same lines.
  const float ancho = c.w + 1.0f;
  auto centrado = [&](float alto) { return t.alignment == 1 ? std::max(0.0f, (c.h - alto) * 0.5f) : 0.0f; };
  if (t.spans && !t.spans->empty()) {
    auto l = ts.layout_spans(t.text, t.size, pincel, t.weight, t.line_height, t.italic, familia, t.underline,
                             t.strikethrough, *t.spans, ancho, t.alignment);
    tessuri_text::draw_layout_runs_xf(c.scene, l, c.xf * Affine::translate(c.x, c.y + centrado(l.height())));
    return;
  }
  if (t.runs) {
    auto l = ts.layout_runs(t.text, t.size, pincel, *t.runs, t.alignment, t.line_height, t.weight, t.underline,
                            t.strikethrough, familia);
    tessuri_text::draw_layout_runs_xf(c.scene, l, c.xf * Affine::translate(c.x, c.y));
    return;
  }
  std::optional<size_t> lineas;
  if (t.max_lines) lineas = size_t(*t.max_lines);
  // Lent from the typesetter's cache: drawn before anything else lays out.
  const tessuri_text::Layout& l = ts.layout_clamped_prestado(
      t.text, t.size, t.no_wrap ? std::nullopt : std::optional<float>(ancho), t.alignment, t.line_height, t.italic,
      familia, t.weight, lineas, t.ellipsis, t.underline, t.strikethrough, t.letter_spacing, t.word_spacing,
      t.break_anywhere, t.font_features, t.font_variations, t.font_width);
  tessuri_text::draw_layout_xf(c.scene, l, t.colour, c.xf * Affine::translate(c.x, c.y + centrado(l.height())));
}

}  // namespace tessuri_compositor::render::rango
